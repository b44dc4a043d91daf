// What the scene palette's rooms share. samples.cpp turns a usage into the
// colours its frames ask for; cluster.cpp clusters them; plan.cpp plans
// palettes and tries each on the device; lab.cpp and report.cpp measure a
// palette; entries.cpp sets and reads the device's entries.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "host/palette.h"

namespace scene_palette {

inline int RampOf(const HostMaterial& material) { return (material.record.colour & 0xFFFF) >> 5; }
inline bool Textured(const HostMaterial& material) {
  return SlotIsTextured(material.slot) && !material.texels.empty();
}
inline double TotalPixels(const MaterialUsage& m) {
  double total = 0;
  for (double p : m.pixels) total += p;
  return total;
}

// --- samples.cpp ---------------------------------------------------------------

// A texture's distinct texels: display colour, the palette index it was
// matched to, and how many texels share both.
struct TexelColour {
  uint8_t rgb[3];
  uint8_t index;
  double count;
};
// With no texels (nullptr) the index is left 0, so the colours do not
// depend on the palette the texture was last matched to.
std::vector<TexelColour> TexelColours(const HostMaterial& material, const std::vector<uint8_t>* texels);

// A colour the frames ask for, in the device's matching space (linear
// bytes), with the pixels that ask for it.
struct Sample {
  double rgb[3];
  double weight;
};

// How one pass plans for each material of the usage.
struct SamplePlan {
  // Untextured materials with entries of their own, placed after the
  // clustering (plan.cpp), instead of samples at the ramp colours.
  std::vector<bool> dedicated;
  std::vector<double> weight;  // a factor on the material's pixels
};

std::vector<Sample> SceneSamples(const ColourModel& model, const PaletteUsage& usage, const SamplePlan& plan);

// --- cluster.cpp ---------------------------------------------------------------

using Centre = std::array<double, 3>;
// Weighted median cut into at most `count` boxes: their means.
std::vector<Centre> MedianCut(const std::vector<Sample>& s, int count);
// Weighted k-means from those centres.
void Refine(const std::vector<Sample>& s, std::vector<Centre>* centres, int rounds);

// --- lab.cpp, report.cpp -------------------------------------------------------

double DeltaE(const double a[3], const double b[3]);  // CIE76, of two Lab colours

// The error of the device's current palette and tables for the usage, with
// each textured material's texels as given (the material's own, or those of
// a palette being tried), in the order of usage.materials.
PaletteReport ReportWith(HostSession* session, const ColourModel& model, const PaletteUsage& usage,
                         const std::vector<const std::vector<uint8_t>*>& texelsOf);
// The promise to a material: a palette tried serves it no worse than the
// initial palette, within the margins.
bool Serves(const MaterialReport& trial, const MaterialReport& initial);

// --- entries.cpp ---------------------------------------------------------------

// The entries open left, read before the host library first changes them:
// what the scene palette must never serve worse.
bool KnowInitialPalette(HostSession* session);

}  // namespace scene_palette
