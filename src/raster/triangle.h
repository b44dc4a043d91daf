// The one triangle skeleton of every textured handler and untextured fill:
// the top vertex and cyclic order, culling, the edges of the one or two
// trapezoids, and the start values and steps of the interpolated values;
// then the setup's rows, once per trapezoid.
//
// The top vertex T is b when b is strictly highest, else a when a is no
// lower than both, else c; F and G follow it in the cyclic order a, b, c.
// (Put as a when no lower than both, else b when above c, else c, it is the
// same choice for every order of rows and every tie: the perspective and the
// affine handlers share it, and need no knob for it.)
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
#include <utility>

#include "checked.h"
#include "setup.h"

// A vertex as the skeleton orders it.
struct Corner {
  const VertexRecord* record;
  int x, y;
  int32_t w;  // perspective weight, 16.16
};

// fn(i) for each interpolant index i, as a compile-time constant.
template <typename Setup, typename Fn>
[[gnu::always_inline]] inline void ForEachInterpolant(Fn&& fn) {
  [&]<std::size_t... kI>(std::index_sequence<kI...>) {
    (fn(std::integral_constant<std::size_t, kI>{}), ...);
  }(std::make_index_sequence<Setup::kInterpolants.size()>{});
}

template <typename Setup>
[[gnu::always_inline]] inline void DrawTriangle(Setup& setup, SpanState& s, const VertexRecord* a,
                                                const VertexRecord* b, const VertexRecord* c) {
  using Values = std::array<int32_t, Setup::kInterpolants.size()>;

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

  // Values are picked element by element rather than by reference, so they
  // stay in registers when the setup is inlined.
  auto pick = [](bool first, const Values& x, const Values& y) {
    Values r;
    ForEachInterpolant<Setup>([&](auto i) { r[i] = first ? x[i] : y[i]; });
    return r;
  };
  // The increments from one set of values to another over n rows or pixels.
  auto increments = [](const Values& from, const Values& to, int n) {
    Values r;
    WithDivisor(n, [&](auto divide) {
      ForEachInterpolant<Setup>([&](auto i) {
        r[i] = Narrowed<Setup::kInterpolants[i]>(divide(WrapDifference(to[i], from[i])));
      });
    });
    return r;
  };
  auto edge = [&](SpanEdge& e, const Corner& from, const Corner& to, int rows, int32_t step) {
    e.x = from.x << 16;
    e.step = step;
    setup.Edge(e, from, to, rows);
  };
  auto checked = [&] {
    return RAMP8_CHECK(CheckedRowTable(Setup::kRoutine, T.y, T.x) && setup.CheckedInputs(Setup::kRoutine));
  };
  auto run = [&](int lines, const Values& start, const Values& row, const Values& pixel) {
    s.rowPtr = gTarget.frame.rows[T.y];
    s.pitch = gTarget.frame.pitch;
    s.lineCount = lines;
    setup.Start(s, T.y, direction, start.data(), row.data(), pixel.data());
    setup.Run(s);
  };
  Values vt, vf, vg;

  if (dyF == 0 || dyG == 0) {
    // Flat top: F left of T on the top row (above G), or G right of T
    // (above F). Per row toward the bottom vertex, per pixel along the top.
    const bool flatTop = dyF == 0;
    const Corner upperLeft = flatTop ? F : T;
    const Corner upperRight = flatTop ? T : G;
    const Corner bottom = flatTop ? G : F;
    const int lines = flatTop ? dyG : dyF;
    const int width = upperRight.x - upperLeft.x;
    if (width <= 0 || lines == 0 || !checked()) return;
    setup.Load(t, vt.data());
    setup.Load(f, vf.data());
    setup.Load(g, vg.data());
    edge(s.left, upperLeft, bottom, lines, EdgeSlope(bottom.x - upperLeft.x, lines));
    edge(s.right, upperRight, bottom, lines, EdgeSlope(bottom.x - upperRight.x, lines));
    const Values vl = pick(flatTop, vf, vt), vr = pick(flatTop, vt, vg), vb = pick(flatTop, vg, vf);
    const Values from = pick(direction, vr, vl), across = pick(direction, vl, vr);
    run(lines, from, increments(from, vb, lines), increments(from, across, width));
    return;
  }

  // General case: T above both.
  const int32_t leftStep = EdgeSlope(F.x - T.x, dyF);
  const int32_t rightStep = EdgeSlope(G.x - T.x, dyG);
  const int32_t slopeDifference = WrapDifference(rightStep, leftStep);
  if (Setup::kSignedCull ? rightStep <= leftStep : slopeDifference <= 0) return;
  if (!checked()) return;
  setup.Load(t, vt.data());
  setup.Load(f, vf.data());
  setup.Load(g, vg.data());
  edge(s.left, T, F, dyF, leftStep);
  edge(s.right, T, G, dyG, rightStep);
  const Values row = increments(vt, pick(direction, vg, vf), direction ? dyG : dyF);
  const Values alongOther = increments(vt, pick(direction, vf, vg), direction ? dyF : dyG);
  Values pixel;
  ForEachInterpolant<Setup>([&](auto i) {
    pixel[i] = GeneralPixelIncrement<Setup::kInterpolants[i]>(alongOther[i], row[i], slopeDifference);
  });

  // Two trapezoids when F and G are on different rows: the edge that ends
  // first is set up again from its lower vertex.
  if (dyF < dyG) {
    run(dyF, vt, row, pixel);
    const int rest = dyG - dyF;
    edge(s.left, F, G, rest, EdgeSlope(G.x - F.x, rest));
    if (direction == 0) setup.StartEdge(s, increments(vf, vg, rest).data());
    s.lineCount = rest;
    setup.Run(s);
  } else {
    run(dyG, vt, row, pixel);
    if (dyF == dyG) return;
    const int rest = dyF - dyG;
    edge(s.right, G, F, rest, EdgeSlope(F.x - G.x, rest));
    if (direction == 1) setup.StartEdge(s, increments(vg, vf, rest).data());
    s.lineCount = rest;
    setup.Run(s);
  }
}

// What the affine setups share: no weights, spans left to right, edges with
// x alone, the 32-bit cull.
struct AffineShape {
  static constexpr const char* kRoutine = "DrawAffineTriangle";
  static constexpr bool kSignedCull = false;
  bool Prepare(const VertexRecord*, const VertexRecord*, const VertexRecord*, int32_t*, int*) const { return true; }
  void Edge(SpanEdge&, const Corner&, const Corner&, int) const {}
};
