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

// X(name, projection, sampling, lighting, screen door, depth): the sixteen
// handlers of a projection P (Affine or Perspective), named P followed by
// their features; the affine ones, the perspective ones, and both below.
#define RAMP8_HANDLERS_OF(X, P)                             \
  X(P##Unlit, P, Fast, Unlit, false, false)                 \
  X(P##Flat, P, Fast, Flat, false, false)                   \
  X(P##UnlitDepth, P, Fast, Unlit, false, true)             \
  X(P##FlatDepth, P, Fast, Flat, false, true)               \
  X(P##JitterUnlit, P, Jitter, Unlit, false, false)         \
  X(P##JitterFlat, P, Jitter, Flat, false, false)           \
  X(P##JitterUnlitDepth, P, Jitter, Unlit, false, true)     \
  X(P##JitterFlatDepth, P, Jitter, Flat, false, true)       \
  X(P##UnlitScreenDoor, P, Fast, Unlit, true, false)        \
  X(P##FlatScreenDoor, P, Fast, Flat, true, false)          \
  X(P##UnlitScreenDoorDepth, P, Fast, Unlit, true, true)    \
  X(P##FlatScreenDoorDepth, P, Fast, Flat, true, true)      \
  X(P##Smooth, P, Fast, Smooth, false, false)               \
  X(P##SmoothDepth, P, Fast, Smooth, false, true)           \
  X(P##SmoothScreenDoor, P, Fast, Smooth, true, false)      \
  X(P##SmoothScreenDoorDepth, P, Fast, Smooth, true, true)

#define RAMP8_AFFINE_HANDLERS(X) RAMP8_HANDLERS_OF(X, Affine)
#define RAMP8_PERSPECTIVE_HANDLERS(X) RAMP8_HANDLERS_OF(X, Perspective)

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
