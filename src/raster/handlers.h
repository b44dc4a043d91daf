// Every textured triangle handler: the one list that declares them, defines
// them (affine.cpp, perspective/handlers.cpp) and describes them by their
// features (features.h, which states the naming grammar), from which the
// HandlerTable and the polygon slots' routines are computed and which tests,
// tools and benchmarks walk.
//
// The host supplies texels in the layout of the family its material selects
// (Features::wideTexels): 128 x 128 or 256 x 256.
#pragma once

#include "../entry/records.h"
#include "features.h"

// X(name, projection, sampling, lighting, screen door, depth): the affine
// handlers, the perspective ones, and both in that order.
#define RAMP8_AFFINE_HANDLERS(X)                                                  \
  X(AffineUnlit, Affine, Fast, Unlit, false, false)                               \
  X(AffineFlat, Affine, Fast, Flat, false, false)                                 \
  X(AffineUnlitDepth, Affine, Fast, Unlit, false, true)                           \
  X(AffineFlatDepth, Affine, Fast, Flat, false, true)                             \
  X(AffineJitterUnlit, Affine, Jitter, Unlit, false, false)                       \
  X(AffineJitterFlat, Affine, Jitter, Flat, false, false)                         \
  X(AffineJitterUnlitDepth, Affine, Jitter, Unlit, false, true)                   \
  X(AffineJitterFlatDepth, Affine, Jitter, Flat, false, true)                     \
  X(AffineUnlitScreenDoor, Affine, Fast, Unlit, true, false)                      \
  X(AffineFlatScreenDoor, Affine, Fast, Flat, true, false)                        \
  X(AffineUnlitScreenDoorDepth, Affine, Fast, Unlit, true, true)                  \
  X(AffineFlatScreenDoorDepth, Affine, Fast, Flat, true, true)                    \
  X(AffineSmooth, Affine, Fast, Smooth, false, false)                             \
  X(AffineSmoothDepth, Affine, Fast, Smooth, false, true)                         \
  X(AffineSmoothScreenDoor, Affine, Fast, Smooth, true, false)                    \
  X(AffineSmoothScreenDoorDepth, Affine, Fast, Smooth, true, true)

#define RAMP8_PERSPECTIVE_HANDLERS(X)                                             \
  X(PerspectiveUnlit, Perspective, Fast, Unlit, false, false)                     \
  X(PerspectiveFlat, Perspective, Fast, Flat, false, false)                       \
  X(PerspectiveUnlitDepth, Perspective, Fast, Unlit, false, true)                 \
  X(PerspectiveFlatDepth, Perspective, Fast, Flat, false, true)                   \
  X(PerspectiveJitterUnlit, Perspective, Jitter, Unlit, false, false)             \
  X(PerspectiveJitterFlat, Perspective, Jitter, Flat, false, false)               \
  X(PerspectiveJitterUnlitDepth, Perspective, Jitter, Unlit, false, true)         \
  X(PerspectiveJitterFlatDepth, Perspective, Jitter, Flat, false, true)           \
  X(PerspectiveUnlitScreenDoor, Perspective, Fast, Unlit, true, false)            \
  X(PerspectiveFlatScreenDoor, Perspective, Fast, Flat, true, false)              \
  X(PerspectiveUnlitScreenDoorDepth, Perspective, Fast, Unlit, true, true)        \
  X(PerspectiveFlatScreenDoorDepth, Perspective, Fast, Flat, true, true)          \
  X(PerspectiveSmooth, Perspective, Fast, Smooth, false, false)                   \
  X(PerspectiveSmoothDepth, Perspective, Fast, Smooth, false, true)               \
  X(PerspectiveSmoothScreenDoor, Perspective, Fast, Smooth, true, false)          \
  X(PerspectiveSmoothScreenDoorDepth, Perspective, Fast, Smooth, true, true)

#define RAMP8_TEXTURED_HANDLERS(X) RAMP8_AFFINE_HANDLERS(X) RAMP8_PERSPECTIVE_HANDLERS(X)

#define RAMP8_TRIANGLE_HANDLER(name) \
  void SLOT name(PolygonRecord* polygon, VertexRecord* a, VertexRecord* b, VertexRecord* c)

#define RAMP8_DECLARE_HANDLER(name, ...) RAMP8_TRIANGLE_HANDLER(name);
RAMP8_TEXTURED_HANDLERS(RAMP8_DECLARE_HANDLER)
#undef RAMP8_DECLARE_HANDLER

// Each handler's features by its name: features::AffineFlat.
namespace features {
#define RAMP8_NAME_FEATURES(name, ...) inline constexpr Features name = RAMP8_FEATURES(__VA_ARGS__);
RAMP8_TEXTURED_HANDLERS(RAMP8_NAME_FEATURES)
#undef RAMP8_NAME_FEATURES
}  // namespace features

struct HandlerInfo {
  const char* name;
  TriangleHandler handler;
  Features features;
};

// The affine handlers, then the perspective ones, in the list's order.
inline constexpr HandlerInfo kTriangleHandlers[32] = {
#define RAMP8_HANDLER_INFO(name, ...) {#name, name, features::name},
    RAMP8_TEXTURED_HANDLERS(RAMP8_HANDLER_INFO)
#undef RAMP8_HANDLER_INFO
};

// The features a group (0..7: base / 8) and style (0..7) select. Group bit 0
// is the depth test, bit 1 screen door, bit 2 smooth lighting; style bit 0
// lit, bit 1 perspective, bit 2 jittered. The screen-door groups ignore the
// jitter bit, and so do the smooth groups' lit handlers; the smooth groups'
// unlit handlers are those of the flat groups.
constexpr Features HandlerTableRule(int group, int style) {
  const bool depth = group & 1, screenDoor = group & 2, smoothGroup = group & 4;
  const bool lit = style & 1, perspective = style & 2, jitterBit = style & 4;
  const Lighting lighting = !lit ? Lighting::kUnlit : smoothGroup ? Lighting::kSmooth : Lighting::kFlat;
  const bool jitter = jitterBit && !screenDoor && lighting != Lighting::kSmooth;
  return {perspective ? Projection::kPerspective : Projection::kAffine, jitter ? Sampling::kJitter : Sampling::kFast,
          lighting, screenDoor, depth};
}

constexpr const HandlerInfo* FindHandler(const Features& features) {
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
