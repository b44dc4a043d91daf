#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "raster/untextured.h"
#include "untextured_canvas.h"

namespace {

using untextured_test::Canvas;
using untextured_test::Drawn;
using untextured_test::Polygon;
using untextured_test::RampEntry;

// Noise byte of pixel i of row r of a triangle whose top row is topY and
// whose row r starts at column x0: the row's word is ditherRowX[x0 & 7] with
// its low byte XOR the seed (ditherRowY[topY & 7], stepped once per row),
// then noise ^= noise >> 6 once per pixel.
uint32_t NoiseByte(int topY, int r, int x0, int i) {
  uint32_t seed = CurrentDrawTarget().frame.ditherRowY[topY & 7];
  for (int k = 0; k < r; ++k) seed ^= seed >> 6;
  const uint32_t word = CurrentDrawTarget().frame.ditherRowX[x0 & 7];
  uint32_t noise = (word & ~0xFFu) | ((word ^ seed) & 0xFFu);
  for (int k = 0; k < i; ++k) noise ^= noise >> 6;
  return noise & 0xFF;
}

// The worked triangle T = (10, 0), F = (0, 10), G = (20, 10): row r covers
// columns 9 - r .. 10 + r (edges advanced one row before the first).
constexpr int kRows = 10;
int FirstColumn(int r) { return 9 - r; }
int LastColumn(int r) { return 10 + r; }

struct Form {
  const char* name;
  PrimitiveSlot slot;
  bool screenDoor, depth;
};
constexpr Form kForms[] = {
    {"flat", FillFlat, false, false},
    {"flat depth", FillFlatDepth, false, true},
    {"smooth", FillSmooth, false, false},
    {"smooth depth", FillSmoothDepth, false, true},
    {"flat screen-door", FillFlatScreenDoor, true, false},
    {"flat screen-door depth", FillFlatScreenDoorDepth, true, true},
    {"smooth screen-door", FillSmoothScreenDoor, true, false},
    {"smooth screen-door depth", FillSmoothScreenDoorDepth, true, true},
};

void SetShades(Polygon& p, int32_t shade) {
  for (int i = 0; i < p.record()->vertexCount; ++i) p[i].shade = shade;
}

TEST(UntexturedFill, WorkedTriangleInEveryForm) {
  for (const Form& form : kForms) {
    Canvas canvas(24, 12, 13, 6);
    Polygon tri({{10, 0}, {0, 10}, {20, 10}}, 64, 7 << 16);
    SetShades(tri, 7 << 16);
    for (int i = 0; i < 3; ++i) tri[i].screenZ = 0x30000;
    tri.material.opacity = 255;
    EXPECT_EQ(form.slot(tri.record(), 0), 0);

    std::vector<Drawn> expected;
    for (int r = 0; r < kRows; ++r)
      for (int x = FirstColumn(r); x <= LastColumn(r); ++x)
        if (!form.screenDoor || NoiseByte(0, r, FirstColumn(r), x - FirstColumn(r)) != 255)
          expected.push_back({x, r, RampEntry(64 + 7)});
    EXPECT_EQ(canvas.Written(), expected) << form.name;
    EXPECT_TRUE(canvas.GuardsIntact()) << form.name;

    // The same triangle given clockwise draws only with the reverse flag.
    canvas.Clear();
    form.slot(tri.record(), 1);
    EXPECT_TRUE(canvas.Written().empty()) << form.name;
    Polygon clockwise({{10, 0}, {20, 10}, {0, 10}}, 64, 7 << 16);
    SetShades(clockwise, 7 << 16);
    for (int i = 0; i < 3; ++i) clockwise[i].screenZ = 0x30000;
    clockwise.material.opacity = 255;
    form.slot(clockwise.record(), 1);
    EXPECT_EQ(canvas.Written(), expected) << form.name;
  }
}

TEST(UntexturedFill, ZeroAreaDrawsNothing) {
  for (const Form& form : kForms) {
    Canvas canvas(24, 12);
    Polygon flat({{2, 3}, {9, 3}, {15, 3}}, 64);
    Polygon line({{2, 1}, {4, 5}, {6, 9}}, 64);
    flat.material.opacity = line.material.opacity = 255;
    flat[0].screenZ = line[0].screenZ = 1;
    form.slot(flat.record(), 0);
    form.slot(flat.record(), 1);
    form.slot(line.record(), 0);
    form.slot(line.record(), 1);
    EXPECT_TRUE(canvas.Written().empty()) << form.name;
  }
}

// A one-row rectangle draws one run: the opaque flat span's byte, 16-bit and
// 32-bit stores at every start alignment and length.
TEST(UntexturedFill, FlatRunsAtEveryAlignment) {
  Canvas canvas(60, 8);
  for (int y = 0; y < 4; ++y) {       // rows of the canvas start at different alignments
    for (int x0 = 0; x0 < 4; ++x0) {
      for (int w = 1; w <= 40; ++w) {
        canvas.Clear();
        Polygon run({{x0, y}, {x0, y + 1}, {x0 + w, y + 1}, {x0 + w, y}}, 64, 3 << 16);
        FillFlat(run.record(), 0);
        std::vector<Drawn> expected;
        for (int x = x0; x < x0 + w; ++x) expected.push_back({x, y, RampEntry(67)});
        ASSERT_EQ(canvas.Written(), expected) << "y " << y << " x0 " << x0 << " w " << w;
      }
    }
  }
  EXPECT_TRUE(canvas.GuardsIntact());
}

// With equal shades the ramp position is constant; its fraction plus the
// noise byte carries to the next entry at 256.
TEST(UntexturedFill, SmoothEqualShadesCarryWithTheNoise) {
  struct Case {
    const char* name;
    int32_t colour, shade;
    int low, high;     // RampMap slots without and with a carry
    uint32_t fraction; // of the ramp position
  } const cases[] = {
      {"carry to the next entry", 64, 0x58000, 69, 70, 0x80},
      {"lightest entry carries into the next ramp", 64, 0x1F8000, 95, 96, 0x80},
      // Ramp 15 (reversed) ends its block: shade -0.5 is position 31.5.
      {"last ramp of a block wraps to the block's first entry", 480, -0x8000, 511, 256, 0x80},
      {"reversed ramp, shade 0 is entry 31", 96, 0, 127, 127, 0},
      {"the slot's own offset does not count", 96 + 5, 0, 127, 127, 0},
      {"reversed ramp with a fraction", 96, 0x4000, 126, 127, 0xC0},
      {"grey", 4608, 0x58000, 4613, 4614, 0x80},
      {"grey lightest entry does not read past the map", 4608, 0x1F8000, 4639, 4639, 0x80},
      {"grey below shade 0 stays on the darkest entry", 4608, -0x8000, 4608, 4608, 0x80},
  };
  for (const Case& c : cases) {
    Canvas canvas(24, 12, 3, 1);
    Polygon tri({{10, 0}, {0, 10}, {20, 10}}, c.colour);
    SetShades(tri, c.shade);
    FillSmooth(tri.record(), 0);
    std::vector<Drawn> expected;
    bool carried = false, plain = false;
    for (int r = 0; r < kRows; ++r) {
      for (int x = FirstColumn(r); x <= LastColumn(r); ++x) {
        bool carry = NoiseByte(0, r, FirstColumn(r), x - FirstColumn(r)) + c.fraction >= 256;
        (carry ? carried : plain) = true;
        expected.push_back({x, r, RampEntry(carry ? c.high : c.low)});
      }
    }
    EXPECT_EQ(canvas.Written(), expected) << c.name;
    if (c.fraction != 0) {
      EXPECT_TRUE(carried && plain) << c.name << ": the noise should reach both entries";
    }
  }
}

TEST(UntexturedFill, SmoothGradientSteps) {
  // Colour 0, shades T = 8, F = 0, G = 16: ramp positions 0x800, 0, 0x1000.
  // Per row along T to F: -0x800 / 10 = -204; per pixel: ((204 + 204) << 16)
  // / (0x10000 + 0x10000) = 204.
  for (PrimitiveSlot slot : {FillSmooth, FillSmoothDepth}) {
    Canvas canvas(24, 12);
    Polygon tri({{10, 0}, {0, 10}, {20, 10}}, 0);
    tri[0].shade = 8 << 16;
    tri[1].shade = 0;
    tri[2].shade = 16 << 16;
    slot(tri.record(), 0);
    std::vector<Drawn> expected;
    for (int r = 0; r < kRows; ++r) {
      for (int x = FirstColumn(r); x <= LastColumn(r); ++x) {
        int j = x - FirstColumn(r);
        uint32_t p = 0x800 - 204 * (r + 1) + 204 * j;
        expected.push_back({x, r, RampEntry(((p + NoiseByte(0, r, FirstColumn(r), j)) & 0xFFFF) >> 8)});
      }
    }
    EXPECT_EQ(canvas.Written(), expected);
  }
}

// T = (8, 0), F = (0, 4), G = (16, 8): the left edge ends first, so the
// second run takes the F to G steps for the left edge and its interpolants,
// which carry on from where the first run left them.
TEST(UntexturedFill, SmoothAndDepthAcrossTwoRuns) {
  // Ramp positions T = 0, F = 0x1000, G = 0; z T = 0, F = 0x40000, G = 0.
  // Slopes: left -2, right 1 (difference 0x30000). Per row along T to F:
  // 0x1000 / 4 = 1024 and 0x40000 / 4 = 0x10000; along F to G: -1024 and
  // -0x10000. Per pixel: (-1024 << 16) / 0x30000 = -341 and
  // (-0x10000 / (0x30000 >> 6)) << 10 = -21 << 10.
  Canvas canvas(24, 12, 2, 5);
  Polygon tri({{8, 0}, {0, 4}, {16, 8}}, 0);
  tri[1].shade = 16 << 16;
  tri[1].screenZ = 0x40000;
  FillSmoothDepth(tri.record(), 0);
  std::vector<Drawn> expected;
  for (int r = 0; r < 8; ++r) {
    const int first = r < 4 ? 6 - 2 * r : 4 * (r - 3), last = 8 + r;
    const int32_t shade = r < 4 ? 1024 * (r + 1) : 1024 * (7 - r);
    const uint32_t z = r < 4 ? 0x10000u * (r + 1) : 0x10000u * (7 - r);
    for (int x = first; x <= last; ++x) {
      const int j = x - first;
      const uint32_t p = static_cast<uint32_t>(shade - 341 * j);
      expected.push_back({x, r, RampEntry(((p + NoiseByte(0, r, first, j)) & 0xFFFF) >> 8)});
      EXPECT_EQ(canvas.Depth(x, r), z - 21504u * j) << x << "," << r;
    }
  }
  EXPECT_EQ(canvas.Written(), expected);
  EXPECT_TRUE(canvas.GuardsIntact());
}

// Screen-door coverage: a pixel is drawn when its noise byte is below the
// opacity. The smooth form dithers with the same byte, so at opacity 128 a
// position with fraction 0x80 never carries.
TEST(UntexturedFill, ScreenDoorOpacity) {
  for (int opacity : {0, 1, 128, 200, 255}) {
    for (PrimitiveSlot slot : {FillFlatScreenDoor, FillSmoothScreenDoor, FillFlatScreenDoorDepth,
                               FillSmoothScreenDoorDepth}) {
      Canvas canvas(24, 12, 5, 2);
      Polygon tri({{10, 0}, {0, 10}, {20, 10}}, 64, 0x58000);
      SetShades(tri, 0x58000);
      for (int i = 0; i < 3; ++i) tri[i].screenZ = 0x30000;
      tri.material.opacity = static_cast<uint8_t>(opacity);
      slot(tri.record(), 0);
      bool smooth = slot == FillSmoothScreenDoor || slot == FillSmoothScreenDoorDepth;
      std::vector<Drawn> expected;
      for (int r = 0; r < kRows; ++r) {
        for (int x = FirstColumn(r); x <= LastColumn(r); ++x) {
          uint32_t noise = NoiseByte(0, r, FirstColumn(r), x - FirstColumn(r));
          if (noise >= static_cast<uint32_t>(opacity)) continue;
          int entry = smooth ? (noise + 0x80 >= 256 ? 70 : 69) : 69;
          expected.push_back({x, r, RampEntry(entry)});
        }
      }
      EXPECT_EQ(canvas.Written(), expected) << "opacity " << opacity;
      if (opacity == 0) {
        EXPECT_TRUE(canvas.Written().empty());
      }
    }
  }
}

// The seed comes from the triangle's top row and each row's word from its
// first column, so a moved triangle draws a different pattern.
TEST(UntexturedFill, NoiseFollowsTheTopRowAndFirstColumn) {
  for (auto [dx, dy] : {std::pair{0, 0}, {3, 1}, {1, 5}, {2, 7}}) {
    Canvas canvas(30, 20, 6, 3);
    Polygon tri({{10 + dx, dy}, {dx, 10 + dy}, {20 + dx, 10 + dy}}, 64, 0x58000);
    tri.material.opacity = 128;
    FillFlatScreenDoor(tri.record(), 0);
    std::vector<Drawn> expected;
    for (int r = 0; r < kRows; ++r)
      for (int x = FirstColumn(r); x <= LastColumn(r); ++x)
        if (NoiseByte(dy, r, FirstColumn(r) + dx, x - FirstColumn(r)) < 128)
          expected.push_back({x + dx, r + dy, RampEntry(69)});
    EXPECT_EQ(canvas.Written(), expected) << dx << "," << dy;
  }
}

TEST(UntexturedFill, NoiseIsStableForATriangleRedrawnInPlace) {
  Canvas canvas(24, 12, 7, 3);
  Polygon tri({{10, 0}, {0, 10}, {20, 10}}, 64, 0x58000);
  tri.material.opacity = 100;
  FillFlatScreenDoor(tri.record(), 0);
  std::vector<Drawn> first = canvas.Written();
  EXPECT_FALSE(first.empty());
  FillFlatScreenDoor(tri.record(), 0);
  EXPECT_EQ(canvas.Written(), first);
}

// Opaque fills keep the 16-bit rule on the entry's upper half (equal passes);
// screen-door fills compare the full entry (equal fails). Both store full z.
TEST(UntexturedFill, DepthTieRules) {
  const uint32_t z = 0x00051234;
  const uint32_t stored[] = {0, 0x0005FFFF, z, z + 0x10000, z - 1, 0xFFFFFFFF};
  const bool opaquePasses[] = {true, true, true, false, true, false};
  const bool screenDoorPasses[] = {true, false, false, false, true, false};
  for (const Form& form : kForms) {
    if (!form.depth) continue;
    Canvas canvas(24, 6, 0, 0);
    constexpr int kWidth = 18, kY = 2;
    for (int x = 0; x < kWidth; ++x) canvas.Depth(x, kY) = stored[x % 6];
    Polygon run({{0, kY}, {0, kY + 1}, {kWidth, kY + 1}, {kWidth, kY}}, 64, 2 << 16);
    SetShades(run, 2 << 16);
    for (int i = 0; i < 4; ++i) run[i].screenZ = static_cast<int32_t>(z);
    run.material.opacity = 255;
    form.slot(run.record(), 0);
    for (int x = 0; x < kWidth; ++x) {
      bool passes = form.screenDoor ? screenDoorPasses[x % 6] && NoiseByte(kY, 0, 0, x) != 255 : opaquePasses[x % 6];
      EXPECT_EQ(canvas.Pixel(x, kY), passes ? RampEntry(66) : 0) << form.name << " x " << x;
      EXPECT_EQ(canvas.Depth(x, kY), passes ? z : stored[x % 6]) << form.name << " x " << x;
    }
    EXPECT_TRUE(canvas.GuardsIntact()) << form.name;
  }
}

TEST(UntexturedFill, DepthStepsAlongRowsAndPixels) {
  // z at T = 0x100000, F = 0, G = 0x200000. Per row along T to F:
  // -0x100000 / 10 = -104857; per pixel: e = 209714 over slope difference
  // 0x20000: (209714 / (0x20000 >> 6)) << 10 = 104448.
  for (PrimitiveSlot slot : {FillFlatDepth, FillSmoothDepth}) {
    Canvas canvas(24, 12);
    Polygon tri({{10, 0}, {0, 10}, {20, 10}}, 64);
    tri[0].screenZ = 0x100000;
    tri[1].screenZ = 0;
    tri[2].screenZ = 0x200000;
    slot(tri.record(), 0);
    for (int r = 0; r < kRows; ++r)
      for (int x = FirstColumn(r); x <= LastColumn(r); ++x)
        EXPECT_EQ(canvas.Depth(x, r), 0x100000u - 104857u * (r + 1) + 104448u * (x - FirstColumn(r))) << x << "," << r;
    EXPECT_EQ(canvas.Depth(8, 0), 0u);
  }
}

// A pentagon-like fan that winds round twice: triangle (0, 5, 6) covers the
// same pixels as (0, 1, 2). The fan is drawn from the last triangle to the
// first, so (0, 1, 2), all of shade 0, is what remains.
TEST(UntexturedFill, FanDrawnFromTheLastTriangleToTheFirst) {
  Canvas canvas(40, 40);
  Polygon first({{20, 20}, {35, 20}, {20, 5}}, 0);
  FillSmooth(first.record(), 0);
  std::vector<Drawn> region = canvas.Written();
  ASSERT_FALSE(region.empty());

  canvas.Clear();
  Polygon star({{20, 20}, {35, 20}, {20, 5}, {5, 20}, {20, 35}, {35, 20}, {20, 5}}, 0);
  star[5].shade = star[6].shade = 20 << 16;
  Polygon last({{20, 20}, {35, 20}, {20, 5}}, 0);
  last[1].shade = last[2].shade = 20 << 16;
  FillSmooth(last.record(), 0);
  bool differs = false;
  for (const Drawn& d : region) differs |= canvas.Pixel(d.x, d.y) != RampEntry(0);
  ASSERT_TRUE(differs) << "the two triangles must be told apart";

  canvas.Clear();
  FillSmooth(star.record(), 0);
  for (const Drawn& d : region) EXPECT_EQ(canvas.Pixel(d.x, d.y), RampEntry(0)) << d;
}

TEST(UntexturedFill, QuadrilateralAndReverseFlag) {
  std::vector<Drawn> rectangle;
  for (int y = 2; y < 7; ++y)
    for (int x = 3; x < 11; ++x) rectangle.push_back({x, y, RampEntry(64 + 4)});
  for (const Form& form : kForms) {
    if (form.screenDoor) continue;
    Canvas canvas(16, 10);
    Polygon ccw({{3, 2}, {3, 7}, {11, 7}, {11, 2}}, 64, 4 << 16);
    Polygon cw({{3, 2}, {11, 2}, {11, 7}, {3, 7}}, 64, 4 << 16);
    SetShades(ccw, 4 << 16);
    SetShades(cw, 4 << 16);
    for (int i = 0; i < 4; ++i) ccw[i].screenZ = cw[i].screenZ = 9;
    form.slot(ccw.record(), 0);
    EXPECT_EQ(canvas.Written(), rectangle) << form.name;
    canvas.Clear();
    form.slot(ccw.record(), 1);
    form.slot(cw.record(), 0);
    EXPECT_TRUE(canvas.Written().empty()) << form.name;
    form.slot(cw.record(), 1);
    EXPECT_EQ(canvas.Written(), rectangle) << form.name;
  }
}

}  // namespace
