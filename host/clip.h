// The host's half of the clipping contract. The drawing slots do not clip:
// after transformVertices in mode 2 the host drops every primitive whose
// vertices share an outcode, and cuts the ones that cross the camera's
// bounds in clip space (near, far and the four side planes), interpolating
// shade, u and v along the cut edges. The new vertices are then projected by
// transformVertices itself, so they round exactly as the others do.
#pragma once

#include <cstdint>

#include "entry/records.h"

// Outcodes written into clipFlags by transformVertices in mode 2.
constexpr uint8_t kClipLeft = 0x01, kClipRight = 0x02, kClipTop = 0x04, kClipBottom = 0x08;
constexpr uint8_t kClipNear = 0x10, kClipFar = 0x20, kClipBits = 0x3F;

// Largest polygon ClipPolygon takes, and room for the vertices it makes:
// each of the six planes adds at most two.
constexpr int kClipMaxCorners = 64;
constexpr int kClipScratchVertices = 64;

struct ClipScratch {
  VertexRecord vertices[kClipScratchVertices];
  int used;
};

struct ClipVolume {
  float nearZ, farZ;
  bool perspective;  // sides at X = 0, X = Z (Y likewise), or at 0 and 1
};

ClipVolume ClipVolumeOf(const CameraRecord* camera);

uint8_t OutcodesAnd(VertexRecord* const* corners, int n);
uint8_t OutcodesOr(VertexRecord* const* corners, int n);

// Clips a convex polygon of n corners (at most kClipMaxCorners) that
// transformVertices has seen in mode 2. Writes the corners to draw into out
// (room for n + 6) and answers their number: 0 when nothing is inside, n with
// the corners unchanged when nothing crosses. New corners are taken from
// scratch (not reset here) and must be projected with ProjectClipped before
// the polygon is drawn.
int ClipPolygon(const ClipVolume& volume, VertexRecord* const* in, int n, VertexRecord** out,
                ClipScratch* scratch);
// The same for a segment: answers 2 with the visible part's ends in out, or 0.
int ClipSegment(const ClipVolume& volume, VertexRecord* a, VertexRecord* b, VertexRecord** out,
                ClipScratch* scratch);

// Pulls the scratch vertices onto the volume (undoing rounding that leaves
// them a hair outside), projects them with the device's transformVertices
// and an identity matrix, and empties nothing: call ClipScratchReset when
// the primitives that use them are drawn.
void ProjectClipped(DeviceRecord* device, CameraRecord* camera, ClipScratch* scratch);
inline void ClipScratchReset(ClipScratch* scratch) { scratch->used = 0; }
