// Nearest-colour search: the octree against plain search, ties, the split
// rules, the failed split through the allocation seam and the match set.
#include <cstring>

#include "colour_fixture.h"

namespace {

using colour_test::BruteForceDistance;
using colour_test::BruteForceFirst;
using colour_test::ColourFixture;
using colour_test::LinearEntry;
using NearestColourTree = ColourFixture;

// Random palettes and masks, many random queries: every answer is a candidate
// at the smallest distance. Replay one case with its seed.
TEST_F(NearestColourTree, AgreesWithPlainSearch) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    RandomPalette(seed);
    Random random(seed * 7919);
    if (seed % 3 == 0) {
      uint32_t words[8];
      for (uint32_t& word : words) word = random.Word();
      MaskWords(words);
    } else if (seed % 3 == 1) {
      MaskAll();
    }
    SetGamma(seed % 2 ? 1.0f : 2.2f);
    ResetColourMatching();
    uint32_t mask[8];
    std::memcpy(mask, gColour.matchMask, sizeof mask);
    for (int n = 0; n < 20000; ++n) {
      // Half the queries near earlier ones, so the tree grows deep in places.
      int r = random.Word() & 255, g = random.Word() & 255, b = random.Word() & 255;
      if (n & 1) {
        r = (r & 0xF0) | 0x08;
        g = (g & 0xF0) | 0x08;
      }
      int index = NearestColour(r, g, b);
      ASSERT_GE(index, 0);
      ASSERT_TRUE((mask[index >> 5] >> (index & 31)) & 1) << index;
      uint8_t c[3];
      LinearEntry(index, c);
      ASSERT_EQ(colour_test::Distance(c, r, g, b), BruteForceDistance(r, g, b, mask))
          << "query " << r << "," << g << "," << b << " answered " << index;
    }
  }
}

TEST_F(NearestColourTree, HalfwayQueriesKeepTheEarlierCandidate) {
  SetEntry(10, 0, 0, 0);
  SetEntry(11, 2, 0, 0);
  SetEntry(12, 200, 0, 0);
  SetEntry(13, 198, 0, 0);
  MaskOnly({10, 11, 12, 13});
  ResetColourMatching();
  EXPECT_EQ(NearestColour(1, 0, 0), 10);
  EXPECT_EQ(NearestColour(199, 0, 0), 12);  // 13 is as near but later in the leaf
}

TEST_F(NearestColourTree, OneCandidateAnswersEverythingWithoutSplitting) {
  RandomPalette(5);
  MaskOnly({77});
  ResetColourMatching();
  AllocSetHooks({0, 0, -1});
  Random random(3);
  for (int n = 0; n < 500; ++n) ASSERT_EQ(NearestColour(random.Word() & 255, random.Word() & 255, random.Word() & 255), 77);
  EXPECT_EQ(AllocCount(), 0);
}

TEST_F(NearestColourTree, EqualLinearColoursLeaveOnlyTheLowerIndex) {
  RandomPalette(9);
  SetEntry(20, 40, 50, 60);
  SetEntry(30, 40, 50, 60);
  ResetColourMatching();
  Random random(4);
  for (int n = 0; n < 3000; ++n) ASSERT_NE(NearestColour(random.Word() & 255, random.Word() & 255, random.Word() & 255), 30);
  EXPECT_EQ(NearestColour(40, 50, 60), 20);

  // At gamma 2.2 the darkest display values are all linear 0.
  SetGamma(2.2f);
  SetEntry(40, 2, 1, 0);
  SetEntry(41, 0, 0, 0);
  SetEntry(42, 1, 2, 2);
  MaskOnly({40, 41, 42, 100});
  SetEntry(100, 255, 255, 255);
  ResetColourMatching();
  EXPECT_EQ(NearestColour(0, 0, 0), 40);
  EXPECT_EQ(NearestColour(1, 1, 1), 40);
}

TEST_F(NearestColourTree, EightCandidatesAreSearchedNineSplit) {
  RandomPalette(11);
  MaskOnly({10, 11, 12, 13, 14, 15, 16, 17});
  ResetColourMatching();
  AllocSetHooks({0, 0, -1});
  NearestColour(12, 200, 40);
  EXPECT_EQ(AllocCount(), 0);

  SetMatchState(18, 2);
  ResetColourMatching();
  long before = AllocLiveBlocks();
  AllocSetHooks({0, 0, -1});
  NearestColour(12, 200, 40);
  EXPECT_GT(AllocCount(), 0);
  EXPECT_GE(AllocLiveBlocks() - before, 8);  // one inner node and eight leaves replace the root
}

// At most eight splits per query, each leaving eight leaves for one.
TEST_F(NearestColourTree, DescentStopsAtTheDepthBudget) {
  for (int i = 0; i < 256; ++i) SetEntry(i, i, i, i);
  MaskAll();
  ResetColourMatching();
  long before = AllocLiveBlocks();
  NearestColour(100, 100, 100);
  EXPECT_LE(AllocLiveBlocks() - before, 8 * 8);
  Random random(1);
  for (int n = 0; n < 2000; ++n) {
    int v = random.Word() & 255;
    ASSERT_EQ(NearestColour(v, v, v), v);
  }
}

// Whichever allocation of the split fails, the query is answered from the
// unsplit leaf (the root, searched in index order) and the tree is unchanged.
TEST_F(NearestColourTree, FailedSplitAnswersFromTheUnsplitLeaf) {
  RandomPalette(21);
  ResetColourMatching();
  const int query[3] = {30, 140, 220};
  const int expected = BruteForceFirst(query[0], query[1], query[2], gColour.matchMask);
  for (long failAt = 1; failAt <= 9; ++failAt) {
    SCOPED_TRACE(::testing::Message() << "failAt " << failAt);
    long before = AllocLiveBlocks();
    AllocSetHooks({failAt, 0, -1});
    EXPECT_EQ(NearestColour(query[0], query[1], query[2]), expected);
    EXPECT_EQ(AllocLiveBlocks(), before);
    AllocResetHooks();
  }
  // The same tree still splits once memory is there.
  long before = AllocLiveBlocks();
  NearestColour(query[0], query[1], query[2]);
  EXPECT_GT(AllocLiveBlocks(), before);

  // A split that fails deeper down keeps the levels already made.
  ResetColourMatching();
  AllocSetHooks({12, 1, -1});
  int answer = NearestColour(query[0], query[1], query[2]);
  uint8_t c[3];
  LinearEntry(answer, c);
  EXPECT_EQ(colour_test::Distance(c, query[0], query[1], query[2]),
            BruteForceDistance(query[0], query[1], query[2], gColour.matchMask));
}

TEST_F(NearestColourTree, NoCandidatesAnswerMinusOne) {
  RandomPalette(2);
  MaskOnly({});
  ResetColourMatching();
  EXPECT_EQ(NearestColour(1, 2, 3), -1);
  MaskAll();
  EXPECT_EQ(NearestColour(1, 2, 3), -1);  // the mask counts only at the next reset

  AllocSetHooks({1, 0, -1});  // the root leaf cannot be made
  ResetColourMatching();
  EXPECT_EQ(NearestColour(1, 2, 3), -1);
  AllocResetHooks();
  ResetColourMatching();
  const uint8_t rgb[3] = {1, 2, 3};
  EXPECT_EQ(NearestColourRgb(rgb), BruteForceFirst(1, 2, 3, gColour.matchMask));
  EXPECT_EQ(NearestColourRgb(nullptr), -1);
}

TEST_F(NearestColourTree, MatchStateAndItsDelayedEffect) {
  EXPECT_EQ(GetMatchState(9), 1);
  EXPECT_EQ(GetMatchState(10), 2);
  EXPECT_EQ(GetMatchState(245), 2);
  EXPECT_EQ(GetMatchState(246), 1);
  const uint32_t initial[8] = {0xFFFFFC00u, ~0u, ~0u, ~0u, ~0u, ~0u, ~0u, 0x003FFFFFu};
  EXPECT_EQ(std::memcmp(gColour.matchMask, initial, sizeof initial), 0);

  EXPECT_EQ(SetMatchState(300, 1), 44);  // index taken modulo 256
  EXPECT_EQ(GetMatchState(44), 1);
  EXPECT_EQ(GetMatchState(300), 1);
  EXPECT_EQ(SetMatchState(-1, 2), 255);
  EXPECT_EQ(GetMatchState(255), 2);
  uint32_t before[8];
  std::memcpy(before, gColour.matchMask, sizeof before);
  EXPECT_EQ(SetMatchState(50, 3), -1);
  EXPECT_EQ(SetMatchState(50, 0), -1);
  EXPECT_EQ(std::memcmp(gColour.matchMask, before, sizeof before), 0);

  // A cleared entry is still returned until the next reset.
  RandomPalette(8);
  SetEntry(60, 10, 20, 30);
  SetMatchState(60, 2);
  ResetColourMatching();
  EXPECT_EQ(NearestColour(10, 20, 30), 60);
  SetMatchState(60, 1);
  EXPECT_EQ(NearestColour(10, 20, 30), 60);
  ResetColourMatching();
  EXPECT_NE(NearestColour(10, 20, 30), 60);
}

TEST_F(NearestColourTree, ReleaseFreesTheWholeTree) {
  RandomPalette(4);
  long before = AllocLiveBlocks();
  ResetColourMatching();
  Random random(6);
  for (int n = 0; n < 5000; ++n) NearestColour(random.Word() & 255, random.Word() & 255, random.Word() & 255);
  EXPECT_GT(AllocLiveBlocks(), before + 100);
  ReleaseColourMatching();
  EXPECT_EQ(AllocLiveBlocks(), before);
  EXPECT_EQ(NearestColour(1, 1, 1), -1);
}

}  // namespace
