// Bitmaps made with GDI calls for importBitmap: a DIB section with its colour
// table (not selected into any DC, so GetDIBits may read it) and a memory DC.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

struct SourceBitmap {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  uint8_t* bits = nullptr;
  int width = 0, height = 0, depth = 0, stride = 0;

  // Rows bottom-up in memory, as GDI keeps them.
  bool Make(int w, int h, int bitsPerPixel, const std::vector<RGBQUAD>& colours) {
    width = w;
    height = h;
    depth = bitsPerPixel;
    stride = (w * bitsPerPixel + 31) / 32 * 4;
    dc = CreateCompatibleDC(nullptr);
    std::vector<uint8_t> block(sizeof(BITMAPINFOHEADER) + 4 * 256, 0);
    auto* info = reinterpret_cast<BITMAPINFO*>(block.data());
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = w;
    info->bmiHeader.biHeight = h;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = static_cast<WORD>(bitsPerPixel);
    info->bmiHeader.biClrUsed = static_cast<DWORD>(colours.size());
    for (size_t i = 0; i < colours.size(); ++i) info->bmiColors[i] = colours[i];
    void* memory = nullptr;
    bitmap = CreateDIBSection(dc, info, DIB_RGB_COLORS, &memory, nullptr, 0);
    bits = static_cast<uint8_t*>(memory);
    return dc && bitmap;
  }

  // Pixel (x, y), y from the top: an index, or 0xRRGGBB at 24 bits.
  void Set(int x, int y, uint32_t value) {
    uint8_t* row = bits + (height - 1 - y) * stride;
    switch (depth) {
      case 1:
        row[x >> 3] = static_cast<uint8_t>((row[x >> 3] & ~(0x80 >> (x & 7))) | (value & 1) << (7 - (x & 7)));
        break;
      case 4:
        row[x >> 1] = static_cast<uint8_t>(x & 1 ? (row[x >> 1] & 0xF0) | value : (row[x >> 1] & 0x0F) | value << 4);
        break;
      case 8: row[x] = static_cast<uint8_t>(value); break;
      default:
        row[3 * x] = static_cast<uint8_t>(value);  // blue first
        row[3 * x + 1] = static_cast<uint8_t>(value >> 8);
        row[3 * x + 2] = static_cast<uint8_t>(value >> 16);
    }
  }

  SourceBitmap() = default;
  SourceBitmap(const SourceBitmap&) = delete;
  SourceBitmap& operator=(const SourceBitmap&) = delete;
  ~SourceBitmap() {
    if (bitmap) DeleteObject(bitmap);
    if (dc) DeleteDC(dc);
  }
};

// Colour i of a table of n: red i, green 3i, blue 255 - i.
inline std::vector<RGBQUAD> RampColours(int n) {
  std::vector<RGBQUAD> colours(n);
  for (int i = 0; i < n; ++i)
    colours[i] = RGBQUAD{static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3), static_cast<BYTE>(i), 0};
  return colours;
}

// Pattern values that tell rows and columns apart at every depth.
inline uint32_t PatternValue(int x, int y, int bitsPerPixel) {
  if (bitsPerPixel == 24) return static_cast<uint32_t>((x * 9) & 255) << 16 | ((y * 5) & 255) << 8 | ((x + y) & 255);
  return static_cast<uint32_t>(x * 3 + y * 5) & ((1u << bitsPerPixel) - 1);
}
