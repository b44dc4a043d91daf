// Scene palettes: the device's entries 10..245 chosen for what a scene
// draws, and the colour error of a palette for that scene.
//
// A run of frames drawn with a PaletteUsage on the camera records how many
// pixels each material covered at each shade level. The palette is chosen
// from the colours those pixels ask for: each material's ramp at its shade
// levels, each texture's texels lit at its levels (or unlit), and the
// backgrounds the frames were cleared to, weighted by pixels. The error of a palette is the
// CIE76 difference (CIE Lab, D65 white, the palette's display values read as
// sRGB) between each intended lit colour and the palette entry the device's
// tables pick for it, over the same usage.
#pragma once

#include <cstdint>
#include <vector>

#include "host/material.h"

constexpr int kPaletteFirst = 10;    // the device's entries; 0..9 and 246..255 are the system's
constexpr int kPaletteCount = 236;
constexpr int kShadeLevels = 32;
constexpr int kUnlitLevel = kShadeLevels;  // usage of texels drawn without the shade table

struct MaterialUsage {
  const HostMaterial* material;
  const char* name;
  double pixels[kShadeLevels + 1];  // by shade level; the last: unlit texels
};

// A background the frames were cleared to, and the pixels of those frames.
struct BackgroundUsage {
  Rgb8 colour;
  double framePixels;
};

struct PaletteUsage {
  std::vector<MaterialUsage> materials;
  std::vector<BackgroundUsage> backgrounds;  // FrameBegin counts each frame
};

// Adds pixels of a material at a shade level (16.16); with dithered the
// fraction splits them between the level and the next, as smooth spans do.
void UsageAdd(PaletteUsage* usage, const HostMaterial* material, int32_t shade, bool dithered, double pixels);
// A frame of this many pixels cleared to the background (FrameBegin calls
// it): the background shows wherever the drawing leaves it.
void UsageAddFrame(PaletteUsage* usage, Rgb8 background, double pixels);
// Names a material for the reports (the name must outlive the usage).
void UsageName(PaletteUsage* usage, const HostMaterial* material, const char* name);
MaterialUsage* UsageOf(PaletteUsage* usage, const HostMaterial* material);

// The device's colour model as the host computes it: gamma, ramp knee and
// sine, and the ramps' base colour. The ramp colours and lit colours below
// equal those the device's rebuild asks its nearest-colour search for.
struct ColourModel {
  uint8_t gamma[256];    // display -> linear
  uint8_t inverse[256];  // linear -> display
  float knee;
  float position[kShadeLevels];  // shade level -> ramp position x
  int base[3];                   // bytes 0..256
};
bool ColourModelOf(HostSession* session, ColourModel* model);
// The 32 linear colours of ramp 0..144 (144: grey), shade 0 first.
void ModelRampShades(const ColourModel& model, int ramp, uint8_t linear[kShadeLevels][3]);
// A linear colour lit at a shade level, as one shade table cell lights it.
void ModelLitColour(const ColourModel& model, const uint8_t linear[3], int level, uint8_t lit[3]);

// Entries 10..245 for the usage, in display values. Deterministic: the same
// usage gives the same palette on every build. No material is served worse
// than by the palette open left (its mean and worst error against the
// colours asked for, and its texture's pixels off their hue, within the
// margins below): each palette planned is tried on the device and measured
// against that one; where no plan serves every material, the initial
// entries are the answer. The device's palette is as it was afterwards.
bool ScenePaletteChoose(HostSession* session, const PaletteUsage& usage, Rgb8 colours[kPaletteCount]);
constexpr double kPaletteMeanMargin = 0.25;    // delta E
constexpr double kPaletteWorstMargin = 1.0;    // delta E
constexpr double kPaletteHueOffShare = 0.002;  // of the material's pixels
constexpr int kPalettePasses = 4;
// setPaletteEntries of entries 10..245, which rebuilds the ramp map and shade
// table. Textures and camera backgrounds are then the caller's to match again.
bool SessionSetPalette(HostSession* session, const Rgb8 colours[kPaletteCount]);
bool SessionGetPalette(HostSession* session, Rgb8 colours[kPaletteCount]);

struct ColourError {
  double mean = 0;   // weighted by pixels
  double worst = 0;  // over every colour that some pixel asks for
  double pixels = 0;
};

// Pixels of a texture count as off their hue when the texel's colour as lit
// has a CIELAB chroma of at least kHueChroma, the entry shown at least half
// that, and their hue angles lie more than kHueOffDegrees apart.
constexpr double kHueOffDegrees = 30;
constexpr double kHueChroma = 20;

struct MaterialReport {
  const char* name;
  bool textured;
  ColourError error;
  double hueSpread;  // ramps: degrees between the extreme hues the picked entries show; -1 for textures
  double hueOff;     // textures: pixels off their texel's hue (kHueOffDegrees)
};

struct PaletteReport {
  ColourError all;
  std::vector<MaterialReport> materials;
};

// The error of the device's current palette and tables for the usage:
// against each texel's colour lit at the levels its pixels use, and against
// the colour each untextured material asked for (MaterialSettings::colour),
// lit the same way, not the ramp colour the device draws it with.
PaletteReport PaletteColourError(HostSession* session, const PaletteUsage& usage);

// CIE Lab of a display colour read as sRGB.
void LabOf(const uint8_t rgb[3], double lab[3]);
// HSV hue in degrees 0..360 of a display colour; -1 when it is too near grey to have one.
double HueOf(const uint8_t rgb[3]);
