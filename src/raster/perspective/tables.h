// The logarithm and exponential tables the perspective spans step through.
// Open builds them first; close frees the exponential block.
#pragma once

#include <cstdint>

// Log2Table: entry m = trunc(256 * log2 of the midpoint of [1 + m/256, 1 + (m+1)/256]),
// so 0 for m = 0 and 255 for m = 255. It is the upper half of a 512-byte lookup
// whose lower half is zero: a 9-bit index below 256 reads 0.
constexpr int kLog2Entries = 256;

// Exp2Table: entry t ~ 2^24 * 2^(-(t + 0.5) / 256) for t = -8192..7935, reached
// through a base pointer at t = 0 that sits 32768 bytes into a 65536-byte block.
constexpr int kExp2First = -8192;
constexpr int kExp2Last = 7935;
constexpr int kExp2BlockBytes = 65536;

struct SpanTables {
  uint8_t log2Lookup[2 * kLog2Entries];
  int32_t* exp2Block;  // heap block, or NULL
  int32_t* exp2Table;  // exp2Block + 8192 entries, or NULL
};
extern SpanTables gSpanTables;

inline const uint8_t* Log2Table() { return gSpanTables.log2Lookup + kLog2Entries; }

int BuildSpanTables();  // 1, or 0 when the exponential block cannot be allocated
void FreeSpanTables();
