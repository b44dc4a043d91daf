// importBitmap: a GDI bitmap read row by row, bottom row first, through the
// row import of the colour code.
#include <windows.h>

#include <algorithm>

#include "../colour/colour.h"
#include "../entry/alloc.h"
#include "front.h"

namespace {

constexpr int kMaxSide = 0xFFFF;  // the answer's 16 bits

int ImportDepth(int bitsPerPixel) {
  return bitsPerPixel <= 1 ? 1 : bitsPerPixel <= 4 ? 4 : bitsPerPixel <= 8 ? 8 : 24;
}

}  // namespace

// The answer carries the width and the height in 16 bits each. A failure
// leaves no block behind: the image gets back the fields it came with and
// pixels NULL, ready for another import.
int SLOT WindowsImportBitmap(BitmapSource* source, int flags, RasterRecord* image) {
  // A record still holding a block would be written over as if it were new.
  if (!source || !image || image->pixels) return 0;
  flags |= kImportUpsideDown;  // rows arrive bottom-up
  HDC dc = static_cast<HDC>(source->dc);
  HBITMAP bitmap = static_cast<HBITMAP>(source->bitmap);
  RealizePalette(dc);
  BITMAP object;
  if (!GetObject(bitmap, sizeof object, &object)) return 0;
  const int depth = ImportDepth(object.bmPlanes * object.bmBitsPixel);
  const int width = object.bmWidth, height = object.bmHeight;
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
  image->flags |= kRasterConverted;
  // Strips of 128 x 128 frames at 8 bits are texture sets: never resampled.
  if (width == 128 && height % 128 == 0 && depth == 8) flags &= ~kImportResample;

  const int colours = depth <= 8 ? 1 << depth : 0;
  auto* info = static_cast<BITMAPINFO*>(DriverAllocZero(sizeof(BITMAPINFOHEADER) + 4 * colours));
  if (!info) return 0;
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = sizeof(BITMAPINFOHEADER);
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(depth);
  // Without its colour table an indexed bitmap would come out black.
  if (!GetDIBits(dc, bitmap, 0, 1, nullptr, info, DIB_RGB_COLORS)) {
    DriverFree(info);
    return 0;
  }

  // The row as GDI delivers it, and room for the row import to widen it in
  // place to 3 bytes per pixel over a width rounded up to 8.
  const size_t packedBytes = (static_cast<size_t>(width) * depth + 31) / 32 * 4;
  const size_t expandedBytes = static_cast<size_t>((width + 7) & ~7) * 3;
  auto* row = static_cast<uint8_t*>(DriverAlloc(std::max(packedBytes, expandedBytes)));
  if (!row) {
    DriverFree(info);
    return 0;
  }
  if (image->palette)
    for (int i = 0; i < colours; ++i) {
      const RGBQUAD& q = info->bmiColors[i];
      image->palette[3 * i] = q.rgbRed;
      image->palette[3 * i + 1] = q.rgbGreen;
      image->palette[3 * i + 2] = q.rgbBlue;
    }
  const RasterRecord before = *image;
  int answer = static_cast<int>(static_cast<uint32_t>(width) << 16 | static_cast<uint32_t>(height));
  for (int r = 0; r < height; ++r) {
    if (!GetDIBits(dc, bitmap, r, 1, row, info, DIB_RGB_COLORS) ||
        !ImportRow(row, width, height, depth, r, image, flags)) {
      answer = 0;
      break;
    }
  }
  if (!answer) {
    DriverFree(image->pixels);
    image->pixels = nullptr;
    image->width = before.width;
    image->height = before.height;
    image->stride = before.stride;
    image->depth = before.depth;
  }
  DriverFree(row);
  DriverFree(info);
  return answer;
}
