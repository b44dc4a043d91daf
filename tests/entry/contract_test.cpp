// The contract's texel rule by worked cases: what a host must lay out for a
// textured slot, a style and a handler mask.
#include <gtest/gtest.h>

#include "entry/contract.h"

namespace {

// The screen-door spans and the jittered and smooth-lit affine ones read
// 256 x 256, the fast affine ones 128 x 128 at 256 units a texel, the other
// perspective ones 128 x 128 at 512; a parallel camera's mask takes the
// perspective bit away; set B reads as set A.
TEST(Contract, TexelLayoutsFollowTheHandlerFamily) {
  struct Case {
    int offset, style, mask;
    TexelLayout layout;
  };
  constexpr TexelLayout kAffine = {128, 256}, kPerspective = {128, 512}, kWide = {256, 256}, kNone = {0, 0};
  const Case cases[] = {
      {144, 0, 7, kAffine}, {144, 1, 7, kAffine},      {144, 4, 7, kWide},       {144, 3, 7, kPerspective},
      {144, 7, 7, kPerspective}, {144, 7, 5, kWide},   {148, 0, 7, kAffine},     {148, 1, 7, kWide},
      {148, 4, 7, kWide},   {148, 3, 7, kPerspective}, {152, 2, 7, kWide},       {156, 3, 7, kWide},
      {400, 1, 7, kAffine}, {404, 5, 7, kWide},        {408, 0, 7, kWide},       {112, 1, 7, kNone},
      {124, 7, 7, kNone},   {600, 0, 7, kNone},
  };
  for (const Case& c : cases) {
    const TexelLayout layout = TexelLayoutFor(c.offset, c.style, c.mask);
    EXPECT_EQ(layout.size, c.layout.size) << c.offset << " style " << c.style << " mask " << c.mask;
    EXPECT_EQ(layout.unitsPerTexel, c.layout.unitsPerTexel) << c.offset << " style " << c.style << " mask " << c.mask;
  }
}

}  // namespace
