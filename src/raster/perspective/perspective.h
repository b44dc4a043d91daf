// The perspective-correct textured triangle handlers, one per HandlerTable
// routine, named as the affine ones: Perspective, then sampling (Jitter),
// lighting (Unlit, Flat, Smooth), translucency (ScreenDoor), depth (Depth).
// Texel layouts: the screen-door handlers read 256 x 256 texels at 256
// units per texel, all others 128 x 128 at 512.
#pragma once

#include "../affine.h"

RAMP8_TRIANGLE_HANDLER(PerspectiveUnlit);
RAMP8_TRIANGLE_HANDLER(PerspectiveFlat);
RAMP8_TRIANGLE_HANDLER(PerspectiveUnlitDepth);
RAMP8_TRIANGLE_HANDLER(PerspectiveFlatDepth);
RAMP8_TRIANGLE_HANDLER(PerspectiveJitterUnlit);
RAMP8_TRIANGLE_HANDLER(PerspectiveJitterFlat);
RAMP8_TRIANGLE_HANDLER(PerspectiveJitterUnlitDepth);
RAMP8_TRIANGLE_HANDLER(PerspectiveJitterFlatDepth);
RAMP8_TRIANGLE_HANDLER(PerspectiveSmooth);
RAMP8_TRIANGLE_HANDLER(PerspectiveSmoothDepth);
RAMP8_TRIANGLE_HANDLER(PerspectiveUnlitScreenDoor);
RAMP8_TRIANGLE_HANDLER(PerspectiveFlatScreenDoor);
RAMP8_TRIANGLE_HANDLER(PerspectiveUnlitScreenDoorDepth);
RAMP8_TRIANGLE_HANDLER(PerspectiveFlatScreenDoorDepth);
RAMP8_TRIANGLE_HANDLER(PerspectiveSmoothScreenDoor);
RAMP8_TRIANGLE_HANDLER(PerspectiveSmoothScreenDoorDepth);

// The three weights (16.16) of a triangle: each vertex's is the product of
// the other two cameraZ, normalised so the largest lies in [16384.0,
// 32768.0), at least 1.0. False (no weights) when a cameraZ is not above 0.
bool PerspectiveWeights(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c, int32_t* weights);
