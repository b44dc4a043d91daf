// Ramp model, component conversion, knee storage and the per-depth tables.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>

#include "colour/internal.h"
#include "entry/alloc.h"

namespace {

// Operands are 16.16 fixed point: 0x20000 * 0x30000 is 2 * 3, giving 0x60000. A product that
// doesn't fit is pinned to the end of the int32_t range on its own side, so mixed signs give
// INT32_MIN and equal signs 0x7FFFFFFF instead of wrapping round.
TEST(FixedMultiply, ProductsAndSaturation) {
  struct Case {
    int32_t a, b, expected;
  } cases[] = {
      {0x20000, 0x30000, 0x60000},
      {0x7FFF0000, 0x20000, 0x7FFFFFFF},
      {-0x7FFF0000, 0x20000, INT32_MIN},
      {0x7FFF0000, -0x20000, INT32_MIN},
      {-0x7FFF0000, -0x20000, 0x7FFFFFFF},
      {0x10000, -0x10000, -0x10000},
      {-1, 1, -1},  // the shift rounds toward minus infinity
      {0x8000, 0x8000, 0x4000},
  };
  for (const Case& c : cases) EXPECT_EQ(FixedMultiply(c.a, c.b), c.expected) << c.a << " * " << c.b;
}

// A hue of -1 marks a grey, and its saturation is then 0 while value still holds the largest
// component. Hue isn't scaled so that 0x10000 is a full turn: yellow, one sixth of the way round,
// already reaches 0xFFFF. For 0x8000, 0x4000, 0x4000 the saturation is the spread over the
// maximum, 0x4000 / 0x8000, stored as 0x8000.
TEST(ColourToHsv, PrimaryAndTieCases) {
  struct Case {
    RgbRecord colour;
    HsvColour hsv;
  } cases[] = {
      {{0xFFFF, 0, 0}, {0, 0xFFFF, 0xFFFF}},
      {{0xFFFF, 0xFFFF, 0}, {0xFFFF, 0xFFFF, 0xFFFF}},  // red wins the tie for max
      {{0x8000, 0x4000, 0x4000}, {0, 0x8000, 0x8000}},
      {{0, 0, 0}, {-1, 0, 0}},
      {{0x8000, 0x8CCB, 0x8000}, {-1, 0, 0x8CCB}},  // components 0xCCB apart: grey
  };
  for (const Case& c : cases) {
    HsvColour hsv = ColourToHsv(c.colour);
    EXPECT_EQ(hsv.hue, c.hsv.hue) << c.colour.red << "," << c.colour.green << "," << c.colour.blue;
    EXPECT_EQ(hsv.saturation, c.hsv.saturation);
    EXPECT_EQ(hsv.value, c.hsv.value);
  }
}

// A slot is ramp * 32 + offset, with four saturation bands to a hue band and the greys in ramp
// 144. Pure red is ramp 3, so 3 * 32 + 8 = 104; pure green is hue band 12, ramp 12 * 4 + 3 = 51,
// so 51 * 32 + 8 = 1640.
TEST(RampSlot, WorkedColours) {
  struct Case {
    RgbRecord colour;
    int fromColour;
    int shade10;
  } cases[] = {
      {{0, 0, 0}, 4608, 4618},
      {{0xFFFF, 0xFFFF, 0xFFFF}, 4638, 4618},
      {{0xFFFF, 0, 0}, 104, 117},
      {{0, 0xFFFF, 0}, 1640, -1},
      {{0, 0, 0xFFFF}, 3176, -1},
      {{0xFFFF, 0xFFFF, 0}, 744, -1},
      {{0x8000, 0x4000, 0x4000}, 51, -1},
      {{0xFFFF, 0xE000, 0xE000}, 4638, -1},  // hue defined, saturation band -1
      {{0x8000, 0x8CCB, 0x8000}, 4625, 4618},
      {{0x1FFFF, -5, -7}, 104, 117},  // clamped to pure red
      {{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF}, 4638, 4618},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.colour.red << "," << c.colour.green << "," << c.colour.blue);
    EXPECT_EQ(RampSlotFromColour(c.colour), c.fromColour);
    // A shade10 of -1 marks a row where the second function isn't checked. RampSlotForShade takes
    // just the ramp from the colour, so black and white both give 4608 + 10, while red's odd band
    // is reversed and gives 96 + 31 - 10 = 117.
    if (c.shade10 >= 0) {
      EXPECT_EQ(RampSlotForShade(c.colour, 10), c.shade10);
    }
  }
  // Slot 4639 is reached here by asking for shade 31; RampSlotFromColour puts the same white one
  // slot lower, at 4638.
  EXPECT_EQ(RampSlotForShade({0xFFFF, 0xFFFF, 0xFFFF}, 31), 4639);
  // At 0xCCC apart a dim colour has a hue and is fully saturated.
  EXPECT_EQ(RampSlotFromColour({0, 0xCCC, 0}), (12 * 4 + 3) * 32 + 30);
  // One unit less spread drops the hue and moves the colour to the grey ramp. Both results are
  // shade 1: 4608 + 1 here, and offset 31 - 1 = 30 in the reversed ramp above.
  EXPECT_EQ(RampSlotFromColour({0, 0xCCB, 0}), 4609);
}

// The ramp map must be allocated before SetRampMapEntry can fill it. RampIndex drops the slot's
// offset within its ramp, then applies the shade: slot 104 is ramp 3, and shade 10 reads entry 96
// + 21 = 117.
TEST(RampIndex, ReversedRampsReadBackward) {
  ASSERT_EQ(AllocateColourTables(8), 1);
  uint8_t map[kRampSlots];
  // i * 7 alone repeats every 256 slots once cut to a byte. Adding i >> 8 makes entries 256 apart
  // differ by one, so a read from the wrong ramp or in the wrong direction shows up.
  for (int i = 0; i < kRampSlots; ++i) map[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
  for (int i = 0; i < kRampSlots; ++i) SetRampMapEntry(i, map[i]);
  struct Case {
    int slot, shade, entry;
  } cases[] = {
      {104, 10, 96 + 21},   // odd band: offset 31 - shade
      {117, 0, 96 + 31},    // any slot of the ramp gives the same row
      {51, 31, 32},         // darkest of hue 0, band 1 sits at 32 + 31 - 31
      {1540, 3, 1536 + 3},  // even band: offset = shade
      {1640, 3, 1632 + 28},
      {4608, 5, 4613},
      {4639, 31, 4639},
  };
  for (const Case& c : cases) EXPECT_EQ(RampIndex(c.slot, c.shade), map[c.entry]) << c.slot << " " << c.shade;
  FreeColourTables();
}

// The scale is 65536 with the top pinned to 0xFFFF: 0.5 gives 0x8000, and 0.1 gives 6553.6, cut to
// 6553. The function takes a pointer because it may rewrite the caller's float.
TEST(FloatComponent, ControlCodeOneConversion) {
  struct Case {
    uint32_t bits;
    int intensity;
    uint32_t after;
  } cases[] = {
      {std::bit_cast<uint32_t>(-0.5f), 0, 0},                  // rewritten as 0.0
      {0xFFC00000u, 0, 0},                                     // negative NaN rewritten too
      {0x80000000u, 0, 0x80000000u},                           // -0.0 is not above the pattern
      {std::bit_cast<uint32_t>(2.0f), 0xFFFF, std::bit_cast<uint32_t>(2.0f)},
      {std::bit_cast<uint32_t>(1.0f), 0xFFFF, std::bit_cast<uint32_t>(1.0f)},
      {0x7FC00000u, 0xFFFF, 0x7FC00000u},                      // positive NaN counts as bright
      {std::bit_cast<uint32_t>(0.5f), 0x8000, std::bit_cast<uint32_t>(0.5f)},
      {std::bit_cast<uint32_t>(0.99999994f), 0xFFFF, std::bit_cast<uint32_t>(0.99999994f)},
      {std::bit_cast<uint32_t>(0.1f), 6553, std::bit_cast<uint32_t>(0.1f)},  // truncated
  };
  for (const Case& c : cases) {
    float f = std::bit_cast<float>(c.bits);
    EXPECT_EQ(FloatComponentToIntensity(&f), c.intensity) << std::hex << c.bits;
    // Compared as bits, since a NaN is unequal to itself and -0.0 equals 0.0 as floats.
    EXPECT_EQ(std::bit_cast<uint32_t>(f), c.after) << std::hex << c.bits;
  }
}

// Both 1 / knee and 1 / (1 - knee) must stay finite. FLT_MIN is the lower bound because the
// reciprocal of a denormal such as 1e-45 overflows to infinity, and the float just below 1 is the
// upper bound because 1 minus it is still above zero.
TEST(RampKnee, StoredInsideTheOpenInterval) {
  ResetColour();
  const float below1 = std::nextafter(1.0f, 0.0f);
  struct Case {
    float in, stored;
  } cases[] = {
      {0.5f, 0.5f},         {0.75f, 0.75f},       {1e-30f, 1e-30f},     {0.0f, FLT_MIN},
      {-0.0f, FLT_MIN},     {-3.0f, FLT_MIN},     {1e-45f, FLT_MIN},    {1.0f, below1},
      {7.5f, below1},       {below1, below1},     {INFINITY, below1},   {-INFINITY, FLT_MIN},
  };
  for (const Case& c : cases) {
    SetRampKnee(c.in);
    EXPECT_EQ(RampKnee(), c.stored) << c.in;
    EXPECT_TRUE(std::isfinite(1.0f / RampKnee()) && std::isfinite(1.0f / (1.0f - RampKnee())));
  }
  // NaN is ignored, not clamped. Setting 0.25 first makes the kept value differ from both bounds.
  SetRampKnee(0.25f);
  SetRampKnee(NAN);
  EXPECT_EQ(RampKnee(), 0.25f);
  ResetColour();
}

// Adds a leak check to each test built on it. The count is compared with the one taken in SetUp,
// so blocks that were already live don't matter, and the tables must be freed before the
// comparison.
class ColourTables : public ::testing::Test {
 protected:
  void SetUp() override { live_ = AllocLiveBlocks(); }
  void TearDown() override {
    FreeColourTables();
    AllocResetHooks();
    EXPECT_EQ(AllocLiveBlocks(), live_);
  }
  long live_ = 0;
};

// The distance runs from 1 to 256: a block at 0x10FF puts its table at 0x1100, one byte in, and a
// block at 0x1100 puts it at 0x1200. A failed ASSERT_NE leaves this helper but not the calling
// test.
void ExpectInside(const uint8_t* block, const uint8_t* table) {
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(table) & 0xFF, 0u);
  EXPECT_GT(table, block);           // strictly inside, even for an aligned block
  EXPECT_LE(table - block, 256);     // so table + size stays inside block + size + 256
}

TEST_F(ColourTables, AlignedStrictlyInsideTheirBlocks) {
  for (int placement : {-1, 0, 1, 128, 255}) {
    for (int depth : {8, 15, 16}) {
      SCOPED_TRACE(::testing::Message() << "placement " << placement << " depth " << depth);
      AllocSetHooks({0, 0, placement});
      ASSERT_EQ(AllocateColourTables(depth), 1);
      ExpectInside(gColour.shadeTableBlock, gColour.shadeTable);
      // Placement 0 puts the block itself on a 256-byte boundary, where rounding up alone would
      // return the block's own address.
      if (placement == 0) {
        EXPECT_EQ(gColour.shadeTable - gColour.shadeTableBlock, 256);
      }
      if (depth == 8) {
        ExpectInside(gColour.rampMapBlock, gColour.rampMap);
      }
      // The whole table is writable under the sanitizer.
      int size = depth == 8 ? 8192 : 1024;
      for (int i = 0; i < size; ++i) gColour.shadeTable[i] = static_cast<uint8_t>(i);
      if (depth == 8) {
        for (int i = 0; i < kRampSlots; ++i) gColour.rampMap[i] = static_cast<uint8_t>(i);
      }
      // Depths 15 and 16 leave an existing ramp map in place, so without this the one from depth 8
      // would carry over into the later passes.
      FreeColourTables();
    }
  }
}

// A return of 1 doesn't promise a table: depths 1 and 2 succeed and leave shadeTable null, so
// callers must test the pointer. Unsupported depths return 0.
TEST_F(ColourTables, DepthsWithoutTablesAndUnknownDepths) {
  ASSERT_EQ(AllocateColourTables(8), 1);
  uint8_t* rampMap = gColour.rampMap;
  ASSERT_EQ(AllocateColourTables(16), 1);  // no ramp map at 16: it stays
  EXPECT_EQ(gColour.rampMap, rampMap);
  ASSERT_EQ(AllocateColourTables(15), 1);
  EXPECT_EQ(gColour.rampMap, rampMap);
  for (int depth : {1, 2}) {
    EXPECT_EQ(AllocateColourTables(depth), 1);
    EXPECT_EQ(gColour.shadeTable, nullptr);
  }
  for (int depth : {0, 4, 24, 32, -8}) EXPECT_EQ(AllocateColourTables(depth), 0) << depth;
  FreeColourTables();
  EXPECT_EQ(gColour.rampMap, nullptr);
}

// At depth 8 the shade table is allocated first and the ramp map second. Failing the second
// returns 0 but keeps the shade table, so FreeColourTables is still needed after a failure.
TEST_F(ColourTables, FailedAllocationsAnswerZeroAndLeakNothing) {
  struct Case {
    int depth;
    long failAt;
    bool shadeKept;
  } cases[] = {{8, 1, false}, {8, 2, true}, {16, 1, false}, {15, 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " failAt " << c.failAt);
    AllocSetHooks({c.failAt, 0, -1});
    EXPECT_EQ(AllocateColourTables(c.depth), 0);
    EXPECT_EQ(gColour.shadeTable != nullptr, c.shadeKept);
    if (c.depth == 8) {
      EXPECT_EQ(gColour.rampMap, nullptr);
    }
    AllocResetHooks();
    FreeColourTables();
    // Checked per case as well as in TearDown, so that a leak is reported with its depth and
    // failAt.
    EXPECT_EQ(AllocLiveBlocks(), live_);
  }
}

}  // namespace
