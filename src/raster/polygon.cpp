// The textured polygon slots and the HandlerTable they pick from.
#include "polygon.h"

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

template <int kGroup>
int DrawPolygon(PolygonRecord* polygon, int reverse) {
  if (!RAMP8_CHECK(CheckedCamera(__func__) && CheckedTexture(__func__, polygon->material))) return 0;
  const TriangleHandler handler = HandlerTable[kGroup + (polygon->material->styleFlags & gTarget.frame.handlerMask)];
  WalkFan(polygon, reverse, [&](VertexRecord* a, VertexRecord* b, VertexRecord* c) { handler(polygon, a, b, c); });
  return 0;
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
