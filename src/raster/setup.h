// Triangle setup shared by every affine handler and untextured fill: the edge
// slope and interpolant rules, the fan walk and the setup skeleton that turns
// three screen vertices into one or two runs of rows for a span routine.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "checked.h"
#include "state.h"

int32_t FixedDivide(int32_t a, int32_t b);
int32_t FixedDividePlain(int32_t a, int32_t b);  // the same in 64-bit C arithmetic, for tests
int DepthSlopeTest(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c);

// 32-bit two's complement difference, as the rows were stepped on the
// original 32-bit target: depth words may use the whole unsigned range.
inline int32_t WrapDifference(int32_t to, int32_t from) {
  return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

// Slope of an edge dx over dy > 0 rows, 16.16, truncated toward zero. Short
// edges come from the shifts or the DivisionTable (the target's tables must
// be loaded); all paths give (dx << 16) / dy exactly.
inline int32_t EdgeSlope(int dx, int dy) {
  if (dy == 1) return static_cast<int32_t>(static_cast<uint32_t>(dx) << 16);
  if (dy == 2) return static_cast<int32_t>(static_cast<uint32_t>(dx) << 15);
  if (dy <= 31 && dx >= -31 && dx <= 31) return gTarget.tables.divisionRow0[dx * 32 + dy];
  return static_cast<int32_t>((static_cast<int64_t>(dx) * 65536) / dy);
}

// Increment of an interpolant whose end values differ by d over n >= 1 rows
// (or pixels). n = 2 is an arithmetic shift, so -3 over 2 is -2, not -1: the
// result depends on it.
inline int32_t EdgeIncrement(int32_t d, int n) {
  if (d == 0 || n == 1) return d;
  if (n == 2) return d >> 1;
  return d / n;
}

// The same increment kept to a signed 16-bit value (shades, ramp positions).
inline int32_t ShortIncrement(int32_t d, int n) { return static_cast<int16_t>(EdgeIncrement(d, n)); }

// How a family interpolates one value. Row increments follow EdgeIncrement
// (ShortIncrement for kShort); the kinds differ in the general case's
// per-pixel increment, from e = g - h (g along T to G, h along T to F) and
// the edge-slope difference k = rightStep - leftStep > 0:
//   kTexel  FixedDivide(e, k)                                      (u, v)
//   kDepth  0 when e = 0; else (e / (k >> 6)) << 10, e when k >> 6 = 0 (z)
//   kShort  (e * 65536) / k truncated, then to 16 bits; 0 when e = 0   (shades)
enum class Interpolant : uint8_t { kTexel, kDepth, kShort };

inline int32_t RowIncrement(Interpolant kind, int32_t d, int n) {
  return kind == Interpolant::kShort ? ShortIncrement(d, n) : EdgeIncrement(d, n);
}

inline int32_t GeneralPixelIncrement(Interpolant kind, int32_t g, int32_t h, int32_t slopeDifference) {
  const int32_t e = WrapDifference(g, h);
  if (e == 0) return 0;
  switch (kind) {
    case Interpolant::kTexel:
      return FixedDivide(e, slopeDifference);
    case Interpolant::kDepth: {
      const int32_t s = slopeDifference >> 6;
      if (s == 0) return e;
      return static_cast<int32_t>(static_cast<uint32_t>(e / s) << 10);
    }
    case Interpolant::kShort:
      return static_cast<int16_t>((static_cast<int64_t>(e) * 65536) / slopeDifference);
  }
  return 0;
}

// Depth rows of the current depth buffer from row y down.
inline void StartDepthRows(int y) {
  gSpan.depthRowPtr = gTarget.depth.buffer + y * gTarget.depth.pitch;
  gSpan.depthPitch = gTarget.depth.pitch;
}

// The fan of a convex polygon around vertex 0, from the last triangle to the
// first; reverse flips every triangle's winding. Fewer than 3 vertices draw
// nothing.
template <typename Triangle>
inline void WalkFan(PolygonRecord* polygon, int reverse, Triangle&& triangle) {
  VertexRecord** v = polygon->vertices;
  for (int k = polygon->vertexCount - 2; k >= 1; --k) {
    if (reverse) {
      triangle(v[0], v[k + 1], v[k]);
    } else {
      triangle(v[0], v[k], v[k + 1]);
    }
  }
}

// The affine setup skeleton. A family describes its interpolants and draws:
//
//   struct Family {
//     static constexpr std::array<Interpolant, N> kInterpolants;
//     void Load(const VertexRecord* v, int32_t* values);   // N values of a vertex
//     void Start(int topY, const int32_t* start, const int32_t* rowSteps,
//                const int32_t* pixelSteps);               // once per drawn triangle
//     void LeftEdge(const int32_t* rowSteps);              // second run, new left edge
//     void Run();                                          // draws gSpan.lineCount rows
//     bool CheckedInputs(const char* routine);             // checked build: what it reads exists
//   };
//
// Before Start the skeleton has set leftX, rightX, leftStep, rightStep, rowPtr
// (row T.y of the target frame) and pitch; Start loads the family's own fields
// (start values, steps, depth rows, seeds). Run must leave every interpolant
// advanced past the rows drawn, since the second run carries on from it.
// Counter-clockwise triangles (y down) draw; clockwise and degenerate ones
// return before Load is called.
template <typename Family>
void DrawAffineTriangle(Family& family, const VertexRecord* a, const VertexRecord* b, const VertexRecord* c) {
  constexpr std::size_t kCount = Family::kInterpolants.size();
  using Values = std::array<int32_t, kCount>;

  const VertexRecord* t;
  const VertexRecord* f;
  const VertexRecord* g;
  if (b->y < a->y && b->y < c->y) {
    t = b, f = c, g = a;
  } else if (a->y <= b->y && a->y <= c->y) {
    t = a, f = b, g = c;
  } else {
    t = c, f = a, g = b;
  }
  const int tx = t->x, ty = t->y, fx = f->x, fy = f->y, gx = g->x, gy = g->y;
  const int dyF = fy - ty;
  const int dyG = gy - ty;

  SpanState& s = gSpan;
  Values vt{}, vf{}, vg{}, start{}, row{}, pixel{};
  auto load = [&] {
    family.Load(t, vt.data());
    family.Load(f, vf.data());
    family.Load(g, vg.data());
  };
  auto begin = [&](int lines) {
    s.rowPtr = gTarget.frame.rows[ty];
    s.pitch = gTarget.frame.pitch;
    s.lineCount = lines;
    family.Start(ty, start.data(), row.data(), pixel.data());
    family.Run();
  };

  if (dyF == 0 || dyG == 0) {
    // Flat top: F left of T on the top row (above G), or G right of T (above
    // F). Both interpolate from the upper left vertex: per row toward the
    // bottom vertex, per pixel toward the upper right one.
    const bool leftIsF = dyF == 0;
    const VertexRecord* upperLeft = leftIsF ? f : t;
    const VertexRecord* upperRight = leftIsF ? t : g;
    const VertexRecord* bottom = leftIsF ? g : f;
    const int lines = leftIsF ? dyG : dyF;
    const int width = upperRight->x - upperLeft->x;
    if (width <= 0 || lines == 0) return;
    if (!RAMP8_CHECK(CheckedRowTable(__func__, ty, tx) && family.CheckedInputs(__func__))) return;
    load();
    const Values& vl = leftIsF ? vf : vt;
    const Values& vr = leftIsF ? vt : vg;
    const Values& vb = leftIsF ? vg : vf;
    s.leftStep = EdgeSlope(bottom->x - upperLeft->x, lines);
    s.rightStep = EdgeSlope(bottom->x - upperRight->x, lines);
    s.leftX = upperLeft->x << 16;
    s.rightX = upperRight->x << 16;
    for (std::size_t i = 0; i < kCount; ++i) {
      const Interpolant kind = Family::kInterpolants[i];
      start[i] = vl[i];
      row[i] = RowIncrement(kind, WrapDifference(vb[i], vl[i]), lines);
      pixel[i] = RowIncrement(kind, WrapDifference(vr[i], vl[i]), width);
    }
    begin(lines);
    return;
  }

  // General case: T above both; a non-positive slope difference is a
  // clockwise or degenerate triangle.
  const int32_t leftStep = EdgeSlope(fx - tx, dyF);
  const int32_t rightStep = EdgeSlope(gx - tx, dyG);
  const int32_t slopeDifference = WrapDifference(rightStep, leftStep);
  if (slopeDifference <= 0) return;
  if (!RAMP8_CHECK(CheckedRowTable(__func__, ty, tx) && family.CheckedInputs(__func__))) return;
  load();
  s.leftStep = leftStep;
  s.rightStep = rightStep;
  s.leftX = s.rightX = tx << 16;
  for (std::size_t i = 0; i < kCount; ++i) {
    const Interpolant kind = Family::kInterpolants[i];
    start[i] = vt[i];
    row[i] = RowIncrement(kind, WrapDifference(vf[i], vt[i]), dyF);
    const int32_t alongG = EdgeIncrement(WrapDifference(vg[i], vt[i]), dyG);
    pixel[i] = GeneralPixelIncrement(kind, alongG, row[i], slopeDifference);
  }

  if (dyF < dyG) {
    begin(dyF);
    const int rest = dyG - dyF;
    s.leftX = fx << 16;
    s.leftStep = EdgeSlope(gx - fx, rest);
    for (std::size_t i = 0; i < kCount; ++i) {
      row[i] = RowIncrement(Family::kInterpolants[i], WrapDifference(vg[i], vf[i]), rest);
    }
    family.LeftEdge(row.data());
    s.lineCount = rest;
    family.Run();
    return;
  }
  begin(dyG);
  if (dyF == dyG) return;
  const int rest = dyF - dyG;
  s.rightX = gx << 16;
  s.rightStep = EdgeSlope(fx - gx, rest);
  s.lineCount = rest;
  family.Run();
}
