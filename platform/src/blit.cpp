// Bit-block transfers between DCs and from packed DIBs. Every pixel goes
// through its source's colour table into the destination's format, so a
// window holds the RGB colours it would show. The screen DC draws nowhere.
#include <algorithm>
#include <cstdlib>

#include "machine.h"

using namespace platform;

namespace {

// Rows of a packed DIB as a surface, scans firstScan onward held in memory.
struct PackedDib {
  Layout layout;
  Surface surface;
};

bool ReadPackedDib(const BITMAPINFO* info, const void* bits, UINT usage, const Dc* dest, UINT firstScan, UINT lines,
                   PackedDib* dib) {
  if (!info || !bits) return false;
  const BITMAPINFOHEADER& h = info->bmiHeader;
  // DIB_PAL_COLORS index the palette selected into the destination, now.
  if (h.biWidth <= 0 || h.biHeight == 0 || !DibLayout(info, usage, SelectedPalette(dest), &dib->layout)) return false;
  const int height = std::abs(int(h.biHeight));
  const int scans = firstScan >= UINT(height) ? 0 : int(std::min<UINT>(lines, height - firstScan));
  dib->surface = Surface{.memory = static_cast<uint8_t*>(const_cast<void*>(bits)),
                         .rowBytes = RowBytesDword(h.biWidth, h.biBitCount),
                         .width = int(h.biWidth),
                         .height = height,
                         .topDown = h.biHeight < 0,
                         .firstScan = int(firstScan),
                         .scans = scans,
                         .layout = &dib->layout};
  return true;
}

// A bottom-up DIB's source rectangle is placed from its lower-left corner.
int64_t TopOfSource(const Surface& dib, int64_t sourceY, int64_t sourceHeight) {
  return dib.topDown ? sourceY : dib.height - sourceY - sourceHeight;
}

}  // namespace

namespace platform {

// Mirroring (negative extents) is not modelled.
BOOL StretchBetween(HDC dest, Rect to, HDC source, Rect from) {
  Dc* destDc = FindDc(dest);
  Dc* sourceDc = FindDc(source);
  if (!destDc || !sourceDc) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (to.width < 0 || to.height < 0 || from.width < 0 || from.height < 0) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  Bitmap* target = TargetOf(*destDc);
  Bitmap* origin = TargetOf(*sourceDc);
  if (!target || !origin) return TRUE;
  // Within one bitmap read from a copy, so overlapping rectangles come out whole.
  Bitmap copy;
  if (target == origin) {
    copy = *origin;
    origin = &copy;
  }
  Transfer(SurfaceOf(*target), to, SurfaceOf(*origin), from);
  return TRUE;
}

}  // namespace platform

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop) {
  if (Enter(kBitBlt)) return FALSE;
  if (rop != SRCCOPY) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return StretchBetween(dest, Rect{x, y, width, height}, source, Rect{sourceX, sourceY, width, height});
}

BOOL WINAPI StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                       int sourceWidth, int sourceHeight, DWORD rop) {
  if (Enter(kStretchBlt)) return FALSE;
  if (rop != SRCCOPY) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  return StretchBetween(dest, Rect{x, y, width, height}, source, Rect{sourceX, sourceY, sourceWidth, sourceHeight});
}

// Answers the scans from startScan up to the top of the source rectangle,
// as Wine counts them.
int WINAPI SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                             UINT startScan, UINT lines, const VOID* bits, const BITMAPINFO* info, UINT usage) {
  if (Enter(kSetDIBitsToDevice)) return 0;
  Dc* dest = FindDc(dc);
  if (!dest) return Fail(ERROR_INVALID_HANDLE, 0);
  PackedDib dib;
  if (!ReadPackedDib(info, bits, usage, dest, startScan, lines, &dib)) return Fail(ERROR_INVALID_PARAMETER, 0);
  const int w = int(width);
  const int h = int(height);
  if (Bitmap* target = TargetOf(*dest))
    Transfer(SurfaceOf(*target), Rect{x, y, w, h}, dib.surface,
             Rect{sourceX, TopOfSource(dib.surface, sourceY, h), w, h});
  const int64_t reached = std::min<int64_t>(int64_t{startScan} + dib.surface.scans, int64_t{sourceY} + h) - startScan;
  return int(std::clamp<int64_t>(reached, 0, INT32_MAX));
}

// Answers the DIB's height, as Wine does.
int WINAPI StretchDIBits(HDC dc, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                         int sourceHeight, const VOID* bits, const BITMAPINFO* info, UINT usage, DWORD rop) {
  if (Enter(kStretchDIBits)) return 0;
  Dc* dest = FindDc(dc);
  if (!dest) return Fail(ERROR_INVALID_HANDLE, 0);
  PackedDib dib;
  if (rop != SRCCOPY || width < 0 || height < 0 || sourceWidth < 0 || sourceHeight < 0 ||
      !ReadPackedDib(info, bits, usage, dest, 0, ~0u, &dib))
    return Fail(ERROR_INVALID_PARAMETER, 0);
  if (Bitmap* target = TargetOf(*dest))
    Transfer(SurfaceOf(*target), Rect{x, y, width, height}, dib.surface,
             Rect{sourceX, TopOfSource(dib.surface, sourceY, sourceHeight), sourceWidth, sourceHeight});
  return dib.surface.height;
}
