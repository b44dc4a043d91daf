// Starts and ends every test with the colour state of a fresh process, gives
// it a host context (for the base colour and the size limits), and checks
// that the test left no heap block behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "colour/internal.h"
#include "entry/alloc.h"
#include "entry/entry.h"
#include "seeded.h"

namespace colour_test {

inline int Distance(const uint8_t* a, int r, int g, int b) {
  return (a[0] - r) * (a[0] - r) + (a[1] - g) * (a[1] - g) + (a[2] - b) * (a[2] - b);
}

inline void LinearEntry(int i, uint8_t* out) {
  out[0] = GammaTable()[Palette().red[i]];
  out[1] = GammaTable()[Palette().green[i]];
  out[2] = GammaTable()[Palette().blue[i]];
}

// Plain search over the entries the mask allows, on linear colours: the
// smallest squared distance and the lowest index at it (what a linear search
// in index order finds).
struct PlainAnswer {
  int distance;
  int index;
};
inline PlainAnswer PlainSearch(int r, int g, int b, const uint32_t* mask) {
  PlainAnswer best{1 << 30, -1};
  for (int i = 0; i < 256; ++i) {
    if (!((mask[i >> 5] >> (i & 31)) & 1)) continue;
    uint8_t c[3];
    LinearEntry(i, c);
    int d = Distance(c, r, g, b);
    if (d < best.distance) best = {d, i};
  }
  return best;
}
inline int BruteForceDistance(int r, int g, int b, const uint32_t* mask) { return PlainSearch(r, g, b, mask).distance; }
inline int BruteForceFirst(int r, int g, int b, const uint32_t* mask) { return PlainSearch(r, g, b, mask).index; }

class ColourFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetColour();
    savedContext_ = CurrentHostContext();
    std::memset(&context_, 0, sizeof context_);
    context_.device.sizeLimitA = 256;
    context_.device.sizeLimitB = 256;
    SetHostContext(&context_);
    live_ = AllocLiveBlocks();
  }
  void TearDown() override {
    AllocResetHooks();
    ReleaseColourMatching();
    FreeColourTables();
    EXPECT_EQ(AllocLiveBlocks(), live_) << "heap blocks left behind";
    ResetColour();
    SetHostContext(savedContext_);
  }

  static void MaskOnly(std::initializer_list<int> entries) {
    for (int i = 0; i < 256; ++i) SetMatchState(i, 1);
    for (int i : entries) SetMatchState(i, 2);
  }
  // Bit i & 31 of words[i >> 5]: entry i takes part.
  static void MaskWords(const uint32_t* words) {
    for (int i = 0; i < 256; ++i) SetMatchState(i, (words[i >> 5] >> (i & 31)) & 1 ? 2 : 1);
  }
  static void MaskAll() {
    for (int i = 0; i < 256; ++i) SetMatchState(i, 2);
  }
  static void SetEntry(int i, int r, int g, int b) {
    SetPaletteEntry(i, static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
  }
  static void RandomPalette(uint32_t seed) {
    Random random(seed);
    for (int i = 0; i < 256; ++i) SetEntry(i, random.Word() & 255, random.Word() & 255, random.Word() & 255);
  }
  // Palette as device open builds it for a display without a palette.
  static void OpenPalette(float gamma) {
    SetPalette(DriverPalette{});
    SetGamma(gamma);
    LoadInitialPalette();
  }

  HostContext context_;
  long live_ = 0;

 private:
  HostContext* savedContext_ = nullptr;
};

}  // namespace colour_test
