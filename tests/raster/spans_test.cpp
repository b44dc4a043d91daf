// Row routines driven directly through the span state: texel addressing,
// wraps, jitter, the noise sequence, screen door, smooth shade rows and the
// depth tie rules, one row (or a few) at a time.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "raster/affine_spans.h"
#include "raster/handlers.h"
#include "textured_canvas.h"

namespace {

using textured_test::Canvas;
using textured_test::ShadeEntry;

// Texels that name their place: never 0, distinct along rows and columns.
uint8_t Texel128(int row, int column) { return static_cast<uint8_t>((row * 3 + column) % 253 + 1); }
uint8_t Texel256(int row, int column) { return static_cast<uint8_t>((row * 5 + column) % 251 + 1); }

struct SpanFixture {
  Canvas canvas{40, 4};
  std::vector<uint8_t> texels = std::vector<uint8_t>(256 * 256);
  uint32_t dither[16] = {};

  explicit SpanFixture(bool layout128) {
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c)
        texels[r * 256 + c] = layout128 ? 0 : Texel256(r, c);
    if (layout128)
      for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 128; ++c) texels[r * 128 + c] = Texel128(r, c);
  }

  // One row from column first up to end (exclusive) with no edge steps.
  void Row(int first, int end, uint32_t uv, uint32_t uvDx, int rows = 1) {
    SpanState& s = gSpan;
    s = SpanState{};
    s.left.x = first << 16;
    s.right.x = end << 16;
    s.lineCount = rows;
    s.rowPtr = canvas.rows[0];
    s.pitch = canvas.pitch;
    s.depthRowPtr = reinterpret_cast<uint8_t*>(&canvas.Depth(0, 0));
    s.depthPitch = canvas.depthWords * 4;
    s.texels = texels.data();
    s.shadeRow = canvas.ShadeTable();
    s.uv = uv;
    s.uvDx = uvDx;
    textured_test::Canvas::ChangeFrame([&](DrawFrame& frame) { frame.ditherRowX = dither; });
    s.opacityThreshold = 256;
  }
};

TEST(FastSpan, AddressesAndWrapsAt128Texels) {
  SpanFixture f(true);
  // u = 0x7FFF plus 0x0100 wraps to 0x00FF; v (row 5 here) does not change.
  f.Row(2, 6, (5u << 24) | 0x7FFF, 0x0100);
  FastSpan<features::AffineUnlit>(&gSpan);
  EXPECT_EQ(f.canvas.Pixel(1, 0), 0);
  EXPECT_EQ(f.canvas.Pixel(2, 0), Texel128(5, 127));
  EXPECT_EQ(f.canvas.Pixel(3, 0), Texel128(5, 0));
  EXPECT_EQ(f.canvas.Pixel(4, 0), Texel128(5, 1));
  EXPECT_EQ(f.canvas.Pixel(5, 0), Texel128(5, 2));
  EXPECT_EQ(f.canvas.Pixel(6, 0), 0);
  // u = 0x8000 (128.0) and v = 0x8000 address texel (0, 0).
  f.Row(0, 1, 0x80008000u, 0);
  FastSpan<features::AffineUnlit>(&gSpan);
  EXPECT_EQ(f.canvas.Pixel(0, 0), Texel128(0, 0));
  // v steps by a full texel each pixel and wraps from row 127 to 0.
  f.Row(10, 13, (127u << 24) | (9u << 8), 0x01000000);
  FastSpan<features::AffineFlat>(&gSpan);
  EXPECT_EQ(f.canvas.Pixel(10, 0), ShadeEntry(0, Texel128(127, 9)));
  EXPECT_EQ(f.canvas.Pixel(11, 0), ShadeEntry(0, Texel128(0, 9)));
  EXPECT_EQ(f.canvas.Pixel(12, 0), ShadeEntry(0, Texel128(1, 9)));
  EXPECT_TRUE(f.canvas.GuardsIntact());
}

TEST(FastSpan, DepthKeepsTheUpperHalfRuleAndStoresTheWholeZ) {
  struct Case {
    uint32_t stored;
    bool draws;
  } const cases[] = {
      {0, true},
      {0x1234FFFF, true},   // upper halves equal: a tie draws
      {0x12330000, true},
      {0x12350000, false},
      {0xFFFFFFFF, false},
  };
  const uint32_t z = 0x12345678;
  for (const Case& c : cases) {
    SpanFixture f(true);
    f.canvas.Depth(3, 0) = c.stored;
    f.Row(3, 4, 0, 0);
    gSpan.z = static_cast<int32_t>(z);
    FastSpan<features::AffineUnlitDepth>(&gSpan);
    EXPECT_EQ(f.canvas.Pixel(3, 0), c.draws ? Texel128(0, 0) : 0) << std::hex << c.stored;
    EXPECT_EQ(f.canvas.Depth(3, 0), c.draws ? z : c.stored) << std::hex << c.stored;
  }
  // Texel 0 leaves pixel and depth alone; the running depth still steps.
  SpanFixture f(true);
  f.texels[1] = 0;
  f.Row(0, 3, 0, 0x0100);
  gSpan.z = 0x10000;
  gSpan.zDx = 0x10000;
  FastSpan<features::AffineFlatDepth>(&gSpan);
  EXPECT_EQ(f.canvas.Depth(0, 0), 0x10000u);
  EXPECT_EQ(f.canvas.Pixel(1, 0), 0);
  EXPECT_EQ(f.canvas.Depth(1, 0), 0u);
  EXPECT_EQ(f.canvas.Depth(2, 0), 0x30000u);
  EXPECT_EQ(f.canvas.Pixel(2, 0), ShadeEntry(0, Texel128(0, 2)));
}

TEST(NoiseSpan, PackedStepClearsBit16) {
  SpanFixture f(false);
  f.dither[0] = f.dither[8] = 0;  // noise byte 0 throughout: no jitter in column
  // u = 255.9 + 0.2 continues at u = 0.1 of the same texel row.
  f.Row(0, 2, (7u << 24) | 0xFFE6, 0x0033);
  NoiseSpan<features::AffineUnlitScreenDoor>(&gSpan);
  EXPECT_EQ(f.canvas.Pixel(0, 0), Texel256(7, 255));
  EXPECT_EQ(f.canvas.Pixel(1, 0), Texel256(7, 0));
}

TEST(NoiseSpan, JitterOffsets) {
  struct Case {
    uint8_t noise;
    uint32_t u, v;
    int row, column;
  } const cases[] = {
      {0x00, 0x2000, 0x1060, 0x11, 0x20},  // column u, row v + 0xAA
      {0xFF, 0x2000, 0x1060, 0x0F, 0x1F},  // column u - 1/256, row v - 0xAB
      {0x7F, 0xFFC0, 0x1000, 0x10, 0x00},  // the column wraps at 256 and leaves the row
      {0x80, 0x2080, 0x1000, 0x0F, 0x20},  // row jitter 0xFF2A
  };
  for (const Case& c : cases) {
    SpanFixture f(false);
    for (uint32_t& d : f.dither) d = c.noise;
    f.Row(0, 1, (c.v << 16) | c.u, 0);
    NoiseSpan<features::AffineJitterUnlit>(&gSpan);
    EXPECT_EQ(f.canvas.Pixel(0, 0), Texel256(c.row, c.column)) << int(c.noise);
  }
}

TEST(NoiseSpan, SequenceSeedsAndScreenDoor) {
  // A noise word of 0xFF steps to 0xFC and back: opacity 255 draws every
  // second pixel, 0xFD the same, 0xFC none; opacity 0 never draws.
  struct Case {
    int opacity;
    const char* drawn;  // one letter per pixel of a 6-pixel row
  } const cases[] = {{256, "xxxxxx"}, {255, ".x.x.x"}, {0xFD, ".x.x.x"}, {0xFC, "......"}, {0, "......"}};
  for (const Case& c : cases) {
    SpanFixture f(false);
    for (uint32_t& d : f.dither) d = 0xFF;
    f.Row(8, 14, 0, 0);
    gSpan.opacityThreshold = c.opacity;
    NoiseSpan<features::AffineFlatScreenDoor>(&gSpan);
    std::string seen;
    for (int x = 8; x < 14; ++x) seen += f.canvas.Pixel(x, 0) != 0 ? 'x' : '.';
    EXPECT_EQ(seen, c.drawn) << c.opacity;
  }
  // The row's noise is ditherRowX[first & 7] XOR the seed's low byte: a row
  // starting at column 13 uses entry 5. The seed steps once per row.
  SpanFixture f(false);
  for (uint32_t& d : f.dither) d = 0x5A;
  f.dither[5] = f.dither[13] = 0x00;
  f.Row(13, 14, 0, 0, 3);
  gSpan.opacityThreshold = 1;  // only noise byte 0 draws
  gSpan.noiseSeed = 0x100;     // low bytes 0x00, 0x04, 0x00 on rows 0, 1, 2
  NoiseSpan<features::AffineUnlitScreenDoor>(&gSpan);
  EXPECT_EQ(f.canvas.Pixel(13, 0), Texel256(0, 0));
  EXPECT_EQ(f.canvas.Pixel(13, 1), 0);
  EXPECT_EQ(f.canvas.Pixel(13, 2), Texel256(0, 0));
  EXPECT_EQ(gSpan.noiseSeed, 0x104u);
  f.Row(12, 13, 0, 0);
  gSpan.opacityThreshold = 1;
  NoiseSpan<features::AffineUnlitScreenDoor>(&gSpan);
  EXPECT_EQ(f.canvas.Pixel(12, 0), 0);  // entry 4
  // Empty rows step the seed too, in every noise family.
  for (auto span : {NoiseSpan<features::AffineJitterUnlit>, NoiseSpan<features::AffineFlatScreenDoorDepth>,
                    NoiseSpan<features::AffineSmooth>}) {
    f.Row(5, 5, 0, 0, 3);
    gSpan.noiseSeed = 0x100;
    span(&gSpan);
    EXPECT_EQ(gSpan.noiseSeed, 0x104u);
    EXPECT_EQ(gSpan.rowPtr, f.canvas.rows[3]);
  }
  EXPECT_TRUE(f.canvas.GuardsIntact());
}

TEST(NoiseSpan, SmoothShadeRowsDitherTheFraction) {
  // Noise bytes alternate 0xFF, 0xFC. A fraction f goes to the upper row
  // when the noise byte is at least 256 - f.
  struct Case {
    int32_t shade;
    int rowForFF, rowForFC;
  } const cases[] = {
      {0x0A00, 10, 10},
      {0x0A03, 11, 10},
      {0x0A04, 11, 11},
      {0x1F00, 31, 31},  // 31.0 never reaches row 32
      {0x1FC0, 31, 31},  // clamped
      {-2, 0, 0},        // a little below 0 is row 0, not the brightest row
  };
  for (const Case& c : cases) {
    SpanFixture f(false);
    for (uint32_t& d : f.dither) d = 0xFF;
    f.Row(0, 4, 0, 0x0100);
    gSpan.shadeRow = f.canvas.ShadeTable();
    gSpan.shade = c.shade;
    NoiseSpan<features::AffineSmooth>(&gSpan);
    EXPECT_EQ(f.canvas.Pixel(0, 0), ShadeEntry(c.rowForFF, Texel256(0, 0))) << c.shade;
    EXPECT_EQ(f.canvas.Pixel(1, 0), ShadeEntry(c.rowForFC, Texel256(0, 1))) << c.shade;
    EXPECT_EQ(f.canvas.Pixel(2, 0), ShadeEntry(c.rowForFF, Texel256(0, 2))) << c.shade;
  }
  struct Offset {
    int32_t shade;
    int offset;
  } const offsets[] = {{0, 0}, {0x0B02, 11 << 8}, {0x1FFF, 31 << 8}, {0x2005, 31 << 8},
                       {-1, 0}, {-0x101, 0}, {0x7FFF, 31 << 8}, {0x8000, 0}};
  for (const Offset& o : offsets) {
    EXPECT_EQ(SmoothShadeOffset(o.shade), o.offset) << o.shade;
    EXPECT_EQ(SmoothShadeOffsetPlain(o.shade), o.offset) << o.shade;
  }
  // The table against the computed clamp for every low 16 bits, and high bits that take no part.
  for (int32_t shade = -0x10000; shade < 0x20000; ++shade)
    ASSERT_EQ(SmoothShadeOffset(shade), SmoothShadeOffsetPlain(shade)) << shade;
}

TEST(NoiseSpan, SkippedPixelsStillAdvanceEverything) {
  // Noise 0xFF, 0xFC, ...; opacity 0xFD lets the 0xFC pixels (1, 3, 5) pass.
  // Pixel 1 has texel 0, pixel 3 is hidden, pixel 5 draws with every running
  // value five steps on.
  SpanFixture f(false);
  for (uint32_t& d : f.dither) d = 0xFF;
  f.texels[1] = 0;
  f.canvas.Depth(3, 0) = 0xF0000000u;
  f.Row(0, 6, 0, 0x0100);
  gSpan.shadeRow = f.canvas.ShadeTable();
  gSpan.opacityThreshold = 0xFD;
  gSpan.shade = 0x0300;
  gSpan.shadeDx = 0x0100;
  gSpan.z = 0x1000;
  gSpan.zDx = 0x10;
  NoiseSpan<features::AffineSmoothScreenDoorDepth>(&gSpan);
  for (int x : {0, 1, 2, 3, 4}) EXPECT_EQ(f.canvas.Pixel(x, 0), 0) << x;
  for (int x : {0, 1, 2, 4}) EXPECT_EQ(f.canvas.Depth(x, 0), 0u) << x;
  EXPECT_EQ(f.canvas.Depth(3, 0), 0xF0000000u);
  EXPECT_EQ(f.canvas.Pixel(5, 0), ShadeEntry(8, Texel256(0, 5)));  // 0x0800 + 0xFC
  EXPECT_EQ(f.canvas.Depth(5, 0), 0x1050u);
}

TEST(NoiseSpan, DepthTiesDoNotDraw) {
  using Span = void (*)(SpanState*);
  const Span spans[] = {NoiseSpan<features::AffineJitterUnlitDepth>, NoiseSpan<features::AffineJitterFlatDepth>,
                        NoiseSpan<features::AffineUnlitScreenDoorDepth>, NoiseSpan<features::AffineFlatScreenDoorDepth>,
                        NoiseSpan<features::AffineSmoothDepth>,
                        NoiseSpan<features::AffineSmoothScreenDoorDepth>};
  const uint32_t z = 0x80001234u;  // above 2^31: compared unsigned
  for (Span span : spans) {
    SpanFixture f(false);
    f.canvas.Depth(0, 0) = z;
    f.canvas.Depth(1, 0) = z - 1;
    f.canvas.Depth(2, 0) = z + 1;
    f.Row(0, 3, 0, 0);
    gSpan.z = static_cast<int32_t>(z);
    span(&gSpan);
    EXPECT_EQ(f.canvas.Pixel(0, 0), 0);
    EXPECT_NE(f.canvas.Pixel(1, 0), 0);
    EXPECT_EQ(f.canvas.Pixel(2, 0), 0);
    EXPECT_EQ(f.canvas.Depth(0, 0), z);
    EXPECT_EQ(f.canvas.Depth(1, 0), z);
    EXPECT_EQ(f.canvas.Depth(2, 0), z + 1);
  }
}

}  // namespace
