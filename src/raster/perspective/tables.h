// The perspective spans' state: the lookup tables they step through, which
// open builds (the logarithm and exponential tables first) and close frees
// (the exponential block), and the span being drawn.
#pragma once

#include <array>
#include <cstdint>

#include "../raster.h"

// Log2Table: entry m = trunc(256 * log2 of the midpoint of [1 + m/256, 1 + (m+1)/256]),
// so 0 for m = 0 and 255 for m = 255. It is the upper half of a 512-byte lookup
// whose lower half is zero: a 9-bit index below 256 reads 0.
constexpr int kLog2Entries = 256;

// Exp2Table: entry t ~ 2^24 * 2^(-(t + 0.5) / 256) for t = -8192..7935, reached
// through a base pointer at t = 0 that sits 32768 bytes into a 65536-byte block.
// Entries from 6144 up are 0, and so is the unwritten tail 7936..8191 of the
// block (it is allocated zeroed), which is what an index above 7935 reads.
constexpr int kExp2First = -8192;
constexpr int kExp2Last = 7935;
constexpr int kExp2BlockBytes = 65536;
constexpr int kExp2BlockLast = kExp2BlockBytes / 2 / 4 - 1;  // 8191

// One span's values, handed from the row loop to a span routine (the
// routines are entered with gSpanTables.run).
struct SpanRun {
  // Constant over a trapezoid.
  const uint8_t* texels;
  const uint8_t* shadeRow;  // flat-lit: the polygon's row; smooth-lit: ShadeTable
  const uint32_t* ditherRowX;
  const uint32_t* ditherRowX2;
  uint32_t opacityThreshold;
  uint32_t zDx;
  int32_t shadeDx;
  // Set for every span.
  uint8_t* pixel;       // the first pixel drawn (at the start end)
  uint32_t* depth;      // its depth entry
  int32_t spanLength;   // n >= 1
  uint32_t vAcc, uAcc;  // start coordinates << 16
  uint32_t vDx, uDx;    // affine: per-pixel steps of vAcc and uAcc
  uint32_t denom, denomStep, denomStep2;
  int32_t vStepBase, uStepBase;  // Exp2Table indices the step reads are based at
  uint32_t spanZ;                // depth of the first pixel
  int32_t spanShade;             // 8.8 shade of the first pixel
  uint32_t noiseSeed;            // the row's seed
  int32_t noiseColumn;           // column whose dither entry starts the span's noise
  // Set and carried by the pixel loops' routines (pixel_loops.h) alone.
  const uint16_t* smoothRows;    // kSmoothRowOffsets
  const int32_t* vSteps;         // Exp2Base(vStepBase), then an octave down per renormalisation
  const int32_t* uSteps;
  const uint8_t* end;            // one past the last pixel drawn
  uint32_t depthBias;            // depth entry address minus 4 * pixel address, modulo 2^32
  uint32_t noise;                // running noise
  int32_t renormals;             // renormalisations the loop may still make itself
};

struct SpanTables {
  uint8_t log2Lookup[2 * kLog2Entries];
  // Log index of a denominator d (bit 31 set): 256 + Log2Table[(d >> 23) - 256];
  // 0 when bit 31 is clear. Indexed by d >> 23, so it needs no test.
  uint16_t stepIndex[2 * kLog2Entries];
  int32_t* exp2Block;  // heap block, or NULL
  int32_t* exp2Table;  // exp2Block + 8192 entries, or NULL
  bool plainSpans;     // test hook: the families draw with their plain C++ spans (UsePlainSpans)
  // The span being drawn; the pixel loops reach stepIndex at a fixed offset
  // from it.
  SpanRun run;
};
extern SpanTables gSpanTables;

inline const uint8_t* Log2Table() { return gSpanTables.log2Lookup + kLog2Entries; }

// BitLengthTable: entry i = the number of significant bits of i (0 for 0).
constexpr std::array<uint8_t, 256> MakeBitLengthTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 1; i < 256; ++i) t[i] = static_cast<uint8_t>(t[i >> 1] + 1);
  return t;
}
inline constexpr std::array<uint8_t, 256> BitLengthTable = MakeBitLengthTable();
static_assert(BitLengthTable[0] == 0 && BitLengthTable[1] == 1 && BitLengthTable[127] == 7 &&
              BitLengthTable[128] == 8 && BitLengthTable[255] == 8);

// BuildSpanTables and FreeSpanTables: raster.h.
