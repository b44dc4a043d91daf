// The three output methods through their slots: buffer creation, showing with
// and without stretching, the colour-table refresh and what the window shows.
#include "output_fixture.h"
#include "raster/raster.h"

#include <algorithm>

namespace output_test {
namespace {

TEST_P(OutputTest, BufferRowsOfFourPixelsAndItsRowTable) {
  TestCamera c(321, 50);
  ASSERT_TRUE(Create(c));
  const RasterRecord& r = c.raster;
  EXPECT_EQ(r.width, 324);
  EXPECT_EQ(r.height, 50);
  EXPECT_EQ(r.depth, 8);
  const OutputBuffer* b = DriverOutputBuffer(&c.camera);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(r.devicePrivate, b);
  EXPECT_EQ(b->stretchWidth, -1);
  EXPECT_EQ(b->stretchHeight, -1);
  const BITMAPINFOHEADER& h = b->bitmapInfo->bmiHeader;
  EXPECT_EQ(h.biWidth, 324);
  EXPECT_EQ(h.biBitCount, 8);
  // WinGGetDIBPointer rewrites the header with WinG's description of the bitmap.
  if (GetParam().method != kOutputWinG) {
    EXPECT_EQ(h.biClrUsed, 256u);
  }
  const bool topDown = h.biHeight < 0;
  EXPECT_EQ(h.biHeight, topDown ? -50 : 50);
  if (topDown) {
    EXPECT_EQ(r.stride, 324);
    EXPECT_EQ(r.pixels, b->bits);
  } else {
    EXPECT_EQ(r.stride, -324);
    EXPECT_EQ(r.pixels, b->bits + 49 * 324);
  }
  EXPECT_EQ((r.flags & kRasterBottomUp) != 0, GetParam().method == kOutputWinG && !topDown);
  EXPECT_EQ(r.flags & kRasterRebuildRows, 0);
  for (int y = 0; y < 50; ++y) ASSERT_EQ(c.Row(y), r.pixels + y * r.stride) << y;
  switch (GetParam().method) {
    case kOutputDibBlit:
      // One block: header and colour table, then the pixels.
      EXPECT_EQ(c.camera.bufferDC, static_cast<void*>(b->bitmapInfo));
      EXPECT_EQ(b->bits - reinterpret_cast<uint8_t*>(b->bitmapInfo), 1064);
      EXPECT_EQ(h.biSizeImage, 324u * 50);
      EXPECT_EQ(b->memoryDC, nullptr);
      break;
    default:
      EXPECT_EQ(c.camera.bufferDC, static_cast<void*>(b->memoryDC));
      EXPECT_NE(b->bitmap, nullptr);
  }
  device().destroyCameraBuffer(&c.camera);
  EXPECT_EQ(c.camera.rowTable, nullptr);
  EXPECT_EQ(DriverOutputBuffer(&c.camera), nullptr);
}

TEST_P(OutputTest, ColourTableOfTheBuffer) {
  TestCamera c(16, 4);
  ASSERT_TRUE(Create(c));
  const BITMAPINFO* info = DriverOutputBuffer(&c.camera)->bitmapInfo;
  const bool indices = GetParam().paletteDevice && GetParam().method != kOutputWinG;
  for (int i = 0; i < 256; ++i) {
    if (indices) {
      // Palette-relative: entry i names palette index i.
      ASSERT_EQ(reinterpret_cast<const WORD*>(info->bmiColors)[i], i);
      continue;
    }
    const RGBQUAD q = info->bmiColors[i];
    const bool driverEntry = i >= 10 && i <= 245;
    // WinG takes the system entries from the logical palette, when there is one.
    const uint32_t expected = driverEntry || GetParam().method == kOutputWinG ? PaletteColour(i) : 0;
    EXPECT_EQ(static_cast<uint32_t>(q.rgbRed) << 16 | q.rgbGreen << 8 | q.rgbBlue, expected) << i;
    EXPECT_EQ(q.rgbReserved, 0);
  }
  device().destroyCameraBuffer(&c.camera);
}

TEST_P(OutputTest, ShownPixelsHaveThePaletteColoursOfTheirIndices) {
  TestCamera c(70, 40);
  c.camera.viewportX = 3;
  c.camera.viewportY = 5;
  ASSERT_TRUE(Create(c));
  DrawPattern(c);
  ASSERT_TRUE(window_.Create(80, 50));
  window_.Fill(0x123456);
  // A part of the buffer: the window shows it at the viewport offset.
  const RectRecord part{6, 9, 31, 17};
  EXPECT_NE(Show(c, part), 0);
  ExpectWindow(window_.Read(), 80, 50, [&](int x, int y) {
    const int bx = x - 3, by = y - 5;
    const bool inside = bx >= part.x && bx < part.x + part.width && by >= part.y && by < part.y + part.height;
    return inside ? PaletteColour(PatternIndex(bx, by)) : 0x123456u;
  });
  device().destroyCameraBuffer(&c.camera);
}

TEST_P(OutputTest, EmptyRectangleShowsNothing) {
  TestCamera c(20, 10);
  ASSERT_TRUE(Create(c));
  DrawPattern(c);
  ASSERT_TRUE(window_.Create(20, 10));
  window_.Fill(0x010203);
  for (RectRecord rect : {RectRecord{0, 0, 0, 10}, RectRecord{0, 0, 20, 0}, RectRecord{2, 2, -3, 4}}) {
    const int answer = Show(c, rect);
    // The DIB section flushes GDI and answers that; the others do nothing.
    if (GetParam().method == kOutputDibSection) {
      EXPECT_NE(answer, 0);
    } else {
      EXPECT_EQ(answer, 0);
    }
  }
  for (uint32_t p : window_.Read()) ASSERT_EQ(p, 0x010203u);
  device().destroyCameraBuffer(&c.camera);
}

TEST_P(OutputTest, StretchingDoublesAndFollowsTheTruncatingArithmetic) {
  TestCamera c(24, 16);
  c.camera.viewportX = 1;
  c.camera.viewportY = 2;
  ASSERT_TRUE(Create(c));
  DrawPattern(c);
  ASSERT_TRUE(window_.Create(60, 40));
  // Twice the size in both dimensions: every buffer pixel becomes a 2 x 2 block.
  ASSERT_EQ(SetStretch(c, 48, 32), 1);
  window_.Fill(0x777777);
  const RectRecord part{4, 6, 10, 8};
  EXPECT_NE(Show(c, part), 0);
  ExpectWindow(window_.Read(), 60, 40, [](int x, int y) {
    // Target: x 2 * 4 + 1 = 9 for 20 pixels, y 2 * 6 + 2 = 14 for 16 rows.
    const bool inside = x >= 9 && x < 29 && y >= 14 && y < 30;
    return inside ? PaletteColour(PatternIndex(4 + (x - 9) / 2, 6 + (y - 14) / 2)) : 0x777777u;
  });

  // Stretch in one dimension only still stretches: 24 x 32 with rows doubled.
  ASSERT_EQ(SetStretch(c, 24, 32), 1);
  window_.Fill(0x777777);
  EXPECT_NE(Show(c, RectRecord{0, 0, 24, 16}), 0);
  ExpectWindow(window_.Read(), 60, 40, [](int x, int y) {
    const bool inside = x >= 1 && x < 25 && y >= 2 && y < 34;
    return inside ? PaletteColour(PatternIndex(x - 1, (y - 2) / 2)) : 0x777777u;
  });

  // The target rectangle truncates: 3 * 36 / 24 = 4.5 -> 4, 5 * 36 / 24 = 7.5 -> 7.
  ASSERT_EQ(SetStretch(c, 36, 16), 1);
  window_.Fill(0x777777);
  EXPECT_NE(Show(c, RectRecord{3, 0, 5, 16}), 0);
  const std::vector<uint32_t> shown = window_.Read();
  for (int x = 0; x < 60; ++x) {
    const bool inside = x >= 4 + 1 && x < 4 + 1 + 7;
    EXPECT_EQ(shown[5 * 60 + x] != 0x777777u, inside) << x;
  }

  // The camera's own size, or -1 in either dimension, is a plain copy.
  for (auto [w, h] : {std::pair{24, 16}, std::pair{-1, 32}, std::pair{48, -1}}) {
    ASSERT_EQ(SetStretch(c, w, h), 1);
    window_.Fill(0x777777);
    EXPECT_NE(Show(c, RectRecord{0, 0, 24, 16}), 0);
    SCOPED_TRACE(testing::Message() << w << " x " << h);
    ExpectWindow(window_.Read(), 60, 40, [](int x, int y) {
      const bool inside = x >= 1 && x < 25 && y >= 2 && y < 18;
      return inside ? PaletteColour(PatternIndex(x - 1, y - 2)) : 0x777777u;
    });
  }
  device().destroyCameraBuffer(&c.camera);
}

TEST_P(OutputTest, RefreshCarriesNewPaletteColoursToTheWindow) {
  TestCamera c(32, 8);
  ASSERT_TRUE(Create(c));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) c.Row(y)[x] = static_cast<uint8_t>(100 + x);
  uint8_t entries[4 * 32];
  for (int i = 0; i < 32; ++i) {
    entries[4 * i] = static_cast<uint8_t>(8 * i);
    entries[4 * i + 1] = static_cast<uint8_t>(255 - 8 * i);
    entries[4 * i + 2] = 77;
    entries[4 * i + 3] = 0;
  }
  ASSERT_EQ(device().setPaletteEntries(100, 32, entries), 1);
  // The refresh rewrites colours, never pixels.
  std::vector<uint8_t> before;
  for (int y = 0; y < 8; ++y) before.insert(before.end(), c.Row(y), c.Row(y) + 32);
  // The background follows the refresh too: pure white finds the nearest entry.
  RgbRecord white{0xFFFF, 0xFFFF, 0xFFFF};
  c.camera.backgroundColour = device().packColour(&white);
  c.camera.backgroundIndex = -1;
  device().refreshBackground(&c.camera);
  const uint8_t linearWhite[3] = {255, 255, 255};
  EXPECT_EQ(c.camera.backgroundIndex, device().nearestColour(linearWhite));
  EXPECT_GE(c.camera.backgroundIndex, 10);
  for (int y = 0; y < 8; ++y) ASSERT_TRUE(std::equal(c.Row(y), c.Row(y) + 32, before.begin() + 32 * y)) << y;

  ASSERT_TRUE(window_.Create(32, 8));
  EXPECT_NE(Show(c, RectRecord{0, 0, 32, 8}), 0);
  ExpectWindow(window_.Read(), 32, 8,
               [](int x, int) { return static_cast<uint32_t>(8 * x) << 16 | (255 - 8 * x) << 8 | 77; });
  device().destroyCameraBuffer(&c.camera);
}

TEST_P(OutputTest, HostOwnedBufferGetsOnlyARowTable) {
  std::vector<uint8_t> memory(40 * 10, 0);
  TestCamera c(40, 10, 0);
  c.raster.pixels = memory.data() + 9 * 40;
  c.raster.stride = -40;
  c.raster.height = 10;
  void* hostPrivate = &memory;
  c.raster.devicePrivate = hostPrivate;
  ASSERT_EQ(GrowDepthBuffer(40, 10), 1);  // so that the row table is the one new block
  const long before = AllocLiveBlocks();
  ASSERT_TRUE(Create(c));
  EXPECT_EQ(AllocLiveBlocks(), before + 1);
  EXPECT_NE(c.camera.rowTable, nullptr);
  EXPECT_NE(c.raster.flags & kRasterRebuildRows, 0);
  EXPECT_EQ(c.raster.devicePrivate, hostPrivate);
  EXPECT_EQ(c.raster.pixels, memory.data() + 9 * 40);
  // beginCamera builds the rows from the host's pixels and stride.
  device().beginCamera(&c.camera, 0);
  EXPECT_EQ(c.raster.flags & kRasterRebuildRows, 0);
  for (int y = 0; y < 10; ++y) EXPECT_EQ(c.Row(y), memory.data() + (9 - y) * 40);
  // No OutputBuffer: neither a stretch size nor a show.
  EXPECT_EQ(SetStretch(c, 80, 20), 0);
  ASSERT_TRUE(window_.Create(40, 10));
  EXPECT_EQ(Show(c, RectRecord{0, 0, 40, 10}), 0);
  device().destroyCameraBuffer(&c.camera);
  EXPECT_EQ(c.camera.rowTable, nullptr);
  EXPECT_EQ(AllocLiveBlocks(), before);
}

TEST_P(OutputTest, CreationGrowsTheDepthBufferAndFailsCleanly) {
  TestCamera small(300, 200), wide(400, 100);
  ASSERT_TRUE(Create(wide));
  ASSERT_TRUE(Create(small));
  EXPECT_EQ(CurrentDrawTarget().depth.pitch, 1600);
  EXPECT_EQ(CurrentDrawTarget().depth.rows, 200);
  device().destroyCameraBuffer(&small.camera);
  device().destroyCameraBuffer(&wide.camera);
  // Each allocation of a creation fails in turn; nothing is left behind.
  const long before = AllocLiveBlocks();
  for (long n = 1; n <= 4; ++n) {
    TestCamera c(500, 300);  // larger: the depth buffer must grow
    AllocSetHooks({.failAt = n, .failEvery = 0, .placement = -1});
    const int answer = device().createCameraBuffer(&c.camera, 500, 300);
    AllocResetHooks();
    if (answer) {
      device().destroyCameraBuffer(&c.camera);
    } else {
      EXPECT_EQ(c.camera.rowTable, nullptr) << n;
      EXPECT_EQ(DriverOutputBuffer(&c.camera), nullptr) << n;
    }
    EXPECT_LE(AllocLiveBlocks(), before) << n;  // the depth buffer may have been freed for regrowth
  }
}

TEST_P(OutputTest, ShowAnswersZeroWhenTheCopyFails) {
  TestCamera c(16, 16);
  ASSERT_TRUE(Create(c));
  // A device context that no longer exists.
  HDC gone = CreateCompatibleDC(nullptr);
  DeleteDC(gone);
  RectRecord rect{0, 0, 16, 16};
  EXPECT_EQ(device().showCamera(&c.camera, &rect, gone), 0);
  device().destroyCameraBuffer(&c.camera);
}

INSTANTIATE_TEST_SUITE_P(Methods, OutputTest, ::testing::ValuesIn(Configurations()), ConfigurationName());

}  // namespace
}  // namespace output_test
