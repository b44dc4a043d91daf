// GDI behaviour the driver relies on, checked in both builds: under Wine
// against the real GDI, on Linux against the stand-in, so the two agree.
// The expected values were read off Wine first.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "dib_info.h"
#if !defined(_WIN32)
#include "platform_control.h"
#endif

namespace {

// What a test reads back: a 32-bit top-down DIB section in a memory DC,
// standing for a window in both builds.
struct Canvas {
  Canvas(int width, int height, uint32_t fill = 0xEEEEEE) : width(width) {
    dc = CreateCompatibleDC(nullptr);
    const Info info = Header(width, -height, 32);
    void* bits = nullptr;
    bitmap = CreateDIBSection(dc, AsInfo(info), DIB_RGB_COLORS, &bits, nullptr, 0);
    pixels = static_cast<uint32_t*>(bits);
    previous = SelectObject(dc, bitmap);
    for (int i = 0; i < width * height; ++i) pixels[i] = fill;
  }
  ~Canvas() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  uint32_t At(int x, int y) const { return pixels[y * width + x] & 0xFFFFFF; }

  int width;
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  uint32_t* pixels;
};

// A DIB section selected into a memory DC of its own.
struct Section {
  Section(const Info& info, UINT usage = DIB_RGB_COLORS, HDC maker = nullptr) {
    dc = CreateCompatibleDC(nullptr);
    void* memory = nullptr;
    bitmap = CreateDIBSection(maker ? maker : dc, AsInfo(info), usage, &memory, nullptr, 0);
    bits = static_cast<uint8_t*>(memory);
    previous = SelectObject(dc, bitmap);
  }
  ~Section() {
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ previous;
  uint8_t* bits;
};

class Gdi : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(_WIN32)
    PlatformReset();
#endif
  }
};

TEST_F(Gdi, DefaultMachineIsTheOneWineShows) {
  EXPECT_EQ(GetVersion(), 0x1DB10106u);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  PALETTEENTRY entries[256];
  EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, entries), 0u);
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 1024);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 779);
}

// Each format's pixels reach a 32-bit surface as the colours they stand for,
// top row first whichever way the rows run in memory.
TEST_F(Gdi, DibFormatsReachTheCanvasAsTheirColours) {
  struct Case {
    int bitCount;
    DWORD compression;
    std::vector<uint32_t> extra;   // colour table or masks
    uint32_t firstRow, secondRow;  // raw pixel 0 of the rows at the lower addresses
    uint32_t firstColour, secondColour;
  };
  std::vector<uint32_t> table8(256);
  table8[200] = 0xABCDEF;
  table8[3] = 0x102030;
  const Case cases[] = {
      {1, BI_RGB, {0x000000, 0x00FF80}, 0x80, 0x00, 0x00FF80, 0x000000},
      {4, BI_RGB, {0, 0, 0, 0, 0, 0x123456, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x654321}, 0x50, 0xF0, 0x123456, 0x654321},
      {8, BI_RGB, table8, 200, 3, 0xABCDEF, 0x102030},
      {16, BI_RGB, {}, 0x7FFF, 0x4210, 0xFFFFFF, 0x848484},
      {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, 0xFFFF, 0x8410, 0xFFFFFF, 0x848284},
      {24, BI_RGB, {}, 0x332211, 0x0000FF, 0x332211, 0x0000FF},
      {32, BI_RGB, {}, 0xAABBCC, 0x010203, 0xAABBCC, 0x010203},
      {32, BI_BITFIELDS, {0x0000FF, 0x00FF00, 0xFF0000}, 0x112233, 0x0000FF, 0x332211, 0xFF0000},
  };
  for (const Case& c : cases) {
    for (const bool topDown : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.bitCount << " bits, compression " << c.compression
                                        << (topDown ? ", top-down" : ", bottom-up"));
      Info info = Header(2, topDown ? -2 : 2, c.bitCount, c.compression);
      std::copy(c.extra.begin(), c.extra.end(), info.extra);
      Section section(info);
      ASSERT_NE(section.bits, nullptr);
      const int rowBytes = (2 * c.bitCount + 31) / 32 * 4;
      const size_t pixelBytes = c.bitCount < 8 ? 1 : c.bitCount / 8;
      std::memcpy(section.bits, &c.firstRow, pixelBytes);
      std::memcpy(section.bits + rowBytes, &c.secondRow, pixelBytes);
      Canvas canvas(2, 2);
      ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 2, 2, section.dc, 0, 0, SRCCOPY));
      EXPECT_EQ(canvas.At(0, topDown ? 0 : 1), c.firstColour);
      EXPECT_EQ(canvas.At(0, topDown ? 1 : 0), c.secondColour);
    }
  }
}

// An 8 x 1 strip whose pixel k has red k, stretched along x. Shrinking
// ANDs the pixels a destination pixel gathers (GDI's default mode).
TEST_F(Gdi, StretchingPairsPixelsAsWineDoes) {
  struct Case {
    int from, to;
    std::vector<int> reds;
  };
  const Case cases[] = {
      {3, 7, {0, 0, 1, 1, 1, 2, 2}}, {4, 6, {0, 0, 1, 2, 2, 3}}, {3, 8, {0, 0, 0, 1, 1, 2, 2, 2}},
      {5, 7, {0, 1, 1, 2, 3, 3, 4}}, {7, 3, {0, 0, 4}},          {8, 3, {0, 0, 4}},
      {6, 4, {0, 2, 0, 5}},          {5, 5, {0, 1, 2, 3, 4}},
  };
  Info info = Header(8, 1, 8);
  for (int k = 0; k < 256; ++k) info.extra[k] = uint32_t(k) << 16;
  Section strip(info);
  for (int k = 0; k < 8; ++k) strip.bits[k] = uint8_t(k);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.from << " to " << c.to);
    Canvas byBlt(8, 1), byDib(8, 1);
    ASSERT_TRUE(StretchBlt(byBlt.dc, 0, 0, c.to, 1, strip.dc, 0, 0, c.from, 1, SRCCOPY));
    EXPECT_NE(
        StretchDIBits(byDib.dc, 0, 0, c.to, 1, 0, 0, c.from, 1, strip.bits, AsInfo(info), DIB_RGB_COLORS, SRCCOPY), 0);
    for (int x = 0; x < c.to; ++x) {
      EXPECT_EQ(byBlt.At(x, 0), uint32_t(c.reds[x]) << 16) << "StretchBlt x " << x;
      EXPECT_EQ(byDib.At(x, 0), uint32_t(c.reds[x]) << 16) << "StretchDIBits x " << x;
    }
  }
  // Offsets on both sides; the pixels around the destination stay.
  Canvas canvas(8, 1);
  ASSERT_TRUE(StretchBlt(canvas.dc, 1, 0, 6, 1, strip.dc, 2, 0, 3, 1, SRCCOPY));
  const uint32_t untouched = 0xEEEEEE;
  const uint32_t expected[8] = {untouched, 2 << 16, 2 << 16, 3 << 16, 3 << 16, 4 << 16, 4 << 16, untouched};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(canvas.At(x, 0), expected[x]) << "x " << x;
}

// Source pixels outside the bitmap and destination pixels outside the
// surface are skipped.
TEST_F(Gdi, BlitsClipToBothSurfaces) {
  Info info = Header(4, 1, 8);
  for (int k = 0; k < 256; ++k) info.extra[k] = uint32_t(k) << 16;
  Section strip(info);
  for (int k = 0; k < 4; ++k) strip.bits[k] = uint8_t(10 + k);
  Canvas canvas(6, 1);
  ASSERT_TRUE(BitBlt(canvas.dc, -1, 0, 6, 1, strip.dc, 0, 0, SRCCOPY));
  const uint32_t expected[6] = {11 << 16, 12 << 16, 13 << 16, 0xEEEEEE, 0xEEEEEE, 0xEEEEEE};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(canvas.At(x, 0), expected[x]) << "x " << x;
}

// A whole 8-bit frame copied one to one, both ways up, with the copy
// reaching past the destination's edges and the source's: every pixel that
// has both is its colour, to 32 and 24 bits, and to an 8-bit surface with
// the same colour table its index; the rest is untouched.
TEST_F(Gdi, IndexedFramesCopyOneToOne) {
  constexpr int kWidth = 13, kHeight = 7;
  Info source = Header(kWidth, -kHeight, 8);
  for (int k = 0; k < 256; ++k) source.extra[k] = (uint32_t(k) * 2654435761u) >> 8;
  Section frame(source);
  for (int i = 0; i < 16 * kHeight; ++i) frame.bits[i] = uint8_t(i * 37 + 5);  // rows of 16 bytes
  for (const int bitCount : {32, 24, 8}) {
    for (const bool topDown : {true, false}) {
      SCOPED_TRACE(::testing::Message() << bitCount << " bits, " << (topDown ? "top-down" : "bottom-up"));
      Info info = Header(kWidth, topDown ? -kHeight : kHeight, bitCount);
      std::copy(source.extra, source.extra + 256, info.extra);
      Section target(info);
      const int rowBytes = (kWidth * bitCount + 31) / 32 * 4;
      std::memset(target.bits, 0x5A, size_t(rowBytes) * kHeight);
      // Destination at (-2, 1), source from (1, -1): pixel (x, y) of the
      // target shows source pixel (x + 3, y - 2) where both exist.
      ASSERT_TRUE(BitBlt(target.dc, -2, 1, kWidth, kHeight, frame.dc, 1, -1, SRCCOPY));
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const uint8_t* row = target.bits + (topDown ? y : kHeight - 1 - y) * rowBytes;
          const int sx = x + 3, sy = y - 2;
          const bool copied = sx < kWidth && sy >= 0 && sy < kHeight && y >= 1;
          const uint8_t index = copied ? frame.bits[sy * 16 + sx] : 0;
          if (bitCount == 8) {
            ASSERT_EQ(row[x], copied ? index : 0x5A) << x << "," << y;
          } else {
            const uint8_t* p = row + x * (bitCount / 8);
            const uint32_t got = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
            ASSERT_EQ(got, copied ? source.extra[index] & 0xFFFFFF : 0x5A5A5Au) << x << "," << y;
          }
        }
    }
  }
}

// A bottom-up 4 x 8 DIB whose scan s (counted from the bottom) holds 10 + s
// of the scans passed; the canvas column shows which scan each row got.
TEST_F(Gdi, SetDIBitsToDevicePlacesScansFromTheLowerLeft) {
  struct Case {
    UINT start, lines;
    int sourceY, height;
    int answer;
    const char* column;  // per canvas row: the scan buffer row shown, '-' untouched
  };
  const Case cases[] = {
      {0, 8, 0, 8, 8, "76543210"}, {0, 8, 1, 2, 3, "21------"}, {0, 8, 3, 5, 8, "76543---"},
      {2, 3, 0, 8, 3, "---210--"}, {2, 3, 3, 2, 3, "21------"}, {0, 8, 6, 2, 8, "76------"},
      {0, 4, 0, 8, 4, "----3210"}, {4, 4, 0, 2, 0, "--------"},
  };
  Info info = Header(4, 8, 8);
  for (int k = 0; k < 256; ++k) info.extra[k] = uint32_t(k) << 16;
  uint8_t scans[8 * 4];
  for (int i = 0; i < 32; ++i) scans[i] = uint8_t(10 + i / 4);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "start " << c.start << " lines " << c.lines << " y " << c.sourceY << " height "
                                      << c.height);
    Canvas canvas(4, 8);
    EXPECT_EQ(SetDIBitsToDevice(canvas.dc, 0, 0, 4, c.height, 0, c.sourceY, c.start, c.lines, scans, AsInfo(info),
                                DIB_RGB_COLORS),
              c.answer);
    for (int y = 0; y < 8; ++y) {
      const uint32_t expected = c.column[y] == '-' ? 0xEEEEEE : uint32_t(10 + c.column[y] - '0') << 16;
      EXPECT_EQ(canvas.At(0, y), expected) << "row " << y;
    }
  }
}

TEST_F(Gdi, StretchDIBitsPlacesTheSourceFromTheLowerLeftAndAnswersTheHeight) {
  Info info = Header(4, 8, 8);
  for (int k = 0; k < 256; ++k) info.extra[k] = uint32_t(k) << 16;
  uint8_t scans[8 * 4];
  for (int i = 0; i < 32; ++i) scans[i] = uint8_t(10 + i / 4);
  Canvas canvas(4, 4);
  // Rows 2 and 3 from the bottom, doubled.
  EXPECT_EQ(StretchDIBits(canvas.dc, 0, 0, 4, 4, 0, 2, 4, 2, scans, AsInfo(info), DIB_RGB_COLORS, SRCCOPY), 8);
  const int shown[4] = {13, 13, 12, 12};
  for (int y = 0; y < 4; ++y) EXPECT_EQ(canvas.At(0, y), uint32_t(shown[y]) << 16) << "row " << y;
}

TEST_F(Gdi, GetDIBitsGivesTheColourTableAndScans) {
  Info info = Header(5, 4, 8);
  for (int k = 0; k < 256; ++k) info.extra[k] = uint32_t(k) << 16 | uint32_t(255 - k);
  HDC dc = CreateCompatibleDC(nullptr);
  void* memory = nullptr;
  HBITMAP section = CreateDIBSection(dc, AsInfo(info), DIB_RGB_COLORS, &memory, nullptr, 0);
  ASSERT_NE(section, nullptr);
  auto* bits = static_cast<uint8_t*>(memory);
  for (int r = 0; r < 4; ++r)
    for (int x = 0; x < 5; ++x) bits[r * 8 + x] = uint8_t(16 * r + x);

  // NULL bits: the colour table and the image size only.
  Info asked = Header(5, 4, 8);
  EXPECT_NE(GetDIBits(dc, section, 0, 1, nullptr, AsInfo(asked), DIB_RGB_COLORS), 0);
  EXPECT_EQ(asked.extra[3], info.extra[3]);
  EXPECT_EQ(asked.extra[255], info.extra[255]);
  EXPECT_EQ(asked.header.biSizeImage, 32u);

  // Scan 1 is the second row from the bottom.
  uint8_t row[8] = {};
  EXPECT_EQ(GetDIBits(dc, section, 1, 1, row, AsInfo(asked), DIB_RGB_COLORS), 1);
  EXPECT_EQ(row[0], 16);
  EXPECT_EQ(row[4], 20);
  // Scans past the top are not copied.
  uint8_t rows[8 * 8] = {};
  EXPECT_EQ(GetDIBits(dc, section, 2, 5, rows, AsInfo(asked), DIB_RGB_COLORS), 2);
  EXPECT_EQ(rows[0], 32);
  EXPECT_EQ(rows[8], 48);
  // A top-down request still counts scans from the bottom, and copies them top row first.
  Info topDown = Header(5, -4, 8);
  EXPECT_EQ(GetDIBits(dc, section, 0, 2, rows, AsInfo(topDown), DIB_RGB_COLORS), 2);
  EXPECT_EQ(rows[0], 16);
  EXPECT_EQ(rows[8], 0);
  EXPECT_EQ(GetDIBits(dc, section, 3, 2, rows, AsInfo(topDown), DIB_RGB_COLORS), 1);
  EXPECT_EQ(rows[0], 48);

  // Converted through the table: 24-bit BGR.
  Info rgb = Header(5, 4, 24);
  uint8_t wide[16] = {};
  EXPECT_EQ(GetDIBits(dc, section, 0, 1, wide, AsInfo(rgb), DIB_RGB_COLORS), 1);
  EXPECT_EQ(wide[3], 255 - 1);  // pixel 1 is index 1: blue 254, green 0, red 1
  EXPECT_EQ(wide[4], 0);
  EXPECT_EQ(wide[5], 1);

  // biBitCount 0 asks for the header.
  Info blank = Header(0, 0, 0);
  EXPECT_NE(GetDIBits(dc, section, 0, 0, nullptr, AsInfo(blank), DIB_RGB_COLORS), 0);
  EXPECT_EQ(blank.header.biBitCount, 8);
  EXPECT_EQ(blank.header.biWidth, 5);
  EXPECT_EQ(blank.header.biHeight, 4);
  EXPECT_EQ(blank.header.biSizeImage, 32u);

  // A monochrome bitmap's table is black and white.
  HBITMAP mono = CreateBitmap(5, 3, 1, 1, nullptr);
  Info two = Header(5, 3, 1);
  two.extra[0] = two.extra[1] = 0x123456;
  EXPECT_NE(GetDIBits(dc, mono, 0, 1, nullptr, AsInfo(two), DIB_RGB_COLORS), 0);
  EXPECT_EQ(two.extra[0], 0x000000u);
  EXPECT_EQ(two.extra[1], 0xFFFFFFu);

  EXPECT_TRUE(DeleteObject(mono));
  EXPECT_TRUE(DeleteObject(section));
  EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(Gdi, GetObjectDescribesBitmapsAndPalettes) {
  HDC screen = GetDC(nullptr);
  struct Case {
    const char* what;
    HBITMAP bitmap;
    LONG widthBytes;
    WORD bitsPixel;
  };
  HBITMAP device = CreateCompatibleBitmap(screen, 3, 4);
  HBITMAP mono = CreateBitmap(5, 3, 1, 1, nullptr);
  const Info info = Header(5, -4, 8);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(screen, AsInfo(info), DIB_RGB_COLORS, &bits, nullptr, 0);
  const Case cases[] = {{"device bitmap: WORD rows", device, 12, 32},
                        {"monochrome: WORD rows", mono, 2, 1},
                        {"DIB section: DWORD rows", section, 8, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BITMAP bm;
    EXPECT_EQ(GetObject(c.bitmap, 0, nullptr), int(sizeof(BITMAP)));
    ASSERT_EQ(GetObject(c.bitmap, sizeof bm, &bm), int(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidthBytes, c.widthBytes);
    EXPECT_EQ(bm.bmBitsPixel, c.bitsPixel);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_GT(bm.bmHeight, 0);
    EXPECT_EQ(bm.bmBits, c.bitmap == section ? bits : nullptr);
    EXPECT_TRUE(DeleteObject(c.bitmap));
  }
  HPALETTE palette = MakePalette(Grey);
  WORD count = 0;
  EXPECT_EQ(GetObject(palette, sizeof count, &count), 2);
  EXPECT_EQ(count, 256);
  EXPECT_TRUE(DeleteObject(palette));
  ReleaseDC(nullptr, screen);
}

TEST_F(Gdi, PalettesSelectClampAndDelete) {
  HPALETTE palette = MakePalette(Ramp);
  ASSERT_NE(palette, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HPALETTE first = SelectPalette(dc, palette, TRUE);
  EXPECT_NE(first, nullptr);  // the default palette
  EXPECT_EQ(SelectPalette(dc, palette, FALSE), palette);
  EXPECT_EQ(SelectPalette(dc, nullptr, FALSE), nullptr);

  PALETTEENTRY entries[10];
  EXPECT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), 256u);
  EXPECT_EQ(GetPaletteEntries(palette, 250, 10, entries), 6u);
  EXPECT_EQ(entries[5].peRed, 0);
  EXPECT_EQ(entries[5].peGreen, 255);
  entries[0] = {1, 2, 3, 0};
  EXPECT_EQ(SetPaletteEntries(palette, 250, 10, entries), 6u);
  EXPECT_EQ(SetPaletteEntries(palette, 256, 1, entries), 0u);
  PALETTEENTRY back;
  EXPECT_EQ(GetPaletteEntries(palette, 250, 1, &back), 1u);
  EXPECT_EQ(back.peBlue, 3);

  // Deleting a palette still selected succeeds.
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_TRUE(DeleteDC(dc));
}

// Palette-relative colours of a section come from the DC's palette when it
// is made; later palette changes reach it only through SetDIBColorTable.
TEST_F(Gdi, PaletteRelativeSectionsResolveWhenMade) {
  HPALETTE palette = MakePalette(Ramp);
  HDC maker = CreateCompatibleDC(nullptr);
  HPALETTE previous = SelectPalette(maker, palette, TRUE);
  RealizePalette(maker);
  Info info = Header(4, 1, 8);
  auto* indices = reinterpret_cast<WORD*>(info.extra);
  for (int i = 0; i < 256; ++i) indices[i] = WORD(i);
  {
    Section section(info, DIB_PAL_COLORS, maker);
    ASSERT_NE(section.bits, nullptr);
    section.bits[0] = 20;
    Canvas canvas(1, 1);
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 1, 1, section.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.At(0, 0), 0xEB140Au);

    const PALETTEENTRY changed = {99, 98, 97, 0};
    SetPaletteEntries(palette, 20, 1, &changed);
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 1, 1, section.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.At(0, 0), 0xEB140Au);

    const RGBQUAD quads[3] = {{97, 98, 99, 0}, {1, 2, 3, 0}, {4, 5, 6, 0}};
    EXPECT_EQ(SetDIBColorTable(section.dc, 20, 1, quads), 1u);
    EXPECT_EQ(SetDIBColorTable(section.dc, 254, 3, quads), 2u);
    ASSERT_TRUE(BitBlt(canvas.dc, 0, 0, 1, 1, section.dc, 0, 0, SRCCOPY));
    EXPECT_EQ(canvas.At(0, 0), 0x636261u);
    // No colour table on a 32-bit section.
    EXPECT_EQ(SetDIBColorTable(canvas.dc, 0, 1, quads), 0u);
  }
  SelectPalette(maker, previous, FALSE);
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_TRUE(DeleteDC(maker));
}

// The 15-bit probe's sequence: on a 32-bit display a 16-bit bitmap does not
// fit a memory DC, so the probe never sees its pixel.
TEST_F(Gdi, SixteenBitBitmapsDoNotFitATrueColourDisplay) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP pixel = CreateBitmap(1, 1, 1, 16, nullptr);
  ASSERT_NE(pixel, nullptr);
  EXPECT_EQ(SelectObject(dc, pixel), nullptr);
  EXPECT_TRUE(DeleteObject(pixel));
  // A display-format bitmap fits; SetPixel answers the colour stored.
  HBITMAP device = CreateCompatibleBitmap(screen, 2, 2);
  HGDIOBJ previous = SelectObject(dc, device);
  ASSERT_NE(previous, nullptr);
  EXPECT_EQ(SetPixel(dc, 1, 1, 0x123456), 0x123456u);
  DWORD words[4] = {};
  EXPECT_EQ(GetBitmapBits(device, sizeof words, words), 16);
  EXPECT_EQ(words[3] & 0xFFFFFF, 0x563412u);
  EXPECT_EQ(GetBitmapBits(device, 0, nullptr), 16);
  SelectObject(dc, previous);
  EXPECT_TRUE(DeleteObject(device));
  EXPECT_TRUE(DeleteDC(dc));
  ReleaseDC(nullptr, screen);
}

TEST_F(Gdi, FailuresAnswerTheDocumentedValues) {
  HDC dc = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_FALSE(DeleteDC(dc));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(LoadLibraryA("nosuch.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  Info seven = Header(2, 2, 7);
  void* bits = nullptr;
  EXPECT_EQ(CreateDIBSection(nullptr, AsInfo(seven), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  Info empty = Header(0, 2, 8);
  EXPECT_EQ(CreateDIBSection(nullptr, AsInfo(empty), DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
  Canvas canvas(1, 1);
  EXPECT_FALSE(BitBlt(canvas.dc, 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_EQ(ReleaseDC(nullptr, canvas.dc), 0);
}

// wing32 found by name, its ten functions by name, drawing over its own
// 8-bit DIB sections; bottom-up is what Wine recommends.
TEST_F(Gdi, WinGThroughLoadLibraryAndGetProcAddress) {
  HMODULE module = LoadLibraryA("wing32.dll");
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(LoadLibraryA("WING32"), module);
  const char* const names[] = {
      "WinGCreateDC",         "WinGRecommendDIBFormat", "WinGCreateBitmap",          "WinGGetDIBPointer",
      "WinGGetDIBColorTable", "WinGSetDIBColorTable",   "WinGCreateHalftonePalette", "WinGCreateHalftoneBrush",
      "WinGBitBlt",           "WinGStretchBlt"};
  for (const char* name : names) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  EXPECT_EQ(GetProcAddress(module, "WinGNothing"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));

  auto proc = [&](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
  auto createDC = reinterpret_cast<HDC(WINAPI*)()>(proc("WinGCreateDC"));
  auto recommend = reinterpret_cast<BOOL(WINAPI*)(BITMAPINFO*)>(proc("WinGRecommendDIBFormat"));
  auto createBitmap = reinterpret_cast<HBITMAP(WINAPI*)(HDC, const BITMAPINFO*, void**)>(proc("WinGCreateBitmap"));
  auto pointer = reinterpret_cast<void*(WINAPI*)(HBITMAP, BITMAPINFO*)>(proc("WinGGetDIBPointer"));
  auto setColours = reinterpret_cast<UINT(WINAPI*)(HDC, UINT, UINT, const RGBQUAD*)>(proc("WinGSetDIBColorTable"));
  auto getColours = reinterpret_cast<UINT(WINAPI*)(HDC, UINT, UINT, RGBQUAD*)>(proc("WinGGetDIBColorTable"));
  auto bitBlt = reinterpret_cast<BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int)>(proc("WinGBitBlt"));
  auto stretchBlt =
      reinterpret_cast<BOOL(WINAPI*)(HDC, int, int, int, int, HDC, int, int, int, int)>(proc("WinGStretchBlt"));

  Info format;
  std::memset(&format, 0x33, sizeof format);
  ASSERT_TRUE(recommend(AsInfo(format)));
  EXPECT_EQ(format.header.biSize, 40u);
  EXPECT_EQ(format.header.biBitCount, 8);
  EXPECT_EQ(format.header.biPlanes, 1);
  EXPECT_EQ(format.header.biHeight, 1);

  HDC dc = createDC();
  ASSERT_NE(dc, nullptr);
  Info info = Header(4, -2, 8);
  info.extra[7] = 0x405060;
  void* bits = nullptr;
  HBITMAP bitmap = createBitmap(dc, AsInfo(info), &bits);
  ASSERT_NE(bitmap, nullptr);
  // The header it fills gives the height as positive, even for top-down rows.
  Info described = Header(0, 0, 0);
  EXPECT_EQ(pointer(bitmap, AsInfo(described)), bits);
  EXPECT_EQ(described.header.biWidth, 4);
  EXPECT_EQ(described.header.biHeight, 2);
  EXPECT_EQ(described.header.biBitCount, 8);
  EXPECT_EQ(described.header.biClrUsed, 256u);
  HGDIOBJ previous = SelectObject(dc, bitmap);
  const RGBQUAD colour = {0x30, 0x20, 0x10, 0};
  EXPECT_EQ(setColours(dc, 8, 1, &colour), 1u);
  RGBQUAD back[2];
  EXPECT_EQ(getColours(dc, 7, 2, back), 2u);
  EXPECT_EQ(back[0].rgbRed, 0x40);
  EXPECT_EQ(back[1].rgbRed, 0x10);
  static_cast<uint8_t*>(bits)[0] = 7;  // top row, top-down
  static_cast<uint8_t*>(bits)[1] = 8;
  Canvas canvas(4, 2);
  EXPECT_TRUE(bitBlt(canvas.dc, 0, 0, 2, 1, dc, 0, 0));
  EXPECT_EQ(canvas.At(0, 0), 0x405060u);
  EXPECT_EQ(canvas.At(1, 0), 0x102030u);
  EXPECT_TRUE(stretchBlt(canvas.dc, 0, 0, 4, 2, dc, 0, 0, 2, 1));
  EXPECT_EQ(canvas.At(1, 1), 0x405060u);
  EXPECT_EQ(canvas.At(2, 1), 0x102030u);

  SelectObject(dc, previous);
  EXPECT_TRUE(DeleteObject(bitmap));
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
