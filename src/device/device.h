// The raster device core: the base table and the state every drawing routine
// reads. One block of state, reset by the base installation.
#pragma once

#include <cstdint>

#include "../entry/records.h"

struct DeviceState {
  int renderDepth;            // copy recorded by the base installation
  int32_t* divisionTableBlock;
  int32_t* divisionRow0;      // row k = 0 of the DivisionTable: entry k * 32 + j = (k << 16) / j

  // Depth buffer: one unsigned 32-bit entry per pixel at 4 * x, larger is nearer.
  uint8_t* depthBuffer;
  int depthPitch;             // bytes per depth row (4 * sized width)
  int depthRows;
  int depthBufferOn;          // 1 when the driver loads; changed only by control code 7

  // Drawing state loaded by beginCamera.
  uint8_t** currentRowTable;
  int currentPitch;
  int cameraWidthFixed;       // camera width << 16
  int cameraHeightFixed;      // camera height << 16
  int handlerMask;            // 7, or 5 while the camera has projection bit 1
  const uint32_t* ditherRowX;
  const uint32_t* ditherRowY;
  const uint32_t* ditherRowX2;
  const uint32_t* ditherRowY2;
};
extern DeviceState gDevice;

// Dither tables: 16 words each, entries 8..15 repeat 0..7 so a row pointer
// offset by a phase 0..7 can be indexed 0..7.
extern const uint32_t ditherTableX[16];
extern const uint32_t ditherTableY[16];
extern const uint32_t ditherTableX2[16];
extern const uint32_t ditherTableY2[16];

// Base installation and release.
int InstallBaseTable(DeviceRecord* device, int screenWidth, int screenHeight, int depth, int reserved);
void SLOT ReleaseBaseTable();

// Base slots the Windows front end wraps or chains to.
int SLOT BaseBeginCamera(CameraRecord* camera, int ignored);
int SLOT BaseQuery(int code, void* out, int outSize);
int SLOT BaseControl(int code, int value, void* data, int dataSize);
void SLOT BaseRefreshBackground(CameraRecord* camera);
int SLOT FillRect(CameraRecord* camera, RectRecord* rect);
void SLOT ClearDepthRect(RectRecord* rect);
void SLOT ClearDepthNothing(RectRecord* rect);

// Depth buffer and slot sets.
int GrowDepthBuffer(int width, int height);                   // 1, or 0 when allocation fails
int InstallPrimitiveSlots(DeviceRecord* device, int depthOn); // 1, or 0 unless 8 bits (or 1)
int DepthControl(int value);                                  // control code 7
