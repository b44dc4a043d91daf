// HSV conversion, the initial palette, shade positions, the ramp map, the
// shade table and the 15/16-bit table.
#include <bit>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "colour_fixture.h"

namespace {

using colour_test::BruteForceDistance;
using colour_test::ColourFixture;
using colour_test::Distance;
using colour_test::LinearEntry;

struct Rgb {
  int r, g, b;
};

Rgb Convert(float hue, float saturation, float value) {
  uint8_t r, g, b;
  HsvToRgb(hue, saturation, value, &r, &g, &b);
  return {r, g, b};
}

TEST(HsvToRgb, SectorsAndHueClamp) {
  struct Case {
    float hue, saturation, value;
    Rgb rgb;
  } cases[] = {
      {0.0f, 1.0f, 1.0f, {255, 0, 0}},
      {0.5f, 1.0f, 1.0f, {0, 255, 255}},
      {std::bit_cast<float>(0x3EAAAA3Bu), 1.0f, 1.0f, {0, 255, 0}},  // just under 1/3: sector 1
      {std::bit_cast<float>(0x3F2AAA3Bu), 1.0f, 1.0f, {0, 0, 255}},
      {-1.0f, 0.0f, 0.5f, {127, 127, 127}},  // negative hue becomes 0
      {-1.0f, 1.0f, 1.0f, {255, 0, 0}},
      {2.0f, 1.0f, 1.0f, {255, 0, 0}},       // above 1.0 becomes 1.0: red again
      {1.0f, 0.5f, 1.0f, {255, 127, 127}},
      {0.25f, 1.0f, 0.5f, {63, 127, 0}},     // sector 1 at f = 0.5
      {0.0f, 0.5f, 0.0f, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    Rgb rgb = Convert(c.hue, c.saturation, c.value);
    EXPECT_EQ(rgb.r, c.rgb.r) << c.hue << " " << c.saturation << " " << c.value;
    EXPECT_EQ(rgb.g, c.rgb.g) << c.hue << " " << c.saturation << " " << c.value;
    EXPECT_EQ(rgb.b, c.rgb.b) << c.hue << " " << c.saturation << " " << c.value;
  }
}

using InitialPalette = ColourFixture;

TEST_F(InitialPalette, WorkedEntriesAtGammaOneAndTwoPointTwo) {
  struct Case {
    float gamma;
    int entry;
    Rgb rgb;
  } cases[] = {
      {1.0f, 10, {0, 0, 0}},       {1.0f, 11, {12, 12, 12}},   {1.0f, 32, {246, 246, 246}},
      {1.0f, 33, {12, 0, 0}},      {1.0f, 54, {246, 205, 205}}, {1.0f, 99, {12, 11, 0}},
      {1.0f, 230, {246, 205, 246}}, {2.2f, 11, {64, 64, 64}},   {2.2f, 33, {64, 0, 0}},
      {2.2f, 10, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    OpenPalette(c.gamma == 1.0f ? 1.0f : std::bit_cast<float>(0x400CCCCDu));
    EXPECT_EQ(Palette().red[c.entry], c.rgb.r) << "gamma " << c.gamma << " entry " << c.entry;
    EXPECT_EQ(Palette().green[c.entry], c.rgb.g) << "gamma " << c.gamma << " entry " << c.entry;
    EXPECT_EQ(Palette().blue[c.entry], c.rgb.b) << "gamma " << c.gamma << " entry " << c.entry;
  }
}

TEST_F(InitialPalette, WritesExactly221TriplesWithOneBlackStart) {
  uint8_t colours[kInitialColours * 3 + 16];
  std::memset(colours, 0xA5, sizeof colours);
  ASSERT_EQ(BuildInitialPalette(colours), 221);
  for (int i = kInitialColours * 3; i < static_cast<int>(sizeof colours); ++i) ASSERT_EQ(colours[i], 0xA5) << i;
  // Only the grey ramp keeps its black first entry; every other ramp's black
  // is overwritten by the near-white end of the ramp after it.
  int blacks = 0;
  for (int k = 0; k < kInitialColours; ++k) blacks += colours[3 * k] == 0 && colours[3 * k + 1] == 0 && colours[3 * k + 2] == 0;
  EXPECT_EQ(blacks, 1);
  // The ramp starts: 22 entries per colour after the 23 greys, each beginning dark.
  for (int start : {23, 45, 67, 89, 111, 133, 155, 177, 199}) {
    int brightest = std::max({colours[3 * start], colours[3 * start + 1], colours[3 * start + 2]});
    EXPECT_EQ(brightest, 12) << start;
  }
  EXPECT_EQ(MakeInitialRamp(colours, 0.0f, 1.0f), 23);
}

TEST_F(InitialPalette, ShadePositions) {
  SetRampSine(0);
  EXPECT_EQ(ShadePosition(0), 0.0f);
  EXPECT_EQ(ShadePosition(1), 1.0f / 31.0f);
  EXPECT_EQ(ShadePosition(31), 31.0f * (1.0f / 31.0f));
  EXPECT_NEAR(ShadePosition(1), 0.0323f, 5e-5f);
  SetRampSine(7);
  EXPECT_EQ(RampSine(), 1);
  EXPECT_NEAR(ShadePosition(1), 0.0506f, 5e-5f);
  EXPECT_EQ(ShadePosition(31), 1.0f);
  SetRampSine(0);
  EXPECT_EQ(RampSine(), 0);
}

class ColourTables8 : public ColourFixture {
 protected:
  void SetUp() override {
    ColourFixture::SetUp();
    ASSERT_EQ(AllocateColourTables(8), 1);
  }
  // A palette of 256 greys, all candidates: every lookup is the grey level.
  static void GreyPalette() {
    for (int i = 0; i < 256; ++i) SetEntry(i, i, i, i);
    MaskAll();
  }
};

// Every RampMap entry is nearest to its ramp's triple, read backward on the
// odd saturation bands.
TEST(RampSlotOf, OddBandsRunBackward) {
  EXPECT_EQ(RampSlotOf(0, 0), 0);
  EXPECT_EQ(RampSlotOf(1, 0), 32 + 31);  // darkest of hue 0, band 1
  EXPECT_EQ(RampSlotOf(3, 23), 96 + 8);  // pure red, as the ramp model places it
  EXPECT_EQ(RampSlotOf(143, 31), 143 * 32);
  EXPECT_EQ(RampSlotOf(144, 31), 4639);  // the grey ramp is never reversed
  // The rebuild stores where RampIndex reads: any slot of a ramp with a shade.
  ASSERT_EQ(AllocateColourTables(8), 1);
  for (int i = 0; i < kRampSlots; ++i) SetRampMapEntry(i, 0);
  for (int ramp = 0; ramp <= 144; ++ramp) {
    for (int shade = 0; shade < 32; ++shade) {
      SetRampMapEntry(RampSlotOf(ramp, shade), 1);
      ASSERT_EQ(RampIndex(ramp * 32 + 7, shade), 1) << ramp << " " << shade;
      SetRampMapEntry(RampSlotOf(ramp, shade), 0);
    }
  }
  FreeColourTables();
}

TEST_F(ColourTables8, RampMapHoldsNearestEntriesOddBandsReversed) {
  for (float gamma : {1.0f, 2.2f}) {
    SCOPED_TRACE(::testing::Message() << "gamma " << gamma);
    OpenPalette(gamma);
    RebuildColourTables();
    // The tree grown by the rebuild is discarded: two tables and a root leaf remain.
    EXPECT_EQ(AllocLiveBlocks(), live_ + 3);
    uint8_t triples[32 * 3];
    for (int ramp = 0; ramp <= 144; ++ramp) {
      MakeRampShades(ramp, triples);
      for (int j = 0; j < 32; ++j) {
        const uint8_t* t = triples + 3 * j;
        int index = gColour.rampMap[RampSlotOf(ramp, j)];
        uint8_t c[3];
        LinearEntry(index, c);
        ASSERT_EQ(Distance(c, t[0], t[1], t[2]), BruteForceDistance(t[0], t[1], t[2], gColour.matchMask))
            << "ramp " << ramp << " shade " << j;
      }
    }
    // The darkest colour of hue band 0, saturation band 1 is the base colour
    // (black), stored last in its ramp.
    EXPECT_EQ(gColour.rampMap[32 + 31], 10);
    EXPECT_NE(gColour.rampMap[32], 10);
    EXPECT_EQ(gColour.rampMap[0], 10);  // even band: darkest first
  }
}

// Every ShadeTable cell is nearest to its entry lit at its shade, and the
// lighting of an entry does not depend on the match set.
TEST_F(ColourTables8, ShadeTableHoldsNearestLitEntries) {
  for (float gamma : {1.0f, 2.2f}) {
    SCOPED_TRACE(::testing::Message() << "gamma " << gamma);
    OpenPalette(gamma);
    context_.rampBaseColour[0] = 0x3000;
    RebuildColourTables();
    int base[3];
    RampBaseBytes(base);
    EXPECT_EQ(base[0], 0x30);
    for (int p = 0; p < 256; ++p) {
      uint8_t linear[3];
      LinearEntry(p, linear);
      for (int s = 0; s < 32; ++s) {
        int lit[3];
        LitColour(linear, ShadePosition(s), gColour.rampKnee, base, lit);
        uint8_t c[3];
        LinearEntry(gColour.shadeTable[s * 256 + p], c);
        ASSERT_EQ(Distance(c, lit[0], lit[1], lit[2]), BruteForceDistance(lit[0], lit[1], lit[2], gColour.matchMask))
            << "entry " << p << " shade " << s;
      }
    }
  }
}

// With a grey palette the tables read back the lit grey level; compare with
// the blend written as plain real arithmetic.
TEST_F(ColourTables8, ShadeTableFollowsTheKneeBlend) {
  GreyPalette();
  for (int base : {0, 0x8000, 0xFFFF}) {
    for (float knee : {0.75f, 0.3f}) {
      SCOPED_TRACE(::testing::Message() << "base " << base << " knee " << knee);
      for (int ch = 0; ch < 3; ++ch) context_.rampBaseColour[ch] = base;
      SetRampKnee(knee);
      RebuildColourTables();
      const double b = base == 0xFFFF ? 256 : (base + 128) >> 8;
      for (int s = 0; s < 32; ++s) {
        const double x = ShadePosition(s);
        for (int p = 0; p < 256; p += 5) {
          double lit = x < knee ? p * (x / knee) + b * (1 - x / knee)
                                : p * (1 - (x - knee) / (1 - knee)) + 256 * ((x - knee) / (1 - knee));
          lit = std::min(lit, 255.0);
          ASSERT_NEAR(gColour.shadeTable[s * 256 + p], lit, 2.0) << "shade " << s << " entry " << p;
        }
      }
      // Grey ramp: the base colour at shade 0, the pure grey 0.8 at the knee.
      EXPECT_NEAR(gColour.rampMap[kGreyRamp], std::min(b, 255.0), 1.0);
      EXPECT_GE(gColour.rampMap[kGreyRamp + 31], 253);
    }
  }
}

// The knee is stored inside (0, 1), so even 0 and 1 give tables without
// division by zero: ramps run from the base colour up to white.
TEST_F(ColourTables8, KneeAtTheEndsStillGivesRamps) {
  GreyPalette();
  for (float knee : {0.0f, 1.0f, -2.0f, 5.0f}) {
    SCOPED_TRACE(::testing::Message() << "knee " << knee);
    SetRampKnee(knee);
    RebuildColourTables();
    for (int j = 1; j < 32; ++j) ASSERT_GE(gColour.rampMap[kGreyRamp + j], gColour.rampMap[kGreyRamp + j - 1]) << j;
    EXPECT_EQ(gColour.rampMap[kGreyRamp], 0);
    EXPECT_GE(gColour.rampMap[kGreyRamp + 31], 200);
    for (int p = 0; p < 256; p += 15) {
      EXPECT_EQ(gColour.shadeTable[p], 0) << p;  // shade 0 is the black base
      EXPECT_GE(gColour.shadeTable[31 * 256 + p], 254) << p;  // shade 31 is white
    }
  }
}

TEST_F(ColourTables8, SineShadesBrightenTheDarkEnd) {
  GreyPalette();
  RebuildColourTables();
  int linear = gColour.shadeTable[1 * 256 + 255];
  SetRampSine(1);
  RebuildColourTables();
  int sine = gColour.shadeTable[1 * 256 + 255];
  EXPECT_NEAR(linear, 255 * 0.0323 / 0.75, 1.5);
  EXPECT_NEAR(sine, 255 * 0.0506 / 0.75, 1.5);
}

TEST_F(ColourTables8, NoCandidatesStore255) {
  OpenPalette(1.0f);
  MaskOnly({});
  RebuildColourTables();
  for (int i = 0; i < kRampSlots; ++i) ASSERT_EQ(gColour.rampMap[i], 255) << i;
  for (int i = 0; i < 8192; ++i) ASSERT_EQ(gColour.shadeTable[i], 255) << i;
}

TEST_F(ColourTables8, EntriesOutsideTheMaskAreLitToo) {
  OpenPalette(1.0f);
  SetEntry(250, 255, 255, 255);  // a system entry, never a candidate
  RebuildColourTables();
  // Lit at the lightest shade it stays near white, at shade 0 it is black.
  int light = gColour.shadeTable[31 * 256 + 250];
  int dark = gColour.shadeTable[250];
  EXPECT_GE(Palette().red[light], 200);
  EXPECT_EQ(dark, 10);
  EXPECT_EQ(GetMatchState(light), 2);
}

using ColourTables16 = ColourFixture;

TEST_F(ColourTables16, WorkedRows) {
  for (int depth : {15, 16}) {
    SCOPED_TRACE(::testing::Message() << "depth " << depth);
    ASSERT_EQ(AllocateColourTables(depth), 1);
    std::memset(gColour.shadeTable, 0, 1024);
    RebuildColourTables();
    const uint8_t* t = gColour.shadeTable;
    for (int j = 0; j < 32; ++j) {
      EXPECT_EQ(t[j], 1);
      EXPECT_EQ(t[32 + j], 1);
      EXPECT_EQ(t[31 * 32 + j], 30);
      EXPECT_EQ(t[23 * 32 + j], std::clamp(j, 1, 30));  // rows 23 and 24 are the identity
      EXPECT_EQ(t[24 * 32 + j], std::clamp(j, 1, 30));
    }
    const int row12[] = {1, 1, 1, 2, 2, 3};
    const int row25[] = {4, 5, 6, 6, 7, 8};
    for (int j = 0; j < 6; ++j) {
      EXPECT_EQ(t[12 * 32 + j], row12[j]) << j;
      EXPECT_EQ(t[25 * 32 + j], row25[j]) << j;
    }
    EXPECT_EQ(t[30 * 32 + 24], 29);  // n = 42, a multiple of 7: 24 + 41 / 7
    FreeColourTables();
  }
}

TEST_F(ColourTables16, DepthsWithoutTablesRebuildNothing) {
  ASSERT_EQ(AllocateColourTables(2), 1);
  long before = AllocCount();
  RebuildColourTables();
  EXPECT_EQ(AllocCount(), before);
  EXPECT_EQ(gColour.tree, nullptr);
}

}  // namespace
