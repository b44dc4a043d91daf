// The affine textured triangle handlers, one per HandlerTable routine.
//
// Names: Affine, then sampling (Jitter or nothing), lighting (Unlit, Flat,
// Smooth), translucency (ScreenDoor or nothing), depth (Depth or nothing).
// Texel layouts: the fast handlers (no jitter, no screen door, not smooth)
// read 128 x 128 texels; all others 256 x 256. The host supplies texels in
// the layout of the family its material selects.
#pragma once

#include "../entry/records.h"

#define RAMP8_TRIANGLE_HANDLER(name) \
  void SLOT name(PolygonRecord* polygon, VertexRecord* a, VertexRecord* b, VertexRecord* c)

RAMP8_TRIANGLE_HANDLER(AffineUnlit);
RAMP8_TRIANGLE_HANDLER(AffineFlat);
RAMP8_TRIANGLE_HANDLER(AffineUnlitDepth);
RAMP8_TRIANGLE_HANDLER(AffineFlatDepth);
RAMP8_TRIANGLE_HANDLER(AffineJitterUnlit);
RAMP8_TRIANGLE_HANDLER(AffineJitterFlat);
RAMP8_TRIANGLE_HANDLER(AffineJitterUnlitDepth);
RAMP8_TRIANGLE_HANDLER(AffineJitterFlatDepth);
RAMP8_TRIANGLE_HANDLER(AffineUnlitScreenDoor);
RAMP8_TRIANGLE_HANDLER(AffineFlatScreenDoor);
RAMP8_TRIANGLE_HANDLER(AffineUnlitScreenDoorDepth);
RAMP8_TRIANGLE_HANDLER(AffineFlatScreenDoorDepth);
RAMP8_TRIANGLE_HANDLER(AffineSmooth);
RAMP8_TRIANGLE_HANDLER(AffineSmoothDepth);
RAMP8_TRIANGLE_HANDLER(AffineSmoothScreenDoor);
RAMP8_TRIANGLE_HANDLER(AffineSmoothScreenDoorDepth);
