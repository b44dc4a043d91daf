// Every textured triangle handler with its name and features, the one list
// the HandlerTable is computed from (and that tests and tools walk).
#pragma once

#include "affine.h"
#include "affine_spans.h"
#include "perspective/perspective.h"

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

namespace handler_features {
constexpr Lighting kU = Lighting::kUnlit, kF = Lighting::kFlat, kS = Lighting::kSmooth;
constexpr bool kA = false, kP = true;  // projection: affine, perspective
}  // namespace handler_features

#define RAMP8_HANDLER(name, projection, jitter, lighting, screenDoor, depth) \
  {#name, name, {handler_features::projection, jitter, handler_features::lighting, screenDoor, depth}}

// {projection, jitter, lighting, screen door, depth}
inline constexpr HandlerInfo kTriangleHandlers[32] = {
    RAMP8_HANDLER(AffineUnlit, kA, false, kU, false, false),
    RAMP8_HANDLER(AffineFlat, kA, false, kF, false, false),
    RAMP8_HANDLER(AffineUnlitDepth, kA, false, kU, false, true),
    RAMP8_HANDLER(AffineFlatDepth, kA, false, kF, false, true),
    RAMP8_HANDLER(AffineJitterUnlit, kA, true, kU, false, false),
    RAMP8_HANDLER(AffineJitterFlat, kA, true, kF, false, false),
    RAMP8_HANDLER(AffineJitterUnlitDepth, kA, true, kU, false, true),
    RAMP8_HANDLER(AffineJitterFlatDepth, kA, true, kF, false, true),
    RAMP8_HANDLER(AffineUnlitScreenDoor, kA, false, kU, true, false),
    RAMP8_HANDLER(AffineFlatScreenDoor, kA, false, kF, true, false),
    RAMP8_HANDLER(AffineUnlitScreenDoorDepth, kA, false, kU, true, true),
    RAMP8_HANDLER(AffineFlatScreenDoorDepth, kA, false, kF, true, true),
    RAMP8_HANDLER(AffineSmooth, kA, false, kS, false, false),
    RAMP8_HANDLER(AffineSmoothDepth, kA, false, kS, false, true),
    RAMP8_HANDLER(AffineSmoothScreenDoor, kA, false, kS, true, false),
    RAMP8_HANDLER(AffineSmoothScreenDoorDepth, kA, false, kS, true, true),
    RAMP8_HANDLER(PerspectiveUnlit, kP, false, kU, false, false),
    RAMP8_HANDLER(PerspectiveFlat, kP, false, kF, false, false),
    RAMP8_HANDLER(PerspectiveUnlitDepth, kP, false, kU, false, true),
    RAMP8_HANDLER(PerspectiveFlatDepth, kP, false, kF, false, true),
    RAMP8_HANDLER(PerspectiveJitterUnlit, kP, true, kU, false, false),
    RAMP8_HANDLER(PerspectiveJitterFlat, kP, true, kF, false, false),
    RAMP8_HANDLER(PerspectiveJitterUnlitDepth, kP, true, kU, false, true),
    RAMP8_HANDLER(PerspectiveJitterFlatDepth, kP, true, kF, false, true),
    RAMP8_HANDLER(PerspectiveUnlitScreenDoor, kP, false, kU, true, false),
    RAMP8_HANDLER(PerspectiveFlatScreenDoor, kP, false, kF, true, false),
    RAMP8_HANDLER(PerspectiveUnlitScreenDoorDepth, kP, false, kU, true, true),
    RAMP8_HANDLER(PerspectiveFlatScreenDoorDepth, kP, false, kF, true, true),
    RAMP8_HANDLER(PerspectiveSmooth, kP, false, kS, false, false),
    RAMP8_HANDLER(PerspectiveSmoothDepth, kP, false, kS, false, true),
    RAMP8_HANDLER(PerspectiveSmoothScreenDoor, kP, false, kS, true, false),
    RAMP8_HANDLER(PerspectiveSmoothScreenDoorDepth, kP, false, kS, true, true),
};
#undef RAMP8_HANDLER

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
