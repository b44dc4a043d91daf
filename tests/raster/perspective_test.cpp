// Worked cases of the perspective families and handlers: one row through a
// family driver with edges set by hand, and whole triangles through the
// handlers, on guarded buffers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "raster/handlers.h"
#include "raster/perspective/families.h"
#include "raster/perspective/perspective.h"
#include "textured_canvas.h"

namespace {

using textured_test::Canvas;
using textured_test::kDitherX;
using textured_test::kDitherX2;
using textured_test::kDitherY;
using textured_test::Polygon;
using textured_test::ShadeEntry;

const NamedFamily& FamilyNamed(const std::string& name) {
  for (const NamedFamily& f : kSpanFamilies)
    if (name == f.name) return f;
  ADD_FAILURE() << "no family " << name;
  return kSpanFamilies[0];
}

// Texels whose value names the column: column c of either layout holds
// c % 255 + 1, so a pixel shows which u was sampled; Rows() names rows.
struct Layouts {
  std::vector<uint8_t> narrow = std::vector<uint8_t>(128 * 128);  // 128 x 128, 512 units per texel
  std::vector<uint8_t> wide = std::vector<uint8_t>(256 * 256);    // 256 x 256, 256 units per texel
  explicit Layouts(bool byRow = false) {
    for (int r = 0; r < 128; ++r)
      for (int c = 0; c < 128; ++c) narrow[r * 128 + c] = static_cast<uint8_t>((byRow ? r : c) % 255 + 1);
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) wide[r * 256 + c] = static_cast<uint8_t>((byRow ? r : c) % 255 + 1);
  }
  const uint8_t* For(const Features& rules) const { return rules.screenDoor ? wide.data() : narrow.data(); }
};

// Texel index along one coordinate in a family's layout.
int TexelOf(const Features& rules, uint32_t coordinate) {
  return static_cast<int>((coordinate & 0xFFFF) >> (rules.screenDoor ? 8 : 9));
}

// One row [first, end) of row y through a family driver. The edges do not
// step (zero steps), so the row's end values are the ones given; u and v
// must be multiples of 2^shift below 2^(16 + shift) to come back exact.
struct RowCase {
  int first, end;
  int32_t leftW, rightW;
  int32_t leftU, rightU, leftV, rightV;
  int direction;
  uint32_t z = 0x40000000;  // in front of the canvas's cleared depth
  int32_t zDx = 0;
  int32_t shade = 0, shadeDx = 0;
  uint32_t seed = 0;
  int opacity = 255;
  int flatRow = 0;
  int shift = 1;  // pre-shift of both edges
};

void RunRow(const NamedFamily& family, const RowCase& c, Canvas& canvas, const uint8_t* texels, int y = 0) {
  SpanState& s = gSpan;
  s.left.x = c.first << 16;
  s.right.x = c.end << 16;
  s.left.step = s.right.step = 0;
  s.lineCount = 1;
  s.rowPtr = canvas.rows[y];
  s.pitch = canvas.pitch;
  s.depthRowPtr = reinterpret_cast<uint8_t*>(&canvas.Depth(0, y));
  s.depthPitch = canvas.depthWords * 4;
  s.texels = texels;
  const bool flat = family.features.lighting == Lighting::kFlat;
  s.shadeRow = flat ? canvas.ShadeTable() + 256 * c.flatRow : canvas.ShadeTable();
  s.spanDirection = c.direction;
  auto edge = [&](int32_t w, int32_t u, int32_t v, int32_t* fields) {
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(w) >> 16);
    const int32_t values[7] = {w, 0, (u >> c.shift) * d, 0, (v >> c.shift) * d, 0, c.shift};
    std::copy(values, values + 7, fields);
  };
  int32_t left[7], right[7];
  edge(c.leftW, c.leftU, c.leftV, left);
  edge(c.rightW, c.rightU, c.rightV, right);
  s.left.w = left[0], s.left.wStep = 0, s.left.uw = left[2], s.left.uwStep = 0, s.left.vw = left[4], s.left.vwStep = 0;
  s.left.uvShift = c.shift;
  s.right.w = right[0], s.right.wStep = 0, s.right.uw = right[2], s.right.uwStep = 0, s.right.vw = right[4];
  s.right.vwStep = 0, s.right.uvShift = c.shift;
  s.z = static_cast<int32_t>(c.z);
  s.zStep = 0;
  s.zDx = c.zDx;
  s.shade = c.shade;
  s.shadeStep = 0;
  s.shadeDx = c.shadeDx;
  s.noiseSeed = c.seed;
  s.opacityThreshold = c.opacity;
  family.driver(&s);
  EXPECT_EQ(s.lineCount, -1);
}

// Columns of row y in drawing order (first drawn first).
std::vector<int> DrawOrder(const RowCase& c) {
  std::vector<int> xs;
  for (int k = 0; k < c.end - c.first; ++k) xs.push_back(c.direction ? c.end - 1 - k : c.first + k);
  return xs;
}

// The noise byte of pixel k of a span whose dither entry is entry and
// whose row seed is seed.
uint32_t NoiseByte(uint32_t entry, uint32_t seed, int k) {
  uint32_t noise = entry ^ (seed & 0xFF);
  for (int i = 0; i < k; ++i) noise ^= noise >> 6;
  return noise & 0xFF;
}

// A screen-door family at opacity 255 skips the pixels whose noise byte is
// 255; the noise of such a row starts at ditherRowX (direction 0) or
// ditherRowX2 (direction 1).
bool SkippedByScreenDoor(const Features& rules, const RowCase& c, int k) {
  if (!rules.screenDoor) return false;
  const uint32_t entry = (c.direction ? kDitherX2 : kDitherX)[(c.direction ? c.end : c.first) & 7];
  return NoiseByte(entry, c.seed, k) >= static_cast<uint32_t>(c.opacity);
}

// The affine coordinate pixel k samples: one step past the start for the
// opaque families, the start itself for the screen-door ones.
uint32_t AffineSample(const Features& rules, int32_t start, int32_t end, int n, int k) {
  const uint32_t step = static_cast<uint32_t>(static_cast<int32_t>(static_cast<uint32_t>(end - start) << 8) / n)
                        << 8;
  const uint32_t acc = (static_cast<uint32_t>(start) << 16) + step * static_cast<uint32_t>(rules.screenDoor ? k : k + 1);
  return acc >> 16;
}

// Families whose pixels are the texel itself and that draw every pixel:
// unlit, no jitter, no screen door (the screen door ones at opacity 255
// skip noise byte 255 only, which the cases below avoid checking).
bool PlainColour(const Features& r) { return r.lighting == Lighting::kUnlit && !r.jitter(); }

TEST(PerspectiveSpans, EqualOrGrowingWeightsDrawAffinely) {
  const Layouts layouts;
  struct Weights {
    int32_t start, end;
  } const weights[] = {
      {0x200000, 0x200000},  // equal
      {0x880000, 0x080001},  // start larger by 0x7FFFFF: still affine for the opaque rows
      {0x100000, 0x4000000},  // growing toward the far end
  };
  for (const NamedFamily& family : kSpanFamilies) {
    if (!PlainColour(family.features)) continue;
    for (const Weights& w : weights) {
      if (family.features.screenDoor && w.start - w.end == 0x7FFFFF) continue;  // perspective there, see below
      for (int direction : {0, 1}) {
        Canvas canvas(64, 4);
        RowCase c{4, 44, 0, 0, 1000, 30000, 0, 0, direction};
        (direction ? c.rightW : c.leftW) = w.start;
        (direction ? c.leftW : c.rightW) = w.end;
        RunRow(family, c, canvas, layouts.For(family.features), 1);
        const int32_t us = direction ? c.rightU : c.leftU, ue = direction ? c.leftU : c.rightU;
        const std::vector<int> xs = DrawOrder(c);
        for (int k = 0; k < static_cast<int>(xs.size()); ++k) {
          if (SkippedByScreenDoor(family.features, c, k)) continue;
          const int texel = TexelOf(family.features, AffineSample(family.features, us, ue, 40, k));
          ASSERT_EQ(canvas.Pixel(xs[k], 1), texel % 255 + 1)
              << family.name << " weights " << std::hex << w.start << " " << w.end << " direction " << direction
              << " pixel " << k;
        }
        EXPECT_TRUE(canvas.GuardsIntact());
      }
    }
  }
}

// Perspective: u at fraction j / n from the start end is
// uS + (uE - uS) We j / (Ws n - dW j); pixel k samples j = k + 1 (and the
// screen-door affine spans j = k).
double PerspectiveU(double us, double ue, double ws, double we, int n, int j) {
  return us + (ue - us) * we * j / (ws * n - (ws - we) * j);
}

TEST(PerspectiveSpans, PerspectiveSpansFollowTheTrueProgression) {
  // Weights 9 : 1 over 40 pixels: the midpoint of the span samples a tenth
  // of the way, where an affine span would sample half of it.
  const Layouts layouts;
  for (const NamedFamily& family : kSpanFamilies) {
    if (!PlainColour(family.features)) continue;
    for (int direction : {0, 1}) {
      for (bool decreasing : {false, true}) {
        Canvas canvas(64, 4);
        const int32_t ws = 9 << 20, we = 1 << 20;
        const int32_t from = decreasing ? 60000 : 2000, to = decreasing ? 2000 : 60000;
        RowCase c{10, 50, direction ? we : ws, direction ? ws : we, 0, 0, 0, 0, direction};
        (direction ? c.rightU : c.leftU) = from;
        (direction ? c.leftU : c.rightU) = to;
        RunRow(family, c, canvas, layouts.For(family.features), 2);
        const std::vector<int> xs = DrawOrder(c);
        int checked = 0;
        for (int k = 0; k < 40; ++k) {
          const double u = PerspectiveU(from, to, ws, we, 40, k + 1);
          const double unit = family.features.screenDoor ? 256.0 : 512.0;
          // Skip samples nearer a texel boundary than the tables' precision
          // (0.4 % of the distance from the start).
          const double frac = u / unit - std::floor(u / unit);
          const double tolerance = 0.004 * std::fabs(u - from) + 2;
          if (std::min(frac, 1 - frac) * unit < tolerance || SkippedByScreenDoor(family.features, c, k)) continue;
          ASSERT_EQ(canvas.Pixel(xs[k], 2), static_cast<int>(u / unit) % 255 + 1)
              << family.name << " direction " << direction << " pixel " << k << " u " << u;
          ++checked;
        }
        EXPECT_GT(checked, 20);
      }
    }
  }
}

TEST(PerspectiveSpans, BoundaryBetweenAffineAndPerspective) {
  // Opaque rows: perspective from a start weight larger by 0x800000 (128.0).
  // Screen door: perspective once the weights differ in bits 22..31 and the
  // start is larger, however little (0x400000 against 0x3FFFFF). Affine
  // screen-door spans sample their start at the first pixel, every other
  // span one step further.
  const Layouts layouts;
  struct Case {
    const char* family;
    int32_t ws, we;
    bool perspective;
  } const cases[] = {
      {"PerspectiveUnlit", 0x900000, 0x100000, true},
      {"PerspectiveUnlit", 0x8FFFFF, 0x100000, false},
      {"PerspectiveUnlitScreenDoor", 0x400000, 0x3FFFFF, true},
      {"PerspectiveUnlitScreenDoor", 0x7FFFFF, 0x400000, false},
      {"PerspectiveUnlitScreenDoor", 0x3FFFFF, 0x400000, false},  // growing
      {"PerspectiveUnlitScreenDoor", 0x900000, 0x100000, true},
  };
  for (const Case& cs : cases) {
    const NamedFamily& family = FamilyNamed(cs.family);
    Canvas canvas(64, 4);
    const int32_t start = 510, end = 40000;
    RowCase c{0, 32, cs.ws, cs.we, start, end, 0, 0, 0};
    RunRow(family, c, canvas, layouts.For(family.features));
    for (int k : {0, 16}) {
      const uint32_t u = cs.perspective ? static_cast<uint32_t>(PerspectiveU(start, end, cs.ws, cs.we, 32, k + 1))
                                        : AffineSample(family.features, start, end, 32, k);
      EXPECT_EQ(canvas.Pixel(k, 0), TexelOf(family.features, u) % 255 + 1)
          << cs.family << " " << std::hex << cs.ws << " " << cs.we << " pixel " << k;
    }
  }
}

TEST(PerspectiveSpans, OnePixelSpansAndDirectionOneEndAtTheEndValues) {
  const Layouts layouts;
  for (const NamedFamily& family : kSpanFamilies) {
    if (!PlainColour(family.features) || family.features.screenDoor) continue;
    for (int direction : {0, 1}) {
      // One pixel, equal weights: the end values exactly.
      Canvas canvas(16, 4);
      RowCase one{5, 6, 0x100000, 0x100000, 7 * 512, 9 * 512, 0, 0, direction};
      RunRow(family, one, canvas, layouts.narrow.data());
      EXPECT_EQ(canvas.Pixel(5, 0), (direction ? 7 : 9) + 1) << family.name << " direction " << direction;
      // Eight pixels: the last one drawn (the leftmost for direction 1)
      // samples the end values.
      RowCase eight{2, 10, 0x100000, 0x100000, 3 * 512, 11 * 512, 0, 0, direction};
      RunRow(family, eight, canvas, layouts.narrow.data(), 1);
      EXPECT_EQ(canvas.Pixel(direction ? 2 : 9, 1), (direction ? 3 : 11) + 1) << family.name;
      EXPECT_EQ(canvas.Pixel(direction ? 9 : 2, 1), (direction ? 10 : 4) + 1) << family.name;
    }
  }
}

TEST(PerspectiveSpans, ConstantCoordinateUsesTheRisingVariantWithAUnitDifference) {
  // u stays at 512 (texel 1 starts there) while v runs; the span is
  // perspective. Rising by at most one unit u stays in texel 1; a falling
  // variant would show texel 0.
  const Layouts layouts;
  for (const NamedFamily& family : kSpanFamilies) {
    if (!PlainColour(family.features)) continue;
    for (int direction : {0, 1}) {
      Canvas canvas(64, 4);
      const int32_t u = family.features.screenDoor ? 256 : 512;
      RowCase c{3, 61, 0, 0, u, u, 0, 50000, direction};
      (direction ? c.rightW : c.leftW) = 0x7000000;
      (direction ? c.leftW : c.rightW) = 0x100000;
      RunRow(family, c, canvas, layouts.For(family.features));
      for (int x = 3; x < 61; ++x) {
        if (family.features.screenDoor && canvas.Pixel(x, 0) == 0) continue;  // noise byte 255
        ASSERT_EQ(canvas.Pixel(x, 0), 2) << family.name << " direction " << direction << " x " << x;
      }
    }
  }
}

TEST(PerspectiveSpans, CoordinatesWrapEvery65536Units) {
  // The same span shifted by one and by two periods of the texture.
  const Layouts layouts(true);
  for (const NamedFamily& family : kSpanFamilies) {
    if (!PlainColour(family.features)) continue;
    for (int32_t ws : {0x100000, 0x2000000}) {
      std::vector<uint8_t> rows[3];
      for (int period = 0; period < 3; ++period) {
        Canvas canvas(64, 4);
        const int32_t offset = period * 65536;
        // v from 40000 across the 65535 wrap to 70000 + offset.
        RowCase c{0, 60, ws, 0x100000, 0, 1024, 40000 + offset, 70000 + offset, 0};
        c.shift = 2;
        RunRow(family, c, canvas, layouts.For(family.features));
        rows[period].assign(canvas.rows[0], canvas.rows[0] + 60);
      }
      EXPECT_EQ(rows[0], rows[1]) << family.name;
      EXPECT_EQ(rows[0], rows[2]) << family.name;
      // The affine span crossed the wrap: it shows the last row and the first.
      if (ws != 0x100000) continue;
      const int last = family.features.screenDoor ? 254 : 127;
      auto shows = [&](int low, int high) {
        return std::any_of(rows[0].begin(), rows[0].end(), [&](uint8_t b) { return b - 1 >= low && b - 1 <= high; });
      };
      EXPECT_TRUE(shows(last - 3, last)) << family.name;
      EXPECT_TRUE(shows(0, 3)) << family.name;
    }
  }
}

TEST(PerspectiveSpans, TransparentTexelsWriteNothingButTheRowAdvances) {
  // Every other texel column is 0. The smooth-lit depth family must show,
  // after each hole, the depth and shade the pixel's position gives, and the
  // noise that position gives.
  std::vector<uint8_t> narrow(128 * 128), wide(256 * 256);
  for (int i = 0; i < 128 * 128; ++i) narrow[i] = (i & 1) ? 0 : 5;
  for (int i = 0; i < 256 * 256; ++i) wide[i] = (i & 1) ? 0 : 5;
  for (const char* name : {"PerspectiveSmoothDepth", "PerspectiveSmoothScreenDoorDepth"}) {
    const NamedFamily& family = FamilyNamed(name);
    const bool sd = family.features.screenDoor;
    Canvas canvas(48, 4);
    canvas.Clear(0x33, 0);
    const uint32_t seed = kDitherY[3];
    // u steps one texel per pixel: 512 (or 256) units.
    const int unit = sd ? 256 : 512;
    RowCase c{4, 36, 0x100000, 0x100000, 0, 32 * unit, 0, 0, 0};
    c.z = 0x50000000;
    c.zDx = 0x10000;
    c.shade = 0x0380;  // 3.5: the noise byte decides between rows 3 and 4
    c.shadeDx = 0x40;
    c.seed = seed;
    RunRow(family, c, canvas, sd ? wide.data() : narrow.data(), 2);
    for (int k = 0; k < 32; ++k) {
      const int x = 4 + k;
      // Opaque rows sample k + 1 steps from the start, screen door k.
      const int texelColumn = sd ? k : k + 1;
      const uint32_t d = NoiseByte(kDitherX[4 & 7], seed, k);
      const bool drawn = (texelColumn & 1) == 0 && (!sd || d < 255);
      if (!drawn) {
        ASSERT_EQ(canvas.Pixel(x, 2), 0x33) << name << " pixel " << k;
        ASSERT_EQ(canvas.Depth(x, 2), 0u) << name << " pixel " << k;
        continue;
      }
      const int32_t shade = 0x0380 + 0x40 * k;
      ASSERT_EQ(canvas.Pixel(x, 2), ShadeEntry((shade + static_cast<int32_t>(d)) >> 8, 5)) << name << " pixel " << k;
      ASSERT_EQ(canvas.Depth(x, 2), 0x50000000u + 0x10000u * k) << name << " pixel " << k;
    }
  }
}

TEST(PerspectiveSpans, DepthTieRules) {
  // The 128 x 128 families compare upper halves, ties drawing, and store the
  // whole running depth; the screen-door ones compare whole entries and a
  // tie refuses.
  const Layouts layouts;
  struct Case {
    uint32_t stored;
    bool opaqueDraws, screenDoorDraws;
  } const cases[] = {
      {0x1234FFFF, true, false},  // upper halves equal, whole entry above z
      {0x12340000, true, false},  // equal
      {0x1233FFFF, true, true},   // below
      {0x12350000, false, false},  // upper half above
  };
  for (const NamedFamily& family : kSpanFamilies) {
    if (!family.features.depth) continue;
    for (const Case& cs : cases) {
      Canvas canvas(16, 2);
      canvas.Clear(0x33, cs.stored);
      RowCase c{2, 10, 0x100000, 0x100000, 0, 4096, 0, 0, 0};
      c.z = 0x12340000;
      c.opacity = 255;
      RunRow(family, c, canvas, layouts.For(family.features));
      const bool draws = family.features.screenDoor ? cs.screenDoorDraws : cs.opaqueDraws;
      int drawn = 0;
      for (int x = 2; x < 10; ++x) {
        if (canvas.Pixel(x, 0) == 0x33) {
          EXPECT_EQ(canvas.Depth(x, 0), cs.stored);
          continue;
        }
        ++drawn;
        EXPECT_EQ(canvas.Depth(x, 0), 0x12340000u) << family.name;
      }
      if (draws) {
        EXPECT_GE(drawn, 7) << family.name << " stored " << std::hex << cs.stored;  // noise byte 255 may skip one
      } else {
        EXPECT_EQ(drawn, 0) << family.name << " stored " << std::hex << cs.stored;
      }
    }
  }
}

TEST(PerspectiveSpans, RightToLeftNoiseSource) {
  // Screen door at opacity 128 shows each pixel's noise byte; the smooth-lit
  // depth family its shade dither. Right-to-left spans seed from
  // ditherRowX2 at the column right of their first pixel in the screen-door
  // families (affine and perspective) and in the perspective spans of
  // PerspectiveSmoothDepth; everything else from ditherRowX.
  const Layouts layouts;
  struct Case {
    const char* family;
    bool perspective;
    bool x2;
  } const cases[] = {
      {"PerspectiveUnlitScreenDoor", false, true}, {"PerspectiveUnlitScreenDoor", true, true},
      {"PerspectiveSmoothDepth", true, true},      {"PerspectiveSmoothDepth", false, false},
      {"PerspectiveSmooth", true, false},          {"PerspectiveSmoothScreenDoor", false, true},
  };
  for (const Case& cs : cases) {
    const NamedFamily& family = FamilyNamed(cs.family);
    for (int direction : {0, 1}) {
      Canvas canvas(48, 2);
      const uint32_t seed = 0x5A;
      RowCase c{3, 43, 0x100000, 0x100000, 0, 0, 0, 0, direction};
      if (cs.perspective) (direction ? c.rightW : c.leftW) = 0x4000000;
      c.seed = seed;
      c.opacity = 128;
      c.z = 0x7FFF0000;
      c.shade = 0x0A80;
      const uint32_t* rowX = cs.x2 && direction ? kDitherX2 : kDitherX;
      const uint32_t entry = rowX[(direction ? 43 : 3) & 7];
      // Every texel 9, so only the noise shows.
      std::vector<uint8_t> nine(256 * 256, 9);
      RunRow(family, c, canvas, nine.data());
      const std::vector<int> xs = DrawOrder(c);
      for (int k = 0; k < 40; ++k) {
        const uint32_t d = NoiseByte(entry, seed, k);
        uint8_t expected;
        if (family.features.screenDoor) {
          expected = d < 128 ? (family.features.lighting == Lighting::kSmooth ? ShadeEntry((0x0A80 + d) >> 8, 9) : 9) : 0;
        } else if (family.features.lighting == Lighting::kSmooth) {
          expected = ShadeEntry((0x0A80 + d) >> 8, 9);
        } else {
          expected = 9;
        }
        ASSERT_EQ(canvas.Pixel(xs[k], 0), expected) << cs.family << " direction " << direction << " pixel " << k;
      }
    }
  }
}

TEST(PerspectiveSpans, OpacityZeroDrawsNothingAnd255SkipsNoise255) {
  const Layouts layouts;
  for (const NamedFamily& family : kSpanFamilies) {
    if (!family.features.screenDoor) continue;
    for (int opacity : {0, 255}) {
      for (uint32_t seed = 0; seed < 64; ++seed) {
        Canvas canvas(48, 2);
        RowCase c{0, 48, 0x4000000, 0x100000, 0, 20000, 0, 3000, 0};
        c.opacity = opacity;
        c.seed = seed;
        c.z = 0x7FFF0000;
        RunRow(family, c, canvas, layouts.wide.data());
        for (int x = 0; x < 48; ++x) {
          const uint32_t d = NoiseByte(kDitherX[0], seed, x);
          const bool drawn = canvas.Pixel(x, 0) != 0;
          ASSERT_EQ(drawn, opacity == 255 && d != 255) << family.name << " seed " << seed << " x " << x;
        }
      }
    }
  }
}

TEST(PerspectiveSpans, RowQuotientsKeepSixteenBits) {
  // Out of contract a weighted coordinate over the weight's integer part can
  // exceed 16 bits: the opaque rows keep the low 16 bits of the quotient, the
  // screen-door rows the whole quotient; a weight below 1.0 divides by 1.
  const Layouts layouts;
  for (const char* name : {"PerspectiveUnlit", "PerspectiveUnlitScreenDoor"}) {
    const NamedFamily& family = FamilyNamed(name);
    Canvas canvas(16, 2);
    RowCase c{0, 4, 0x8000, 0x8000, 0, 0, 0, 0, 0};  // integer part 0: divide by 1
    RunRow(family, c, canvas, layouts.For(family.features));
    SpanState& s = gSpan;
    s.left.uw = s.right.uw = 0x00345678;  // quotient 0x345678 over 1
    s.left.w = s.right.w = 0x8000;
    s.left.x = 0;
    s.right.x = 4 << 16;
    s.lineCount = 1;
    s.rowPtr = canvas.rows[1];
    family.driver(&s);
    const uint32_t quotient = family.features.screenDoor ? 0x345678u : 0x5678u;
    EXPECT_EQ(static_cast<uint32_t>(s.left.u), quotient << 1) << name;
    EXPECT_EQ(static_cast<uint32_t>(s.right.u), quotient << 1) << name;
    EXPECT_TRUE(canvas.GuardsIntact());
  }
}

TEST(PerspectiveSpans, FarStepBasesStayInsideTheExponentialBlock) {
  // Weights 32767 : 1 and coordinate jumps near 2^25 over 2 to 600 pixels:
  // the step bases run far down the table and renormalise every pixel.
  // The sanitizers see every read; nothing lands outside the row.
  std::vector<uint8_t> texels(256 * 256, 3);
  for (const NamedFamily& family : kSpanFamilies) {
    for (int n : {2, 5, 600}) {
      for (int direction : {0, 1}) {
        Canvas canvas(620, 2);
        RowCase c{4, 4 + n, 0, 0, 0, 0, 0, 0, direction};
        c.shift = 9;
        c.z = 0x7FFF0000;
        (direction ? c.rightW : c.leftW) = 0x7FFF0000;
        (direction ? c.leftW : c.rightW) = 0x10000;
        (direction ? c.leftU : c.rightU) = 0x1FFFE00;
        (direction ? c.leftV : c.rightV) = 0x1000000;
        RunRow(family, c, canvas, texels.data());
        EXPECT_TRUE(canvas.GuardsIntact()) << family.name;
        EXPECT_EQ(canvas.Pixel(4 + n / 2, 0) != 0, !family.features.screenDoor || !SkippedByScreenDoor(family.features, c, direction ? n - 1 - n / 2 : n / 2))
            << family.name << " n " << n;
      }
    }
  }
}

TEST(PerspectiveSpans, RenormalisationRules) {
  // A denominator that reaches exactly 0: the opaque spans double it (bit 31
  // clear) and move the step bases an octave down; the screen-door spans
  // double only above 0. Pixel 1 shows which base it stepped from.
  static const uint32_t zeros[8] = {};
  const Layouts layouts;
  for (const char* name : {"PerspectiveUnlit", "PerspectiveUnlitScreenDoor"}) {
    const NamedFamily& family = FamilyNamed(name);
    Canvas canvas(8, 1);
    SpanRun& run = gSpanTables.run;
    run = SpanRun{};
    run.texels = layouts.For(family.features);
    run.ditherRowX = run.ditherRowX2 = zeros;
    run.opacityThreshold = 255;
    run.pixel = canvas.rows[0];
    run.depth = &canvas.Depth(0, 0);
    run.spanLength = 2;
    run.denom = run.denomStep = 0x80000000u;
    run.vStepBase = run.uStepBase = -512;
    family.table->routines[0](run);
    const int32_t* e = gSpanTables.exp2Table;
    const uint32_t first = static_cast<uint32_t>(e[-256]);
    const uint32_t second = static_cast<uint32_t>(family.features.screenDoor ? e[-512] : e[-768]);
    const int shift = family.features.screenDoor ? 24 : 25;
    EXPECT_EQ(canvas.Pixel(0, 0), (first >> shift) % 255 + 1) << name;
    EXPECT_EQ(canvas.Pixel(1, 0), ((first + second) >> shift) % 255 + 1) << name;
  }
}

// Handlers.

// A triangle with whole-pixel vertices and equal cameraZ, screenZ and shades.
struct Triangle {
  Polygon polygon;
  Triangle(std::pair<int, int> a, std::pair<int, int> b, std::pair<int, int> c, const uint8_t* texels)
      : polygon({a, b, c}, texels) {
    polygon.material.opacity = 255;
    for (int i = 0; i < 3; ++i) polygon[i].screenZ = 0x01000000;
  }
  void Draw(TriangleHandler h) { h(polygon.record(), &polygon[0], &polygon[1], &polygon[2]); }
  VertexRecord& operator[](int i) { return polygon[i]; }
};

TEST(PerspectiveHandlers, Weights) {
  struct Case {
    float za, zb, zc;
    int32_t wa, wb, wc;
  } const cases[] = {
      {2, 2, 2, 0x40000000, 0x40000000, 0x40000000},  // equal: the largest at 16384.0
      {1, 1, 32768, 0x40000000, 0x40000000, 0x10000},  // 15 octaves below: 1.0
      {1, 1, 8192, 0x40000000, 0x40000000, 0x20000},   // 13 octaves below: 2.0
      {1, 2, 4, 0x40000000, 0x20000000, 0x10000000},   // weights go as 1 / z
      {3, 1, 1, 0x20000000, 0x60000000, 0x60000000},   // the largest product 3 gives 24576.0
      {0.5f, 1, 65536, 0x40000000, 0x20000000, 0x10000},  // 17 octaves below
      {1e-20f, 1, 1, 0x40000000, 0x10000, 0x10000},     // far below, however far
  };
  for (const Case& c : cases) {
    Triangle t({0, 0}, {0, 1}, {1, 1}, nullptr);
    t[0].cameraZ = c.za, t[1].cameraZ = c.zb, t[2].cameraZ = c.zc;
    int32_t w[3] = {};
    ASSERT_TRUE(PerspectiveWeights(&t[0], &t[1], &t[2], w));
    EXPECT_EQ(w[0], c.wa) << c.za << " " << c.zb << " " << c.zc;
    EXPECT_EQ(w[1], c.wb) << c.za << " " << c.zb << " " << c.zc;
    EXPECT_EQ(w[2], c.wc) << c.za << " " << c.zb << " " << c.zc;
  }
  for (float bad : {0.0f, -0.0f, -1.0f, std::nanf(""), -std::nanf("")}) {
    Triangle t({0, 0}, {0, 1}, {1, 1}, nullptr);
    t[1].cameraZ = bad;
    int32_t w[3];
    EXPECT_FALSE(PerspectiveWeights(&t[0], &t[1], &t[2], w)) << bad;
  }
}

bool DrewAnything(const Canvas& canvas) {
  for (int y = 0; y < canvas.height; ++y)
    if (canvas.RowExtent(y).first >= 0) return true;
  return false;
}

TEST(PerspectiveHandlers, WindingFlatTopsAndBadDepthTerms) {
  std::vector<uint8_t> texels(256 * 256, 6);
  struct Case {
    std::pair<int, int> a, b, c;
    bool draws;
  } const cases[] = {
      {{10, 0}, {0, 10}, {20, 10}, true},   // counter-clockwise
      {{10, 0}, {20, 10}, {0, 10}, false},  // clockwise
      {{0, 3}, {10, 3}, {20, 3}, false},    // one row
      {{12, 2}, {2, 2}, {6, 12}, true},     // flat top, upper vertices right to left
      {{2, 2}, {12, 2}, {6, 12}, false},    // flat top the other way
      {{6, 2}, {1, 12}, {11, 12}, true},    // flat bottom
      {{6, 2}, {11, 12}, {1, 12}, false},
  };
  for (const HandlerInfo& h : kTriangleHandlers) {
    if (!h.features.perspective()) continue;
    for (const Case& c : cases) {
      Canvas canvas(24, 16);
      Triangle t(c.a, c.b, c.c, texels.data());
      t.Draw(h.handler);
      EXPECT_EQ(DrewAnything(canvas), c.draws) << h.name << " (" << c.a.first << "," << c.a.second << ")";
      EXPECT_TRUE(canvas.GuardsIntact());
    }
    for (float bad : {0.0f, -2.0f, std::nanf("")}) {
      Canvas canvas(24, 16);
      Triangle t({10, 0}, {0, 10}, {20, 10}, texels.data());
      t[2].cameraZ = bad;
      t.Draw(h.handler);
      EXPECT_FALSE(DrewAnything(canvas)) << h.name << " cameraZ " << bad;
    }
  }
}

TEST(PerspectiveHandlers, WorkedTriangleCoversTheAffineRows) {
  // T = (10, 0), F = (0, 10), G = (20, 10): rows 0 to 9, row r covering
  // columns 9 - r .. 10 + r, whatever the weights; texel 0 draws nothing.
  std::vector<uint8_t> texels(256 * 256, 7), holes(256 * 256, 0);
  for (const HandlerInfo& h : kTriangleHandlers) {
    if (!h.features.perspective()) continue;
    for (float far : {1.0f, 3.5f}) {
      Canvas canvas(32, 16);
      canvas.Clear(0, 0);
      Triangle t({10, 0}, {0, 10}, {20, 10}, texels.data());
      t[1].cameraZ = far;
      t[0].shade = t[1].shade = t[2].shade = 4 << 16;
      t.Draw(h.handler);
      for (int y = 0; y < 16; ++y) {
        const auto extent = canvas.RowExtent(y);
        if (h.features.screenDoor) {
          if (extent.first >= 0) {
            EXPECT_TRUE(y <= 9 && extent.first >= 9 - y && extent.second <= 10 + y) << h.name;
          }
        } else {
          EXPECT_EQ(extent, y <= 9 ? std::pair(9 - y, 10 + y) : std::pair(-1, -1)) << h.name << " row " << y;
        }
      }
      Canvas empty(32, 16);
      empty.Clear(0x33, 0);
      Triangle hole({10, 0}, {0, 10}, {20, 10}, holes.data());
      hole.Draw(h.handler);
      for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x) {
          ASSERT_EQ(empty.Pixel(x, y), 0x33) << h.name;
          ASSERT_EQ(empty.Depth(x, y), 0u) << h.name;
        }
    }
  }
}

TEST(PerspectiveHandlers, FlatShadeRowAndSmoothSteps) {
  std::vector<uint8_t> texels(256 * 256, 9);
  // Polygon shade 5.75 selects row 5.
  for (TriangleHandler h : {PerspectiveFlat, PerspectiveFlatDepth, PerspectiveJitterFlat, PerspectiveFlatScreenDoor}) {
    Canvas canvas(32, 16);
    Triangle t({10, 0}, {0, 10}, {20, 10}, texels.data());
    t.polygon.record()->shade = 0x5C000;
    t.Draw(h);
    int drawn = 0;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x)
        if (canvas.Pixel(x, y) != 0) {
          ++drawn;
          ASSERT_EQ(canvas.Pixel(x, y), ShadeEntry(5, 9));
        }
    EXPECT_GT(drawn, 90);
  }
  // Flat top F = (10, 0), T = (10 + d, 0), G = (11, 6), equal screenZ so
  // spans run left to right: the shade steps by step(sT - sF, d) per pixel,
  // -3 (8.8 units) over 2 pixels giving -2 and over 4 giving 0.
  struct Case {
    int d;
    int32_t expected;
  } const cases[] = {{2, -2}, {4, 0}, {1, -3}, {3, -1}};
  for (TriangleHandler h : {PerspectiveSmooth, PerspectiveSmoothDepth, PerspectiveSmoothScreenDoor}) {
    for (const Case& c : cases) {
      Canvas canvas(32, 16);
      Triangle t({10 + c.d, 0}, {10, 0}, {11, 6}, texels.data());
      t[0].shade = 0x100 << 8;
      t[1].shade = 0x103 << 8;
      t[2].shade = 0x400 << 8;
      t.Draw(h);
      EXPECT_EQ(gSpan.spanDirection, 0);
      EXPECT_EQ(gSpan.shadeDx, c.expected) << "over " << c.d;
    }
  }
}

TEST(PerspectiveHandlers, DirectionAndNoiseSeed) {
  // screenZ rising toward the right end of the rows (the nearer end): spans
  // start there, direction 1, and the seed comes from ditherRowY2; rising to
  // the left, direction 0 and ditherRowY. The seed steps once per row.
  std::vector<uint8_t> texels(256 * 256, 9);
  for (int direction : {0, 1}) {
    for (TriangleHandler h : {PerspectiveJitterUnlit, PerspectiveSmoothDepth, PerspectiveUnlitScreenDoor}) {
      Canvas canvas(32, 16);
      Canvas::ChangeFrame([](DrawFrame& f) { f.ditherRowY2 = kDitherX2 + 3; });  // a table unlike ditherRowY's
      Triangle t({10, 2}, {0, 12}, {20, 12}, texels.data());
      t[1].screenZ = direction ? 0x01000000 : 0x03000000;
      t[2].screenZ = direction ? 0x03000000 : 0x01000000;
      t.Draw(h);
      EXPECT_EQ(gSpan.spanDirection, direction);
      uint32_t seed = (direction ? kDitherX2 + 3 : kDitherY)[2];
      for (int row = 0; row < 10; ++row) seed ^= seed >> 6;
      EXPECT_EQ(gSpan.noiseSeed, seed) << direction;
    }
  }
}

TEST(PerspectiveHandlers, CoordinatesOutsideTheContractStayInside) {
  // u and v beyond 2^24 or negative: the pre-shift index is clamped and the
  // triangle draws inside its rows.
  std::vector<uint8_t> texels(256 * 256, 4);
  for (const HandlerInfo& h : kTriangleHandlers) {
    if (!h.features.perspective()) continue;
    for (int32_t u : {0x7FFFFFFF, -5, 0x01000000, static_cast<int32_t>(0x80000000)}) {
      Canvas canvas(32, 16);
      Triangle t({10, 0}, {0, 10}, {20, 10}, texels.data());
      t[0].u = u;
      t[1].v = u;
      t[2].cameraZ = 4.0f;
      t.Draw(h.handler);
      EXPECT_TRUE(canvas.GuardsIntact()) << h.name;
    }
  }
}

}  // namespace
