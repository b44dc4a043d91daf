// The run-time binding of "wing32.dll". The driver never links it: open and
// probe load it when they consider the WinG output (LoadWinG, output.h),
// close unloads it; the WinG output method calls through it.
#pragma once

#include <windows.h>

// The published WinG signatures.
typedef HDC(WINAPI* WinGCreateDCFn)();
typedef BOOL(WINAPI* WinGRecommendDIBFormatFn)(BITMAPINFO* format);
typedef HBITMAP(WINAPI* WinGCreateBitmapFn)(HDC dc, const BITMAPINFO* header, void** bits);
typedef void*(WINAPI* WinGGetDIBPointerFn)(HBITMAP bitmap, BITMAPINFO* header);
typedef UINT(WINAPI* WinGGetDIBColorTableFn)(HDC dc, UINT start, UINT count, RGBQUAD* colours);
typedef UINT(WINAPI* WinGSetDIBColorTableFn)(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
typedef HPALETTE(WINAPI* WinGCreateHalftonePaletteFn)();
typedef HBRUSH(WINAPI* WinGCreateHalftoneBrushFn)(HDC dc, COLORREF colour, int ditherType);
typedef BOOL(WINAPI* WinGBitBltFn)(HDC destination, int x, int y, int width, int height, HDC source, int sourceX,
                                   int sourceY);
typedef BOOL(WINAPI* WinGStretchBltFn)(HDC destination, int x, int y, int width, int height, HDC source,
                                       int sourceX, int sourceY, int sourceWidth, int sourceHeight);

// The ten functions in the order they are resolved, X(field, published
// name); all ten must resolve, although three are never called.
#define RAMP8_WING_FUNCTIONS(X)                     \
  X(createDC, WinGCreateDC)                         \
  X(recommendDIBFormat, WinGRecommendDIBFormat)     \
  X(createBitmap, WinGCreateBitmap)                 \
  X(getDIBPointer, WinGGetDIBPointer)               \
  X(getDIBColorTable, WinGGetDIBColorTable)         \
  X(setDIBColorTable, WinGSetDIBColorTable)         \
  X(createHalftonePalette, WinGCreateHalftonePalette) \
  X(createHalftoneBrush, WinGCreateHalftoneBrush)   \
  X(bitBlt, WinGBitBlt)                             \
  X(stretchBlt, WinGStretchBlt)

struct WinGBinding {
  HMODULE module;  // NULL when not loaded
#define RAMP8_WING_FIELD(field, name) name##Fn field;
  RAMP8_WING_FUNCTIONS(RAMP8_WING_FIELD)
#undef RAMP8_WING_FIELD
};
extern WinGBinding gWinG;
