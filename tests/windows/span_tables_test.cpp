#include <gtest/gtest.h>

#include <cmath>

#include "entry/alloc.h"
#include "raster/perspective/tables.h"

namespace {

class SpanTablesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AllocResetHooks();
    FreeSpanTables();
    baseline_ = AllocLiveBlocks();
  }
  void TearDown() override {
    FreeSpanTables();
    AllocResetHooks();
    EXPECT_EQ(AllocLiveBlocks(), baseline_);
  }
  long baseline_ = 0;
};

TEST_F(SpanTablesTest, Log2TableEndsAndMidpointRule) {
  ASSERT_EQ(BuildSpanTables(), 1);
  const uint8_t* log2 = Log2Table();
  EXPECT_EQ(log2[0], 0);
  EXPECT_EQ(log2[255], 255);
  for (int m = 0; m < 256; ++m) {
    // 256 * log2 of the interval's midpoint lies within one step of the entry.
    const double mid = 256.0 * std::log2((256.0 + m + 0.5) / 256.0);
    EXPECT_NEAR(log2[m], mid, 1.0) << m;
    if (m > 0) {
      EXPECT_GE(log2[m], log2[m - 1]) << m;
    }
  }
  // A 9-bit index below 256 reads the zero half.
  for (int i = -256; i < 0; ++i) EXPECT_EQ(log2[i], 0) << i;
  // The log index of a denominator d, by d >> 23: 0 while bit 31 is clear.
  for (int i = 0; i < 512; ++i) EXPECT_EQ(gSpanTables.stepIndex[i], i < 256 ? 0 : 256 + log2[i - 256]) << i;
  // BitLengthTable: significant bits.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(BitLengthTable[i], i == 0 ? 0 : static_cast<int>(std::floor(std::log2(i))) + 1);
}

TEST_F(SpanTablesTest, Exp2TableOctaveShifts) {
  ASSERT_EQ(BuildSpanTables(), 1);
  const int32_t* e = gSpanTables.exp2Table;
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(e) - reinterpret_cast<const uint8_t*>(gSpanTables.exp2Block), 32768);
  struct Case {
    int t;
    int32_t value;
  };
  // B(0) = 33509067 and B(255) = 16799959; entry t = B(r) >> (a + 1), or << -(a + 1).
  const Case cases[] = {
      {-256, 33509067},                         // a = -1: no shift
      {-1, 16799959},                           // a = -1, r = 255
      {0, 33509067 >> 1},                       // a = 0
      {255, 16799959 >> 1},
      {-512, static_cast<int32_t>(33509067u << 1)},  // a = -2
      {-8192, static_cast<int32_t>(33509067u << 31)},  // a = -32: only bit 0 of B survives
      {7935, 16799959 >> 31},                   // a = 30
  };
  for (const Case& c : cases) EXPECT_EQ(e[c.t], c.value) << c.t;
  // Zero from 6144 up, and through the block's unwritten tail to 8191.
  for (int t = 6144; t <= 8191; ++t) EXPECT_EQ(e[t], 0) << t;
  EXPECT_NE(e[6143], 0);
  // Where it fits in 31 bits and keeps its precision, entry t follows 2^24 * 2^(-(t + 0.5) / 256).
  for (int t = -1792; t <= 4096; t += 7) {
    const double expected = 16777216.0 * std::exp2(-(t + 0.5) / 256.0);
    EXPECT_NEAR(e[t], expected, expected * 1e-5 + 1.0) << t;
  }
}

TEST_F(SpanTablesTest, FailedAllocationAnswersZeroAndFreeClears) {
  AllocSetHooks({.failAt = 1, .failEvery = 0, .placement = -1});
  EXPECT_EQ(BuildSpanTables(), 0);
  EXPECT_EQ(gSpanTables.exp2Table, nullptr);
  AllocResetHooks();
  ASSERT_EQ(BuildSpanTables(), 1);
  EXPECT_EQ(AllocLiveBlocks(), baseline_ + 1);
  FreeSpanTables();
  EXPECT_EQ(gSpanTables.exp2Block, nullptr);
  EXPECT_EQ(gSpanTables.exp2Table, nullptr);
}

}  // namespace
