// The driver's palette ramps, the ramp map and the shade table. Three colour
// spaces meet here: display bytes (the palette), linear bytes (GammaTable of a
// display byte; ramps and matching) and float hue/saturation/value. Float
// widths and truncations are part of the result: every table entry depends on
// them, so the arithmetic below stays in 32-bit floats unless marked.
#include <bit>
#include <cmath>

#include "../entry/entry.h"
#include "internal.h"

namespace {

constexpr int kInitialRampLength = 23;
constexpr int kShadeRampLength = 32;

struct InitialRamp {
  int start;
  uint32_t hue;  // float bit patterns
  uint32_t saturation;
};

// Each ramp's near-white end overwrites the black start of the ramp written
// before it, so only the grey ramp (written last, at 0) keeps its black.
constexpr InitialRamp kInitialRamps[10] = {
    {198, 0x3F55551D, 0x3F800000},  // magenta
    {176, 0x3F2AAA3B, 0x3F800000},  // blue
    {154, 0x3F000000, 0x3F800000},  // cyan
    {132, 0x3EAAAA3B, 0x3F000000},  // half-saturated green
    {110, 0x3EAAAA3B, 0x3F800000},  // green
    {88, 0x3E2AA8EB, 0x3F800000},   // yellow
    {66, 0x3DAAA8EB, 0x3F800000},   // orange
    {44, 0x00000000, 0x3F000000},   // half-saturated red
    {22, 0x00000000, 0x3F800000},   // red
    {0, 0xBF800000, 0x00000000},    // grey: hue -1.0 clamps to 0
};

}  // namespace

// The dark end of every ramp blends into the host's base colour; 0xFFFF and
// above count as 256.
void RampBaseBytes(int* base) {
  const HostContext* context = CurrentHostContext();
  for (int ch = 0; ch < 3; ++ch) {
    int32_t component = context ? context->rampBaseColour[ch] : 0;
    int byte = component >= 0xFFFF ? 256 : component <= 0 ? 0 : (component + 128) >> 8;
    base[ch] = byte;
  }
}

namespace {

// Blend weights below the knee: a (16.16) of the pure colour, the rest base.
struct KneeBlend {
  int w1;
  int w0;
};

KneeBlend BlendBelowKnee(float x, float knee) {
  int a = static_cast<int>(x * (1.0f / knee) * 65536.0f);
  return {(a + 128) >> 8, (0x10080 - a) >> 8};
}

int BlendChannel(int c, int w1, int rest) {
  int sum = c * w1 + rest;
  return (sum > 0xFFFF ? 0xFFFF : sum) >> 8;
}

void StoreRamp(int ramp, const uint8_t* triples) {
  for (int j = 0; j < kShadeRampLength; ++j) {
    const uint8_t* t = triples + 3 * j;
    gColour.rampMap[RampSlotOf(ramp, j)] = static_cast<uint8_t>(NearestColour(t[0], t[1], t[2]));
  }
}

bool RebuildTables8() {
  // Every lookup below is answered once the reset has made a root, so this
  // is the only way the rebuild fails, and it fails before a table changes.
  if (!ResetColourMatching()) return false;
  uint8_t triples[kShadeRampLength * 3];
  for (int ramp = 0; ramp < kRampSlots / 32; ++ramp) {
    MakeRampShades(ramp, triples);
    StoreRamp(ramp, triples);
  }
  BuildGreyBlock(gColour.rampMap, gColour.greyBlock);

  int base[3];
  RampBaseBytes(base);
  float position[kShadeRows];
  for (int s = 0; s < kShadeRows; ++s) position[s] = ShadePosition(s);
  for (int p = 0; p < 256; ++p) {
    const uint8_t* linear = gColour.linear[p];  // taken by the reset above
    for (int s = 0; s < kShadeRows; ++s) {
      int lit[3];
      LitColour(linear, position[s], gColour.rampKnee, base, lit);
      gColour.shadeTable[s * 256 + p] = static_cast<uint8_t>(NearestColour(lit[0], lit[1], lit[2]));
    }
  }
  ResetColourMatching();  // drops the tree the queries grew; kept when no new root can be made
  return true;
}

// Light level i scales a 5-bit component: up to row 23 toward 0, from row 24
// toward 31; the reciprocal of 7 was rounded down, hence (n - 1) / 7. Clamped
// to 1..30 so no lit pixel becomes 0 (transparent) or leaves the scale.
void RebuildTables16() {
  for (int i = 0; i < kShadeRows; ++i) {
    for (int j = 0; j < 32; ++j) {
      int value;
      if (i < 24) {
        value = (2 * i * j + 23) / 46;
      } else {
        int n = (31 - j) * (i - 24);
        value = n == 0 ? j : j + (n - 1) / 7;
      }
      gColour.shadeTable[i * 32 + j] = static_cast<uint8_t>(value < 1 ? 1 : value > 30 ? 30 : value);
    }
  }
}

}  // namespace

void HsvToRgb(float hue, float saturation, float value, uint8_t* red, uint8_t* green, uint8_t* blue) {
  uint32_t bits = std::bit_cast<uint32_t>(hue);
  if (bits > 0x80000000u)
    hue = 0.0f;
  else if (static_cast<int32_t>(bits) > 0x3F800000)
    hue = 1.0f;
  float h6 = hue * 6.0f;
  int sector = static_cast<int>(h6);
  float f = h6 - static_cast<float>(sector);
  float p = (1.0f - saturation) * value;
  float q = value * (1.0f - saturation * f);
  float t = value * (1.0f - saturation * (1.0f - f));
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

int MakeInitialRamp(uint8_t* dest, float hue, float saturation) {
  uint8_t* out = dest;
  auto write = [&](float s, float v) {
    HsvToRgb(hue, s, v, out, out + 1, out + 2);
    ApplyInverseGamma(out, out);
    out += 3;
  };
  float v = 0.0f;
  for (int i = 0; i < 17; ++i) {
    write(saturation, v);
    v += std::bit_cast<float>(0x3D40C0C1u);  // 0.8 / 17
  }
  v = 0.8f;
  const float d = -saturation * 0.166667f;
  for (int i = 0; i < 6; ++i) {
    write(saturation, v);
    saturation += d;
    v += std::bit_cast<float>(0x3D088889u);  // 1 / 30
  }
  return kInitialRampLength;
}

int BuildInitialPalette(uint8_t* dest) {
  ResetColourMatching();
  for (const InitialRamp& ramp : kInitialRamps)
    MakeInitialRamp(dest + 3 * ramp.start, std::bit_cast<float>(ramp.hue), std::bit_cast<float>(ramp.saturation));
  return kInitialColours;
}

float ShadePosition(int shade) {
  if (gColour.rampSine == 0) return static_cast<float>(shade) * (1.0f / 31.0f);
  return static_cast<float>(std::sin(shade * (1.0 / 31) * 3.14159265358979323846 * 0.5));
}

void MakeShadeRamp(uint8_t* dest, float hue, float saturation) {
  const float knee = gColour.rampKnee;
  int base[3];
  RampBaseBytes(base);
  for (int s = 0; s < kShadeRampLength; ++s, dest += 3) {
    const float x = ShadePosition(s);
    if (x < knee) {
      uint8_t c[3];
      HsvToRgb(hue, saturation, (0.8f / knee) * x, c, c + 1, c + 2);
      KneeBlend blend = BlendBelowKnee(x, knee);
      for (int ch = 0; ch < 3; ++ch) dest[ch] = static_cast<uint8_t>(BlendChannel(c[ch], blend.w1, base[ch] * blend.w0));
    } else {
      float above = x - knee;
      HsvToRgb(hue, saturation - above * (saturation / (1.0f - knee)), 0.8f + (0.2f / (1.0f - knee)) * above, dest,
               dest + 1, dest + 2);
    }
  }
}

void LitColour(const uint8_t* linear, float x, float knee, const int* base, int* out) {
  if (x < knee) {
    KneeBlend blend = BlendBelowKnee(x, knee);
    for (int ch = 0; ch < 3; ++ch) out[ch] = BlendChannel(linear[ch], blend.w1, base[ch] * blend.w0);
    return;
  }
  // Above the knee the entry fades to white; white keeps only whole 1/256
  // steps so the sum stays within 0xFFFF plus rounding.
  int a = static_cast<int>((x - knee) * (1.0f / (1.0f - knee)) * 65536.0f);
  int wc = 0x10000 - a;
  int w1 = (wc + 128) >> 8;
  int white = (0x10080 - wc) & ~0xFF;
  for (int ch = 0; ch < 3; ++ch) out[ch] = BlendChannel(linear[ch], w1, white);
}

void MakeRampShades(int ramp, uint8_t* dest) {
  if (ramp == kGreyRamp / 32)
    MakeShadeRamp(dest, -1.0f, 0.0f);
  else
    MakeShadeRamp(dest, static_cast<float>(ramp / 4) * (1.0f / 36.0f), static_cast<float>(ramp % 4 + 1) * 0.25f);
}

// Odd ramps run light to dark; the grey ramp (144) is even.
int RampSlotOf(int ramp, int shade) { return ramp * 32 + ((ramp & 1) ? 31 - shade : shade); }

void BuildGreyBlock(const uint8_t* map, uint8_t* block) {
  for (int i = 0; i < 32; ++i) block[i] = map[kGreyRamp + i];
  for (int i = 32; i < 128; ++i) block[i] = map[kGreyRamp + 31];
  for (int i = 128; i < 256; ++i) block[i] = map[kGreyRamp];
}

void LoadInitialPalette() {
  uint8_t colours[kInitialColours * 3];
  BuildInitialPalette(colours);
  for (int k = 0; k < kInitialColours; ++k)
    SetPaletteEntry(kFirstDriverEntry + k, colours[3 * k], colours[3 * k + 1], colours[3 * k + 2]);
}

int RebuildColourTables() {
  if (!gColour.shadeTable) return 1;
  if (gColour.shadeColumns == 256 && gColour.rampMap) return RebuildTables8();
  if (gColour.shadeColumns == 32) RebuildTables16();
  return 1;
}

int SetRampMapEntry(int slot, uint8_t index) {
  if (!gColour.rampMap) return 0;
  gColour.rampMap[slot] = index;
  if (slot >= kGreyRamp) BuildGreyBlock(gColour.rampMap, gColour.greyBlock);
  return 1;
}
