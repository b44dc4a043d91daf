// The textured polygon slots, the routines they pick by group and style, and
// the HandlerTable of the same rules (which tests walk).
#include "polygon.h"

#include <utility>

#include "affine.h"
#include "handlers.h"
#include "setup.h"

// Span routines used, by handler (each instantiated with its features):
//   Affine{Unlit,Flat}[Depth]                    FastSpan    (affine_spans.h)
//   AffineJitter*, Affine*ScreenDoor*, AffineSmooth*   NoiseSpan
//   Perspective*                                 the handler's span family (perspective/families.cpp)
constexpr std::array<TriangleHandler, 64> MakeHandlerTable() {
  std::array<TriangleHandler, 64> table{};
  for (int i = 0; i < 64; ++i) table[i] = FindHandler(HandlerTableRule(i >> 3, i & 7))->handler;
  return table;
}
constexpr std::array<TriangleHandler, 64> HandlerTable = MakeHandlerTable();

namespace {

// A 3-vertex affine polygon: the triangle skeleton and the handler's setup
// and row walk, all inlined on a span state of its own, so setup hands its
// values to the rows in registers and the global span state is left alone.
// The pixels are the handler's (tests compare the two).
template <Features F>
[[gnu::always_inline]] inline void LeanTriangle(PolygonRecord* polygon, const VertexRecord* a, const VertexRecord* b,
                                               const VertexRecord* c) {
  SpanState s;
  AffineSetup<F, true> setup(polygon);
  DrawTriangle(setup, s, a, b, c);
}

// The polygons of one HandlerTable entry: the fan, from the last triangle to
// the first, through the entry's handler; a 3-vertex affine polygon through
// the lean triangle.
template <Features F>
[[gnu::flatten]] int DrawPolygonWith(PolygonRecord* polygon, int reverse) {
  if constexpr (!F.perspective()) {
    if (polygon->vertexCount == 3) {
      // WalkFan's order for its one triangle, written out: its loop costs
      // this path a dozen instructions a triangle.
      VertexRecord** v = polygon->vertices;
      LeanTriangle<F>(polygon, v[0], v[1 + (reverse != 0)], v[2 - (reverse != 0)]);
      return 0;
    }
  }
  constexpr TriangleHandler handler = FindHandler(F)->handler;
  WalkFan(polygon, reverse, [&](VertexRecord* a, VertexRecord* b, VertexRecord* c) { handler(polygon, a, b, c); });
  return 0;
}

typedef int (*PolygonRoutine)(PolygonRecord* polygon, int reverse);

template <int... kEntries>
constexpr std::array<PolygonRoutine, 64> MakePolygonRoutines(std::integer_sequence<int, kEntries...>) {
  return {&DrawPolygonWith<HandlerTableRule(kEntries >> 3, kEntries & 7)>...};
}
// By HandlerTable entry, from the same rules.
constexpr std::array<PolygonRoutine, 64> kPolygonRoutines =
    MakePolygonRoutines(std::make_integer_sequence<int, 64>());

template <int kGroup>
int DrawPolygon(PolygonRecord* polygon, int reverse) {
  if (!RAMP8_CHECK(CheckedCamera(__func__) && CheckedTexture(__func__, polygon->material))) return 0;
  return kPolygonRoutines[kGroup + (polygon->material->styleFlags & gTarget.frame.handlerMask)](polygon, reverse);
}

}  // namespace

int SLOT PolygonFlat(PolygonRecord* polygon, int reverse) { return DrawPolygon<0>(polygon, reverse); }
int SLOT PolygonFlatDepth(PolygonRecord* polygon, int reverse) { return DrawPolygon<8>(polygon, reverse); }
int SLOT PolygonScreenDoor(PolygonRecord* polygon, int reverse) { return DrawPolygon<16>(polygon, reverse); }
int SLOT PolygonScreenDoorDepth(PolygonRecord* polygon, int reverse) { return DrawPolygon<24>(polygon, reverse); }
int SLOT PolygonSmooth(PolygonRecord* polygon, int reverse) { return DrawPolygon<32>(polygon, reverse); }
int SLOT PolygonSmoothDepth(PolygonRecord* polygon, int reverse) { return DrawPolygon<40>(polygon, reverse); }
int SLOT PolygonSmoothScreenDoor(PolygonRecord* polygon, int reverse) { return DrawPolygon<48>(polygon, reverse); }
int SLOT PolygonSmoothScreenDoorDepth(PolygonRecord* polygon, int reverse) { return DrawPolygon<56>(polygon, reverse); }
