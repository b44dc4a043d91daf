#include "tables.h"

#include <cmath>

#include "../../entry/alloc.h"

SpanTables gSpanTables;

namespace {

// B(r) = 2^23 * (2^((255 - r)/256) + 2^((256 - r)/256)): twice the value at the
// middle of step r, so that one shift per octave gives every entry.
int32_t OctaveBase(int r) {
  return static_cast<int32_t>(8388608.0 * (std::exp2((255 - r) / 256.0) + std::exp2((256 - r) / 256.0)));
}

}  // namespace

int BuildSpanTables() {
  uint8_t* log2 = gSpanTables.log2Lookup + kLog2Entries;
  for (int m = 0; m < kLog2Entries; ++m)
    log2[m] = static_cast<uint8_t>(128.0 * (std::log2((256 + m) / 256.0) + std::log2((257 + m) / 256.0)));
  for (int i = 0; i < kLog2Entries; ++i) {
    gSpanTables.log2Lookup[i] = 0;
    gSpanTables.stepIndex[i] = 0;
    gSpanTables.stepIndex[kLog2Entries + i] = static_cast<uint16_t>(kLog2Entries + log2[i]);
  }

  if (!gSpanTables.exp2Block) {
    gSpanTables.exp2Block = static_cast<int32_t*>(DriverAllocZero(kExp2BlockBytes));
    if (!gSpanTables.exp2Block) return 0;
  }
  int32_t* base = gSpanTables.exp2Block + kExp2BlockBytes / 2 / sizeof(int32_t);
  gSpanTables.exp2Table = base;
  for (int t = kExp2First; t <= kExp2Last; ++t) {
    // t = 256a + r with 0 <= r <= 255; a runs from -32 to 30.
    const int a = t >> 8, r = t & 255, shift = a + 1;
    const int32_t b = OctaveBase(r);
    // A left shift by up to 31 keeps only the low bits of B(r), as the table defines.
    base[t] = shift > 0 ? b >> shift : static_cast<int32_t>(static_cast<uint32_t>(b) << -shift);
  }
  return 1;
}

void FreeSpanTables() {
  DriverFree(gSpanTables.exp2Block);
  gSpanTables.exp2Block = nullptr;
  gSpanTables.exp2Table = nullptr;
}
