// Dots, closed outlines and open polylines in one flat ramp colour, drawn
// through the current row table. Each routine is one template; the depth
// forms compare against the 32-bit entry at 4 * x of the depth row.
//
// Coordinates are 16.16 truncated to whole pixels; x and y of a segment step
// by a truncated (difference / pixel count), so the far end is never drawn.

#include <cstdint>

#include "checked.h"
#include "untextured.h"
#include "untextured_internal.h"

namespace {

inline uint32_t* DepthEntry(int32_t x, int32_t y) {
  return reinterpret_cast<uint32_t*>(gTarget.depth.buffer + y * gTarget.depth.pitch) + x;
}

// A dot draws only when strictly nearer than what is stored.
template <bool kDepth>
inline void PutDot(int32_t px, int32_t py, uint32_t z, uint8_t colour) {
  if (!RAMP8_CHECK(CheckedPixel(__func__, px, py, kDepth))) return;
  if constexpr (kDepth) {
    uint32_t* entry = DepthEntry(px, py);
    if (*entry >= z) return;
    *entry = z;
  }
  gTarget.frame.rows[py][px] = colour;
}

template <bool kVertexShade, bool kDepth>
int Dots(PolygonRecord* polygon, int gated) {
  const MaterialRecord* material = polygon->material;
  if (gated != 0 && !(material->styleFlags & kStyleOutlineGate)) return 0;
  if (!RAMP8_CHECK(CheckedCamera(__func__))) return 0;
  int n = polygon->vertexCount;
  // The last vertex of the list is not drawn.
  for (int i = 0; i < n - 1; ++i) {
    const VertexRecord* v = polygon->vertices[i];
    if (v->clipFlags & kOutcodeBits) continue;
    // The host may place a vertex on the right or bottom border, which is
    // outside the buffer; such a dot is not drawn.
    if (v->screenX >= gTarget.frame.widthFixed || v->screenY >= gTarget.frame.heightFixed) continue;
    uint8_t colour = RampColour(material, kVertexShade ? v->shade : polygon->shade);
    PutDot<kDepth>(v->screenX >> 16, v->screenY >> 16, static_cast<uint32_t>(v->screenZ), colour);
  }
  return 0;
}

template <bool kDepth>
void Segment(const VertexRecord* first, const VertexRecord* second, uint8_t colour) {
  int32_t xs = first->screenX & 0xFFFF0000, ys = first->screenY & 0xFFFF0000;
  int32_t xe = second->screenX & 0xFFFF0000, ye = second->screenY & 0xFFFF0000;
  uint32_t zs = first->screenZ, ze = second->screenZ;
  if (xe < xs) {
    int32_t t = xs; xs = xe; xe = t;
    t = ys; ys = ye; ye = t;
    uint32_t tz = zs; zs = ze; ze = tz;
  }

  // Pull ends on the right and bottom borders back inside the buffer by one
  // 1/65536 unit where the DDA would otherwise reach them.
  const int32_t w = gTarget.frame.widthFixed, h = gTarget.frame.heightFixed;
  if (xe == w) {
    if (xs == w) return;
    int32_t ady = ye - ys < 0 ? ys - ye : ye - ys;
    if (ady > xe - xs) xe -= 1;
  }
  if (ys == h || ye == h) {
    if (ys == ye) return;
    if (ys == h) {
      ys -= 1;
    } else if (ye - ys < xe - xs) {
      ye -= 1;
    }
  }

  int32_t dx = xe - xs, dy = ye - ys;
  int32_t fx = dx >> 16, fy = dy >> 16;
  if (fy < 0) fy = -fy;
  int32_t count = fx > fy ? fx : fy;
  int32_t xStep = dx, yStep = dy;
  // Depth steps in 64 bits: two unsigned depths can differ by more than int32.
  int64_t zDiff = static_cast<int64_t>(ze) - static_cast<int64_t>(zs);
  uint32_t zStep = static_cast<uint32_t>(zDiff);
  if (count > 0) {
    xStep = dx / count;
    yStep = dy / count;
    zStep = static_cast<uint32_t>(zDiff / count);
  } else {
    count = 1;
  }

  int32_t x = xs, y = ys;
  uint32_t z = zs;
  for (int32_t i = 0; i < count; ++i) {
    int32_t px = x >> 16, py = y >> 16;
    if constexpr (kDepth) {
      // Unlike a dot, a segment pixel of equal depth is drawn.
      uint32_t* entry = DepthEntry(px, py);
      if (RAMP8_CHECK(CheckedPixel(__func__, px, py, true)) && *entry <= z) {
        *entry = z;
        gTarget.frame.rows[py][px] = colour;
      }
      z += zStep;
    } else if (RAMP8_CHECK(CheckedPixel(__func__, px, py, false))) {
      gTarget.frame.rows[py][px] = colour;
    }
    x += xStep;
    y += yStep;
  }
}

inline bool ShareOutcode(const VertexRecord* a, const VertexRecord* b) {
  return (a->clipFlags & b->clipFlags & kOutcodeBits) != 0;
}

// The vertex-0 forms keep the copied shade in the polygon, even when the
// call then draws nothing. A polygon without vertices has no shade to copy.
inline void TakeVertexShade(PolygonRecord* polygon) {
  if (polygon->vertexCount > 0) polygon->shade = polygon->vertices[0]->shade;
}

template <bool kVertexShade, bool kDepth>
int Outline(PolygonRecord* polygon, int gated) {
  if constexpr (kVertexShade) TakeVertexShade(polygon);
  const MaterialRecord* material = polygon->material;
  if (gated != 0 && !(material->styleFlags & kStyleOutlineGate)) return 0;
  if (!RAMP8_CHECK(CheckedCamera(__func__))) return 0;
  int n = polygon->vertexCount;
  if (n == 0) return 0;
  uint8_t colour = RampColour(material, polygon->shade);
  VertexRecord* const* v = polygon->vertices;
  for (int i = 0; i < n; ++i) {
    const VertexRecord* second = v[i == 0 ? n - 1 : i - 1];
    if (!ShareOutcode(v[i], second)) Segment<kDepth>(v[i], second, colour);
  }
  return 0;
}

template <bool kVertexShade, bool kDepth>
int Polyline(PolygonRecord* polygon, int) {
  if constexpr (kVertexShade) TakeVertexShade(polygon);
  if (!RAMP8_CHECK(CheckedCamera(__func__))) return 0;
  int n = polygon->vertexCount;
  if (n <= 1) return 0;
  VertexRecord* const* v = polygon->vertices;
  // The first index whose segment back to its predecessor (the last vertex,
  // for index 0) is not trivially rejected; segments up to it are skipped.
  int k = 0;
  while (k <= n - 2 && ShareOutcode(v[k], v[k == 0 ? n - 1 : k - 1])) ++k;
  if (k > n - 2) return 0;
  uint8_t colour = RampColour(polygon->material, polygon->shade);
  for (int j = k + 1; j < n; ++j) {
    if (!ShareOutcode(v[j], v[j - 1])) Segment<kDepth>(v[j], v[j - 1], colour);
  }
  return 0;
}

}  // namespace

int SLOT DrawDots(PolygonRecord* polygon, int gated) { return Dots<false, false>(polygon, gated); }
int SLOT DrawDotsDepth(PolygonRecord* polygon, int gated) { return Dots<false, true>(polygon, gated); }
int SLOT DrawDotsVertexShade(PolygonRecord* polygon, int gated) { return Dots<true, false>(polygon, gated); }
int SLOT DrawDotsVertexShadeDepth(PolygonRecord* polygon, int gated) { return Dots<true, true>(polygon, gated); }

int SLOT DrawOutline(PolygonRecord* polygon, int gated) { return Outline<false, false>(polygon, gated); }
int SLOT DrawOutlineDepth(PolygonRecord* polygon, int gated) { return Outline<false, true>(polygon, gated); }
int SLOT DrawOutlineVertexShade(PolygonRecord* polygon, int gated) { return Outline<true, false>(polygon, gated); }
int SLOT DrawOutlineVertexShadeDepth(PolygonRecord* polygon, int gated) { return Outline<true, true>(polygon, gated); }

int SLOT DrawPolyline(PolygonRecord* polygon, int ignored) { return Polyline<false, false>(polygon, ignored); }
int SLOT DrawPolylineDepth(PolygonRecord* polygon, int ignored) { return Polyline<false, true>(polygon, ignored); }
int SLOT DrawPolylineVertexShade(PolygonRecord* polygon, int ignored) { return Polyline<true, false>(polygon, ignored); }
int SLOT DrawPolylineVertexShadeDepth(PolygonRecord* polygon, int ignored) { return Polyline<true, true>(polygon, ignored); }
