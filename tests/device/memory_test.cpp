/*
 * Compares the device table's rectangle fill, depth clear and copy routines with a model of the
 * result worked out element by element. A case paints its buffer with a known value, runs one
 * routine, then recomputes for each byte or depth entry whether it lies inside the rectangle and
 * what it must hold, so a missed pixel and a stray write both fail. BeginCamera comes before the
 * fills and the backdrop copy, GrowDepthBuffer before the depth clear. The wide row fill is called
 * directly and held against the plain one.
 */
#include <algorithm>
#include <cstring>

#include "device_fixture.h"
#include "seeded.h"

namespace {

using MemoryTest = DeviceTest;

// None of the bytes that the rectangle fills and copies below store is 0xEE, so an untouched byte
// can be told from a written one.
constexpr uint8_t kSentinel = 0xEE;
constexpr int kGuard = 8;

// Filled exactly the rectangle, at both pixel sizes, on rows long enough for
// the wide stores and short enough for the byte path.
TEST_F(MemoryTest, FillRectIsExact) {
  struct Case {
    int depth;
    RectRecord rect;
  } const cases[] = {
      {8, {5, 1, 3, 2}},   {8, {0, 0, 160, 6}}, {8, {1, 2, 17, 3}},  {8, {7, 0, 150, 5}},
      {8, {3, 0, 0, 4}},   {8, {2, 3, 5, 0}},   {8, {159, 5, 1, 1}}, {8, {4, 4, 64, 1}},
      {16, {5, 1, 3, 2}},  {16, {0, 0, 160, 6}}, {16, {1, 2, 17, 3}}, {16, {7, 0, 150, 5}},
      {16, {159, 5, 1, 1}}, {16, {3, 3, 0, 2}},
  };
  for (const Case& c : cases) {
    InstallAt(c.depth);
    const int b = c.depth == 8 ? 1 : 2;
    TestCamera t(160, 6, b, kGuard, kSentinel);
    t.camera.backgroundIndex = 0x1234AB;
    t.camera.backgroundColour = 0xDEAD1234;
    BeginCamera(&t.camera, 0);
    RectRecord rect = c.rect;
    EXPECT_EQ(device().fillRect(&t.camera, &rect), 1);
    // Depth 8 takes the low byte of backgroundIndex, depth 16 the low half of backgroundColour,
    // 0x1234, low byte first. The 8-bit value is entered twice so that the lookup by i & 1 serves
    // both sizes; a 16-bit pixel starts at an even i.
    const uint8_t pixel[2] = {static_cast<uint8_t>(b == 1 ? 0xAB : 0x34), static_cast<uint8_t>(b == 1 ? 0xAB : 0x12)};
    int wrong = 0;
    for (int y = 0; y < 6; ++y) {
      for (int i = -kGuard; i < t.rowBytes + kGuard; ++i) {
        const bool inside = y >= rect.y && y < rect.y + rect.height && i >= rect.x * b &&
                            i < (rect.x + rect.width) * b;
        const uint8_t expected = inside ? pixel[i & 1] : kSentinel;
        // The count rises only on a mismatch and caps the messages at three per case.
        if (t.At(y, i) != expected && ++wrong <= 3)
          ADD_FAILURE() << "depth " << c.depth << " rect " << rect.x << "," << rect.y << " " << rect.width << "x"
                        << rect.height << ": row " << y << " byte " << i;
      }
    }
  }
}

// Rows back to back, top-down and bottom-up (negative pitch, as a DIB
// section's): a full-width fill is one block, a narrower one row by row;
// either way exactly the rectangle, nothing before or after the block.
TEST_F(MemoryTest, FillRectOnBackToBackRows) {
  constexpr int kWidth = 48, kHeight = 5;
  for (const bool bottomUp : {false, true}) {
    for (const RectRecord& c : {RectRecord{0, 0, kWidth, kHeight}, RectRecord{0, 1, kWidth, 3},
                                RectRecord{2, 1, 40, 3}, RectRecord{0, 4, kWidth, 1}}) {
      std::vector<uint8_t> block(kGuard + kWidth * kHeight + kGuard, kSentinel);
      std::vector<uint8_t*> rows(kHeight);
      // Bottom-up, row 0 is the last in memory, at 8 + 4 * 48 = 200, and row 4 comes right after
      // the leading guard, at 8.
      for (int y = 0; y < kHeight; ++y) rows[y] = &block[kGuard + (bottomUp ? kHeight - 1 - y : y) * kWidth];
      RasterRecord raster{};
      raster.pixels = rows[0];
      raster.width = kWidth;
      raster.height = kHeight;
      raster.stride = bottomUp ? -kWidth : kWidth;  // as the row table steps
      CameraRecord camera{};
      camera.raster = &raster;
      camera.rowTable = rows.data();
      camera.width = kWidth;
      camera.height = kHeight;
      camera.backgroundIndex = 0x5C;
      BeginCamera(&camera, 0);
      RectRecord rect = c;
      EXPECT_EQ(device().fillRect(&camera, &rect), 1);
      for (int i = 0; i < static_cast<int>(block.size()); ++i) {
        // In the leading guard offset is negative and division truncates toward zero, so -3 gives
        // stored row 0 and x -3; the offset test below keeps both guards out of the rectangle.
        const int offset = i - kGuard, stored = offset / kWidth, x = offset % kWidth;
        const int y = bottomUp ? kHeight - 1 - stored : stored;
        const bool inside = offset >= 0 && offset < kWidth * kHeight && y >= c.y && y < c.y + c.height &&
                            x >= c.x && x < c.x + c.width;
        ASSERT_EQ(block[i], inside ? 0x5C : kSentinel) << (bottomUp ? "bottom-up" : "top-down") << " rect "
                                                         << c.x << "," << c.y << " " << c.width << "x" << c.height
                                                         << " byte " << i;
      }
    }
  }
}

// The wide fill matches the plain 32-bit fill byte for byte from every start.
TEST(FillRow, WideMatchesPlain) {
  Random random(20240611);
  // The alignment makes start % 16 the real misalignment of the first store. The largest start and
  // length, 31 + 339 = 370, still leave 30 bytes in which an overrun shows.
  alignas(16) uint8_t wide[400], plain[400];
  for (int n = 0; n < 3000; ++n) {
    const bool halves = n & 1;
    // Two-byte patterns get an even start and length, so no fill begins or ends in the middle of a
    // pixel.
    const int start = static_cast<int>(random.Word() % 32) & (halves ? ~1 : ~0);
    const int length = static_cast<int>(random.Word() % 340) & (halves ? ~1 : ~0);
    const uint32_t value = random.Word();
    // The pixel is repeated across 32 bits: 0xAB becomes 0xABABABAB and 0x1234 becomes 0x12341234.
    const uint32_t pattern = halves ? (value & 0xFFFF) * 0x10001u : (value & 0xFF) * 0x01010101u;
    std::memset(wide, 0x5A, sizeof wide);
    std::memset(plain, 0x5A, sizeof plain);
    FillRow(wide + start, length, pattern);
    FillRowPlain(plain + start, length, pattern);
    ASSERT_EQ(std::memcmp(wide, plain, sizeof wide), 0) << "start " << start << " length " << length;
    // And the plain fill is the pattern over exactly [start, start + length).
    for (int i = 0; i < static_cast<int>(sizeof plain); ++i) {
      const bool inside = i >= start && i < start + length;
      const uint8_t expected = inside ? static_cast<uint8_t>(pattern >> (8 * ((i - start) & 1))) : 0x5A;
      ASSERT_EQ(plain[i], expected) << "start " << start << " length " << length << " byte " << i;
    }
  }
}

TEST_F(MemoryTest, ClearDepthRectIsExact) {
  const int width = 40, height = 5;
  // The check indexes depth[y * width + x], which holds only while the pitch is exactly 40
  // entries; a larger earlier size would keep its wider pitch.
  ASSERT_EQ(GrowDepthBuffer(width, height), 1);
  const RectRecord cases[] = {{3, 1, 2, 2}, {0, 0, 40, 5}, {39, 4, 1, 1}, {1, 4, 39, 1}, {5, 2, 0, 3}, {5, 2, 3, 0}};
  for (const RectRecord& c : cases) {
    auto* depth = reinterpret_cast<uint32_t*>(Target().depth.buffer);
    std::fill(depth, depth + width * height, 0xFFFFFFFFu);
    // The routine gets a copy, and the expectation is read from c. For {3, 1, 2, 2} the cleared
    // entries are 43, 44, 83 and 84.
    RectRecord rect = c;
    device().clearDepthRect(&rect);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool inside = y >= c.y && y < c.y + c.height && x >= c.x && x < c.x + c.width;
        ASSERT_EQ(depth[y * width + x], inside ? 0u : 0xFFFFFFFFu)
            << "rect " << c.x << "," << c.y << " " << c.width << "x" << c.height << " entry " << x << "," << y;
      }
    }
  }
  // Off: the clear touches nothing.
  ClearDepthNothing(nullptr);
}

TEST_F(MemoryTest, CopyBackdropRect) {
  for (int depth : {8, 16}) {
    InstallAt(depth);
    const int b = depth == 8 ? 1 : 2;
    TestCamera t(24, 6, b, kGuard, kSentinel);
    TestCamera backdrop(30, 8, b, 0, 0);
    // At depth 8 the largest value is 7 * 31 + 29 = 246, so every backdrop byte is different and a
    // copy from a wrong row or column shows.
    for (int y = 0; y < 8; ++y)
      for (int i = 0; i < 30 * b; ++i) backdrop.rows[y][i] = static_cast<uint8_t>(y * 31 + i);
    t.camera.backdrop = &backdrop.raster;
    BeginCamera(&t.camera, 0);
    RectRecord source{6, 2, 9, 3};
    const int x = 13, y = 2;
    device().copyBackdropRect(&t.camera, &source, x, y);
    for (int row = 0; row < 6; ++row) {
      for (int i = -kGuard; i < t.rowBytes + kGuard; ++i) {
        const bool inside = row >= y && row < y + source.height && i >= x * b && i < (x + source.width) * b;
        // The backdrop is indexed only when inside holds, as i starts at -8. At depth 8, row 3 and
        // byte 14 map to backdrop row 3, byte 7, which holds 100.
        const uint8_t expected =
            inside ? backdrop.rows[source.y + row - y][source.x * b + i - x * b] : kSentinel;
        ASSERT_EQ(t.At(row, i), expected) << "depth " << depth << " row " << row << " byte " << i;
      }
    }
  }
}

TEST_F(MemoryTest, CopyCameraToRaster) {
  TestCamera source(20, 4, 1, 0, 0);
  for (int y = 0; y < 4; ++y)
    for (int i = 0; i < 20; ++i) source.rows[y][i] = static_cast<uint8_t>(y * 20 + i);
  // A bottom-up destination: its pixels are the top row and the stride is negative.
  std::vector<uint8_t> memory(4 * 32, kSentinel);
  // Width and height stay zero here, so the 20 by 4 extent expected below has to come from the
  // camera.
  RasterRecord dest{};
  dest.pixels = memory.data() + 3 * 32;
  dest.stride = -32;
  EXPECT_EQ(device().copyCameraToRaster(&source.camera, &dest), &dest);
  for (int y = 0; y < 4; ++y)
    for (int i = 0; i < 32; ++i)
      ASSERT_EQ(memory[(3 - y) * 32 + i], i < 20 ? source.rows[y][i] : kSentinel) << y << " " << i;

  RasterRecord empty{};
  // The copied camera keeps its valid row table and loses only the raster's pixels, so the null
  // answer must follow from the raster.
  CameraRecord noPixels = source.camera;
  RasterRecord noPixelsRaster = source.raster;
  noPixelsRaster.pixels = nullptr;
  noPixels.raster = &noPixelsRaster;
  EXPECT_EQ(device().copyCameraToRaster(nullptr, &dest), nullptr);
  EXPECT_EQ(device().copyCameraToRaster(&source.camera, nullptr), nullptr);
  EXPECT_EQ(device().copyCameraToRaster(&source.camera, &empty), nullptr);
  EXPECT_EQ(device().copyCameraToRaster(&noPixels, &dest), nullptr);
}

}  // namespace
