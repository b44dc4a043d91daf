// Colour and palette: the ramp model, gamma, nearest-colour search, the
// palette with its ramp map and shade table, and image conversion.
#pragma once

#include <cstdint>

#include "../entry/records.h"

// The driver palette in display values; entries 10..245 are the driver's.
struct DriverPalette {
  uint8_t red[256];
  uint8_t green[256];
  uint8_t blue[256];
};
extern DriverPalette gPalette;

// Colour state: options and the per-depth tables (256-byte aligned inside blocks).
struct ColourState {
  int rampSine;        // 0 linear shade positions, 1 quarter sine
  float rampKnee;      // kept inside (0, 1)
  uint8_t* rampMapBlock;
  uint8_t* rampMap;      // 4640 entries: RampSlot -> palette index (8 bits only)
  uint8_t* shadeTableBlock;
  uint8_t* shadeTable;   // 8 bits: 32 rows x 256; 15/16 bits: 32 rows x 32
  int pixelDepth;        // depth the tables were allocated for
};
extern ColourState gColour;

struct HsvColour {
  int32_t hue;         // 16.16 in units of 60 degrees, -1 for grey
  int32_t saturation;  // 16.16
  int32_t value;       // 16.16
};

constexpr int kRampSlots = 4640;
constexpr int kGreyRamp = 4608;

int32_t FixedMultiply(int32_t a, int32_t b);
HsvColour ColourToHsv(const RgbRecord& colour);
int RampSlotFromColour(const RgbRecord& colour);
int RampSlotForShade(const RgbRecord& colour, int shade);
int RampIndex(int slot, int shade);
int FloatComponentToIntensity(float* component);  // control code 1; rewrites negatives as 0.0

// Gamma.
void SetGamma(float gamma);
extern uint8_t GammaTable[256];         // display -> linear
extern uint8_t InverseGammaTable[256];  // linear -> display

// Nearest colour (linear RGB in, palette index out, -1 with no candidates).
int NearestColour(int red, int green, int blue);
void ResetColourMatching();
int SetMatchState(int index, int state);  // 1 excluded, 2 included; answers the old state or -1
int GetMatchState(int index);
void ReleaseColourMatching();

// Palette construction and tables.
int BuildInitialPalette(uint8_t* dest);  // 221 RGB triples
void RebuildColourTables();
int AllocateColourTables(int depth);     // per-depth blocks; 1, or 0 on failure or unknown depth
void FreeColourTables();

// Slots.
int SLOT NearestColourRgb(const uint8_t* rgb);  // the nearestColour slot
RasterRecord* SLOT ConvertImage(RasterRecord* source, RasterRecord* destination, int flags);
int ImportRow(uint8_t* row, int width, int height, int bitsPerPixel, int r, RasterRecord* image, int flags);
