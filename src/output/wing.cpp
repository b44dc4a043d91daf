// Output method 3: a WinG bitmap in a WinG DC, always 8 bits deep, in the
// orientation WinG recommends unless the host chose one.
#include "../colour/colour.h"
#include "../device/device.h"
#include "../entry/alloc.h"
#include "../windows/front.h"
#include "../windows/wing.h"
#include "buffer.h"

int SLOT WinGCreateCameraBuffer(CameraRecord* camera, int width, int height) {
  OutputBuffer* b = nullptr;
  BufferLayout layout;
  switch (StartCameraBuffer(camera, width, height, &b, &layout)) {
    case kStartFailed: return 0;
    case kStartHostOwned: return 1;
    case kStartMade: break;
  }
  HDC dc = gWinG.createDC();
  if (!dc) {
    AbandonCameraBuffer(camera, b);
    return 0;
  }
  auto* info = static_cast<BITMAPINFO*>(DriverAllocZero(kHeaderWithColoursBytes));
  if (!info) {
    DeleteDC(dc);
    AbandonCameraBuffer(camera, b);
    return 0;
  }
  if (!gWinG.recommendDIBFormat(info)) {
    DriverFree(info);
    DeleteDC(dc);
    AbandonCameraBuffer(camera, b);
    return 0;
  }
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biBitCount = 8;
  if (gWindows.winGOrientation) h.biHeight = gWindows.winGOrientation;
  const bool topDown = h.biHeight < 0;
  h.biWidth = layout.rowWidth;
  // The recommendation carries only a direction (+1 or -1).
  h.biHeight = topDown ? -height : height;
  h.biClrUsed = 256;
  h.biClrImportant = 256;

  RGBQUAD* quads = info->bmiColors;
  PALETTEENTRY entries[256] = {};
  if (gWindows.hPalette) GetPaletteEntries(static_cast<HPALETTE>(gWindows.hPalette), 0, 256, entries);
  for (int i = 0; i < 256; ++i) quads[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  DriverColoursToQuads(quads);

  HBITMAP bitmap = gWinG.createBitmap(dc, info, nullptr);
  if (!bitmap) {
    DriverFree(info);
    DeleteDC(dc);
    AbandonCameraBuffer(camera, b);
    return 0;
  }
  auto* bits = static_cast<uint8_t*>(gWinG.getDIBPointer(bitmap, info));
  if (!bits) {
    DeleteObject(bitmap);
    DriverFree(info);
    DeleteDC(dc);
    AbandonCameraBuffer(camera, b);
    return 0;
  }
  b->memoryDC = dc;
  b->bits = bits;
  b->bitmapInfo = info;
  b->bitmap = bitmap;
  b->previousObject = SelectObject(dc, bitmap);
  RasterRecord* raster = camera->raster;
  if (topDown) {
    FinishCameraBuffer(camera, b, bits, layout.rowBytes, layout, height);
    raster->flags &= ~kRasterBottomUp;
  } else {
    FinishCameraBuffer(camera, b, bits + (height - 1) * layout.rowBytes, -layout.rowBytes, layout, height);
    raster->flags |= kRasterBottomUp;
  }
  camera->bufferDC = dc;
  return 1;
}

void SLOT WinGDestroyCameraBuffer(CameraRecord* camera) {
  OutputBuffer* b = DriverOutputBuffer(camera);
  if (b) {
    SelectObject(b->memoryDC, b->previousObject);
    DeleteObject(b->bitmap);
    DeleteDC(b->memoryDC);
    DriverFree(b->bitmapInfo);
  }
  EndCameraBuffer(camera, b);
}

int SLOT WinGShowCamera(CameraRecord* camera, RectRecord* rect, HostHdc window) {
  if (rect->width <= 0 || rect->height <= 0) return 0;
  const OutputBuffer* b = DriverOutputBuffer(camera);
  if (!b) return 0;
  HDC dc = static_cast<HDC>(window);
  RealizeOnWindow(dc);
  const ShowTarget t = ShowTargetOf(camera, b, rect);
  if (t.stretched)
    return gWinG.stretchBlt(dc, t.x, t.y, t.width, t.height, b->memoryDC, rect->x, rect->y, rect->width,
                            rect->height);
  return gWinG.bitBlt(dc, t.x, t.y, t.width, t.height, b->memoryDC, rect->x, rect->y);
}

void SLOT WinGRefreshBackground(CameraRecord* camera) {
  if (DriverOutputBuffer(camera)) {
    RGBQUAD quads[256];
    DriverColoursToQuads(quads);
    gWinG.setDIBColorTable(static_cast<HDC>(camera->bufferDC), 10, 236, quads + 10);
  }
  BaseRefreshBackground(camera);
}
