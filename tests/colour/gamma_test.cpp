// Gamma word, its guard and the two tables.
#include <bit>
#include <cmath>

#include "colour_fixture.h"

namespace {

using colour_test::ColourFixture;
using GammaTables = ColourFixture;

TEST_F(GammaTables, OneIsTheIdentity) {
  SetGamma(1.0f);
  RebuildGammaTables();
  for (int i = 0; i < 256; ++i) {
    ASSERT_EQ(GammaTable()[i], i);
    ASSERT_EQ(InverseGammaTable()[i], i);
  }
}

TEST_F(GammaTables, WorkedEntriesAtTwoPointTwo) {
  SetGamma(std::bit_cast<float>(0x400CCCCDu));
  RebuildGammaTables();
  // 255 * (128/255)^2.2 is 55.98, so entries round to nearest; truncation would give 55.
  EXPECT_EQ(GammaTable()[128], 56);
  EXPECT_EQ(InverseGammaTable()[56], 128);
  EXPECT_EQ(GammaTable()[1], 0);
  // 255 * (1/255)^(1/2.2) is about 20.5, which rounds up to 21.
  EXPECT_EQ(InverseGammaTable()[1], 21);
  EXPECT_EQ(GammaTable()[0], 0);
  EXPECT_EQ(GammaTable()[255], 255);
  EXPECT_EQ(InverseGammaTable()[255], 255);
  // Neighbours may be equal: forward entries 0 and 1 are both 0.
  for (int i = 1; i < 256; ++i) {
    ASSERT_GE(GammaTable()[i], GammaTable()[i - 1]);
    ASSERT_GE(InverseGammaTable()[i], InverseGammaTable()[i - 1]);
  }
}

TEST_F(GammaTables, GuardKeepsThePreviousGamma) {
  SetGamma(2.2f);
  // NaN fails every ordered comparison, so a guard that only refused values <= 0 would let it
  // through.
  for (float rejected : {0.0f, -0.0f, -1.0f, -INFINITY, NAN}) {
    SetGamma(rejected);
    EXPECT_EQ(Gamma(), 2.2f) << rejected;
  }
  // Subnormal, so this fails if tiny values are flushed to zero.
  SetGamma(1e-40f);  // a positive pattern is taken
  EXPECT_EQ(Gamma(), 1e-40f);
}

TEST_F(GammaTables, TripleOperationsMayWorkInPlace) {
  SetGamma(2.2f);
  RebuildGammaTables();
  uint8_t triple[3] = {128, 1, 255};
  ApplyGamma(triple, triple);
  EXPECT_EQ(triple[0], 56);
  EXPECT_EQ(triple[1], 0);
  EXPECT_EQ(triple[2], 255);
  uint8_t back[3];
  ApplyInverseGamma(triple, back);
  EXPECT_EQ(back[0], 128);
  // The forward pass already rounded 1 down to 0, so the round trip cannot restore it.
  EXPECT_EQ(back[1], 0);
  EXPECT_EQ(back[2], 255);
}

}  // namespace
