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

struct ColourTreeNode;  // private to the nearest-colour search

// Row import state: one import at a time, from its first row to its last.
// The sums and accumulators live after the image's pixels in the image's own
// block, sized from the width limit in use, so the import owns no block.
struct ImportState {
  int64_t* sums;          // one row of horizontal sums, 3 per output column
  int64_t* accumulators;  // 3 per output column
  int resampling;         // fixed at the first row
  int columns;            // output columns (the width limit)
  int covered;            // 16.16 part of the current output row already covered
  int outputRow;
  int64_t sx, sy, ry;     // 16.16 scale factors fixed at the first row
  int64_t normaliser;     // N; reaches 2^32 for a 1-wide bitmap
  // Frames of fewer than 256 pixels: exact area means over a grid that both
  // sizes divide, source w x h against output columns x rows.
  int exact;
  int64_t sourceWidth, sourceHeight, rows;
};

// Colour state: options, gamma, the match set and tree, and the per-depth
// tables (256-byte aligned strictly inside their blocks).
struct ColourState {
  int rampSine;        // 0 linear shade positions, 1 quarter sine
  float rampKnee;      // kept inside (0, 1)
  float gamma;         // > 0; set at open
  uint8_t* rampMapBlock;
  uint8_t* rampMap;      // 4640 entries: RampSlot -> palette index (8 bits only)
  uint8_t* shadeTableBlock;
  uint8_t* shadeTable;   // 8 bits: 32 rows x 256; 15/16 bits: 32 rows x 32
  int pixelDepth;        // depth the tables were allocated for

  uint32_t matchMask[8];     // bit i & 31 of word i >> 5: entry i may be chosen
  ColourTreeNode* tree;      // null: no candidates
  uint8_t linear[256][4];    // candidates' linear colours, taken at the last reset
  ImportState import;
};
extern ColourState gColour;

struct HsvColour {
  int32_t hue;         // 16.16 in units of 60 degrees, -1 for grey
  int32_t saturation;  // 16.16
  int32_t value;       // 16.16
};

constexpr int kRampSlots = 4640;
constexpr int kGreyRamp = 4608;
constexpr int kShadeRows = 32;
constexpr int kInitialColours = 221;  // palette entries 10..230 at open

// Ramp model.
int32_t FixedMultiply(int32_t a, int32_t b);
int32_t ClampComponent(int32_t component);  // to 0..0xFFFF
HsvColour ColourToHsv(const RgbRecord& colour);  // components clamped first
int RampSlotFromColour(const RgbRecord& colour);
int RampSlotForShade(const RgbRecord& colour, int shade);
int RampIndex(int slot, int shade);
int FloatComponentToIntensity(float* component);  // control code 1; rewrites negatives as 0.0
void SetRampKnee(float knee);                      // control code 9's store
void SetRampSine(int value);                       // control code 8's store

// Gamma.
void SetGamma(float gamma);  // ignores values whose bit pattern is not above 0
void RebuildGammaTables();
void ApplyGamma(const uint8_t* source, uint8_t* destination);
void ApplyInverseGamma(const uint8_t* source, uint8_t* destination);
extern uint8_t GammaTable[256];         // display -> linear
extern uint8_t InverseGammaTable[256];  // linear -> display

// Nearest colour (linear RGB bytes in, palette index out, -1 with no candidates).
int NearestColour(int red, int green, int blue);
// False when the new root cannot be allocated: the previous tree and the
// linear colours it was grown for then stay in use.
bool ResetColourMatching();
int SetMatchState(int index, int state);  // 1 excluded, 2 included; answers the index or -1
int GetMatchState(int index);
void ReleaseColourMatching();

// Palette construction and tables.
void HsvToRgb(float hue, float saturation, float value, uint8_t* red, uint8_t* green, uint8_t* blue);
int MakeInitialRamp(uint8_t* dest, float hue, float saturation);  // 23 display triples
int BuildInitialPalette(uint8_t* dest);                            // 221 RGB triples
void LoadInitialPalette();  // BuildInitialPalette into palette entries 10..230, as open does
void MakeShadeRamp(uint8_t* dest, float hue, float saturation);    // 32 linear triples
void MakeRampShades(int ramp, uint8_t* dest);  // ramp 0..144 (144 grey): the rebuild's 32 triples
int RampSlotOf(int ramp, int shade);           // where shade 0..31 of a ramp sits in RampMap
float ShadePosition(int shade);
void RampBaseBytes(int* base);  // rampBaseColour as bytes 0..256
// Linear colour of a palette entry lit at shade position x (one ShadeTable cell).
void LitColour(const uint8_t* linear, float x, float knee, const int* base, int* out);
// 1, or 0 when the colour search cannot be reset: the previous RampMap and
// ShadeTable then stay as they were.
int RebuildColourTables();
int AllocateColourTables(int depth);     // per-depth blocks; 1, or 0 on failure or unknown depth
void FreeColourTables();

// Slots.
int SLOT NearestColourRgb(const uint8_t* rgb);  // the nearestColour slot
RasterRecord* SLOT ConvertImage(RasterRecord* source, RasterRecord* destination, int flags);
int ImportRow(uint8_t* row, int width, int height, int bitsPerPixel, int r, RasterRecord* image, int flags);
