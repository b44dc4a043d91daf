// The rasterizer's state: the drawing target the device fills and the span
// state through which every triangle setup hands rows to its span routine.
#pragma once

#include <cstdint>

#include "raster.h"

struct SpanFamily;

// One edge of a trapezoid, stepped in place by the row loops before every
// row. Every handler reads x and step; the perspective ones add the weight
// (16.16, proportional to 1/z) and u and v shifted right by uvShift times
// the weight's integer part, each with its per-row step, and the u and v
// their row loop recovers from those at this edge on the current row.
struct SpanEdge {
  int32_t x;     // 16.16: a row covers (left.x >> 16) .. (right.x >> 16) - 1
  int32_t step;  // added to x before every row
  int32_t w, wStep;
  int32_t uw, uwStep, vw, vwStep;
  int32_t uvShift;
  int32_t u, v;
};

// One driver-wide record; one triangle at a time.
struct SpanState {
  SpanEdge left, right;
  int32_t lineCount;
  uint8_t* rowPtr;      // column 0 of the current row
  int32_t pitch;
  uint8_t* depthRowPtr;
  int32_t depthPitch;
  uint32_t noiseSeed;
  int32_t opacityThreshold;
  int32_t solidColour;
  const uint8_t* texels;
  const uint8_t* shadeRow;
  uint32_t uv;          // v in 31..16, u in 15..0, 8 fraction bits each
  uint32_t uvStep;
  uint32_t uvDx;
  int32_t shade, shadeStep, shadeDx;
  int32_t z, zStep, zDx;  // 16.16
  int32_t spanDirection;  // perspective: 0, spans run left to right; 1, right to left
  const SpanFamily* familyTable;  // of the running family driver
};

extern SpanState gSpan;
extern DrawTarget gTarget;

// A polygon or vertex shade (16.16) kept to the 32 levels of the shade table
// and of a ramp, 0.0 up to 31.99998. Shades outside them break the host
// contract; they draw as the nearest level instead of reading past a table.
inline int32_t ClampShade(int32_t shade) {
  constexpr int32_t kTop = (kShadeRows << 16) - 1;
  return shade < 0 ? 0 : shade > kTop ? kTop : shade;
}

// The shade table row of a flat-lit polygon: row (shade >> 16).
inline const uint8_t* FlatShadeRow(int32_t shade) {
  return gTarget.tables.shadeTable + 256 * (ClampShade(shade) >> 16);
}

// A vertex shade as the smooth-lit setups interpolate it: 8.8, taken as an
// unsigned 16-bit number.
inline int32_t SmoothVertexShade(int32_t shade) { return static_cast<uint16_t>(ClampShade(shade) >> 8); }

// The opaque routines' 16-bit depth rule: a pixel passes when the entry's
// upper half is not above z's, (entry >> 16) <= (z >> 16), which is this
// with one operation fewer.
inline bool PassesUpperHalf(uint32_t entry, uint32_t z) { return entry <= (z | 0xFFFFu); }
