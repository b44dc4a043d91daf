// Lighting: a directional light and an ambient term turned into the 16.16
// shades 0..31 that polygons and vertices carry. An intensity of 1.0 lands on
// the shade at which the shade table shows a texel's own colour (the ramp
// knee times 31); brighter light runs on towards white, up to shade 31.
#pragma once

#include <cstdint>

#include "host/session.h"
#include "host/transform.h"

struct Lighting {
  Vec3 toLight;       // unit vector from the surface towards the light
  float diffuse;      // the light's intensity
  float ambient;
  float neutralShade; // shade level of intensity 1.0
};

constexpr int32_t kMaxShade = 31 << 16;

// The light with the neutral shade of this device's ramp knee (query 18).
Lighting LightingFor(HostSession* session, Vec3 toLight, float diffuse, float ambient);

// A shade level (float) as 16.16, clamped to 0..31.0: the smooth spans add a
// noise byte to the fraction, so 31.0 is the largest that stays in the table.
int32_t ShadeFixed(float level);
// The shade of a surface with this unit normal.
int32_t LightShade(const Lighting& lighting, Vec3 normal);
