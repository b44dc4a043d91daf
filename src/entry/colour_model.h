// The colour model the 8-bit tables are built from, as pure functions: the
// gamma tables, the colour of every ramp shade and the colour of a palette
// entry lit at a shade. The driver's rebuild looks these colours up for
// RampMap and ShadeTable; the host library computes the same colours to
// choose a palette for them. One definition for both, so they cannot drift.
//
// Three colour spaces meet here: display bytes (the palette), linear bytes
// (the gamma table of a display byte; ramps and matching) and float
// hue/saturation/value. Float widths and truncations are part of the result:
// every table entry depends on them, so the arithmetic stays in 32-bit
// floats unless marked.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "contract.h"  // kRampShades, kGreyRampNumber

// Display -> linear and linear -> display, from the one float gamma word, in
// double precision.
inline void GammaTables(float gamma, uint8_t toLinear[256], uint8_t toDisplay[256]) {
  const double g = gamma;
  const double inverse = 1.0 / g;
  const double step = 1.0 / 255;
  toLinear[0] = toDisplay[0] = 0;
  for (int i = 1; i < 256; ++i) {
    const double x = i * step;
    toLinear[i] = static_cast<uint8_t>(std::pow(x, g) * 255 + 0.5);
    toDisplay[i] = static_cast<uint8_t>(std::pow(x, inverse) * 255 + 0.5);
  }
}

inline void HsvToRgb(float hue, float saturation, float value, uint8_t* red, uint8_t* green, uint8_t* blue) {
  uint32_t bits;  // C++17, as hosts build: no std::bit_cast
  std::memcpy(&bits, &hue, sizeof bits);
  if (bits > 0x80000000u)
    hue = 0.0f;
  else if (static_cast<int32_t>(bits) > 0x3F800000)
    hue = 1.0f;
  const float h6 = hue * 6.0f;
  const int sector = static_cast<int>(h6);
  const float f = h6 - static_cast<float>(sector);
  const float p = (1.0f - saturation) * value;
  const float q = value * (1.0f - saturation * f);
  const float t = value * (1.0f - saturation * (1.0f - f));
  const float rgb[6][3] = {{value, t, p}, {q, value, p}, {p, value, t},
                           {p, q, value}, {t, p, value}, {value, p, q}};
  // Hue 1.0 is sector 6 with f = 0, which is red again.
  const float* out = rgb[sector % 6];
  // The product with 255 is exact in double, so truncation sees its true value.
  auto toByte = [](float c) { return static_cast<uint8_t>(static_cast<int>(static_cast<double>(c) * 255.0)); };
  *red = toByte(out[0]);
  *green = toByte(out[1]);
  *blue = toByte(out[2]);
}

// Shade position x of a shade: s * (1/31) in floats, or with sine set the
// quarter sine in doubles; a float either way.
inline float ShadePosition(int shade, int sine) {
  if (sine == 0) return static_cast<float>(shade) * (1.0f / 31.0f);
  return static_cast<float>(std::sin(shade * (1.0 / 31) * 3.14159265358979323846 * 0.5));
}

// A rampBaseColour component (16.16) as the byte the ramps darken to;
// 0xFFFF and above count as 256.
constexpr int RampBaseByte(int32_t component) {
  return component >= 0xFFFF ? 256 : component <= 0 ? 0 : (component + 128) >> 8;
}

// What shapes every ramp: the knee, where a ramp shows its pure colour; the
// shade positions; the base colour below the knee, as bytes 0..256.
struct RampShape {
  float knee;
  float position[kRampShades];
  int base[3];
};

inline RampShape MakeRampShape(int sine, float knee, const int32_t baseColour[3]) {
  RampShape shape{knee, {}, {}};
  for (int s = 0; s < kRampShades; ++s) shape.position[s] = ShadePosition(s, sine);
  for (int ch = 0; ch < 3; ++ch) shape.base[ch] = RampBaseByte(baseColour[ch]);
  return shape;
}

// Blend weights below the knee, 8.8: w1 of the colour, w0 of the base.
struct KneeBlend {
  int w1;
  int w0;
};

inline KneeBlend BlendBelowKnee(float x, float knee) {
  const int a = static_cast<int>(x * (1.0f / knee) * 65536.0f);
  return {(a + 128) >> 8, (0x10080 - a) >> 8};
}

constexpr int BlendChannel(int c, int w1, int rest) {
  const int sum = c * w1 + rest;
  return (sum > 0xFFFF ? 0xFFFF : sum) >> 8;
}

// The 32 linear triples of the ramp of this hue and saturation, shade 0 first.
inline void ShadeRampColours(const RampShape& shape, float hue, float saturation, uint8_t* dest) {
  const float knee = shape.knee;
  for (int s = 0; s < kRampShades; ++s, dest += 3) {
    const float x = shape.position[s];
    if (x < knee) {
      uint8_t c[3];
      HsvToRgb(hue, saturation, (0.8f / knee) * x, c, c + 1, c + 2);
      const KneeBlend blend = BlendBelowKnee(x, knee);
      for (int ch = 0; ch < 3; ++ch)
        dest[ch] = static_cast<uint8_t>(BlendChannel(c[ch], blend.w1, shape.base[ch] * blend.w0));
    } else {
      const float above = x - knee;
      HsvToRgb(hue, saturation - above * (saturation / (1.0f - knee)), 0.8f + (0.2f / (1.0f - knee)) * above, dest,
               dest + 1, dest + 2);
    }
  }
}

// Ramp 0..144 (hue band * 4 + saturation band; 144 grey): its 32 triples.
inline void RampColours(const RampShape& shape, int ramp, uint8_t* dest) {
  if (ramp == kGreyRampNumber)
    ShadeRampColours(shape, -1.0f, 0.0f, dest);
  else
    ShadeRampColours(shape, static_cast<float>(ramp / 4) * (1.0f / 36.0f), static_cast<float>(ramp % 4 + 1) * 0.25f,
                     dest);
}

// Where shade 0..31 of a ramp sits among the RampSlots: odd ramps run light
// to dark; the grey ramp is even.
constexpr int RampSlotOf(int ramp, int shade) { return ramp * 32 + ((ramp & 1) ? 31 - shade : shade); }

// A linear colour lit at shade position x (one ShadeTable cell): below the
// knee towards the base colour, above it towards white.
inline void LitColour(const uint8_t* linear, float x, float knee, const int* base, int* out) {
  if (x < knee) {
    const KneeBlend blend = BlendBelowKnee(x, knee);
    for (int ch = 0; ch < 3; ++ch) out[ch] = BlendChannel(linear[ch], blend.w1, base[ch] * blend.w0);
    return;
  }
  // White keeps only whole 1/256 steps so the sum stays within 0xFFFF plus
  // rounding.
  const int a = static_cast<int>((x - knee) * (1.0f / (1.0f - knee)) * 65536.0f);
  const int wc = 0x10000 - a;
  const int w1 = (wc + 128) >> 8;
  const int white = (0x10080 - wc) & ~0xFF;
  for (int ch = 0; ch < 3; ++ch) out[ch] = BlendChannel(linear[ch], w1, white);
}
