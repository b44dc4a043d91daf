// Seeded random dots, lines and fills through all twenty routines: nothing
// may land outside the camera's rows or the depth rows, and the frame and
// depth contents hash to the value recorded after the worked cases passed.
// RAMP8_SEED=n replays one seed and prints its hash.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "checked_record.h"
#include "seeded.h"
#include "raster/untextured.h"
#include "untextured_canvas.h"

namespace {

using untextured_test::Canvas;
using untextured_test::Polygon;

// Each seed drives one random stream that picks routines, builds their records and draws onto a
// single canvas, so later primitives land on the frame and depth left by earlier ones. The canvas
// is then folded into one hash, and the test chains the seeds' hashes in order into the recorded
// total. Adding, dropping or reordering a random draw changes everything after it, and so the
// total.
struct Routine {
  const char* name;
  PrimitiveSlot slot;
  bool fill;
};
// RunSeed picks rows by index with Below(20), so the row order is part of the recorded hash and
// the row count must stay in step with that 20.
constexpr Routine kRoutines[] = {
    {"DrawDots", DrawDots, false},
    {"DrawDotsDepth", DrawDotsDepth, false},
    {"DrawDotsVertexShade", DrawDotsVertexShade, false},
    {"DrawDotsVertexShadeDepth", DrawDotsVertexShadeDepth, false},
    {"DrawOutline", DrawOutline, false},
    {"DrawOutlineDepth", DrawOutlineDepth, false},
    {"DrawOutlineVertexShade", DrawOutlineVertexShade, false},
    {"DrawOutlineVertexShadeDepth", DrawOutlineVertexShadeDepth, false},
    {"DrawPolyline", DrawPolyline, false},
    {"DrawPolylineDepth", DrawPolylineDepth, false},
    {"DrawPolylineVertexShade", DrawPolylineVertexShade, false},
    {"DrawPolylineVertexShadeDepth", DrawPolylineVertexShadeDepth, false},
    {"FillFlat", FillFlat, true},
    {"FillFlatDepth", FillFlatDepth, true},
    {"FillSmooth", FillSmooth, true},
    {"FillSmoothDepth", FillSmoothDepth, true},
    {"FillFlatScreenDoor", FillFlatScreenDoor, true},
    {"FillFlatScreenDoorDepth", FillFlatScreenDoorDepth, true},
    {"FillSmoothScreenDoor", FillSmoothScreenDoor, true},
    {"FillSmoothScreenDoorDepth", FillSmoothScreenDoorDepth, true},
};

// FNV-1a over the word's four bytes, lowest first by shifting, so the result does not depend on
// the machine's byte order.
uint32_t Fnv(uint32_t hash, uint32_t word) {
  for (int i = 0; i < 4; ++i) hash = (hash ^ ((word >> (8 * i)) & 0xFF)) * 16777619u;
  return hash;
}

// Changing any of these changes the recorded total.
constexpr int kWidth = 64, kHeight = 48, kSeeds = 48, kPrimitivesPerSeed = 96;

// Draws one seed's primitives on a fresh canvas and hashes frame and depth.
uint32_t RunSeed(uint32_t seed, bool* guardsIntact) {
  Canvas canvas(kWidth, kHeight, static_cast<int>(seed), static_cast<int>(seed / 8));
  // The multiplier copies the seed into both 32-bit halves of the generator's state: seed 1 gives
  // 0x100000001 before the offset.
  Seeded<SplitMix64> rng(seed * 0x100000001ull + 12345);
  for (int k = 0; k < kPrimitivesPerSeed; ++k) {
    const Routine& routine = kRoutines[rng.Below(20)];
    // Fills get 3 to 8 vertices; dots and lines get 0 to 8, so empty and one-vertex records are
    // drawn too.
    const int n = routine.fill ? 3 + static_cast<int>(rng.Below(6)) : static_cast<int>(rng.Below(9));
    Polygon p({}, static_cast<int32_t>(rng.Below(kRampSlots)), static_cast<int32_t>(rng.Below(32 << 16)));
    p.material.opacity = static_cast<uint8_t>(rng.Word());
    p.material.styleFlags = static_cast<uint8_t>(rng.Word());
    for (int i = 0; i < n; ++i) {
      VertexRecord& v = p[i];
      if (routine.fill) {  // fills read the integer halves only
        // The whole part runs from 0 to 64 inclusive, so the right edge itself occurs, and the
        // random low half shows up in the hash if a fill starts reading it.
        v.screenX = static_cast<int32_t>(rng.Below(kWidth + 1) << 16 | (rng.Word() & 0xFFFF));
        v.screenY = static_cast<int32_t>(rng.Below(kHeight + 1) << 16 | (rng.Word() & 0xFFFF));
      } else {
        // In 16.16 the largest value is exactly 64.0, with no fraction beyond the edge.
        v.screenX = static_cast<int32_t>(rng.Below((kWidth << 16) + 1));
        v.screenY = static_cast<int32_t>(rng.Below((kHeight << 16) + 1));
      }
      v.screenZ = static_cast<int32_t>(rng.Word());
      v.shade = static_cast<int32_t>(rng.Below(32 << 16));
      // About three vertices in four have no clip flags; the rest get a random byte.
      v.clipFlags = rng.Below(4) == 0 ? static_cast<uint8_t>(rng.Word()) : 0;
      p.record()->vertices[i] = &v;
    }
    p.record()->vertexCount = static_cast<uint8_t>(n);
    EXPECT_EQ(routine.slot(p.record(), static_cast<int>(rng.Below(2))), 0) << routine.name;
  }
  *guardsIntact = canvas.GuardsIntact();
  uint32_t hash = 2166136261u;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) hash = Fnv(Fnv(hash, canvas.Pixel(x, y)), canvas.Depth(x, y));
  return hash;
}

TEST(UntexturedRandom, StaysInsideAndHashesAsRecorded) {
  [[maybe_unused]] const NoRangeViolations inRange;
  // A replay returns before the recorded comparison, which only holds for all 48 seeds chained.
  if (Replaying()) {
    const auto seed = static_cast<uint32_t>(ReplayedSeed());
    bool intact = false;
    const uint32_t hash = RunSeed(seed, &intact);
    std::printf("seed %u: hash 0x%08X, guards %s\n", seed, hash, intact ? "intact" : "HIT");
    EXPECT_TRUE(intact);
    return;
  }
  uint32_t total = 2166136261u;
  for (uint32_t seed = 0; seed < kSeeds; ++seed) {
    bool intact = false;
    total = Fnv(total, RunSeed(seed, &intact));
    EXPECT_TRUE(intact) << "seed " << seed << " wrote outside the camera";
  }
  EXPECT_EQ(total, 0x385B2F9Du) << std::hex << "0x" << total;
}

}  // namespace
