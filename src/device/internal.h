// Private to the device core: its one state block and the dither tables.
#pragma once

#include <cstdint>

#include "device.h"

struct DeviceState {
  int renderDepth = 0;                    // recorded by the base installation
  int32_t* divisionTableBlock = nullptr;  // the DivisionTable; the drawing target holds its row 0
  int depthBufferOn = 1;                  // the depth-tested routines are installed by the first open
  CameraEntry* cameras = nullptr;         // the camera buffers the driver holds
};
extern DeviceState gDevice;

// DivisionTable: 65 rows (k = -32..32) of 32 words; column 0 is never used.
constexpr int kDivisionRows = 65;
constexpr int kDivisionColumns = 32;

// Dither tables: 16 words each, entries 8..15 repeat 0..7 so a row pointer
// offset by a phase 0..7 can be indexed 0..7.
extern const uint32_t ditherTableX[16];
extern const uint32_t ditherTableY[16];
extern const uint32_t ditherTableX2[16];
extern const uint32_t ditherTableY2[16];
