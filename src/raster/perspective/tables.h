// The lookup tables the perspective spans step through. Open builds the
// logarithm and exponential tables first; close frees the exponential block.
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

struct SpanTables {
  uint8_t log2Lookup[2 * kLog2Entries];
  // Log index of a denominator d (bit 31 set): 256 + Log2Table[(d >> 23) - 256];
  // 0 when bit 31 is clear. Indexed by d >> 23, so it needs no test.
  uint16_t stepIndex[2 * kLog2Entries];
  int32_t* exp2Block;  // heap block, or NULL
  int32_t* exp2Table;  // exp2Block + 8192 entries, or NULL
  bool plainSpans;     // test hook: the families draw with their plain C++ spans (UsePlainSpans)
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
