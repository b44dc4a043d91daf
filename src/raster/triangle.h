// The one triangle skeleton of every textured handler and untextured fill:
// the top vertex and cyclic order, culling, the edges of the one or two
// trapezoids, and the start values and steps of the interpolated values;
// then the setup's rows, once per trapezoid.
//
// The top vertex T is b when b is strictly highest, else a when a is no
// lower than both, else c; F and G follow it in the cyclic order a, b, c.
// For a counter-clockwise triangle F is on the left and G on the right. A
// flat top (F on T's row) needs F left of T, a flat bottom (G on T's row)
// needs G right of T, and the general case rightStep > leftStep; nothing
// else is drawn.
//
// Interpolated values (z, shades, affine u and v) start at the start edge's
// upper vertex and step along the start edge per row and along the drawing
// direction per pixel, by the rules of setup.h. The start edge is the left
// edge for spans drawn left to right (direction 0), the right edge for
// direction 1. When the second trapezoid sets up the start edge again, the
// row steps follow it; the values themselves carry on.
//
// Knobs a setup gives as static members:
//   kRoutine       the name the checked build's reports give the skeleton
//   kSignedCull    the general case's cull compares the two slopes as signed
//                  numbers (perspective); otherwise it takes their 32-bit
//                  difference (affine). The two differ only for slopes more
//                  than 32767 pixels a row apart, which no camera has.
//   kInterpolants  the interpolated values and their kinds (setup.h)
// and hooks, all inlined:
//   bool Prepare(a, b, c, int32_t* weights, int* direction)
//                  per triangle, first: the perspective weights (16.16) of
//                  a, b and c, and the drawing direction; false draws nothing
//   void Load(const VertexRecord*, int32_t* values)    the interpolated values
//   void Edge(SpanEdge&, const Corner& from, const Corner& to, int rows)
//                  what a setup adds to an edge of rows >= 1 rows, whose x
//                  and step the skeleton has set
//   void Start(SpanState&, int topY, int direction, start, rowSteps, pixelSteps)
//                  once per drawn triangle, after rowPtr and pitch
//   void StartEdge(SpanState&, rowSteps)               the start edge set up again
//   void Run(SpanState&)                               draws lineCount rows
//   bool CheckedInputs(const char* routine)            checked build: what it reads exists
// Run must leave the edges and every stepped value advanced past the rows
// drawn, since the second trapezoid carries on from them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "checked.h"
#include "setup.h"

// A vertex as the skeleton orders it.
struct Corner {
  const VertexRecord* record;
  int x, y;
  int32_t w;  // perspective weight, 16.16
};

template <typename Setup>
inline void DrawTriangle(Setup& setup, SpanState& s, const VertexRecord* a, const VertexRecord* b,
                         const VertexRecord* c) {
  constexpr std::size_t kCount = Setup::kInterpolants.size();
  using Values = std::array<int32_t, kCount>;

  int32_t w[3] = {};
  int direction = 0;
  if (!setup.Prepare(a, b, c, w, &direction)) return;

  const VertexRecord *t, *f, *g;
  int32_t wt, wf, wg;
  if (b->y < a->y && b->y < c->y) {
    t = b, f = c, g = a, wt = w[1], wf = w[2], wg = w[0];
  } else if (a->y <= b->y && a->y <= c->y) {
    t = a, f = b, g = c, wt = w[0], wf = w[1], wg = w[2];
  } else {
    t = c, f = a, g = b, wt = w[2], wf = w[0], wg = w[1];
  }
  const Corner T{t, t->x, t->y, wt}, F{f, f->x, f->y, wf}, G{g, g->x, g->y, wg};
  const int dyF = F.y - T.y, dyG = G.y - T.y;

  Values vt, vf, vg, start, row, pixel;
  auto load = [&] {
    setup.Load(t, vt.data());
    setup.Load(f, vf.data());
    setup.Load(g, vg.data());
  };
  auto begin = [&](int lines) {
    s.rowPtr = gTarget.frame.rows[T.y];
    s.pitch = gTarget.frame.pitch;
    s.lineCount = lines;
    setup.Start(s, T.y, direction, start.data(), row.data(), pixel.data());
    setup.Run(s);
  };
  auto edge = [&](SpanEdge& e, const Corner& from, const Corner& to, int rows) {
    e.x = from.x << 16;
    e.step = EdgeSlope(to.x - from.x, rows);
    setup.Edge(e, from, to, rows);
  };

  if (dyF == 0 || dyG == 0) {
    // Flat top: F left of T on the top row (above G), or G right of T
    // (above F). Per row toward the bottom vertex, per pixel along the top.
    const bool flatTop = dyF == 0;
    const Corner& upperLeft = flatTop ? F : T;
    const Corner& upperRight = flatTop ? T : G;
    const Corner& bottom = flatTop ? G : F;
    const int lines = flatTop ? dyG : dyF;
    const int width = upperRight.x - upperLeft.x;
    if (width <= 0 || lines == 0) return;
    if (!RAMP8_CHECK(CheckedRowTable(Setup::kRoutine, T.y, T.x) && setup.CheckedInputs(Setup::kRoutine))) return;
    load();
    edge(s.left, upperLeft, bottom, lines);
    edge(s.right, upperRight, bottom, lines);
    const Values& vl = flatTop ? vf : vt;
    const Values& vr = flatTop ? vt : vg;
    const Values& vb = flatTop ? vg : vf;
    const Values& from = direction ? vr : vl;
    const Values& across = direction ? vl : vr;
    for (std::size_t i = 0; i < kCount; ++i) {
      const Interpolant kind = Setup::kInterpolants[i];
      start[i] = from[i];
      row[i] = RowIncrement(kind, WrapDifference(vb[i], from[i]), lines);
      pixel[i] = RowIncrement(kind, WrapDifference(across[i], from[i]), width);
    }
    begin(lines);
    return;
  }

  // General case: T above both.
  const int32_t leftStep = EdgeSlope(F.x - T.x, dyF);
  const int32_t rightStep = EdgeSlope(G.x - T.x, dyG);
  const int32_t slopeDifference = WrapDifference(rightStep, leftStep);
  if (Setup::kSignedCull ? rightStep <= leftStep : slopeDifference <= 0) return;
  if (!RAMP8_CHECK(CheckedRowTable(Setup::kRoutine, T.y, T.x) && setup.CheckedInputs(Setup::kRoutine))) return;
  load();
  edge(s.left, T, F, dyF);
  edge(s.right, T, G, dyG);
  {
    const Values& startEnd = direction ? vg : vf;
    const Values& otherEnd = direction ? vf : vg;
    const int startRows = direction ? dyG : dyF, otherRows = direction ? dyF : dyG;
    for (std::size_t i = 0; i < kCount; ++i) {
      const Interpolant kind = Setup::kInterpolants[i];
      start[i] = vt[i];
      row[i] = RowIncrement(kind, WrapDifference(startEnd[i], vt[i]), startRows);
      const int32_t alongOther = EdgeIncrement(WrapDifference(otherEnd[i], vt[i]), otherRows);
      pixel[i] = GeneralPixelIncrement(kind, alongOther, row[i], slopeDifference);
    }
  }

  // Two trapezoids when F and G are on different rows: the edge that ends
  // first is set up again from its lower vertex.
  const bool leftEnds = dyF < dyG;
  begin(leftEnds ? dyF : dyG);
  if (dyF == dyG) return;
  const int rest = leftEnds ? dyG - dyF : dyF - dyG;
  const Corner& from = leftEnds ? F : G;
  const Corner& to = leftEnds ? G : F;
  edge(leftEnds ? s.left : s.right, from, to, rest);
  if (direction == (leftEnds ? 0 : 1)) {
    const Values& vFrom = leftEnds ? vf : vg;
    const Values& vTo = leftEnds ? vg : vf;
    for (std::size_t i = 0; i < kCount; ++i)
      row[i] = RowIncrement(Setup::kInterpolants[i], WrapDifference(vTo[i], vFrom[i]), rest);
    setup.StartEdge(s, row.data());
  }
  s.lineCount = rest;
  setup.Run(s);
}

// What the affine setups share: no weights, spans left to right, edges with
// x alone, the 32-bit cull.
struct AffineShape {
  static constexpr const char* kRoutine = "DrawAffineTriangle";
  static constexpr bool kSignedCull = false;
  bool Prepare(const VertexRecord*, const VertexRecord*, const VertexRecord*, int32_t*, int*) const { return true; }
  void Edge(SpanEdge&, const Corner&, const Corner&, int) const {}
};
