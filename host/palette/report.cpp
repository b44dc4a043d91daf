// The colour error of a palette for a usage, material by material: the
// CIE76 difference between what each pixel should show and the entry the
// device's tables show, the hue checks, and the promise the scene palette
// keeps to every material.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "internal.h"

namespace scene_palette {

namespace {

// Degrees covered by a set of hues on the circle: 360 less the widest gap.
double HueSpread(std::vector<double> hues) {
  if (hues.size() < 2) return 0;
  std::sort(hues.begin(), hues.end());
  double gap = hues.front() + 360 - hues.back();
  for (size_t i = 1; i < hues.size(); ++i) gap = std::max(gap, hues[i] - hues[i - 1]);
  return 360 - gap;
}

struct ErrorSum {
  double weighted = 0, pixels = 0, worst = 0;
  void Add(double e, double weight) {
    weighted += e * weight;
    pixels += weight;
    worst = std::max(worst, e);
  }
  ColourError Result() const { return {pixels > 0 ? weighted / pixels : 0, worst, pixels}; }
};

// A pixel is off its hue when the colour it should have is clearly
// coloured, the entry shown is coloured too (a grey one is a loss of
// colour, which the error counts) and their CIELAB hue angles are more than
// kHueOffDegrees apart: the confetti of a texture lit into another
// material's entries.
constexpr double kCosHueOff = 0.86602540378443865;  // cos 30 degrees
static_assert(kHueOffDegrees == 30);

// A shown entry against the intended colour: its delta E, and whether it is
// off its hue. Each colour goes to CIELAB once.
struct Difference {
  double e;
  bool offHue;
};

Difference Compare(const uint8_t intended[3], const uint8_t shown[3]) {
  double a[3], b[3];
  LabOf(intended, a);
  LabOf(shown, b);
  const double chromaA = std::sqrt(a[1] * a[1] + a[2] * a[2]), chromaB = std::sqrt(b[1] * b[1] + b[2] * b[2]);
  const bool coloured = chromaA >= kHueChroma && chromaB >= kHueChroma / 2;
  // The angle between the two (a, b) directions, by its cosine.
  return {DeltaE(a, b), coloured && (a[1] * b[1] + a[2] * b[2]) / (chromaA * chromaB) < kCosHueOff};
}

}  // namespace

PaletteReport ReportWith(HostSession* session, const ColourModel& model, const PaletteUsage& usage,
                         const std::vector<const std::vector<uint8_t>*>& texelsOf) {
  PaletteReport report;
  uint8_t palette[256 * 4];
  DeviceRecord* device = SessionDevice(session);
  if (device->getPaletteEntries(0, 256, palette) != 1) return report;
  auto entry = [&](int index) { return &palette[4 * (index & 255)]; };
  auto display = [&](const uint8_t linear[3], uint8_t out[3]) {
    for (int ch = 0; ch < 3; ++ch) out[ch] = model.inverse[linear[ch]];
  };
  // The intended colour at a level: the asked colour (display) lit as one
  // shade table cell lights it, or as it is where no lighting applies.
  auto intendedAt = [&](const uint8_t asked[3], int level, uint8_t out[3]) {
    if (level == kUnlitLevel) {
      std::memcpy(out, asked, 3);
      return;
    }
    const uint8_t linear[3] = {model.gamma[asked[0]], model.gamma[asked[1]], model.gamma[asked[2]]};
    uint8_t lit[3];
    ModelLitColour(model, linear, level, lit);
    display(lit, out);
  };
  ErrorSum all;
  for (size_t i = 0; i < usage.materials.size(); ++i) {
    const MaterialUsage& m = usage.materials[i];
    ErrorSum own;
    MaterialReport r{m.name, Textured(*m.material), {}, -1, 0};
    if (r.textured) {
      // The shade table lights the palette entry a texel was matched to; the
      // intended colour lights the texel's own colour.
      const std::vector<TexelColour> texels = TexelColours(*m.material, texelsOf[i]);
      double texelCount = 0;
      for (const TexelColour& t : texels) texelCount += t.count;
      for (int level = 0; level <= kUnlitLevel; ++level) {
        if (!(m.pixels[level] > 0)) continue;
        int shown[256];
        for (int p = 0; p < 256; ++p) {
          if (level == kUnlitLevel) {
            shown[p] = p;
            continue;
          }
          const uint8_t* e = entry(p);
          const uint8_t linear[3] = {model.gamma[e[0]], model.gamma[e[1]], model.gamma[e[2]]};
          uint8_t lit[3];
          ModelLitColour(model, linear, level, lit);
          shown[p] = device->nearestColour(lit);
        }
        for (const TexelColour& t : texels) {
          uint8_t intended[3];
          intendedAt(t.rgb, level, intended);
          const uint8_t* seen = entry(shown[t.index]);
          const double weight = m.pixels[level] * t.count / texelCount;
          const Difference d = Compare(intended, seen);
          own.Add(d.e, weight);
          all.Add(d.e, weight);
          if (d.offHue) r.hueOff += weight;
        }
      }
    } else {
      // The ramp the device draws with stands for the colour the host asked
      // for: the error is against that colour, lit.
      uint8_t ramp[kShadeLevels][3];
      ModelRampShades(model, RampOf(*m.material), ramp);
      const uint8_t asked[3] = {m.material->colour.red, m.material->colour.green, m.material->colour.blue};
      std::vector<double> hues;
      for (int level = 0; level < kShadeLevels; ++level) {
        if (!(m.pixels[level] > 0)) continue;
        uint8_t intended[3];
        intendedAt(asked, level, intended);
        const uint8_t* shown = entry(device->nearestColour(ramp[level]));
        const double e = Compare(intended, shown).e;
        own.Add(e, m.pixels[level]);
        all.Add(e, m.pixels[level]);
        if (const double hue = HueOf(shown); hue >= 0) hues.push_back(hue);
      }
      if (RampOf(*m.material) != kGreyRampNumber) r.hueSpread = HueSpread(hues);
    }
    r.error = own.Result();
    report.materials.push_back(r);
  }
  report.all = all.Result();
  return report;
}

bool Serves(const MaterialReport& trial, const MaterialReport& initial) {
  return trial.error.mean <= initial.error.mean + kPaletteMeanMargin &&
         trial.error.worst <= initial.error.worst + kPaletteWorstMargin &&
         trial.hueOff <= initial.hueOff + kPaletteHueOffShare * initial.error.pixels;
}

}  // namespace scene_palette

PaletteReport PaletteColourError(HostSession* session, const PaletteUsage& usage) {
  ColourModel model;
  if (!ColourModelOf(session, &model)) return PaletteReport{};
  std::vector<const std::vector<uint8_t>*> texels;
  for (const MaterialUsage& m : usage.materials) texels.push_back(&m.material->texels);
  return scene_palette::ReportWith(session, model, usage, texels);
}
