// Every textured triangle handler: the one list that declares them, defines
// them (affine.cpp, perspective/handlers.cpp) and describes them with their
// names and features, which the HandlerTable is computed from (and tests and
// tools walk).
//
// Names: projection (Affine, Perspective), then sampling (Jitter or
// nothing), lighting (Unlit, Flat, Smooth), translucency (ScreenDoor or
// nothing), depth (Depth or nothing).
// Texel layouts: the affine fast handlers (no jitter, no screen door, not
// smooth) read 128 x 128 texels and the other affine ones 256 x 256; the
// perspective screen-door handlers read 256 x 256 texels at 256 units per
// texel, all other perspective ones 128 x 128 at 512. The host supplies
// texels in the layout of the family its material selects.
#pragma once

#include "affine_spans.h"
#include "perspective/families.h"

// Affine handlers: X(name, jitter, lighting, screen door, depth); each is
// the affine setup skeleton with that family's row routine.
#define RAMP8_AFFINE_HANDLERS(X)                          \
  X(AffineUnlit, false, kUnlit, false, false)             \
  X(AffineFlat, false, kFlat, false, false)               \
  X(AffineUnlitDepth, false, kUnlit, false, true)         \
  X(AffineFlatDepth, false, kFlat, false, true)           \
  X(AffineJitterUnlit, true, kUnlit, false, false)        \
  X(AffineJitterFlat, true, kFlat, false, false)          \
  X(AffineJitterUnlitDepth, true, kUnlit, false, true)    \
  X(AffineJitterFlatDepth, true, kFlat, false, true)      \
  X(AffineUnlitScreenDoor, false, kUnlit, true, false)    \
  X(AffineFlatScreenDoor, false, kFlat, true, false)      \
  X(AffineUnlitScreenDoorDepth, false, kUnlit, true, true) \
  X(AffineFlatScreenDoorDepth, false, kFlat, true, true)  \
  X(AffineSmooth, false, kSmooth, false, false)           \
  X(AffineSmoothDepth, false, kSmooth, false, true)       \
  X(AffineSmoothScreenDoor, false, kSmooth, true, false)  \
  X(AffineSmoothScreenDoorDepth, false, kSmooth, true, true)

// Perspective handlers: X(name, Family); each is the perspective triangle
// skeleton with the span family kFamily (families.h), whose rules are its
// features.
#define RAMP8_PERSPECTIVE_HANDLERS(X)                                  \
  X(PerspectiveUnlit, TexFamilyPlain)                                  \
  X(PerspectiveFlat, TexFamilyLit)                                     \
  X(PerspectiveUnlitDepth, TexFamilyDepth)                             \
  X(PerspectiveFlatDepth, TexFamilyLitDepth)                           \
  X(PerspectiveJitterUnlit, TexFamilyJitter)                           \
  X(PerspectiveJitterFlat, TexFamilyJitterLit)                         \
  X(PerspectiveJitterUnlitDepth, TexFamilyJitterDepth)                 \
  X(PerspectiveJitterFlatDepth, TexFamilyJitterLitDepth)               \
  X(PerspectiveUnlitScreenDoor, TexFamilyScreenDoor)                   \
  X(PerspectiveFlatScreenDoor, TexFamilyLitScreenDoor)                 \
  X(PerspectiveUnlitScreenDoorDepth, TexFamilyScreenDoorDepth)         \
  X(PerspectiveFlatScreenDoorDepth, TexFamilyLitScreenDoorDepth)       \
  X(PerspectiveSmooth, TexFamilySmooth)                                \
  X(PerspectiveSmoothDepth, TexFamilySmoothDepth)                      \
  X(PerspectiveSmoothScreenDoor, TexFamilySmoothScreenDoor)            \
  X(PerspectiveSmoothScreenDoorDepth, TexFamilySmoothScreenDoorDepth)

#define RAMP8_TRIANGLE_HANDLER(name) \
  void SLOT name(PolygonRecord* polygon, VertexRecord* a, VertexRecord* b, VertexRecord* c)

#define RAMP8_DECLARE_HANDLER(name, ...) RAMP8_TRIANGLE_HANDLER(name);
RAMP8_AFFINE_HANDLERS(RAMP8_DECLARE_HANDLER)
RAMP8_PERSPECTIVE_HANDLERS(RAMP8_DECLARE_HANDLER)
#undef RAMP8_DECLARE_HANDLER

struct HandlerFeatures {
  bool perspective;
  bool jitter;
  Lighting lighting;
  bool screenDoor;
  bool depth;
  constexpr bool operator==(const HandlerFeatures&) const = default;
};

struct HandlerInfo {
  const char* name;
  TriangleHandler handler;
  HandlerFeatures features;
};

#define RAMP8_AFFINE_INFO(name, jitter, lighting, screenDoor, depth) {#name, name, {false, jitter, lighting, screenDoor, depth}},
#define RAMP8_PERSPECTIVE_INFO(name, Family) \
  {#name, name, {true, k##Family.jitter, k##Family.lighting, k##Family.screenDoor, k##Family.depth}},

// The affine handlers, then the perspective ones, in the lists' order.
inline constexpr HandlerInfo kTriangleHandlers[32] = {
    RAMP8_AFFINE_HANDLERS(RAMP8_AFFINE_INFO) RAMP8_PERSPECTIVE_HANDLERS(RAMP8_PERSPECTIVE_INFO)};
#undef RAMP8_AFFINE_INFO
#undef RAMP8_PERSPECTIVE_INFO

// The handler a group (0..7: base / 8) and style (0..7) select. Group bit 0
// is the depth test, bit 1 screen door, bit 2 smooth lighting; style bit 0
// lit, bit 1 perspective, bit 2 jittered. The screen-door groups ignore the
// jitter bit, and so do the smooth groups' lit handlers; the smooth groups'
// unlit handlers are those of the flat groups.
constexpr HandlerFeatures HandlerTableRule(int group, int style) {
  const bool depth = group & 1, screenDoor = group & 2, smoothGroup = group & 4;
  const bool lit = style & 1, perspective = style & 2, jitterBit = style & 4;
  const Lighting lighting = !lit ? Lighting::kUnlit : smoothGroup ? Lighting::kSmooth : Lighting::kFlat;
  const bool jitter = jitterBit && !screenDoor && lighting != Lighting::kSmooth;
  return {perspective, jitter, lighting, screenDoor, depth};
}

constexpr const HandlerInfo* FindHandler(const HandlerFeatures& features) {
  for (const HandlerInfo& h : kTriangleHandlers)
    if (h.features == features) return &h;
  return nullptr;
}

// No two handlers share their features, so the rules pick each one alone.
constexpr bool HandlerFeaturesDistinct() {
  for (const HandlerInfo& h : kTriangleHandlers)
    if (FindHandler(h.features) != &h) return false;
  return true;
}
static_assert(HandlerFeaturesDistinct());
