// Choosing the scene palette. A first pass clusters what the frames ask
// for. Every palette a pass makes is then tried on the device (set, the
// textures matched to it, the report taken) against the initial palette. A
// material that it serves worse by more than the margins is planned again:
// an untextured one with entries of its own, placed where its ramp's
// lookups find them nearest to the colour it asked for; a texture with more
// weight. When no pass serves every material, the initial entries stay.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/error.h"
#include "internal.h"

using namespace scene_palette;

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
  std::vector<Centre> centres;
  if (!samples.empty()) {
    centres = MedianCut(samples, kPaletteCount - room);
    Refine(samples, &centres, 16);
  }
  std::vector<Linear> entries;
  for (const Centre& c : centres) {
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
