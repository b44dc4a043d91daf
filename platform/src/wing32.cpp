// The stand-in's "wing32.dll": the ten WinG functions over the stand-in's
// own memory DCs and DIB sections, reachable only through LoadLibraryA and
// GetProcAddress, as on Windows.
#include <cstring>

#include "machine.h"

using namespace platform;

namespace {

HDC WINAPI WinGCreateDC() {
  if (Enter(kWinGCreateDC)) return nullptr;
  return NewMemoryDc();
}

// An 8-bit format in the orientation the display prefers; Wine's answers a
// width of 320 and leaves the sizes after the header 0.
BOOL WINAPI WinGRecommendDIBFormat(BITMAPINFO* format) {
  if (Enter(kWinGRecommendDIBFormat)) return FALSE;
  if (!format) return FALSE;
  BITMAPINFOHEADER& h = format->bmiHeader;
  h = BITMAPINFOHEADER{};
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = 320;
  h.biHeight = gPlatform.machine.winGTopDown ? -1 : 1;
  h.biPlanes = 1;
  h.biBitCount = 8;
  h.biCompression = BI_RGB;
  return TRUE;
}

HBITMAP WINAPI WinGCreateBitmap(HDC dc, const BITMAPINFO* header, void** bits) {
  if (Enter(kWinGCreateBitmap)) return nullptr;
  return NewDibSection(dc, header, DIB_RGB_COLORS, bits);
}

// Fills a header describing the bitmap, not its colour table. Like Wine's,
// it gives the height as positive whichever way the rows run.
void* WINAPI WinGGetDIBPointer(HBITMAP handle, BITMAPINFO* header) {
  if (Enter(kWinGGetDIBPointer)) return nullptr;
  Bitmap* bitmap = LiveBitmap(handle);
  if (!bitmap || !bitmap->dib) return nullptr;
  if (header) {
    BITMAPINFOHEADER& h = header->bmiHeader;
    h = BITMAPINFOHEADER{};
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = bitmap->width;
    h.biHeight = bitmap->height;
    h.biPlanes = 1;
    h.biBitCount = WORD(bitmap->layout.bitCount);
    h.biCompression = BI_RGB;
    h.biSizeImage = DWORD(bitmap->rowBytes * bitmap->height);
    h.biClrUsed = bitmap->layout.bitCount <= 8 ? 1u << bitmap->layout.bitCount : 0;
  }
  return bitmap->memory.data();
}

UINT WINAPI WinGGetDIBColorTable(HDC dc, UINT start, UINT count, RGBQUAD* colours) {
  if (Enter(kWinGGetDIBColorTable)) return 0;
  return GetSectionColours(dc, start, count, colours);
}

UINT WINAPI WinGSetDIBColorTable(HDC dc, UINT start, UINT count, const RGBQUAD* colours) {
  if (Enter(kWinGSetDIBColorTable)) return 0;
  return SetSectionColours(dc, start, count, colours);
}

HPALETTE WINAPI WinGCreateHalftonePalette() {
  if (Enter(kWinGCreateHalftonePalette)) return nullptr;
  uint32_t colours[256];
  DefaultColours(8, colours);
  PALETTEENTRY entries[256];
  for (int i = 0; i < 256; ++i) entries[i] = {BYTE(colours[i] >> 16), BYTE(colours[i] >> 8), BYTE(colours[i]), 0};
  return NewPalette(entries, 256);
}

// A brush object only: nothing here paints with brushes.
HBRUSH WINAPI WinGCreateHalftoneBrush(HDC dc, COLORREF colour, int) {
  if (Enter(kWinGCreateHalftoneBrush)) return nullptr;
  if (!FindDc(dc)) return nullptr;
  void* handle = NewHandle();
  gPlatform.brushes[reinterpret_cast<uintptr_t>(handle)] = colour;
  return static_cast<HBRUSH>(handle);
}

BOOL WINAPI WinGBitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY) {
  if (Enter(kWinGBitBlt)) return FALSE;
  return StretchBetween(dest, Rect{x, y, width, height}, source, Rect{sourceX, sourceY, width, height});
}

BOOL WINAPI WinGStretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                           int sourceWidth, int sourceHeight) {
  if (Enter(kWinGStretchBlt)) return FALSE;
  return StretchBetween(dest, Rect{x, y, width, height}, source, Rect{sourceX, sourceY, sourceWidth, sourceHeight});
}

template <class F>
FARPROC Export(F function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

const FARPROC kWinGExports[kWinGFunctionCount] = {
    Export(WinGCreateDC),         Export(WinGRecommendDIBFormat), Export(WinGCreateBitmap),
    Export(WinGGetDIBPointer),    Export(WinGGetDIBColorTable),   Export(WinGSetDIBColorTable),
    Export(WinGCreateHalftonePalette), Export(WinGCreateHalftoneBrush),
    Export(WinGBitBlt),           Export(WinGStretchBlt)};

}  // namespace

namespace platform {

// In the order of the Function list, which is the order a caller resolves them.
const char* const kWinGNames[kWinGFunctionCount] = {
    "WinGCreateDC",         "WinGRecommendDIBFormat", "WinGCreateBitmap",          "WinGGetDIBPointer",
    "WinGGetDIBColorTable", "WinGSetDIBColorTable",   "WinGCreateHalftonePalette", "WinGCreateHalftoneBrush",
    "WinGBitBlt",           "WinGStretchBlt"};

FARPROC WinGFunction(int index) { return kWinGExports[index]; }

}  // namespace platform
