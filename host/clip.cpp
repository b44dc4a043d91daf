/*
 * Cuts convex polygons and segments against the planes of the view volume, one after another, in
 * clip space before the divide by Z. The outcodes of the transformed vertices settle the simple
 * cases, all corners beyond one plane or none beyond any, without arithmetic. Where an edge
 * crosses, a new vertex comes from the caller's scratch and the result goes on to the next plane.
 * ProjectClipped must then give the new vertices their screen values before they are drawn.
 */
#include "clip.h"

#include <cstring>
#include <utility>

namespace {

constexpr uint8_t kPlanes[6] = {kClipLeft, kClipRight, kClipTop, kClipBottom, kClipNear, kClipFar};

// Cut leaves clipFlags at zero, which would read as inside for any plane, so new vertices are told
// apart by their address in the scratch array.
bool IsNew(const VertexRecord* v, const ClipScratch* scratch) {
  return v >= scratch->vertices && v < scratch->vertices + kClipScratchVertices;
}

// Signed distance to a plane, positive inside.
double Distance(const ClipVolume& volume, const VertexRecord* v, uint8_t plane) {
  const double x = v->cameraX, y = v->cameraY, z = v->cameraZ;
  const double side = volume.perspective ? z : 1.0;
  switch (plane) {
    case kClipLeft: return x;
    case kClipRight: return side - x;
    case kClipTop: return y;
    case kClipBottom: return side - y;
    case kClipNear: return z - volume.nearZ;
    default: return volume.farZ - z;
  }
}

// A vertex the transform has seen is inside exactly when the transform says
// so (its bit tests differ from float comparisons at -0.0); a new one by its
// distance.
bool Inside(const ClipVolume& volume, const VertexRecord* v, uint8_t plane, const ClipScratch* scratch) {
  if (!IsNew(v, scratch)) return !(v->clipFlags & plane);
  return Distance(volume, v, plane) >= 0.0;
}

// Rounds to nearest, halves away from zero: 10 and 13 at t = 0.5 give 12, -10 and -13 give -12.
// Taking the difference in double keeps it from overflowing.
int32_t Lerp(int32_t a, int32_t b, double t) {
  const double value = a + (static_cast<double>(b) - a) * t;
  return static_cast<int32_t>(value < 0 ? value - 0.5 : value + 0.5);
}

// The point where the edge from the inside vertex to the outside one meets
// the plane. Always cut from the inside end, so the two polygons sharing an
// edge get the same new vertex.
VertexRecord* Cut(const ClipVolume& volume, const VertexRecord* in, const VertexRecord* out, uint8_t plane,
                  ClipScratch* scratch) {
  if (scratch->used == kClipScratchVertices) return nullptr;
  const double dIn = Distance(volume, in, plane), dOut = Distance(volume, out, plane);
  const double span = dIn - dOut;
  // Distances of 1 inside and -3 outside give t = 0.25, so u running from 0 to 1024 becomes 256. A
  // span of zero falls back to the inside vertex.
  const double t = span > 0.0 ? dIn / span : 0.0;
  VertexRecord* v = &scratch->vertices[scratch->used++];
  std::memset(v, 0, sizeof *v);
  v->cameraX = static_cast<float>(in->cameraX + (static_cast<double>(out->cameraX) - in->cameraX) * t);
  v->cameraY = static_cast<float>(in->cameraY + (static_cast<double>(out->cameraY) - in->cameraY) * t);
  v->cameraZ = static_cast<float>(in->cameraZ + (static_cast<double>(out->cameraZ) - in->cameraZ) * t);
  v->shade = Lerp(in->shade, out->shade, t);
  v->u = Lerp(in->u, out->u, t);
  v->v = Lerp(in->v, out->v, t);
  return v;
}

float Clamp(float value, float low, float high) {
  if (!(value > low)) return low;  // also turns -0.0 and NaN into low
  return value < high ? value : high;
}

}  // namespace

ClipVolume ClipVolumeOf(const CameraRecord* camera) {
  return {camera->nearZ, camera->farZ, (camera->projection & 0xFF) == 1};
}

// 0x01 and 0x05 share the left bit, so both corners lie beyond that plane. 0x01 and 0x02 share
// none, and the edge between them may still cross the view.
uint8_t OutcodesAnd(VertexRecord* const* corners, int n) {
  uint8_t codes = kClipBits;
  for (int i = 0; i < n; ++i) codes &= corners[i]->clipFlags;
  return codes & kClipBits;
}

uint8_t OutcodesOr(VertexRecord* const* corners, int n) {
  uint8_t codes = 0;
  for (int i = 0; i < n; ++i) codes |= corners[i]->clipFlags;
  return codes & kClipBits;
}

int ClipPolygon(const ClipVolume& volume, VertexRecord* const* in, int n, VertexRecord** out,
                ClipScratch* scratch) {
  if (n < 3 || n > kClipMaxCorners || OutcodesAnd(in, n)) return 0;
  const uint8_t crossing = OutcodesOr(in, n);
  if (!crossing) {
    std::memcpy(out, in, sizeof(VertexRecord*) * n);
    return n;
  }
  // A plane that cuts a convex polygon adds two corners and removes at least one, so the count
  // grows by at most one per plane.
  VertexRecord* bufferA[kClipMaxCorners + 6];
  VertexRecord* bufferB[kClipMaxCorners + 6];
  std::memcpy(bufferA, in, sizeof(VertexRecord*) * n);
  VertexRecord** from = bufferA;
  VertexRecord** to = bufferB;
  for (uint8_t plane : kPlanes) {
    // New corners lie between old ones, so a plane with no original corner beyond it needs no
    // pass.
    if (!(crossing & plane)) continue;
    int m = 0;
    for (int i = 0; i < n; ++i) {
      VertexRecord* previous = from[(i + n - 1) % n];
      VertexRecord* current = from[i];
      const bool previousIn = Inside(volume, previous, plane, scratch);
      const bool currentIn = Inside(volume, current, plane, scratch);
      // With A and C inside and B outside, the loop writes A, the cut on AB, the cut on BC and
      // then C: the triangle becomes four corners.
      if (currentIn != previousIn) {
        VertexRecord* cut = currentIn ? Cut(volume, current, previous, plane, scratch)
                                      : Cut(volume, previous, current, plane, scratch);
        if (!cut) return 0;
        to[m++] = cut;
      }
      if (currentIn) to[m++] = current;
    }
    n = m;
    if (n < 3) return 0;
    std::swap(from, to);
  }
  std::memcpy(out, from, sizeof(VertexRecord*) * n);
  return n;
}

int ClipSegment(const ClipVolume& volume, VertexRecord* a, VertexRecord* b, VertexRecord** out,
                ClipScratch* scratch) {
  const uint8_t crossing = (a->clipFlags | b->clipFlags) & kClipBits;
  if (a->clipFlags & b->clipFlags & kClipBits) return 0;
  for (uint8_t plane : kPlanes) {
    if (!(crossing & plane)) continue;
    const bool aIn = Inside(volume, a, plane, scratch), bIn = Inside(volume, b, plane, scratch);
    if (aIn && bIn) continue;
    // Ends that began beyond different planes can both be beyond this one after an earlier cut
    // moved one of them: the segment misses the volume near a corner.
    if (!aIn && !bIn) return 0;
    VertexRecord* cut = aIn ? Cut(volume, a, b, plane, scratch) : Cut(volume, b, a, plane, scratch);
    if (!cut) return 0;
    (aIn ? b : a) = cut;
  }
  out[0] = a;
  out[1] = b;
  return 2;
}

void ProjectClipped(DeviceRecord* device, CameraRecord* camera, ClipScratch* scratch) {
  if (scratch->used == 0) return;
  const ClipVolume volume = ClipVolumeOf(camera);
  for (int i = 0; i < scratch->used; ++i) {
    VertexRecord* v = &scratch->vertices[i];
    // Z is clamped first because in perspective it is the upper bound for X and Y.
    const float z = Clamp(v->cameraZ, volume.nearZ, volume.farZ);
    const float side = volume.perspective ? z : 1.0f;
    v->position[0] = Clamp(v->cameraX, 0.0f, side);
    v->position[1] = Clamp(v->cameraY, 0.0f, side);
    v->position[2] = z;
  }
  // The positions are already in clip space, so the matrix must leave them as they are.
  MatrixRecord identity{};
  identity.axis[0][0] = identity.axis[1][1] = identity.axis[2][2] = 1.0f;
  device->transformVertices(scratch->vertices, scratch->used, &identity, camera, 2);
}
