// The rasterizer's public face: the span state every triangle setup hands to
// its span routines, and the primitive routines the device core installs.
#pragma once

#include <cstdint>

#include "../entry/records.h"

struct SpanFamily;

// One driver-wide record; one triangle at a time.
struct SpanState {
  int32_t leftX;        // 16.16; a row starts at leftX >> 16
  int32_t rightX;       // 16.16; a row ends before rightX >> 16
  int32_t rightStep;
  int32_t leftStep;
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
  // Perspective edges. The weight is 16.16 and proportional to 1/z; UW and
  // VW are u and v, shifted right by UVShift, times the weight's integer
  // part; U and V are the end coordinates the row loop recovers from them.
  int32_t spanDirection;  // 0: spans run left to right, 1: right to left
  int32_t leftW, leftWStep, leftUW, leftUWStep, leftVW, leftVWStep, leftUVShift, leftU, leftV;
  int32_t rightW, rightWStep, rightUW, rightUWStep, rightVW, rightVWStep, rightUVShift, rightU, rightV;
  const SpanFamily* familyTable;  // of the running family driver
  // Copies kept for the fills (loaded by beginCamera).
  const uint32_t* ditherRowX;
  const uint32_t* ditherRowX2;
  int32_t fillPitch;
};
extern SpanState gSpan;

// Primitive routines in the order of kPrimitiveOffsets (records.h):
// dots x2, outlines x2, polylines x2, fills x4, textured polygons x4.
extern const PrimitiveSlot kPlainPrimitives[14];
extern const PrimitiveSlot kDepthPrimitives[14];

int32_t FixedDivide(int32_t a, int32_t b);
int32_t FixedDividePlain(int32_t a, int32_t b);  // the same in 64-bit C arithmetic, for tests
int DepthSlopeTest(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c);
