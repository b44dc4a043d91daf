// Output method 3: a WinG bitmap in a WinG DC, always 8 bits deep, in the
// orientation WinG recommends unless the host chose one.
#include "../entry/alloc.h"
#include "buffer.h"
#include "wing_binding.h"

// Builds a camera's 8-bit WinG drawing buffer, copies it to a window and refreshes its colour
// table. Creation claims an OutputBuffer first, then gathers the DC, header, bitmap and bits; a
// failure on the way hands AbandonCameraBuffer whatever exists by then. No failure exit follows a
// successful HoldBitmap, and showing blits from the buffer's memoryDC. The calls go through gWinG,
// so LoadWinG must have succeeded before.
int SLOT WinGCreateCameraBuffer(CameraRecord* camera, int width, int height) {
  OutputBuffer* b = nullptr;
  BufferLayout layout;
  const BufferStart start = StartCameraBuffer(camera, width, height, &b, &layout);
  // A host-owned buffer counts as success with nothing to build; otherwise the answer is 0.
  if (start != kStartMade) return start == kStartHostOwned;
  HDC dc = gWinG.createDC();
  if (!dc) return AbandonCameraBuffer(camera, b);
  auto* info = static_cast<BITMAPINFO*>(DriverAllocZero(kHeaderWithColoursBytes));
  if (!info) return AbandonCameraBuffer(camera, b, dc);
  if (!gWinG.recommendDIBFormat(info)) return AbandonCameraBuffer(camera, b, dc, info);
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biBitCount = 8;
  if (gOutput.winGOrientation) h.biHeight = gOutput.winGOrientation;
  // Read before biHeight is overwritten with the real height; a host's choice, too, counts only by
  // its sign.
  const bool topDown = h.biHeight < 0;
  h.biWidth = layout.rowWidth;
  // The recommendation carries only a direction (+1 or -1).
  h.biHeight = topDown ? -height : height;
  h.biClrUsed = 256;
  h.biClrImportant = 256;

  RGBQUAD* quads = info->bmiColors;
  PALETTEENTRY entries[256] = {};
  // The system entries come from the palette; a table without them would show them black.
  if (gOutput.palette && !GetPaletteEntries(gOutput.palette, 0, 256, entries))
    return AbandonCameraBuffer(camera, b, dc, info);
  for (int i = 0; i < 256; ++i) quads[i] = RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
  // Must follow the loop, which writes all 256 entries and would undo it.
  DriverColoursToQuads(quads);

  HBITMAP bitmap = gWinG.createBitmap(dc, info, nullptr);
  if (!bitmap) return AbandonCameraBuffer(camera, b, dc, info);
  auto* bits = static_cast<uint8_t*>(gWinG.getDIBPointer(bitmap, info));
  if (!bits) return AbandonCameraBuffer(camera, b, dc, info, bitmap);
  if (!HoldBitmap(b, dc, bits, info, bitmap)) return AbandonCameraBuffer(camera, b, dc, info, bitmap);
  RasterRecord* raster = camera->raster;
  if (topDown) {
    FinishCameraBuffer(camera, b, bits, layout.rowBytes, layout, height);
    raster->flags &= ~kRasterBottomUp;
  } else {
    // The top row is the last in memory and the step goes back: with height 200 and rowBytes 320,
    // it starts at bits + 63680 and steps by -320.
    FinishCameraBuffer(camera, b, bits + (height - 1) * layout.rowBytes, -layout.rowBytes, layout, height);
    raster->flags |= kRasterBottomUp;
  }
  camera->bufferDC = dc;
  return 1;
}

int SLOT WinGShowCamera(CameraRecord* camera, RectRecord* rect, HostHdc window) {
  if (!rect || rect->width <= 0 || rect->height <= 0) return 0;
  HDC dc = static_cast<HDC>(window);
  const OutputBuffer* b = PrepareShow(camera, dc);
  if (!b) return 0;
  const ShowTarget t = ShowTargetOf(camera, b, rect);
  if (t.stretched)
    return gWinG.stretchBlt(dc, t.x, t.y, t.width, t.height, b->memoryDC, rect->x, rect->y, rect->width,
                            rect->height);
  return gWinG.bitBlt(dc, t.x, t.y, t.width, t.height, b->memoryDC, rect->x, rect->y);
}

void SLOT WinGRefreshBackground(CameraRecord* camera) { RefreshColourTable(camera, gWinG.setDIBColorTable); }
