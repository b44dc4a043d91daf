// The rasterizer's public face: the drawing target every primitive reads,
// which only the device core writes; the two primitive slot sets it
// installs; and the perspective spans' tables, which open builds and close
// frees. Everything else under raster/ is private to the rasterizer.
#pragma once

#include <array>
#include <cstdint>

#include "../entry/contract.h"
#include "../entry/records.h"

// The camera being drawn into, loaded by camera begin.
struct DrawFrame {
  uint8_t** rows;               // row y of the buffer starts at rows[y]; NULL: no buffer to draw into
  int32_t pitch;                // bytes from one row to the next (the raster's stride)
  int32_t widthFixed;           // camera width << 16
  int32_t heightFixed;          // camera height << 16
  int32_t handlerMask;          // ANDed with a material's style: 7, or 5 when the camera is parallel-only
  // Dither rows: 16-word tables at the viewport's phase, so entries 0..7 read unwrapped.
  const uint32_t* ditherRowX;   // by column & 7: each row's first noise
  const uint32_t* ditherRowY;   // by row & 7: each triangle's noise seed
  const uint32_t* ditherRowX2;  // ditherRowX of the right-to-left perspective spans that use it
  const uint32_t* ditherRowY2;  // ditherRowY of the right-to-left perspective triangles
};

// The depth buffer all cameras share: one unsigned 32-bit entry per pixel at
// 4 * x, larger is nearer.
struct DrawDepth {
  uint8_t* buffer;  // NULL while there is none
  int32_t pitch;    // bytes per row, 4 * the width it was sized for; kept while the buffer is off
  int32_t rows;     // likewise kept
};

// The tables primitives look colours and slopes up in; the device installs
// them with the base table.
struct DrawTables {
  const int32_t* divisionRow0;  // DivisionTable row k = 0: entry k * 32 + j is (k << 16) / j, |k| <= 32, 1 <= j <= 31
  const uint8_t* shadeTable;    // ShadeTable: 32 rows of 256, each row on a 256-byte boundary
  const uint8_t* rampMap;       // RampMap, its 256-byte blocks on boundaries
  const uint8_t* greyBlock;     // RampMap's last block, which the grey ramp only begins, kept whole
  int32_t greyBlockOffset;      // that block's offset in RampMap
};

struct DrawTarget {
  DrawFrame frame;
  DrawDepth depth;
  DrawTables tables;
};

// The device core's three calls, each replacing one part whole.
void SetDrawFrame(const DrawFrame& frame);
void SetDrawDepth(const DrawDepth& depth);
void SetDrawTables(const DrawTables& tables);
const DrawTarget& CurrentDrawTarget();

// Primitive routines in the order of kPrimitiveOffsets (contract.h), each
// chosen by its slot's features.
extern const std::array<PrimitiveSlot, kPrimitiveSlots> kPlainPrimitives;
extern const std::array<PrimitiveSlot, kPrimitiveSlots> kDepthPrimitives;

// Row fill with a 32-bit pattern whose bytes repeat every two: the fast form
// the fills and the device's background fill use, and the plain 32-bit form
// it must match byte for byte.
void FillRow(uint8_t* start, int length, uint32_t pattern);
void FillRowPlain(uint8_t* start, int length, uint32_t pattern);

// The perspective spans' logarithm and exponential tables, built by open
// and freed by close (which is their reset).
int BuildSpanTables();  // 1, or 0 when the exponential block cannot be allocated
void FreeSpanTables();

// Test hook: the drawing target and the span state empty, as in a fresh
// process.
void ResetRaster();
