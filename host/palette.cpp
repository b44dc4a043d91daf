#include "palette.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <map>

#include "host/error.h"

namespace {

// --- the device's colour model ----------------------------------------------
// These follow the device's float widths and truncations step by step, so
// the colours asked of nearestColour are the ones its own rebuild asks.

void ModelHsvToRgb(float hue, float saturation, float value, uint8_t out[3]) {
  // Clamps the hue by its bit pattern: patterns above 0x80000000 are the negative numbers, so the
  // -1 passed for the grey ramp becomes 0. Positive values above 1.0 (0x3F800000) become 1.
  const uint32_t bits = std::bit_cast<uint32_t>(hue);
  if (bits > 0x80000000u) {
    hue = 0.0f;
  } else if (static_cast<int32_t>(bits) > 0x3F800000) {
    hue = 1.0f;
  }
  const float h6 = hue * 6.0f;
  // A hue of exactly 1 gives sector 6 with f = 0, which the remainder below brings back to sector
  // 0, red.
  const int sector = static_cast<int>(h6);
  const float f = h6 - static_cast<float>(sector);
  const float p = (1.0f - saturation) * value;
  const float q = value * (1.0f - saturation * f);
  const float t = value * (1.0f - saturation * (1.0f - f));
  const float rgb[6][3] = {{value, t, p}, {q, value, p}, {p, value, t}, {p, q, value}, {t, p, value}, {value, p, q}};
  for (int ch = 0; ch < 3; ++ch)
    out[ch] = static_cast<uint8_t>(static_cast<int>(static_cast<double>(rgb[sector % 6][ch]) * 255.0));
}

// Here c is a byte, w1 a weight where 256 means one, and rest an addend already scaled by 256. For
// example, colour 200 and base 100 at weights of 128 give 25600 + 12800, and 38400 >> 8 = 150. The
// cap keeps the result within a byte.
int BlendChannel(int c, int w1, int rest) { return std::min(0xFFFF, c * w1 + rest) >> 8; }

// Below the knee a colour fades towards the base colour: weights of the
// colour and of the base, 8.8.
void KneeWeights(float x, float knee, int* w1, int* w0) {
  // The position relative to the knee, in 16.16. Halfway a = 32768 and both weights are 128; at x
  // = 0 they are 0 and 256. Both are rounded, so an exact tie can make them add up to 257 (a = 128
  // gives 1 and 256), which BlendChannel's cap absorbs.
  const int a = static_cast<int>(x * (1.0f / knee) * 65536.0f);
  *w1 = (a + 128) >> 8;
  *w0 = (0x10080 - a) >> 8;
}

// Fills two tables: gamma takes display bytes to linear ones, inverse takes them back. At 2.2,
// display 128 becomes linear 56 and linear 56 becomes 128 again. Dark display values share linear
// bytes, so the round trip is not exact everywhere.
void GammaTables(bool gamma22, uint8_t gamma[256], uint8_t inverse[256]) {
  // The bit patterns are the floats 2.2 and 1.0. Widening the float keeps its rounding, which a
  // double literal 2.2 would not have; with 1.0 both tables are the identity.
  const double g = std::bit_cast<float>(gamma22 ? 0x400CCCCDu : 0x3F800000u);
  gamma[0] = inverse[0] = 0;
  for (int i = 1; i < 256; ++i) {
    const double x = i * (1.0 / 255);
    gamma[i] = static_cast<uint8_t>(std::pow(x, g) * 255 + 0.5);
    inverse[i] = static_cast<uint8_t>(std::pow(x, 1.0 / g) * 255 + 0.5);
  }
}

// --- colour science for the reports ------------------------------------------

// The n-th root of c in (0, 1] or above, by Newton's method from above
// with the basic operations only: the two builds' maths libraries round
// pow and cbrt differently in the last place, and the scene palette, which
// chooses by these figures, must come out the same from both.
double Root(double c, int n) {
  double y = std::max(c, 1.0);
  for (;;) {
    double power = 1;
    for (int k = 1; k < n; ++k) power *= y;
    const double next = ((n - 1) * y + c / power) / n;
    if (!(next < y)) return y;
    y = next;
  }
}

double SrgbToLinear(int byte) {
  const double c = byte / 255.0;
  if (c <= 0.04045) return c / 12.92;
  const double u = (c + 0.055) / 1.055, u3 = u * u * u, u6 = u3 * u3;
  return Root(u6 * u6, 5);  // u^2.4
}

double LabCurve(double t) { return t > 216.0 / 24389 ? Root(t, 3) : (24389.0 / 27 * t + 16) / 116; }

// Plain Euclidean distance in Lab, the 1976 colour difference.
double DeltaE(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// --- samples -----------------------------------------------------------------

// A colour the frames ask for, in the device's matching space (linear
// bytes), with the pixels that ask for it.
struct Sample {
  double rgb[3];
  double weight;
};

// Samples gathered on a grid of 5 bits per channel: each cell keeps the
// weighted mean of what fell in it, which bounds the work of the
// clustering whatever the textures hold.
struct SampleGrid {
  // Four doubles per cell: the three weighted channel sums, then the total weight.
  std::vector<double> cells = std::vector<double>(32768 * 4, 0.0);
  void Add(const uint8_t rgb[3], double weight) {
    // The negated test also turns away NaN, which would spoil a cell's mean.
    if (!(weight > 0)) return;
    // The top five bits of each channel form the cell number: (255, 0, 8) gives 31 << 10 | 0 | 1 =
    // 31745.
    double* cell = &cells[((rgb[0] >> 3) << 10 | (rgb[1] >> 3) << 5 | rgb[2] >> 3) * 4];
    for (int ch = 0; ch < 3; ++ch) cell[ch] += rgb[ch] * weight;
    cell[3] += weight;
  }
  std::vector<Sample> Samples() const {
    std::vector<Sample> samples;
    for (size_t i = 0; i < cells.size(); i += 4) {
      const double w = cells[i + 3];
      // Skipping empty cells avoids dividing by zero and guarantees the clustering positive
      // weights.
      if (w > 0) samples.push_back({{cells[i] / w, cells[i + 1] / w, cells[i + 2] / w}, w});
    }
    return samples;
  }
};

// The low 16 bits of the colour hold a position in the ramps at 32 shades each, so dropping five
// bits leaves the ramp number.
int RampOf(const HostMaterial& material) { return (material.record.colour & 0xFFFF) >> 5; }
// A material in a textured slot that has no texels yet counts as untextured and is handled by its
// ramp.
bool Textured(const HostMaterial& material) { return SlotIsTextured(material.slot) && !material.texels.empty(); }

// A texture's distinct texels: display colour, the palette index it was
// matched to, and how many texels share both.
struct TexelColour {
  uint8_t rgb[3];
  uint8_t index;
  double count;
};

// With no texels (nullptr) the index is left 0, so the colours do not
// depend on the palette the texture was last matched to.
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

double TotalPixels(const MaterialUsage& m) {
  double total = 0;
  for (double p : m.pixels) total += p;
  return total;
}

// The background index comes from the colour reduced to 5:6:5 and widened
// again (refreshBackground), looked up as a linear colour.
void BackgroundQuery(Rgb8 c, uint8_t out[3]) {
  // Copying the high bits into the emptied low ones lets 255 stay 255; red 200 becomes 200 | 6 =
  // 206.
  const int r = c.red & 0xF8, g = c.green & 0xFC, b = c.blue & 0xF8;
  out[0] = static_cast<uint8_t>(r | r >> 5);
  out[1] = static_cast<uint8_t>(g | g >> 6);
  out[2] = static_cast<uint8_t>(b | b >> 5);
}

// How one pass plans for each material of the usage.
struct SamplePlan {
  // Untextured materials with entries of their own, placed after the
  // clustering (DedicateRampEntries), instead of samples at the ramp colours.
  std::vector<bool> dedicated;
  std::vector<double> weight;  // a factor on the material's pixels
};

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

// --- clustering ----------------------------------------------------------------

double Distance2(const double a[3], const double b[3]) {
  const double d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// A half-open range of the order array: `last` is one past the final sample.
struct Box {
  int first, last;  // into the order
  double error;     // weighted squared distance to the box's mean
};

// The box must hold at least one sample; sample weights are positive, so w cannot be zero.
void BoxMean(const std::vector<Sample>& s, const std::vector<int>& order, const Box& box, double mean[3]) {
  double sum[3] = {0, 0, 0}, w = 0;
  for (int i = box.first; i < box.last; ++i) {
    const Sample& x = s[order[i]];
    for (int ch = 0; ch < 3; ++ch) sum[ch] += x.rgb[ch] * x.weight;
    w += x.weight;
  }
  for (int ch = 0; ch < 3; ++ch) mean[ch] = sum[ch] / w;
}

double BoxError(const std::vector<Sample>& s, const std::vector<int>& order, const Box& box) {
  double mean[3];
  BoxMean(s, order, box, mean);
  double error = 0;
  for (int i = box.first; i < box.last; ++i) error += s[order[i]].weight * Distance2(s[order[i]].rgb, mean);
  return error;
}

// Median cut: the box with the largest error splits across its widest
// channel at the weighted median, until there are `count` boxes.
std::vector<std::array<double, 3>> MedianCut(const std::vector<Sample>& s, int count) {
  // The samples stay where they are and this permutation is sorted instead, so that each box is a
  // contiguous range of it.
  std::vector<int> order(s.size());
  for (size_t i = 0; i < s.size(); ++i) order[i] = static_cast<int>(i);
  std::vector<Box> boxes = {{0, static_cast<int>(s.size()), 0}};
  boxes[0].error = BoxError(s, order, boxes[0]);
  while (static_cast<int>(boxes.size()) < count) {
    // Single-sample boxes cannot be split and are passed over.
    int widest = -1;
    for (size_t b = 0; b < boxes.size(); ++b)
      if (boxes[b].last - boxes[b].first > 1 && (widest < 0 || boxes[b].error > boxes[widest].error))
        widest = static_cast<int>(b);
    // Stops early when the remaining boxes are single samples or have no error, so fewer than
    // `count` centres may come back.
    if (widest < 0 || boxes[widest].error <= 0) break;
    Box box = boxes[widest];
    double mean[3], spread[3] = {0, 0, 0};
    BoxMean(s, order, box, mean);
    for (int i = box.first; i < box.last; ++i)
      for (int ch = 0; ch < 3; ++ch) spread[ch] += s[order[i]].weight * (s[order[i]].rgb[ch] - mean[ch]) * (s[order[i]].rgb[ch] - mean[ch]);
    // On equal spread the earlier channel wins, which keeps the result repeatable.
    const int ch = spread[0] >= spread[1] && spread[0] >= spread[2] ? 0 : spread[1] >= spread[2] ? 1 : 2;
    // Sorts this box's range alone, leaving the other boxes intact. Equal values are ordered by
    // sample index, so the outcome does not depend on how std::sort treats ties.
    std::sort(order.begin() + box.first, order.begin() + box.last, [&](int a, int b) {
      return s[a].rgb[ch] != s[b].rgb[ch] ? s[a].rgb[ch] < s[b].rgb[ch] : a < b;
    });
    double half = 0, seen = 0;
    for (int i = box.first; i < box.last; ++i) half += s[order[i]].weight;
    half /= 2;
    // Both halves must keep a sample: the cut starts after the first one and the loop ends before
    // the last. Weights 1, 1, 6 have a half of 4 that is not reached in time, so the cut falls
    // before the 6; with 5, 1, 2 it falls right after the 5.
    int cut = box.first + 1;
    for (int i = box.first; i < box.last - 1; ++i) {
      seen += s[order[i]].weight;
      cut = i + 1;
      if (seen >= half) break;
    }
    Box low = {box.first, cut, 0}, high = {cut, box.last, 0};
    low.error = BoxError(s, order, low);
    high.error = BoxError(s, order, high);
    // The low half takes over the old place and the high half is appended, so each pass adds
    // exactly one box.
    boxes[widest] = low;
    boxes.push_back(high);
  }
  std::vector<std::array<double, 3>> centres;
  for (const Box& box : boxes) {
    double mean[3];
    BoxMean(s, order, box, mean);
    centres.push_back({mean[0], mean[1], mean[2]});
  }
  return centres;
}

// Needs at least one centre. The strict comparison gives ties to the lowest index.
int NearestCentre(const std::vector<std::array<double, 3>>& centres, const double rgb[3], double* distance) {
  int best = 0;
  double bestDistance = Distance2(centres[0].data(), rgb);
  for (size_t c = 1; c < centres.size(); ++c) {
    const double d = Distance2(centres[c].data(), rgb);
    if (d < bestDistance) best = static_cast<int>(c), bestDistance = d;
  }
  *distance = bestDistance;
  return best;
}

// Weighted k-means from the median cut: the device picks the nearest entry
// in this same space, so each sample's entry is the one it will be drawn with.
void Refine(const std::vector<Sample>& s, std::vector<std::array<double, 3>>* centres, int rounds) {
  const int k = static_cast<int>(centres->size());
  for (int round = 0; round < rounds; ++round) {
    // Sums are kept apart from the centres, so within a round the samples are assigned to the
    // centres as they stood when it began.
    std::vector<double> sum(static_cast<size_t>(k) * 4, 0.0);
    int farthest = -1;
    double farthestError = -1;
    for (size_t i = 0; i < s.size(); ++i) {
      double d;
      const int c = NearestCentre(*centres, s[i].rgb, &d);
      for (int ch = 0; ch < 3; ++ch) sum[c * 4 + ch] += s[i].rgb[ch] * s[i].weight;
      sum[c * 4 + 3] += s[i].weight;
      // The error counts the weight, so a slightly wrong colour on many pixels can outrank a very
      // wrong one on few.
      if (s[i].weight * d > farthestError) farthestError = s[i].weight * d, farthest = static_cast<int>(i);
    }
    for (int c = 0; c < k; ++c) {
      const double w = sum[c * 4 + 3];
      if (w > 0) {
        for (int ch = 0; ch < 3; ++ch) (*centres)[c][ch] = sum[c * 4 + ch] / w;
      } else if (farthest >= 0) {
        // An entry nobody uses moves to the worst-served colour.
        for (int ch = 0; ch < 3; ++ch) (*centres)[c][ch] = s[farthest].rgb[ch];
        // Cleared once used, so two idle entries do not move to the same colour; a second one
        // waits for a later round.
        farthest = -1;
      }
    }
  }
}

// The entries open left, read before the host library first changes them:
// what the scene palette must never serve worse.
bool KnowInitialPalette(HostSession* session) {
  if (session->initialKnown) return true;
  uint8_t entries[kPaletteCount * 4];
  if (SessionDevice(session)->getPaletteEntries(kPaletteFirst, kPaletteCount, entries) != 1)
    return HostFail("SessionSetPalette: getPaletteEntries answered 0");
  for (int i = 0; i < kPaletteCount; ++i)
    session->initialPalette[i] = {entries[4 * i], entries[4 * i + 1], entries[4 * i + 2]};
  session->initialKnown = true;
  return true;
}

}  // namespace

// --- usage ---------------------------------------------------------------------

MaterialUsage* UsageOf(PaletteUsage* usage, const HostMaterial* material) {
  // Materials are told apart by address, so a material must stay at the same place while usage is
  // gathered.
  for (MaterialUsage& m : usage->materials)
    if (m.material == material) return &m;
  // A first mention creates the record with no pixels and an empty name, so UsageName and UsageAdd
  // may come in either order.
  usage->materials.push_back(MaterialUsage{material, "", {}});
  return &usage->materials.back();
}

void UsageName(PaletteUsage* usage, const HostMaterial* material, const char* name) {
  UsageOf(usage, material)->name = name;
}

void UsageAddFrame(PaletteUsage* usage, Rgb8 background, double pixels) {
  for (BackgroundUsage& b : usage->backgrounds)
    if (b.colour.red == background.red && b.colour.green == background.green && b.colour.blue == background.blue) {
      b.framePixels += pixels;
      return;
    }
  usage->backgrounds.push_back({background, pixels});
}

void UsageAdd(PaletteUsage* usage, const HostMaterial* material, int32_t shade, bool dithered, double pixels) {
  if (!(pixels > 0)) return;
  MaterialUsage* m = UsageOf(usage, material);
  // Without the lit bit a textured slot shows its texels as they are, so the shade is ignored and
  // the pixels go to a level of their own.
  const bool unlit = SlotIsTextured(material->slot) && !(material->record.styleFlags & kStyleLit);
  if (unlit) {
    m->pixels[kUnlitLevel] += pixels;
    return;
  }
  const int32_t clamped = std::clamp<int32_t>(shade, 0, (kShadeLevels - 1) << 16);
  const int level = clamped >> 16;
  // Dithering spreads a fractional shade over two levels: 100 pixels at 10.25 count as 75 at level
  // 10 and 25 at level 11. The top level has no neighbour above it, so it takes everything.
  const double fraction = dithered && level < kShadeLevels - 1 ? (clamped & 0xFFFF) / 65536.0 : 0.0;
  m->pixels[level] += pixels * (1 - fraction);
  if (fraction > 0) m->pixels[level + 1] += pixels * fraction;
}

// --- the model -----------------------------------------------------------------

bool ColourModelOf(HostSession* session, ColourModel* model) {
  if (!SessionIsOpen(session, "ColourModelOf")) return false;
  int32_t knee = 0, sine = 0;
  if (!SessionQuery(session, 18, &knee) || !SessionQuery(session, 17, &sine)) return false;
  GammaTables(session->gamma22, model->gamma, model->inverse);
  model->knee = std::bit_cast<float>(knee);
  for (int s = 0; s < kShadeLevels; ++s)
    model->position[s] = sine == 0 ? static_cast<float>(s) * (1.0f / 31.0f)
                                   : static_cast<float>(std::sin(s * (1.0 / 31) * 3.14159265358979323846 * 0.5));
  for (int ch = 0; ch < 3; ++ch) {
    const int32_t c = session->context.rampBaseColour[ch];
    model->base[ch] = c >= 0xFFFF ? 256 : c <= 0 ? 0 : (c + 128) >> 8;
  }
  return true;
}

void ModelRampShades(const ColourModel& model, int ramp, uint8_t linear[kShadeLevels][3]) {
  // Ramp 144 is the grey one. The others hold four saturations for each of 36 hues: ramp 50 has
  // hue 12/36, a green, and saturation 0.75.
  const bool grey = ramp == 144;
  const float hue = grey ? -1.0f : static_cast<float>(ramp / 4) * (1.0f / 36.0f);
  const float saturation = grey ? 0.0f : static_cast<float>(ramp % 4 + 1) * 0.25f;
  const float knee = model.knee;
  for (int s = 0; s < kShadeLevels; ++s) {
    const float x = model.position[s];
    if (x < knee) {
      uint8_t c[3];
      // Below the knee the value climbs from 0 to 0.8, and the blend that follows mixes in the
      // base colour, fully at x = 0.
      ModelHsvToRgb(hue, saturation, (0.8f / knee) * x, c);
      int w1, w0;
      KneeWeights(x, knee, &w1, &w0);
      for (int ch = 0; ch < 3; ++ch) linear[s][ch] = static_cast<uint8_t>(BlendChannel(c[ch], w1, model.base[ch] * w0));
    } else {
      const float above = x - knee;
      // From the knee to 1 the value goes from 0.8 to 1 while the saturation falls to 0, so the
      // ramp ends in white. The divisions need a knee below 1.
      ModelHsvToRgb(hue, saturation - above * (saturation / (1.0f - knee)), 0.8f + (0.2f / (1.0f - knee)) * above,
                    linear[s]);
    }
  }
}

// Lights one linear colour as the shade table does: towards the base below the knee, unchanged at
// the knee, towards white above it.
void ModelLitColour(const ColourModel& model, const uint8_t linear[3], int level, uint8_t lit[3]) {
  const float x = model.position[level], knee = model.knee;
  if (x < knee) {
    int w1, w0;
    KneeWeights(x, knee, &w1, &w0);
    for (int ch = 0; ch < 3; ++ch) lit[ch] = static_cast<uint8_t>(BlendChannel(linear[ch], w1, model.base[ch] * w0));
    return;
  }
  // Above the knee towards white, in whole 1/256 steps.
  const int a = static_cast<int>((x - knee) * (1.0f / (1.0f - knee)) * 65536.0f);
  const int wc = 0x10000 - a;
  const int w1 = (wc + 128) >> 8;
  // The share of white, already scaled by 256. At the knee w1 is 256 and white is 0; at x = 1 they
  // are 0 and 0x10000, capped to 255. Halfway, colour 100 gives 12800 + 32768, and 45568 >> 8 =
  // 178.
  const int white = (0x10080 - wc) & ~0xFF;
  for (int ch = 0; ch < 3; ++ch) lit[ch] = static_cast<uint8_t>(BlendChannel(linear[ch], w1, white));
}

// --- setting ---------------------------------------------------------------------

bool SessionSetPalette(HostSession* session, const Rgb8 colours[kPaletteCount]) {
  if (!SessionIsOpen(session, "SessionSetPalette") || !KnowInitialPalette(session)) return false;
  uint8_t entries[kPaletteCount * 4];
  for (int i = 0; i < kPaletteCount; ++i) {
    entries[4 * i] = colours[i].red;
    entries[4 * i + 1] = colours[i].green;
    entries[4 * i + 2] = colours[i].blue;
    entries[4 * i + 3] = 0;
  }
  if (SessionDevice(session)->setPaletteEntries(kPaletteFirst, kPaletteCount, entries) == 1) return true;
  return HostFail("SessionSetPalette: setPaletteEntries answered 0");
}

bool SessionGetPalette(HostSession* session, Rgb8 colours[kPaletteCount]) {
  if (!SessionIsOpen(session, "SessionGetPalette")) return false;
  uint8_t entries[kPaletteCount * 4];
  if (SessionDevice(session)->getPaletteEntries(kPaletteFirst, kPaletteCount, entries) != 1)
    return HostFail("SessionGetPalette: getPaletteEntries answered 0");
  for (int i = 0; i < kPaletteCount; ++i) colours[i] = {entries[4 * i], entries[4 * i + 1], entries[4 * i + 2]};
  return true;
}

// --- reports -----------------------------------------------------------------------

void LabOf(const uint8_t rgb[3], double lab[3]) {
  // The 256 linear values are computed on the first call and reused, since the reports call this
  // for each colour pair.
  static double linear[256];
  static bool ready = false;
  if (!ready) {
    for (int i = 0; i < 256; ++i) linear[i] = SrgbToLinear(i);
    ready = true;
  }
  const double r = linear[rgb[0]], g = linear[rgb[1]], b = linear[rgb[2]];
  // sRGB primaries to XYZ, relative to the D65 white.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = LabCurve(x), fy = LabCurve(y), fz = LabCurve(z);
  // For white the three curve values are 1, giving L = 100 and a = b = 0; for black they are
  // 16/116, giving L = 0.
  lab[0] = 116 * fy - 16;
  lab[1] = 500 * (fx - fy);
  lab[2] = 200 * (fy - fz);
}

double HueOf(const uint8_t rgb[3]) {
  const int r = rgb[0], g = rgb[1], b = rgb[2];
  const int high = std::max({r, g, b}), low = std::min({r, g, b});
  // Within a few steps of grey the hue is rounding noise.
  if (high - low < 12) return -1;
  const double d = high - low;
  // Each branch measures from its own primary in units of 60 degrees: (200, 100, 50) gives 100 -
  // 50 over 150, or 20 degrees. With red highest and more blue than green the result is negative
  // and wraps: (200, 50, 100) gives -20, returned as 340.
  double hue = high == r ? (g - b) / d : high == g ? 2 + (b - r) / d : 4 + (r - g) / d;
  hue *= 60;
  return hue < 0 ? hue + 360 : hue;
}

namespace {

// Degrees covered by a set of hues on the circle: 360 less the widest gap.
double HueSpread(std::vector<double> hues) {
  if (hues.size() < 2) return 0;
  std::sort(hues.begin(), hues.end());
  // The gap across 0 degrees is taken first. Hues 10, 30 and 350 have gaps of 20, 20 and 320, so
  // the spread is 40.
  double gap = hues.front() + 360 - hues.back();
  for (size_t i = 1; i < hues.size(); ++i) gap = std::max(gap, hues[i] - hues[i - 1]);
  return 360 - gap;
}

struct ErrorSum {
  double weighted = 0, pixels = 0, worst = 0;
  void Add(const uint8_t intended[3], const uint8_t shown[3], double weight) {
    double a[3], b[3];
    LabOf(intended, a);
    LabOf(shown, b);
    const double e = DeltaE(a, b);
    weighted += e * weight;
    pixels += weight;
    // The worst error ignores the weight: a single pixel can set it.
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

bool OffItsHue(const uint8_t intended[3], const uint8_t shown[3]) {
  double a[3], b[3];
  LabOf(intended, a);
  LabOf(shown, b);
  const double chromaA = std::sqrt(a[1] * a[1] + a[2] * a[2]), chromaB = std::sqrt(b[1] * b[1] + b[2] * b[2]);
  if (chromaA < kHueChroma || chromaB < kHueChroma / 2) return false;
  // The angle between the two (a, b) directions, by its cosine.
  return (a[1] * b[1] + a[2] * b[2]) / (chromaA * chromaB) < kCosHueOff;
}

// The error of the device's current palette and tables for the usage, with
// each textured material's texels as given (the material's own, or those of
// a palette being tried), in the order of usage.materials.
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
          own.Add(intended, seen, weight);
          all.Add(intended, seen, weight);
          if (OffItsHue(intended, seen)) r.hueOff += weight;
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
        own.Add(intended, shown, m.pixels[level]);
        all.Add(intended, shown, m.pixels[level]);
        if (HueOf(shown) >= 0) hues.push_back(HueOf(shown));
      }
      if (RampOf(*m.material) != 144) r.hueSpread = HueSpread(hues);
    }
    r.error = own.Result();
    report.materials.push_back(r);
  }
  report.all = all.Result();
  return report;
}

}  // namespace

PaletteReport PaletteColourError(HostSession* session, const PaletteUsage& usage) {
  ColourModel model;
  if (!ColourModelOf(session, &model)) return PaletteReport{};
  std::vector<const std::vector<uint8_t>*> texels;
  for (const MaterialUsage& m : usage.materials) texels.push_back(&m.material->texels);
  return ReportWith(session, model, usage, texels);
}

// --- choosing ------------------------------------------------------------------------
// A first pass clusters what the frames ask for. Every palette a pass makes
// is then tried on the device (set, the textures matched to it, the report
// taken) against the initial palette. A material that it serves worse by
// more than the margins is planned again: an untextured one with entries of
// its own, placed where its ramp's lookups find them nearest to the colour
// it asked for; a texture with more weight. When no pass serves every
// material, the initial entries stay.

namespace {

using Linear = std::array<int, 3>;

int Distance2(const Linear& a, const uint8_t b[3]) {
  const int d0 = a[0] - b[0], d1 = a[1] - b[1], d2 = a[2] - b[2];
  return d0 * d0 + d1 * d1 + d2 * d2;
}

// A ramp lookup an untextured material's pixels make at one level: what the
// device looks up, what it should show (the asked colour, lit; display and
// linear), the entry the initial palette showed, and the pixels.
struct RampLookup {
  uint8_t query[3];
  uint8_t target[3];
  Linear initial;
  double weight;
};

std::vector<RampLookup> RampLookups(HostSession* session, const ColourModel& model, const MaterialUsage& m,
                                    const uint8_t palette[256 * 4]) {
  std::vector<RampLookup> lookups;
  uint8_t ramp[kShadeLevels][3];
  ModelRampShades(model, RampOf(*m.material), ramp);
  const uint8_t asked[3] = {model.gamma[m.material->colour.red], model.gamma[m.material->colour.green],
                            model.gamma[m.material->colour.blue]};
  for (int level = 0; level < kShadeLevels; ++level) {
    if (!(m.pixels[level] > 0)) continue;
    RampLookup r{};
    std::memcpy(r.query, ramp[level], 3);
    ModelLitColour(model, asked, level, r.target);
    const uint8_t* e = &palette[4 * (SessionDevice(session)->nearestColour(ramp[level]) & 255)];
    r.initial = {model.gamma[e[0]], model.gamma[e[1]], model.gamma[e[2]]};
    r.weight = m.pixels[level];
    lookups.push_back(r);
  }
  return lookups;
}

// The linear colour the device matches for an entry of linear colour e:
// its display value read back through the gamma (gamma 2.2 folds dark values).
Linear Representable(const ColourModel& model, const Linear& e) {
  Linear r;
  for (int ch = 0; ch < 3; ++ch) r[ch] = model.gamma[model.inverse[std::clamp(e[ch], 0, 255)]];
  return r;
}

// Adds an entry for each lookup, heaviest first, while the palette has
// room: of the points from the ramp colour toward the asked colour and the
// initial palette's entry, the one nearest the asked colour that the lookup
// finds nearest of all entries and that takes no lookup placed before from
// its entry; none where that serves no better than the entry it finds now.
// A lookup still served worse than by the initial palette then gets that
// palette's entry back, and the clustered entries nearer to it move out
// just past it.
void DedicateRampEntries(const ColourModel& model, std::vector<RampLookup> lookups, std::vector<Linear>* entries) {
  std::stable_sort(lookups.begin(), lookups.end(),
                   [](const RampLookup& a, const RampLookup& b) { return a.weight > b.weight; });
  const size_t clustered = entries->size();
  if (clustered == 0) return;
  auto nearestTo = [&](const uint8_t query[3]) {
    size_t nearest = 0;
    for (size_t e = 1; e < entries->size(); ++e)
      if (Distance2((*entries)[e], query) < Distance2((*entries)[nearest], query)) nearest = e;
    return (*entries)[nearest];
  };
  auto errorOf = [&](const Linear& entry, const RampLookup& r) {
    uint8_t shown[3], target[3];
    for (int ch = 0; ch < 3; ++ch) shown[ch] = model.inverse[entry[ch]], target[ch] = model.inverse[r.target[ch]];
    double a[3], b[3];
    LabOf(shown, a);
    LabOf(target, b);
    return DeltaE(a, b);
  };
  struct Placed {
    const RampLookup* lookup;
    int distance2;  // from its query to its entry
  };
  std::vector<Placed> placed;
  for (const RampLookup& r : lookups) {
    if (entries->size() >= static_cast<size_t>(kPaletteCount)) break;
    const int nearest2 = Distance2(nearestTo(r.query), r.query);
    Linear best{};
    double bestError = errorOf(nearestTo(r.query), r);
    bool found = false;
    auto consider = [&](const Linear& p) {
      if (Distance2(p, r.query) >= nearest2) return;
      for (const Placed& other : placed)
        if (Distance2(p, other.lookup->query) <= other.distance2) return;
      const double error = errorOf(p, r);
      if (error < bestError) best = p, bestError = error, found = true;
    };
    for (int step = 4; step >= 0; --step) {
      Linear p;
      for (int ch = 0; ch < 3; ++ch)
        p[ch] = static_cast<int>(std::lround(r.query[ch] + (r.target[ch] - r.query[ch]) * (step / 4.0)));
      consider(Representable(model, p));
    }
    consider(r.initial);
    if (!found) continue;
    entries->push_back(best);
    placed.push_back({&r, Distance2(best, r.query)});
  }
  for (const RampLookup& r : lookups) {
    if (entries->size() >= static_cast<size_t>(kPaletteCount)) break;
    if (errorOf(nearestTo(r.query), r) <= errorOf(r.initial, r) + kPaletteWorstMargin / 2) continue;
    const int keep2 = Distance2(r.initial, r.query);
    for (size_t e = 0; e < clustered; ++e) {
      Linear& c = (*entries)[e];
      if (Distance2(c, r.query) > keep2) continue;
      double v[3], length = 0;
      for (int ch = 0; ch < 3; ++ch) v[ch] = c[ch] - r.query[ch], length += v[ch] * v[ch];
      if (length == 0) v[0] = v[1] = v[2] = 1, length = 3;
      const double scale = (std::sqrt(static_cast<double>(keep2)) + 1.5) / std::sqrt(length);
      Linear out;
      for (int ch = 0; ch < 3; ++ch) out[ch] = static_cast<int>(std::lround(r.query[ch] + v[ch] * scale));
      c = Representable(model, out);
    }
    if (std::find(entries->begin() + clustered, entries->end(), r.initial) == entries->end())
      entries->push_back(r.initial);
  }
}

// The plan's palette: the clustered entries, then the dedicated ones.
void Plan(const ColourModel& model, const PaletteUsage& usage, const SamplePlan& plan,
          const std::vector<std::vector<RampLookup>>& lookups, Rgb8 colours[kPaletteCount]) {
  std::vector<RampLookup> wanted;
  for (size_t i = 0; i < usage.materials.size(); ++i)
    if (plan.dedicated[i]) wanted.insert(wanted.end(), lookups[i].begin(), lookups[i].end());
  const int room = std::min(static_cast<int>(wanted.size()), kPaletteCount / 2);
  const std::vector<Sample> samples = SceneSamples(model, usage, plan);
  std::vector<std::array<double, 3>> centres;
  if (!samples.empty()) {
    centres = MedianCut(samples, kPaletteCount - room);
    Refine(samples, &centres, 16);
  }
  std::vector<Linear> entries;
  for (const std::array<double, 3>& c : centres) {
    Linear e;
    for (int ch = 0; ch < 3; ++ch) e[ch] = static_cast<int>(std::clamp(c[ch], 0.0, 255.0) + 0.5);
    entries.push_back(e);
  }
  if (room > 0) {
    // The device matches the entries' display values read through its gamma.
    for (Linear& e : entries) e = Representable(model, e);
    DedicateRampEntries(model, wanted, &entries);
  }
  if (entries.empty()) entries.push_back({0, 0, 0});
  for (int i = 0; i < kPaletteCount; ++i) {
    // Fewer distinct colours than entries: the rest repeat the first, and
    // the device's matching ignores repeats.
    const Linear& e = entries[i < static_cast<int>(entries.size()) ? i : 0];
    colours[i] = {model.inverse[e[0]], model.inverse[e[1]], model.inverse[e[2]]};
  }
}

// Sets the palette and reports on it with the textures matched to it (the
// materials keep their own texels).
bool Try(HostSession* session, const ColourModel& model, const PaletteUsage& usage,
         const Rgb8 colours[kPaletteCount], PaletteReport* report) {
  if (!SessionSetPalette(session, colours)) return false;
  std::vector<std::vector<uint8_t>> matched(usage.materials.size());
  std::vector<const std::vector<uint8_t>*> texels(usage.materials.size());
  for (size_t i = 0; i < usage.materials.size(); ++i) {
    const HostMaterial* m = usage.materials[i].material;
    texels[i] = &m->texels;
    if (!Textured(*m)) continue;
    if (!MaterialMatchedTexels(session, m, m->picture, &matched[i])) return false;
    texels[i] = &matched[i];
  }
  *report = ReportWith(session, model, usage, texels);
  return true;
}

bool Serves(const MaterialReport& trial, const MaterialReport& initial) {
  return trial.error.mean <= initial.error.mean + kPaletteMeanMargin &&
         trial.error.worst <= initial.error.worst + kPaletteWorstMargin &&
         trial.hueOff <= initial.hueOff + kPaletteHueOffShare * initial.error.pixels;
}

}  // namespace

bool ScenePaletteChoose(HostSession* session, const PaletteUsage& usage, Rgb8 colours[kPaletteCount]) {
  ColourModel model;
  Rgb8 previous[kPaletteCount];
  if (!ColourModelOf(session, &model) || !SessionGetPalette(session, previous) || !KnowInitialPalette(session))
    return false;
  double pixels = 0;
  for (const MaterialUsage& m : usage.materials) pixels += TotalPixels(m);
  if (!(pixels > 0)) return HostFail("ScenePaletteChoose: the usage holds no pixels: draw frames with it first");

  const size_t n = usage.materials.size();
  PaletteReport initial;
  uint8_t palette[256 * 4];
  if (!Try(session, model, usage, session->initialPalette, &initial) ||
      SessionDevice(session)->getPaletteEntries(0, 256, palette) != 1)
    return false;
  std::vector<std::vector<RampLookup>> lookups(n);
  for (size_t i = 0; i < n; ++i)
    if (!Textured(*usage.materials[i].material)) lookups[i] = RampLookups(session, model, usage.materials[i], palette);

  SamplePlan plan{std::vector<bool>(n, false), std::vector<double>(n, 1.0)};
  bool served = false;
  for (int pass = 0; pass < kPalettePasses && !served; ++pass) {
    Plan(model, usage, plan, lookups, colours);
    PaletteReport trial;
    if (!Try(session, model, usage, colours, &trial)) return false;
    served = true;
    for (size_t i = 0; i < n; ++i) {
      if (Serves(trial.materials[i], initial.materials[i])) continue;
      served = false;
      if (Textured(*usage.materials[i].material)) {
        plan.weight[i] *= 2;
      } else {
        plan.dedicated[i] = true;
      }
    }
  }
  if (!served) std::memcpy(colours, session->initialPalette, sizeof(Rgb8) * kPaletteCount);
  return SessionSetPalette(session, previous);
}
