// importBitmap of bitmaps made with GDI calls: 1-, 4-, 8- and 24-bit, kept as
// they are or resampled to the size limits.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "driver_fixture.h"
#include "source_bitmap.h"

namespace driver_test {
namespace {

// Each test holds at most one imported image. The driver supplies its pixels, so they go back
// through releaseImagePixels, and the pointer is then cleared because TearDown releases whatever
// is still set.
class ImportTest : public DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_EQ(OpenDevice("MSWindows", EightBits()), 1);
  }
  // An ASSERT that leaves a test early skips the release there, so leftover pixels are returned
  // here, before the base fixture's own teardown.
  void TearDown() override {
    if (image_.pixels) device().releaseImagePixels(&image_);
    DriverTest::TearDown();
  }
  // Overwriting the record forgets any earlier pixel pointer, so callers release the previous
  // image first. GdiFlush completes batched GDI drawing before the driver reads the bitmap.
  int Import(SourceBitmap& source, int flags) {
    image_ = RasterRecord{};
    image_.palette = palette_;
    BitmapSource s{source.dc, source.bitmap};
    GdiFlush();
    return device().importBitmap(&s, flags, &image_);
  }
  // Valid for 8- and 24-bit images: at depth 24, pixel (5, 2) starts at 2 * stride + 15.
  const uint8_t* At(int x, int y) const {
    return image_.pixels + y * image_.stride + x * (image_.depth / 8);
  }

  RasterRecord image_{};
  // Room for 256 colours of three bytes, the largest table an 8-bit bitmap can have.
  uint8_t palette_[768] = {};
};

TEST_F(ImportTest, UnchangedImportKeepsIndicesColoursAndRowOrder) {
  struct Case {
    // These widths leave padding at the end of DIB rows, which are multiples of four bytes: 37
    // one-bit pixels need 5 of 8 bytes, 13 24-bit pixels 39 of 40. Confusing stride with width
    // would show.
    int bitsPerPixel, width, height;
  } const cases[] = {{1, 37, 9}, {4, 21, 6}, {8, 50, 7}, {24, 13, 5}};
  for (const Case& c : cases) {
    SourceBitmap source;
    const int colours = c.bitsPerPixel == 24 ? 0 : 1 << c.bitsPerPixel;
    ASSERT_TRUE(source.Make(c.width, c.height, c.bitsPerPixel, RampColours(colours)));
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) source.Set(x, y, PatternValue(x, y, c.bitsPerPixel));
    // A marker value, so that a write past the bitmap's own colours can be seen below.
    std::fill(std::begin(palette_), std::end(palette_), 0xCC);
    EXPECT_EQ(Import(source, 0), c.width << 16 | c.height) << c.bitsPerPixel;
    EXPECT_NE(image_.flags & 2, 0);
    ASSERT_EQ(image_.width, c.width);
    ASSERT_EQ(image_.height, c.height);
    ASSERT_EQ(image_.depth, c.bitsPerPixel == 24 ? 24 : 8);
    // The colour table, as red, green, blue, for exactly the bitmap's colours.
    for (int i = 0; i < colours; ++i) {
      EXPECT_EQ(palette_[3 * i], i) << i;
      // The cast wraps as a byte does: entry 100 expects 300 - 256 = 44.
      EXPECT_EQ(palette_[3 * i + 1], static_cast<uint8_t>(i * 3)) << i;
      EXPECT_EQ(palette_[3 * i + 2], 255 - i) << i;
    }
    // With 256 colours the table fills palette_, and the marker index 768 would lie past its end.
    if (colours < 256) {
      EXPECT_EQ(palette_[3 * colours], 0xCC) << c.bitsPerPixel;
    }
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        const uint32_t expected = PatternValue(x, y, c.bitsPerPixel);
        if (c.bitsPerPixel == 24) {
          // The bytes as GDI delivers them: blue, green, red.
          const uint8_t* p = At(x, y);
          ASSERT_EQ(static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0], expected) << x << "," << y;
        } else {
          ASSERT_EQ(*At(x, y), expected) << c.bitsPerPixel << " at " << x << "," << y;
        }
      }
    device().releaseImagePixels(&image_);
    image_.pixels = nullptr;
  }
}

TEST_F(ImportTest, ResamplingStretchesToTheSizeLimits) {
  // Left half one colour, right half another, at every source depth.
  struct Case {
    int bitsPerPixel, width, height;
  } const cases[] = {{1, 64, 40}, {4, 30, 50}, {8, 300, 200}, {24, 96, 96}};
  for (const Case& c : cases) {
    SourceBitmap source;
    std::vector<RGBQUAD> colours = RampColours(c.bitsPerPixel == 24 ? 0 : 1 << c.bitsPerPixel);
    if (!colours.empty()) {
      // RGBQUAD stores blue first, so this is red 10, green 100, blue 200, the same colour as
      // 0x0A64C8 in the 24-bit case. Entry 1 likewise matches 0xFA2814. For indexed depths the
      // comparison x >= width / 2 itself gives index 0 or 1.
      colours[0] = RGBQUAD{200, 100, 10, 0};
      colours[1] = RGBQUAD{20, 40, 250, 0};
    }
    ASSERT_TRUE(source.Make(c.width, c.height, c.bitsPerPixel, colours));
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x)
        source.Set(x, y, c.bitsPerPixel == 24 ? (x < c.width / 2 ? 0x0A64C8u : 0xFA2814u) : x >= c.width / 2);
    // The result still packs the source size, although the image becomes 256 x 256 whatever the
    // source's proportions.
    EXPECT_EQ(Import(source, 1 | 4), c.width << 16 | c.height) << c.bitsPerPixel;
    ASSERT_EQ(image_.width, 256);
    ASSERT_EQ(image_.height, 256);
    ASSERT_EQ(image_.depth, 24);
    // Red and blue exchanged (flag 4): red, green, blue in the image. Away
    // from the seam each half keeps its colour within rounding.
    for (int y = 0; y < 256; y += 5)
      for (int x = 0; x < 256; x += 3) {
        // The middle of every source width lands on column 128, so columns 121 to 135, where
        // stretching may blend the halves, are left out.
        if (x > 120 && x < 136) continue;
        const uint8_t* p = At(x, y);
        const int r = x < 128 ? 10 : 250, g = x < 128 ? 100 : 40, b = x < 128 ? 200 : 20;
        ASSERT_NEAR(p[0], r, 1) << c.bitsPerPixel << " at " << x << "," << y;
        ASSERT_NEAR(p[1], g, 1) << c.bitsPerPixel << " at " << x << "," << y;
        ASSERT_NEAR(p[2], b, 1) << c.bitsPerPixel << " at " << x << "," << y;
      }
    device().releaseImagePixels(&image_);
    image_.pixels = nullptr;
  }
}

// A resampled strip has height / width frames, each scaled to 256 x 256: 64 x 128 gives two, hence
// 256 x 512. Resampling also turns 8-bit sources into 24-bit images.
TEST_F(ImportTest, StripsOfSquareFrames) {
  struct Case {
    int bitsPerPixel, width, height, imageWidth, imageHeight, imageDepth;
  } const cases[] = {
      {8, 128, 256, 128, 256, 8},    // 8-bit texture strip: never resampled
      {8, 128, 384, 128, 384, 8},
      {24, 128, 256, 256, 512, 24},  // two frames, each to 256 x 256
      {8, 128, 200, 256, 256, 24},   // not a multiple of 128: resampled
      {8, 64, 128, 256, 512, 24},    // 8-bit but not 128 wide
  };
  for (const Case& c : cases) {
    SourceBitmap source;
    ASSERT_TRUE(source.Make(c.width, c.height, c.bitsPerPixel, RampColours(c.bitsPerPixel == 24 ? 0 : 256)));
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) source.Set(x, y, PatternValue(x, y, c.bitsPerPixel));
    EXPECT_EQ(Import(source, 1), c.width << 16 | c.height);
    EXPECT_EQ(image_.width, c.imageWidth) << c.width << "x" << c.height;
    EXPECT_EQ(image_.height, c.imageHeight) << c.width << "x" << c.height;
    EXPECT_EQ(image_.depth, c.imageDepth) << c.width << "x" << c.height;
    // Only a strip kept at 8 bits still holds the source's indices to compare with.
    if (c.imageDepth == 8) {
      for (int y = 0; y < c.height; y += 7) EXPECT_EQ(*At(5, y), PatternValue(5, y, 8)) << y;
    }
    device().releaseImagePixels(&image_);
    image_.pixels = nullptr;
  }
}

TEST_F(ImportTest, MonochromeDeviceBitmapAndFailures) {
  // A device-dependent 1-bit bitmap: two colours, black and white.
  const uint8_t rows[4] = {0xA0, 0x00, 0x50, 0x00};  // 2 rows, 16-bit aligned
  HBITMAP mono = CreateBitmap(4, 2, 1, 1, rows);
  HDC dc = CreateCompatibleDC(nullptr);
  ASSERT_NE(mono, nullptr);
  image_ = RasterRecord{};
  image_.palette = palette_;
  BitmapSource s{dc, mono};
  EXPECT_EQ(device().importBitmap(&s, 0, &image_), 4 << 16 | 2);
  EXPECT_EQ(image_.depth, 8);
  // The leftmost pixel is the highest bit: 0xA0 starts 1010 and 0x50 starts 0101. The second byte
  // of each row is padding.
  const uint8_t expected[2][4] = {{1, 0, 1, 0}, {0, 1, 0, 1}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(*At(x, y), expected[y][x]) << x << "," << y;
  const uint8_t blackWhite[6] = {0, 0, 0, 255, 255, 255};
  EXPECT_EQ(std::memcmp(palette_, blackWhite, 6), 0);
  device().releaseImagePixels(&image_);
  image_.pixels = nullptr;

  // A handle that is no bitmap, and each allocation failing in turn.
  BitmapSource bad{dc, nullptr};
  image_ = RasterRecord{};
  EXPECT_EQ(device().importBitmap(&bad, 0, &image_), 0);
  // Only allocation n fails in each round, so the import must make at least three and report
  // failure for each.
  for (long n = 1; n <= 3; ++n) {
    image_ = RasterRecord{};
    image_.palette = palette_;
    AllocSetHooks({.failAt = n, .failEvery = 0, .placement = -1});
    EXPECT_EQ(device().importBitmap(&s, 0, &image_), 0) << n;
    AllocResetHooks();
    // A failed import may leave pixels set or not; both are accepted, and the hooks are already
    // reset when they are released.
    if (image_.pixels) device().releaseImagePixels(&image_);
    image_.pixels = nullptr;
  }
  DeleteObject(mono);
  DeleteDC(dc);
}

// Images the host hands over that the import cannot fill: indexed rows
// widened through a palette the image does not have (resampled), a side
// the answer's 16 bits cannot carry, a depth that is none of the import's.
// Each answers 0 and leaves no block. The same bitmap without resampling
// needs no palette, nor does an image that arrives at 8 bits, which is
// kept unresampled.
TEST_F(ImportTest, ImagesTheImportCannotFillAreRefused) {
  struct Case {
    const char* name;
    int width, height, bits, flags;
    bool palette;
    int depth;  // the image's on arrival
    int answer;
  } const cases[] = {
      {"1 bit, resampled, no palette", 16, 4, 1, 1, false, 0, 0},
      {"4 bits, resampled, no palette", 16, 4, 4, 1, false, 0, 0},
      {"8 bits, resampled, no palette", 16, 4, 8, 1, false, 0, 0},
      {"8 bits, no palette", 16, 4, 8, 0, false, 0, 16 << 16 | 4},
      {"8 bits, resampled, arriving at 8 bits", 16, 4, 8, 1, false, 8, 16 << 16 | 4},  // kept as it is
      {"65536 wide", 65536, 1, 8, 0, true, 0, 0},
      {"65536 high", 1, 65536, 8, 0, true, 0, 0},
      {"arriving at 32 bits", 16, 4, 8, 0, true, 32, 0},
      {"arriving at 16 bits", 16, 4, 24, 0, true, 16, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceBitmap source;
    ASSERT_TRUE(source.Make(c.width, c.height, c.bits, RampColours(c.bits == 24 ? 0 : 1 << c.bits)));
    for (int x = 0; x < std::min(c.width, 64); ++x) source.Set(x, 0, PatternValue(x, 0, c.bits));
    const long blocks = AllocLiveBlocks();
    image_ = RasterRecord{};
    image_.palette = c.palette ? palette_ : nullptr;
    image_.depth = c.depth;
    BitmapSource s{source.dc, source.bitmap};
    GdiFlush();
    EXPECT_EQ(device().importBitmap(&s, c.flags, &image_), c.answer);
    if (c.answer) {
      EXPECT_EQ(image_.depth, 8);
      EXPECT_EQ(*At(1, 0), PatternValue(1, 0, c.bits));
      device().releaseImagePixels(&image_);
    }
    EXPECT_EQ(image_.pixels, nullptr);
    EXPECT_EQ(AllocLiveBlocks(), blocks);
  }
}

}  // namespace
}  // namespace driver_test
