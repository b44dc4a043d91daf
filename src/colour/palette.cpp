// The driver's palette ramps, the ramp map and the shade table, from the
// colour model (entry/colour_model.h) at the driver's ramp options. Float
// widths and truncations are part of the result, as there: the initial ramps
// below stay in 32-bit floats.
#include <bit>

#include "../entry/entry.h"
#include "internal.h"

namespace {

constexpr int kInitialRampLength = 23;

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

// The dark end of every ramp blends into the host's base colour.
void RampBaseBytes(int* base) {
  const HostContext* context = CurrentHostContext();
  for (int ch = 0; ch < 3; ++ch) base[ch] = RampBaseByte(context ? context->rampBaseColour[ch] : 0);
}

RampShape CurrentRampShape() {
  const HostContext* context = CurrentHostContext();
  const int32_t none[3] = {0, 0, 0};
  return MakeRampShape(gColour.rampSine, gColour.rampKnee, context ? context->rampBaseColour : none);
}

namespace {

void StoreRamp(int ramp, const uint8_t* triples) {
  for (int j = 0; j < kRampShades; ++j) {
    const uint8_t* t = triples + 3 * j;
    gColour.rampMap[RampSlotOf(ramp, j)] = static_cast<uint8_t>(NearestColour(t[0], t[1], t[2]));
  }
}

bool RebuildTables8() {
  // Every lookup below is answered once the reset has made a root, so this
  // is the only way the rebuild fails, and it fails before a table changes.
  if (!ResetColourMatching()) return false;
  const RampShape shape = CurrentRampShape();
  uint8_t triples[kRampShades * 3];
  for (int ramp = 0; ramp < kRampSlots / 32; ++ramp) {
    RampColours(shape, ramp, triples);
    StoreRamp(ramp, triples);
  }
  BuildGreyBlock(gColour.rampMap, gColour.greyBlock);

  for (int p = 0; p < 256; ++p) {
    const uint8_t* linear = gColour.linear[p];  // taken by the reset above
    for (int s = 0; s < kShadeRows; ++s) {
      int lit[3];
      LitColour(linear, shape.position[s], shape.knee, shape.base, lit);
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

float ShadePosition(int shade) { return ShadePosition(shade, gColour.rampSine); }

void MakeRampShades(int ramp, uint8_t* dest) { RampColours(CurrentRampShape(), ramp, dest); }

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
