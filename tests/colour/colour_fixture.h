// Saves and restores the colour state and the driver palette around a test,
// gives it a host context (for the base colour and the size limits), and
// checks that the test left no heap block behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "colour/colour.h"
#include "entry/alloc.h"
#include "entry/entry.h"

namespace colour_test {

inline int Distance(const uint8_t* a, int r, int g, int b) {
  return (a[0] - r) * (a[0] - r) + (a[1] - g) * (a[1] - g) + (a[2] - b) * (a[2] - b);
}

inline void LinearEntry(int i, uint8_t* out) {
  out[0] = GammaTable[gPalette.red[i]];
  out[1] = GammaTable[gPalette.green[i]];
  out[2] = GammaTable[gPalette.blue[i]];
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
    savedColour_ = gColour;
    savedPalette_ = gPalette;
    savedContext_ = gEntry.hostContext;
    std::memset(&context_, 0, sizeof context_);
    context_.device.sizeLimitA = 256;
    context_.device.sizeLimitB = 256;
    gEntry.hostContext = &context_;
    gColour.tree = nullptr;
    gColour.shadeTable = gColour.shadeTableBlock = nullptr;
    gColour.rampMap = gColour.rampMapBlock = nullptr;
    gColour.gamma = 1.0f;
    live_ = AllocLiveBlocks();
  }
  void TearDown() override {
    AllocResetHooks();
    ReleaseColourMatching();
    FreeColourTables();
    EXPECT_EQ(AllocLiveBlocks(), live_) << "heap blocks left behind";
    gColour = savedColour_;
    gPalette = savedPalette_;
    gEntry.hostContext = savedContext_;
    RebuildGammaTables();
  }

  static void MaskOnly(std::initializer_list<int> entries) {
    std::memset(gColour.matchMask, 0, sizeof gColour.matchMask);
    for (int i : entries) SetMatchState(i, 2);
  }
  static void MaskAll() { std::memset(gColour.matchMask, 0xFF, sizeof gColour.matchMask); }
  static void SetEntry(int i, int r, int g, int b) {
    gPalette.red[i] = static_cast<uint8_t>(r);
    gPalette.green[i] = static_cast<uint8_t>(g);
    gPalette.blue[i] = static_cast<uint8_t>(b);
  }
  static void RandomPalette(uint32_t seed) {
    std::mt19937 random(seed);
    for (int i = 0; i < 256; ++i) SetEntry(i, random() & 255, random() & 255, random() & 255);
  }
  // Palette as device open builds it for a display without a palette.
  static void OpenPalette(float gamma) {
    std::memset(&gPalette, 0, sizeof gPalette);
    SetGamma(gamma);
    LoadInitialPalette();
  }

  HostContext context_;
  long live_ = 0;

 private:
  ColourState savedColour_;
  DriverPalette savedPalette_;
  HostContext* savedContext_ = nullptr;
};

}  // namespace colour_test
