// The textured polygon slots and the HandlerTable they pick from.
#include "polygon.h"

#include "../device/device.h"
#include "affine.h"
#include "setup.h"

// Group base (the slot) + (material styleFlags AND handlerMask). Style bits:
// 0 lit, 1 perspective, 2 jittered. The perspective columns (styles 2, 3, 6,
// 7) hold, until the perspective handlers exist, the affine handler of the
// same lighting, translucency and depth test: what a parallel camera picks.
//
// Span routines used (affine_spans.h), by handler:
//   Affine{Unlit,Flat}[Depth]             FastSpan<lighting, depth>
//   AffineJitter{Unlit,Flat}[Depth]       NoiseSpan<lighting, jitter, -, depth>
//   Affine{Unlit,Flat}ScreenDoor[Depth]   NoiseSpan<lighting, -, screen door, depth>
//   AffineSmooth[ScreenDoor][Depth]       NoiseSpan<smooth, -, screen door?, depth>
constexpr TriangleHandler HandlerTable[64] = {
    // 0: opaque, flat lighting (slot 144)
    AffineUnlit, AffineFlat, AffineUnlit, AffineFlat,
    AffineJitterUnlit, AffineJitterFlat, AffineJitterUnlit, AffineJitterFlat,
    // 8: as 0, depth-tested
    AffineUnlitDepth, AffineFlatDepth, AffineUnlitDepth, AffineFlatDepth,
    AffineJitterUnlitDepth, AffineJitterFlatDepth, AffineJitterUnlitDepth, AffineJitterFlatDepth,
    // 16: screen door, flat lighting (slot 152); jitter makes no difference
    AffineUnlitScreenDoor, AffineFlatScreenDoor, AffineUnlitScreenDoor, AffineFlatScreenDoor,
    AffineUnlitScreenDoor, AffineFlatScreenDoor, AffineUnlitScreenDoor, AffineFlatScreenDoor,
    // 24: as 16, depth-tested
    AffineUnlitScreenDoorDepth, AffineFlatScreenDoorDepth, AffineUnlitScreenDoorDepth, AffineFlatScreenDoorDepth,
    AffineUnlitScreenDoorDepth, AffineFlatScreenDoorDepth, AffineUnlitScreenDoorDepth, AffineFlatScreenDoorDepth,
    // 32: opaque, smooth lighting (slot 148); lit ignores jitter
    AffineUnlit, AffineSmooth, AffineUnlit, AffineSmooth,
    AffineJitterUnlit, AffineSmooth, AffineJitterUnlit, AffineSmooth,
    // 40: as 32, depth-tested
    AffineUnlitDepth, AffineSmoothDepth, AffineUnlitDepth, AffineSmoothDepth,
    AffineJitterUnlitDepth, AffineSmoothDepth, AffineJitterUnlitDepth, AffineSmoothDepth,
    // 48: screen door, smooth lighting (slot 156)
    AffineUnlitScreenDoor, AffineSmoothScreenDoor, AffineUnlitScreenDoor, AffineSmoothScreenDoor,
    AffineUnlitScreenDoor, AffineSmoothScreenDoor, AffineUnlitScreenDoor, AffineSmoothScreenDoor,
    // 56: as 48, depth-tested
    AffineUnlitScreenDoorDepth, AffineSmoothScreenDoorDepth, AffineUnlitScreenDoorDepth, AffineSmoothScreenDoorDepth,
    AffineUnlitScreenDoorDepth, AffineSmoothScreenDoorDepth, AffineUnlitScreenDoorDepth, AffineSmoothScreenDoorDepth,
};

namespace {

constexpr bool PerspectiveColumnsAreAffine() {
  for (int i = 0; i < 64; ++i)
    if (HandlerTable[i] != HandlerTable[i & ~2]) return false;
  return true;
}
static_assert(PerspectiveColumnsAreAffine());

template <int kGroup>
int DrawPolygon(PolygonRecord* polygon, int reverse) {
  const TriangleHandler handler = HandlerTable[kGroup + (polygon->material->styleFlags & gDevice.handlerMask)];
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
