// The features of a textured triangle handler: the one record that the
// HandlerTable's rules, the handlers, their setups, their span routines and
// families, and the benchmarks are all described by.
//
// Names say the features in one order: projection (Affine, Perspective),
// sampling (Jitter, or nothing for fast sampling), lighting (Unlit, Flat,
// Smooth), translucency (ScreenDoor or nothing), depth (Depth or nothing).
// The handler PerspectiveJitterFlatDepth, its span family and its benchmark
// rows all carry that name.
#pragma once

#include <cstdint>

#include "../entry/contract.h"

enum class Projection : uint8_t { kAffine, kPerspective };
enum class Sampling : uint8_t { kFast, kJitter };
enum class Lighting : uint8_t { kUnlit, kFlat, kSmooth };

struct Features {
  Projection projection;
  Sampling sampling;
  Lighting lighting;
  bool screenDoor;
  bool depth;

  constexpr bool operator==(const Features&) const = default;
  constexpr bool perspective() const { return projection == Projection::kPerspective; }
  constexpr bool jitter() const { return sampling == Sampling::kJitter; }
  constexpr bool smooth() const { return lighting == Lighting::kSmooth; }
  // Rows carry a noise sequence: jittered samples, screen-door coverage and
  // the smooth shade's dither read it.
  constexpr bool noise() const { return jitter() || screenDoor || smooth(); }
  // As the host contract says a textured slot draws with a style.
  constexpr TexturedStyle style() const {
    return {lighting != Lighting::kUnlit, perspective(), jitter(), smooth(), screenDoor};
  }
  // The texels the handler reads, by the contract's rule.
  constexpr TexelLayout texels() const { return TexelLayoutOf(style()); }
};

// Features{kProjection, kSampling, kLighting, screen door, depth} from the
// words of a name: RAMP8_FEATURES(Perspective, Jitter, Flat, false, true).
#define RAMP8_FEATURES(projection, sampling, lighting, screenDoor, depth) \
  Features { Projection::k##projection, Sampling::k##sampling, Lighting::k##lighting, screenDoor, depth }
