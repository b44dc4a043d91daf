// The affine textured triangle handlers, one per HandlerTable routine.
//
// Names: Affine, then sampling (Jitter or nothing), lighting (Unlit, Flat,
// Smooth), translucency (ScreenDoor or nothing), depth (Depth or nothing).
// Texel layouts: the fast handlers (no jitter, no screen door, not smooth)
// read 128 x 128 texels; all others 256 x 256. The host supplies texels in
// the layout of the family its material selects.
#pragma once

#include "../entry/records.h"

#define RAMP8_AFFINE_HANDLER(name) \
  void SLOT name(PolygonRecord* polygon, VertexRecord* a, VertexRecord* b, VertexRecord* c)

RAMP8_AFFINE_HANDLER(AffineUnlit);
RAMP8_AFFINE_HANDLER(AffineFlat);
RAMP8_AFFINE_HANDLER(AffineUnlitDepth);
RAMP8_AFFINE_HANDLER(AffineFlatDepth);
RAMP8_AFFINE_HANDLER(AffineJitterUnlit);
RAMP8_AFFINE_HANDLER(AffineJitterFlat);
RAMP8_AFFINE_HANDLER(AffineJitterUnlitDepth);
RAMP8_AFFINE_HANDLER(AffineJitterFlatDepth);
RAMP8_AFFINE_HANDLER(AffineUnlitScreenDoor);
RAMP8_AFFINE_HANDLER(AffineFlatScreenDoor);
RAMP8_AFFINE_HANDLER(AffineUnlitScreenDoorDepth);
RAMP8_AFFINE_HANDLER(AffineFlatScreenDoorDepth);
RAMP8_AFFINE_HANDLER(AffineSmooth);
RAMP8_AFFINE_HANDLER(AffineSmoothDepth);
RAMP8_AFFINE_HANDLER(AffineSmoothScreenDoor);
RAMP8_AFFINE_HANDLER(AffineSmoothScreenDoorDepth);

// The handlers with their names, in the order above (for tests and tools).
struct NamedHandler {
  const char* name;
  TriangleHandler handler;
};
extern const NamedHandler kAffineHandlers[16];
