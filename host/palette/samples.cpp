// What the frames of a usage ask for, as weighted samples in the device's
// matching space: each material's ramp at its shade levels, each texture's
// texels lit at its levels (or unlit), the backgrounds where nothing covers
// them.
#include <algorithm>
#include <cstring>
#include <map>

#include "internal.h"

namespace scene_palette {

namespace {

// Samples gathered on a grid of 5 bits per channel: each cell keeps the
// weighted mean of what fell in it, which bounds the work of the
// clustering whatever the textures hold.
struct SampleGrid {
  std::vector<double> cells = std::vector<double>(32768 * 4, 0.0);
  void Add(const uint8_t rgb[3], double weight) {
    if (!(weight > 0)) return;
    double* cell = &cells[((rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | rgb[2] >> 3) * 4];
    for (int ch = 0; ch < 3; ++ch) cell[ch] += rgb[ch] * weight;
    cell[3] += weight;
  }
  std::vector<Sample> Samples() const {
    std::vector<Sample> samples;
    for (size_t i = 0; i < cells.size(); i += 4) {
      const double w = cells[i + 3];
      if (w > 0) samples.push_back({{cells[i] / w, cells[i + 1] / w, cells[i + 2] / w}, w});
    }
    return samples;
  }
};

// The background index comes from the colour reduced to 5:6:5 and widened
// again (refreshBackground), looked up as a linear colour.
void BackgroundQuery(Rgb8 c, uint8_t out[3]) {
  const int r = c.red & 0xF8, g = c.green & 0xFC, b = c.blue & 0xF8;
  out[0] = static_cast<uint8_t>(r | r >> 5);
  out[1] = static_cast<uint8_t>(g | g >> 6);
  out[2] = static_cast<uint8_t>(b | b >> 5);
}

}  // namespace

std::vector<TexelColour> TexelColours(const HostMaterial& material, const std::vector<uint8_t>* texels) {
  std::map<uint32_t, double> counts;
  const Image& picture = material.picture;
  for (int p = 0; p < picture.width * picture.height; ++p) {
    const uint8_t* rgba = &picture.rgba[static_cast<size_t>(p) * 4];
    if (rgba[3] < 128 || material.texels[p] == 0) continue;  // holes draw nothing
    const uint8_t index = texels ? (*texels)[p] : 0;
    counts[static_cast<uint32_t>(rgba[0]) << 24 | rgba[1] << 16 | rgba[2] << 8 | index] += 1;
  }
  std::vector<TexelColour> colours;
  for (const auto& [key, count] : counts)
    colours.push_back({{uint8_t(key >> 24), uint8_t(key >> 16), uint8_t(key >> 8)}, uint8_t(key), count});
  return colours;
}

std::vector<Sample> SceneSamples(const ColourModel& model, const PaletteUsage& usage, const SamplePlan& plan) {
  // Small materials (a trail of dots, a thin ring) would lose every entry to
  // the large ones; each counts as at least a quarter of an equal share.
  double total = 0;
  for (const MaterialUsage& m : usage.materials) total += TotalPixels(m);
  const double floor = usage.materials.empty() ? 0 : total / (4.0 * usage.materials.size());

  SampleGrid grid;
  for (size_t i = 0; i < usage.materials.size(); ++i) {
    const MaterialUsage& m = usage.materials[i];
    const double own = TotalPixels(m);
    if (!(own > 0)) continue;
    const double scale = (own < floor ? floor / own : 1.0) * plan.weight[i];
    if (Textured(*m.material)) {
      const std::vector<TexelColour> texels = TexelColours(*m.material, nullptr);
      double texelCount = 0;
      for (const TexelColour& t : texels) texelCount += t.count;
      for (int level = 0; level <= kUnlitLevel; ++level) {
        if (!(m.pixels[level] > 0)) continue;
        for (const TexelColour& t : texels) {
          uint8_t linear[3] = {model.gamma[t.rgb[0]], model.gamma[t.rgb[1]], model.gamma[t.rgb[2]]};
          uint8_t lit[3];
          if (level == kUnlitLevel) {
            std::memcpy(lit, linear, 3);
          } else {
            ModelLitColour(model, linear, level, lit);
          }
          grid.Add(lit, m.pixels[level] * scale * t.count / texelCount);
        }
      }
    } else if (!plan.dedicated[i]) {
      uint8_t ramp[kShadeLevels][3];
      ModelRampShades(model, RampOf(*m.material), ramp);
      for (int level = 0; level < kShadeLevels; ++level) grid.Add(ramp[level], m.pixels[level] * scale);
    }
  }
  // The backgrounds show wherever nothing is drawn; the drawn pixels count
  // overdraw too, so this is a lower bound, shared by the frames' pixels.
  double framePixels = 0, drawn = 0;
  for (const BackgroundUsage& b : usage.backgrounds) framePixels += b.framePixels;
  for (const MaterialUsage& m : usage.materials)
    for (double p : m.pixels) drawn += p;
  const double uncovered = std::max(0.0, framePixels - drawn);
  for (const BackgroundUsage& b : usage.backgrounds) {
    uint8_t background[3];
    BackgroundQuery(b.colour, background);
    grid.Add(background, std::max(uncovered * (b.framePixels / framePixels), floor));
  }
  return grid.Samples();
}

}  // namespace scene_palette
