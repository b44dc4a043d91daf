// Output method 2: a DIB section selected into a memory DC, copied to the
// window with BitBlt or StretchBlt.
#include "../device/device.h"
#include "../entry/alloc.h"
#include "buffer.h"

namespace {

constexpr int kMasksBytes = kHeaderBytes + 3 * 4;

}  // namespace

int SLOT SectionCreateCameraBuffer(CameraRecord* camera, int width, int height) {
  OutputBuffer* b = nullptr;
  BufferLayout layout;
  const BufferStart start = StartCameraBuffer(camera, width, height, &b, &layout);
  if (start != kStartMade) return start == kStartHostOwned;
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return AbandonCameraBuffer(camera, b);
  // Palette-relative colours are resolved through the DC's palette when the
  // section is made: without the driver's palette they would be the wrong ones.
  if (gOutput.paletteDevice) {
    if (!SelectPalette(dc, gOutput.palette, TRUE)) return AbandonCameraBuffer(camera, b, dc);
    RealizePalette(dc);
  }
  const int depth = RenderDepth();
  const int infoBytes = depth == 8 ? kHeaderWithColoursBytes : depth == 16 ? kMasksBytes : kHeaderBytes;
  auto* info = static_cast<BITMAPINFO*>(DriverAllocZero(infoBytes));
  if (!info) return AbandonCameraBuffer(camera, b, dc);
  WriteBufferHeader(info, layout, height, depth == 8 ? BI_RGB : BI_BITFIELDS, 0);
  if (depth == 16) {
    auto* masks = reinterpret_cast<DWORD*>(info->bmiColors);
    masks[0] = 0xF800;
    masks[1] = 0x07E0;
    masks[2] = 0x001F;
  }
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, info, gOutput.paletteDevice ? DIB_PAL_COLORS : DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
  if (!bitmap) return AbandonCameraBuffer(camera, b, dc, info);
  if (!HoldBitmap(b, dc, static_cast<uint8_t*>(bits), info, bitmap)) return AbandonCameraBuffer(camera, b, dc, info, bitmap);
  // Bottom-up: the top row is the last in memory.
  FinishCameraBuffer(camera, b, b->bits + (height - 1) * layout.rowBytes, -layout.rowBytes, layout, height);
  camera->bufferDC = dc;
  return 1;
}

int SLOT SectionShowCamera(CameraRecord* camera, RectRecord* rect, HostHdc window) {
  if (!rect) return 0;
  if (rect->width <= 0 || rect->height <= 0) return GdiFlush();
  HDC dc = static_cast<HDC>(window);
  const OutputBuffer* b = PrepareShow(camera, dc);
  if (!b) return 0;
  const ShowTarget t = ShowTargetOf(camera, b, rect);
  if (t.stretched)
    return StretchBlt(dc, t.x, t.y, t.width, t.height, b->memoryDC, rect->x, rect->y, rect->width, rect->height,
                      SRCCOPY);
  // A failed blit answers 0; its error stays readable through GetLastError.
  return BitBlt(dc, t.x, t.y, t.width, t.height, b->memoryDC, rect->x, rect->y, SRCCOPY);
}

void SLOT SectionRefreshBackground(CameraRecord* camera) { RefreshColourTable(camera, SetDIBColorTable); }
