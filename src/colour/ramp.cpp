// The colour ramp model: 36 hue bands x 4 saturation bands x 32 shades, and a
// grey ramp of 32. Odd saturation bands run light to dark, so bit 5 of a slot
// marks a reversed ramp.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "internal.h"

int32_t FixedMultiply(int32_t a, int32_t b) {
  int64_t product = int64_t{a} * b;
  int64_t shifted = product >> 16;
  if (shifted > INT32_MAX || shifted < INT32_MIN) return product > 0 ? INT32_MAX : INT32_MIN;
  return static_cast<int32_t>(shifted);
}

int32_t ClampComponent(int32_t component) {
  return component < 0 ? 0 : component > 0xFFFF ? 0xFFFF : component;
}

HsvColour ColourToHsv(const RgbRecord& colour) {
  int32_t r = ClampComponent(colour.red);
  int32_t g = ClampComponent(colour.green);
  int32_t b = ClampComponent(colour.blue);
  int32_t max = r > g ? (r > b ? r : b) : (g > b ? g : b);
  int32_t min = r < g ? (r < b ? r : b) : (g < b ? g : b);
  if (max - min < 0xCCC) return {-1, 0, max};
  // max >= 0xCCC here, so neither divisor is 0; the rounded divisor lets dim
  // colours reach a saturation slightly above 1.0.
  int32_t saturation = ((max - min) << 8) / ((max + 128) >> 8);
  int32_t d = ((max - min) + 128) >> 8;
  int32_t hue;
  if (r == max)
    hue = ((g - b) << 8) / d;
  else if (g == max)
    hue = ((b - r) << 8) / d + 0x20000;
  else
    hue = ((r - g) << 8) / d + 0x40000;
  if (hue < 0) hue += 0x60000;
  if (hue >= 0x60000) hue -= 0x60000;
  return {hue, saturation, max};
}

namespace {

// -1 (grey) for saturations below 0.125, else 0..3.
int SaturationBand(int32_t saturation) {
  int32_t t = FixedMultiply(saturation, 0x40000) + 0x8000;
  return (t >> 16) - 1;
}

int HueBand(int32_t hue) { return (FixedMultiply(hue, 0x60000) >> 16) % 36; }

// The slot of a colour at a shade position, or -1 when the colour is grey.
int ChromaticSlot(const HsvColour& hsv, int shade) {
  int band = SaturationBand(hsv.saturation);
  if (hsv.hue < 0 || band < 0) return -1;
  int offset = (band & 1) ? 31 - shade : shade;
  return (HueBand(hsv.hue) * 4 + band) * 32 + offset;
}

}  // namespace

int RampSlotFromColour(const RgbRecord& colour) {
  HsvColour hsv = ColourToHsv(colour);
  // A full-bright colour lands on shade 24, where the default ramp is pure.
  int slot = ChromaticSlot(hsv, (hsv.value * 24) >> 16);
  return slot >= 0 ? slot : kGreyRamp + ((hsv.value * 31) >> 16);
}

int RampSlotForShade(const RgbRecord& colour, int shade) {
  int slot = ChromaticSlot(ColourToHsv(colour), shade);
  return slot >= 0 ? slot : kGreyRamp + shade;
}

int RampIndex(int slot, int shade) {
  int offset = (slot & 32) ? 31 - shade : shade;
  return gColour.rampMap[(slot & ~31) + offset];
}

int FloatComponentToIntensity(float* component) {
  uint32_t bits = std::bit_cast<uint32_t>(*component);
  if (bits > 0x80000000u) {
    *component = 0.0f;
    bits = 0;
  }
  // Compared as a signed pattern, so positive NaNs count as bright and -0.0 as dark.
  if (static_cast<int32_t>(bits) >= 0x3F800000) return 0xFFFF;
  return static_cast<int>(*component * 65536.0f);
}

void SetRampKnee(float knee) {
  // The tables divide by the knee and by 1 - knee; every normal float strictly
  // between 0 and 1 keeps both reciprocals finite. NaN keeps the old knee.
  constexpr float kLowest = FLT_MIN;
  const float highest = std::nextafter(1.0f, 0.0f);
  if (std::isnan(knee)) return;
  gColour.rampKnee = knee < kLowest ? kLowest : knee > highest ? highest : knee;
}

void SetRampSine(int value) { gColour.rampSine = value != 0; }

int RampSine() { return gColour.rampSine; }
float RampKnee() { return gColour.rampKnee; }

namespace {

// A rebuild that fails leaves the tables as they were, so the option goes
// back to the value they were built with.
template <typename Option>
int StoreAndRebuild(Option* option, void (*store)(Option), Option value) {
  const Option previous = *option;
  store(value);
  if (RebuildColourTables()) return 1;
  *option = previous;
  return 0;
}

}  // namespace

int ApplyRampSine(int value) { return StoreAndRebuild(&gColour.rampSine, SetRampSine, value); }
int ApplyRampKnee(float knee) { return StoreAndRebuild(&gColour.rampKnee, SetRampKnee, knee); }
