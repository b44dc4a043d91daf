// Headers with room for a full colour table, and 256-entry palettes, for
// the platform tests of both builds.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>

// A header followed by a colour table or masks; a table of 0x00RRGGBB
// words has the byte order of RGBQUADs.
struct Info {
  BITMAPINFOHEADER header;
  uint32_t extra[256];
};

inline Info Header(int width, int height, int bitCount, DWORD compression = BI_RGB) {
  Info info;
  std::memset(&info, 0, sizeof info);
  info.header.biSize = sizeof(BITMAPINFOHEADER);
  info.header.biWidth = width;
  info.header.biHeight = height;
  info.header.biPlanes = 1;
  info.header.biBitCount = WORD(bitCount);
  info.header.biCompression = compression;
  return info;
}

inline const BITMAPINFO* AsInfo(const Info& info) { return reinterpret_cast<const BITMAPINFO*>(&info); }
inline BITMAPINFO* AsInfo(Info& info) { return reinterpret_cast<BITMAPINFO*>(&info); }

// A palette whose entry i is entry(i).
inline HPALETTE MakePalette(PALETTEENTRY (*entry)(int)) {
  struct {
    WORD version = 0x300;
    WORD count = 256;
    PALETTEENTRY entries[256];
  } logical;
  for (int i = 0; i < 256; ++i) logical.entries[i] = entry(i);
  return CreatePalette(reinterpret_cast<const LOGPALETTE*>(&logical));
}

inline PALETTEENTRY Grey(int i) { return {BYTE(i), BYTE(i), BYTE(i), 0}; }
// Red falling, green rising, blue at half green.
inline PALETTEENTRY Ramp(int i) { return {BYTE(255 - i), BYTE(i), BYTE(i / 2), PC_NOCOLLAPSE}; }
