// Colour and palette: the ramp model, gamma, the nearest-colour search, the
// driver palette with its ramp map and shade table, and image conversion.
// What the other subsystems may call; the state and the building steps are
// private (internal.h).
#pragma once

#include <cstdint>

#include "../entry/contract.h"
#include "../entry/records.h"

// The driver palette in display values. Entries kFirstDriverEntry to
// kLastDriverEntry are the driver's; the others are the system's.
struct DriverPalette {
  uint8_t red[256];
  uint8_t green[256];
  uint8_t blue[256];
};
constexpr int kFirstDriverEntry = 10;
constexpr int kLastDriverEntry = 245;
constexpr int kDriverEntries = kLastDriverEntry - kFirstDriverEntry + 1;

const DriverPalette& Palette();
void SetPalette(const DriverPalette& palette);  // all 256 entries
void SetPaletteEntry(int index, uint8_t red, uint8_t green, uint8_t blue);
// BuildInitialPalette into entries 10..230, as open does at 8 bits.
void LoadInitialPalette();

// Ramp model: RampSlots 0..4607 are 36 hues x 4 saturation bands x 32 shades,
// 4608..4639 the grey ramp (kRampSlots of them, kShadeRows shades each:
// contract.h).
constexpr int kGreyRamp = kGreyRampNumber * kRampShades;

int RampSlotFromColour(const RgbRecord& colour);
int RampSlotForShade(const RgbRecord& colour, int shade);
int FloatComponentToIntensity(float* component);  // control code 1; rewrites negatives as 0.0

// Ramp options. The Apply forms store the option and rebuild the tables; a
// rebuild that fails leaves the tables as they were and the option back at
// the value they were built with (answers 0).
int RampSine();
float RampKnee();
int ApplyRampSine(int value);  // control code 8
int ApplyRampKnee(float knee); // control code 9; kept inside (0, 1)

// Gamma: the one float word both tables come from; open sets it.
void SetGamma(float gamma);  // ignores values whose bit pattern is not above 0
float Gamma();
const uint8_t* GammaTable();         // 256 entries, display -> linear
const uint8_t* InverseGammaTable();  // 256 entries, linear -> display

// Nearest colour: linear RGB bytes in, palette index out, -1 with no candidates.
int NearestColour(int red, int green, int blue);
int SLOT NearestColourRgb(const uint8_t* rgb);  // the nearestColour slot
int SetMatchState(int index, int state);  // 1 excluded, 2 included; answers the index or -1
int GetMatchState(int index);
void ReleaseColourMatching();

// The per-depth tables. Their blocks are allocated at the base installation
// for its render depth; the rebuild fills them (8 bits: RampMap and
// ShadeTable; 15 and 16 bits: the light-level table) and answers 0 only when
// the colour search cannot be reset, leaving the tables as they were.
int AllocateColourTables(int depth);  // 1, or 0 on failure or an unknown depth
void FreeColourTables();
int RebuildColourTables();
const uint8_t* RampMap();     // kRampSlots entries; NULL without
// RampMap's last 256-byte block, the grey ramp's, which holds only its 32
// entries, kept whole (256-byte aligned): past the ramp its lightest entry,
// wrapped below it its darkest. Smooth fills read it in place of the map's.
const uint8_t* GreyRampBlock();
constexpr int kGreyRampBlock = kGreyRamp & 0xFF00;  // its offset in RampMap
const uint8_t* ShadeTable();  // 8 bits: kShadeRows rows of 256; 15/16 bits: 32 x 32; NULL without
int SetRampMapEntry(int slot, uint8_t index);  // control code 2; 0 without a map

// Image conversion to the render depth (the convertImage slot's work).
constexpr int kConvertDiffuse = 1;    // error diffusion (8 bits)
constexpr int kConvertLinearise = 2;  // source colours are display values
constexpr int kConvertThirdByte = 4;  // take each colour's third byte as the index
RasterRecord* ConvertImageToDepth(int depth, RasterRecord* source, RasterRecord* destination, int flags);

// Row import of a bitmap into a host image, one row at a time from row 0.
constexpr int kImportResample = 1;     // area-average to the size limits
constexpr int kImportUpsideDown = 2;   // row r is image row height - 1 - r
constexpr int kImportSwapRedBlue = 4;  // 24- and 32-bit rows
int ImportRow(uint8_t* row, int width, int height, int bitsPerPixel, int r, RasterRecord* image, int flags);

// Test hook: the colour state as a fresh process has it; blocks are freed.
void ResetColour();
