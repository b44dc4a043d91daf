// Row import: expansion of 1-, 4-, 8-, 24- and 32-bit rows, the upright flip,
// and area-averaging resampling to the device's size limits.
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "colour_fixture.h"

namespace {

using colour_test::ColourFixture;

class ImportRowTest : public ColourFixture {
 protected:
  void TearDown() override {
    DriverFree(image_.pixels);
    ColourFixture::TearDown();
  }
  // Feeds the bitmap row by row, as importBitmap does: row r of the packed
  // source goes in a buffer with room for 3 bytes per pixel (width rounded up to 8).
  int Import(int width, int height, int bits, int flags, const std::function<void(int, uint8_t*)>& fillRow) {
    std::vector<uint8_t> buffer(static_cast<size_t>((width + 7) & ~7) * 4 + 8);
    for (int r = 0; r < height; ++r) {
      std::fill(buffer.begin(), buffer.end(), 0xEE);
      fillRow(r, buffer.data());
      if (!ImportRow(buffer.data(), width, height, bits, r, &image_, flags)) return 0;
    }
    return 1;
  }
  const uint8_t* Row(int y) const { return image_.pixels + y * image_.stride; }

  RasterRecord image_{};
  uint8_t palette_[768] = {};
};

TEST_F(ImportRowTest, IndexedRowsIntoAnEightBitImage) {
  struct Case {
    int bits;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> expanded;
  } cases[] = {
      {1, {0xB1, 0x80}, {1, 0, 1, 1, 0, 0, 0, 1, 1, 0}},
      {4, {0x3F, 0xA0, 0x5C, 0x70}, {3, 15, 10, 0, 5, 12, 7}},
      {8, {9, 200, 0, 255, 17}, {9, 200, 0, 255, 17}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits");
    const int width = static_cast<int>(c.expanded.size());
    ASSERT_EQ(Import(width, 3, c.bits, 2,
                     [&](int r, uint8_t* row) {
                       std::copy(c.packed.begin(), c.packed.end(), row);
                       row[0] ^= static_cast<uint8_t>(r & 1);  // tells the rows apart
                     }),
              1);
    EXPECT_EQ(image_.depth, 8);
    EXPECT_EQ(image_.width, width);
    EXPECT_EQ(image_.height, 3);
    EXPECT_EQ(image_.stride, (width + 3) & ~3);
    for (int r = 0; r < 3; ++r) {
      std::vector<uint8_t> expected = c.expanded;
      // Flipping bit 0 of the first byte changes pixel 7 (1 bit), pixel 1
      // (4 bits) or pixel 0 (8 bits).
      int changed = c.bits == 1 ? 7 : c.bits == 4 ? 1 : 0;
      if (r & 1) expected[changed] ^= 1;
      std::vector<uint8_t> got(Row(2 - r), Row(2 - r) + width);  // flags bit 1: upright
      EXPECT_EQ(got, expected) << "row " << r;
      for (int x = width; x < image_.stride; ++x) EXPECT_EQ(Row(2 - r)[x], 0);  // padding zero-filled
    }
    DriverFree(image_.pixels);
    image_ = {};
  }
}

TEST_F(ImportRowTest, TrueColourRowsKeepOrSwapTheirBytes) {
  struct Case {
    int bits, flags;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> expanded;
  } cases[] = {
      {24, 0, {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
      {24, 4, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}},
      {32, 0, {9, 1, 2, 3, 8, 4, 5, 6, 7, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 10, 11, 12}},
      {32, 4, {9, 1, 2, 3, 8, 4, 5, 6, 7, 10, 11, 12}, {3, 2, 1, 6, 5, 4, 12, 11, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits, flags " << c.flags);
    const int width = static_cast<int>(c.expanded.size()) / 3;
    ASSERT_EQ(Import(width, 2, c.bits, c.flags, [&](int, uint8_t* row) { std::copy(c.packed.begin(), c.packed.end(), row); }), 1);
    EXPECT_EQ(image_.depth, 24);
    EXPECT_EQ(image_.stride, (width * 3 + 3) & ~3);
    for (int y = 0; y < 2; ++y) EXPECT_EQ(std::vector<uint8_t>(Row(y), Row(y) + 3 * width), c.expanded) << y;
    DriverFree(image_.pixels);
    image_ = {};
  }
}

TEST_F(ImportRowTest, TrueColourRowsDoNotFitAnEightBitImage) {
  for (int bits : {24, 32}) {
    image_ = {};
    image_.depth = 8;
    uint8_t row[64] = {};
    EXPECT_EQ(ImportRow(row, 4, 4, bits, 0, &image_, 2), 0) << bits;
    EXPECT_EQ(image_.pixels, nullptr);
  }
}

// Limits equal to the bitmap's size make resampling the identity, which
// shows the palette expansion of 1-, 4- and 8-bit rows to 24 bits.
TEST_F(ImportRowTest, IndexedRowsExpandThroughThePaletteWhenResampled) {
  for (int i = 0; i < 256; ++i) palette_[3 * i] = static_cast<uint8_t>(i), palette_[3 * i + 1] = static_cast<uint8_t>(255 - i), palette_[3 * i + 2] = static_cast<uint8_t>(i ^ 0x5A);
  context_.device.sizeLimitA = 10;
  context_.device.sizeLimitB = 3;
  struct Case {
    int bits;
    std::vector<uint8_t> packed;
    std::vector<int> indices;
  } cases[] = {
      {1, {0xB1, 0x80}, {1, 0, 1, 1, 0, 0, 0, 1, 1, 0}},
      {4, {0x3F, 0xA0, 0x5C, 0x70, 0x12}, {3, 15, 10, 0, 5, 12, 7, 0, 1, 2}},
      {8, {9, 200, 0, 255, 17, 1, 2, 3, 4, 5}, {9, 200, 0, 255, 17, 1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.bits << " bits");
    image_ = {};
    image_.palette = palette_;
    ASSERT_EQ(Import(10, 3, c.bits, 1, [&](int, uint8_t* row) { std::copy(c.packed.begin(), c.packed.end(), row); }), 1);
    EXPECT_EQ(image_.depth, 24);
    EXPECT_EQ(image_.width, 10);
    EXPECT_EQ(image_.height, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 10; ++x)
        for (int ch = 0; ch < 3; ++ch) ASSERT_EQ(Row(y)[3 * x + ch], palette_[3 * c.indices[x] + ch]) << x << "," << y;
    DriverFree(image_.pixels);
  }
  image_ = {};
}

// The resampled image against the same area average in real arithmetic, on
// a smooth image. The weights and the normaliser are rounded to 8.8 before
// they multiply, which costs a few steps and up to about 2% of the value; a
// wrong weight, row or column costs far more.
struct Resampled {
  int width, height;     // bitmap
  int outWidth, outHeight;
};

class ResampleTest : public ImportRowTest, public ::testing::WithParamInterface<Resampled> {};

uint8_t Smooth(int x, int y, int ch, int width, int height) {
  double u = (x + 0.5) / width, v = (y + 0.5) / height;
  double value = ch == 0 ? 255 * u : ch == 1 ? 255 * v : 127.5 + 120 * std::sin(3 * u + 2 * v);
  return static_cast<uint8_t>(value);
}

TEST_P(ResampleTest, MatchesTheAreaAverage) {
  const Resampled p = GetParam();
  // Bottom-up rows, as GDI delivers them: source row r is bitmap row height - 1 - r.
  ASSERT_EQ(Import(p.width, p.height, 24, 1 | 2,
                   [&](int r, uint8_t* row) {
                     for (int x = 0; x < p.width; ++x)
                       for (int ch = 0; ch < 3; ++ch) row[3 * x + ch] = Smooth(x, p.height - 1 - r, ch, p.width, p.height);
                   }),
            1);
  ASSERT_EQ(image_.width, p.outWidth);
  ASSERT_EQ(image_.height, p.outHeight);
  ASSERT_EQ(image_.depth, 24);
  ASSERT_EQ(image_.stride, (p.outWidth * 3 + 3) & ~3);
  const double sx = static_cast<double>(p.width) / p.outWidth;
  const double sy = static_cast<double>(p.height) / p.outHeight;
  int worst = 0;
  for (int oy = 0; oy < p.outHeight; ++oy) {
    for (int ox = 0; ox < p.outWidth; ++ox) {
      for (int ch = 0; ch < 3; ++ch) {
        double sum = 0, area = 0;
        for (int y = static_cast<int>(oy * sy); y < std::min<double>(p.height, (oy + 1) * sy); ++y) {
          double wy = std::min<double>(y + 1, (oy + 1) * sy) - std::max<double>(y, oy * sy);
          for (int x = static_cast<int>(ox * sx); x < std::min<double>(p.width, (ox + 1) * sx); ++x) {
            double wx = std::min<double>(x + 1, (ox + 1) * sx) - std::max<double>(x, ox * sx);
            sum += wx * wy * Smooth(x, y, ch, p.width, p.height);
            area += wx * wy;
          }
        }
        const double expected = sum / area;
        int diff = std::abs(Row(oy)[3 * ox + ch] - static_cast<int>(std::lround(expected)));
        worst = std::max(worst, diff);
        ASSERT_LE(diff, 3 + 0.03 * expected) << "pixel " << ox << "," << oy << " channel " << ch;
      }
    }
  }
  RecordProperty("worst", worst);
}

// 300 x 200 is stretched to the square; 128 x 256 is a strip of two square
// frames, each 256 x 256; 1-wide and 2 x 1 bitmaps push the normaliser to
// 2^32 and 2^31.
INSTANTIATE_TEST_SUITE_P(Sizes, ResampleTest,
                         ::testing::Values(Resampled{300, 200, 256, 256}, Resampled{128, 256, 256, 512},
                                           Resampled{256, 256, 256, 256}, Resampled{640, 480, 256, 256},
                                           Resampled{64, 192, 256, 768}, Resampled{100, 40, 256, 256},
                                           Resampled{1024, 768, 256, 256}));

TEST_F(ImportRowTest, FlatColourStaysFlatAtEverySize) {
  for (Resampled p : {Resampled{60, 1000, 256, 256}, Resampled{1000, 50, 256, 256}, Resampled{50, 50, 256, 256},
                      Resampled{32, 320, 256, 2560}, Resampled{255, 257, 256, 256}}) {
    SCOPED_TRACE(::testing::Message() << p.width << " x " << p.height);
    image_ = {};
    ASSERT_EQ(Import(p.width, p.height, 24, 1,
                     [&](int, uint8_t* row) {
                       for (int x = 0; x < p.width; ++x) row[3 * x] = 200, row[3 * x + 1] = 100, row[3 * x + 2] = 7;
                     }),
              1);
    ASSERT_EQ(image_.width, p.outWidth);
    ASSERT_EQ(image_.height, p.outHeight);
    for (int y = 0; y < p.outHeight; ++y)
      for (int x = 0; x < p.outWidth; ++x) {
        ASSERT_NEAR(Row(y)[3 * x], 200, 3) << x << "," << y;
        ASSERT_NEAR(Row(y)[3 * x + 1], 100, 3) << x << "," << y;
        ASSERT_NEAR(Row(y)[3 * x + 2], 7, 3) << x << "," << y;
      }
    DriverFree(image_.pixels);
  }
  image_ = {};
}

// A frame of fewer than 256 pixels is averaged exactly: a flat colour comes
// out as itself at every size (the 8-bit weights of the general path made a
// 1 x 1 of 200 into 255, 2 x 2 into 192 and 4 x 4 into multiples of 16).
// From 256 pixels on the general path runs, its 64-bit normaliser (2^31 for
// a 2-wide bitmap) unwrapped.
TEST_F(ImportRowTest, TinyFramesKeepTheirColour) {
  struct Case {
    int width, height, outHeight;
    bool exact;
  } const cases[] = {
      {1, 1, 256, true},    {2, 2, 256, true},      {4, 4, 256, true},   {2, 1, 256, true},
      {3, 5, 256, true},    {15, 17, 256, true},    {1, 256, 65536, true},  // a strip of 1 x 1 frames
      {15, 45, 768, true},  // a strip of three 15 x 15 frames
      {16, 16, 256, false}, {2, 129, 256, false},   {16, 32, 512, false},
  };
  for (const Case& c : cases) {
    for (int value : {1, 100, 200, 254, 255}) {
      SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " value " << value);
      image_ = {};
      ASSERT_EQ(Import(c.width, c.height, 24, 1,
                       [&](int, uint8_t* row) {
                         for (int x = 0; x < c.width; ++x) row[3 * x] = value, row[3 * x + 1] = 255 - value, row[3 * x + 2] = 7;
                       }),
                1);
      ASSERT_EQ(image_.width, 256);
      ASSERT_EQ(image_.height, c.outHeight);
      const int tolerance = c.exact ? 0 : 2;
      for (int y = 0; y < c.outHeight; y += c.outHeight > 256 ? 97 : 1)
        for (int x = 0; x < 256; ++x) {
          ASSERT_NEAR(Row(y)[3 * x], value, tolerance) << x << "," << y;
          ASSERT_NEAR(Row(y)[3 * x + 1], 255 - value, tolerance) << x << "," << y;
          ASSERT_NEAR(Row(y)[3 * x + 2], 7, tolerance) << x << "," << y;
        }
      DriverFree(image_.pixels);
    }
  }
  image_ = {};
}

TEST_F(ImportRowTest, FailedAllocationAnswersZero) {
  for (int flags : {0, 1}) {
    image_ = {};
    long before = AllocLiveBlocks();
    AllocSetHooks({1, 0, -1});
    uint8_t row[64] = {};
    EXPECT_EQ(ImportRow(row, 8, 8, 24, 0, &image_, flags), 0);
    AllocResetHooks();
    EXPECT_EQ(image_.pixels, nullptr);
    EXPECT_EQ(image_.width, 0);
    EXPECT_EQ(AllocLiveBlocks(), before);
  }
}

// Sizes the import cannot make answer 0 with no block, rather than divide
// by zero, overrun the 64-bit sums or wrap a block's size: limits of 0 or
// past 65535 (the host writes them), a resampled bitmap side past 65535,
// and an image block past 2^31 - 1 bytes.
TEST_F(ImportRowTest, SizesThatCannotBeMadeAreRefused) {
  struct Case {
    const char* name;
    int limitA, limitB, width, height, bits, flags;
  } const cases[] = {
      {"limit 0 wide", 0, 256, 8, 8, 24, 1},          {"limit 0 high", 256, 0, 8, 8, 24, 1},
      {"limit 65536 wide", 65536, 256, 8, 8, 24, 1},  {"limit 65536 high", 256, 65536, 8, 8, 24, 1},
      {"bitmap 65536 wide", 256, 256, 65536, 2, 8, 1}, {"bitmap 65536 high", 256, 256, 2, 65536, 8, 1},
      {"65535 x 65535 at 8 bits", 256, 256, 65535, 65535, 8, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    context_.device.sizeLimitA = c.limitA;
    context_.device.sizeLimitB = c.limitB;
    image_ = {};
    image_.palette = palette_;
    std::vector<uint8_t> row(static_cast<size_t>((c.width + 7) & ~7) * 4, 0);
    const long before = AllocLiveBlocks();
    EXPECT_EQ(ImportRow(row.data(), c.width, c.height, c.bits, 0, &image_, c.flags), 0);
    EXPECT_EQ(image_.pixels, nullptr);
    EXPECT_EQ(AllocLiveBlocks(), before);
  }
}

// A limit above 256 gets accumulators of its own size.
TEST_F(ImportRowTest, LargeLimitsAreSizedNotOverrun) {
  context_.device.sizeLimitA = 1000;
  context_.device.sizeLimitB = 20;
  ASSERT_EQ(Import(500, 10, 24, 1,
                   [&](int, uint8_t* row) {
                     for (int x = 0; x < 500; ++x) row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<uint8_t>(x / 2);
                   }),
            1);
  EXPECT_EQ(image_.width, 1000);
  EXPECT_EQ(image_.height, 20);
  for (int x = 0; x < 1000; ++x) ASSERT_NEAR(Row(19)[3 * x], x / 4, 1) << x;
}

}  // namespace
