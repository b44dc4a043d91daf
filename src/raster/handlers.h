// Every textured triangle handler: the one list that declares them, defines
// them (affine.cpp, perspective/handlers.cpp) and describes them by their
// features (features.h, which states the naming grammar), from which the
// HandlerTable and the polygon slots' routines are computed and which tests,
// tools and benchmarks walk.
//
// The host supplies texels in the layout the contract gives the handler's
// features (Features::texels): 128 x 128 or 256 x 256.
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

// The textured slot of a group (0..7: base / 8): bit 0 the depth test, bit 1
// screen door, bit 2 smooth lighting.
constexpr uint16_t GroupSlotFeatures(int group) {
  return (group & 2 ? SlotFeature::kScreenDoor : 0) | (group & 4 ? SlotFeature::kSmooth : 0);
}
constexpr int GroupOf(uint16_t slotFeatures, bool depth) {
  const bool screenDoor = slotFeatures & SlotFeature::kScreenDoor, smooth = slotFeatures & SlotFeature::kSmooth;
  return depth + 2 * screenDoor + 4 * smooth;
}

// The features a group and style (0..7) select: the style as the group's
// slot honours it (contract.h).
constexpr Features HandlerTableRule(int group, int style) {
  const TexturedStyle t = TexturedStyleOf(GroupSlotFeatures(group), style);
  const Lighting lighting = !t.lit ? Lighting::kUnlit : t.smooth ? Lighting::kSmooth : Lighting::kFlat;
  return {t.perspective ? Projection::kPerspective : Projection::kAffine, t.jitter ? Sampling::kJitter : Sampling::kFast,
          lighting, t.screenDoor, (group & 1) != 0};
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
static_assert(HandlerFeaturesDistinct(), "two handlers of the same features");

// Each handler is the one the contract's rule picks for its own style: no
// handler is left that no slot and style select.
constexpr bool HandlersFollowTheirStyle() {
  for (const HandlerInfo& h : kTriangleHandlers) {
    const TexturedStyle t = h.features.style();
    const int style = t.lit * kStyleLit + t.perspective * kStylePerspective + t.jitter * kStyleJittered;
    const uint16_t slot = (t.screenDoor ? SlotFeature::kScreenDoor : 0) | (t.smooth ? SlotFeature::kSmooth : 0);
    if (!(HandlerTableRule(GroupOf(slot, h.features.depth), style) == h.features)) return false;
  }
  return true;
}
static_assert(HandlersFollowTheirStyle(), "a handler that no textured slot and style select");
