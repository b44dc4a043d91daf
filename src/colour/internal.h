// Private to the colour code: its one state block and the steps that build
// the palette and the tables (tested one by one).
#pragma once

#include <cstdint>

#include "../entry/colour_model.h"
#include "colour.h"

struct ColourTreeNode;  // the nearest-colour search's (match.cpp)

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

// Word w of a match mask that holds exactly the driver's entries.
constexpr uint32_t DriverEntryWord(int w) {
  uint32_t word = 0;
  for (int bit = 0; bit < 32; ++bit)
    if (32 * w + bit >= kFirstDriverEntry && 32 * w + bit <= kLastDriverEntry) word |= 1u << bit;
  return word;
}
static_assert(DriverEntryWord(0) == 0xFFFFFC00u && DriverEntryWord(7) == 0x003FFFFFu);

// Colour state: the palette, options, gamma and its tables, the match set
// and tree, and the per-depth tables (256-byte aligned strictly inside their
// blocks).
struct ColourState {
  DriverPalette palette{};
  int rampSine = 0;         // 0 linear shade positions, 1 quarter sine
  float rampKnee = 0.75f;   // kept inside (0, 1)
  float gamma = 1.0f;       // > 0; set at open
  // Filled at every reset of colour matching; open resets before any use.
  uint8_t gammaTable[256]{};         // display -> linear
  uint8_t inverseGammaTable[256]{};  // linear -> display
  uint8_t* rampMapBlock = nullptr;
  uint8_t* rampMap = nullptr;      // kRampSlots: RampSlot -> palette index (8 bits only)
  uint8_t* shadeTableBlock = nullptr;
  uint8_t* shadeTable = nullptr;   // 8 bits: 32 rows x 256; 15/16 bits: 32 rows x 32
  int shadeColumns = 0;            // 256 or 32 as the shade table is made; 0 without one
  // RampMap's grey block whole: the grey ramp fills only the first 32
  // entries of the map's last 256-byte block, and a smooth fill's position
  // may carry past it or wrap below it. Kept with the map.
  alignas(256) uint8_t greyBlock[256]{};

  // Bit i & 31 of word i >> 5: entry i may be chosen. The driver's entries
  // are candidates until control 14 changes them.
  uint32_t matchMask[8] = {DriverEntryWord(0), DriverEntryWord(1), DriverEntryWord(2), DriverEntryWord(3),
                           DriverEntryWord(4), DriverEntryWord(5), DriverEntryWord(6), DriverEntryWord(7)};
  ColourTreeNode* tree = nullptr;  // null: no candidates
  uint8_t linear[256][4]{};        // candidates' linear colours, taken at the last reset
  ImportState import{};
};
extern ColourState gColour;

struct HsvColour {
  int32_t hue;         // 16.16 in units of 60 degrees, -1 for grey
  int32_t saturation;  // 16.16
  int32_t value;       // 16.16
};

constexpr int kInitialColours = 221;  // palette entries 10..230 at open

// Ramp model.
int32_t FixedMultiply(int32_t a, int32_t b);
int32_t ClampComponent(int32_t component);       // to 0..0xFFFF
HsvColour ColourToHsv(const RgbRecord& colour);  // components clamped first
int RampIndex(int slot, int shade);
void SetRampKnee(float knee);  // control code 9's store
void SetRampSine(int value);   // control code 8's store

// Gamma.
void RebuildGammaTables();
void ApplyGamma(const uint8_t* source, uint8_t* destination);
void ApplyInverseGamma(const uint8_t* source, uint8_t* destination);

// False when the new root cannot be allocated: the previous tree and the
// linear colours it was grown for then stay in use.
bool ResetColourMatching();

// Palette construction and tables. The colours themselves are the colour
// model's (entry/colour_model.h: HsvToRgb, LitColour, RampSlotOf, ...),
// which the host library shares; these apply it to the driver's options.
int MakeInitialRamp(uint8_t* dest, float hue, float saturation);  // 23 display triples
int BuildInitialPalette(uint8_t* dest);                            // 221 RGB triples
void MakeRampShades(int ramp, uint8_t* dest);  // ramp 0..144 (144 grey): the rebuild's 32 triples
float ShadePosition(int shade);
void RampBaseBytes(int* base);  // rampBaseColour as bytes 0..256
// rampKnee, rampSine and the context's rampBaseColour, as the rebuild reads them.
RampShape CurrentRampShape();
// A ramp map's grey block whole: entries 0..31 the grey ramp, 32..127 its
// lightest entry and 128..255 its darkest.
void BuildGreyBlock(const uint8_t* map, uint8_t* block);
