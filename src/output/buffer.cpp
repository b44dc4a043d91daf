#include "buffer.h"

#include "../colour/colour.h"
#include "../device/device.h"
#include "../entry/alloc.h"
#include "../windows/front.h"

namespace {

struct OutputState {
  OutputBuffer* made;  // buffers the driver created and has not destroyed
};
OutputState gOutput;

void FreeRowTable(CameraRecord* camera) {
  DriverFree(camera->rowTable);
  camera->rowTable = nullptr;
}

}  // namespace

OutputBuffer* DriverOutputBuffer(const CameraRecord* camera) {
  if (!camera || !camera->raster) return nullptr;
  for (OutputBuffer* b = gOutput.made; b; b = b->nextMade)
    if (b == camera->raster->devicePrivate) return b;
  return nullptr;
}

BufferStart StartCameraBuffer(CameraRecord* camera, int width, int height, OutputBuffer** buffer,
                              BufferLayout* layout) {
  if (!GrowDepthBuffer(width, height)) return kStartFailed;
  camera->rowTable = static_cast<uint8_t**>(DriverAlloc(static_cast<size_t>(height) * sizeof(uint8_t*)));
  if (!camera->rowTable) return kStartFailed;
  if (!camera->ownsBuffer) {
    camera->raster->flags |= kRasterRebuildRows;
    return kStartHostOwned;
  }
  auto* b = static_cast<OutputBuffer*>(DriverAllocZero(sizeof(OutputBuffer)));
  if (!b) {
    FreeRowTable(camera);
    return kStartFailed;
  }
  b->stretchWidth = -1;
  b->stretchHeight = -1;
  *buffer = b;
  layout->rowWidth = (width + 3) & ~3;
  layout->rowBytes = layout->rowWidth * gWindows.renderDepth / 8;
  return kStartMade;
}

int AbandonCameraBuffer(CameraRecord* camera, OutputBuffer* buffer, HDC dc, BITMAPINFO* info, HBITMAP bitmap) {
  if (bitmap) DeleteObject(bitmap);
  DriverFree(info);
  if (dc) DeleteDC(dc);
  FreeRowTable(camera);
  DriverFree(buffer);
  return 0;
}

void FinishCameraBuffer(CameraRecord* camera, OutputBuffer* buffer, uint8_t* top, int stride,
                        const BufferLayout& layout, int height) {
  RasterRecord* raster = camera->raster;
  raster->pixels = top;
  raster->width = layout.rowWidth;
  raster->stride = stride;
  raster->height = height;
  raster->depth = gWindows.renderDepth;
  raster->devicePrivate = buffer;
  // beginCamera rebuilds rows only for host-owned buffers, so the table is
  // complete from here on.
  for (int i = 0; i < height; ++i) camera->rowTable[i] = top + i * stride;
  buffer->nextMade = gOutput.made;
  gOutput.made = buffer;
}

void EndCameraBuffer(CameraRecord* camera, OutputBuffer* buffer) {
  if (buffer) {
    OutputBuffer** link = &gOutput.made;
    while (*link != buffer) link = &(*link)->nextMade;
    *link = buffer->nextMade;
    DriverFree(buffer);
  }
  FreeRowTable(camera);
}

ShowTarget ShowTargetOf(const CameraRecord* camera, const OutputBuffer* buffer, const RectRecord* rect) {
  const int sw = buffer->stretchWidth, sh = buffer->stretchHeight;
  const int w = camera->width, h = camera->height;
  // A size the host set in either dimension stretches; the quotients truncate.
  if (sw != -1 && sh != -1 && (sw != w || sh != h) && w > 0 && h > 0)
    return ShowTarget{sw * rect->x / w + camera->viewportX, sh * rect->y / h + camera->viewportY,
                      sw * rect->width / w, sh * rect->height / h, true};
  return ShowTarget{rect->x + camera->viewportX, rect->y + camera->viewportY, rect->width, rect->height, false};
}

void HoldBitmap(OutputBuffer* buffer, HDC dc, uint8_t* bits, BITMAPINFO* info, HBITMAP bitmap) {
  buffer->memoryDC = dc;
  buffer->bits = bits;
  buffer->bitmapInfo = info;
  buffer->bitmap = bitmap;
  buffer->previousObject = SelectObject(dc, bitmap);
}

void ReleaseBitmapAndDC(OutputBuffer* buffer) {
  SelectObject(buffer->memoryDC, buffer->previousObject);
  DeleteObject(buffer->bitmap);
  DeleteDC(buffer->memoryDC);
  DriverFree(buffer->bitmapInfo);
}

const OutputBuffer* PrepareShow(const CameraRecord* camera, HDC window) {
  const OutputBuffer* buffer = DriverOutputBuffer(camera);
  if (!buffer) return nullptr;
  if (gWindows.paletteDevice &&
      SelectPalette(window, static_cast<HPALETTE>(gWindows.hPalette), gWindows.paletteBackground))
    RealizePalette(window);
  return buffer;
}

void DriverColoursToQuads(RGBQUAD* quads) {
  for (int i = 10; i <= 245; ++i)
    quads[i] = RGBQUAD{gPalette.blue[i], gPalette.green[i], gPalette.red[i], 0};
}

void RefreshColourTable(CameraRecord* camera, ColourTableSetter set) {
  if (DriverOutputBuffer(camera)) {
    RGBQUAD quads[256];
    DriverColoursToQuads(quads);
    set(static_cast<HDC>(camera->bufferDC), 10, 236, quads + 10);
  }
  BaseRefreshBackground(camera);
}

void FillEightBitColourTable(BITMAPINFO* header) {
  if (gWindows.paletteDevice) {
    auto* indices = reinterpret_cast<WORD*>(header->bmiColors);
    for (int i = 0; i < 256; ++i) indices[i] = static_cast<WORD>(i);
    return;
  }
  RGBQUAD* quads = header->bmiColors;
  for (int i = 0; i < 256; ++i) quads[i] = RGBQUAD{};
  DriverColoursToQuads(quads);
}

void WriteBufferHeader(BITMAPINFO* info, const BufferLayout& layout, int height, DWORD compression,
                       DWORD imageBytes) {
  BITMAPINFOHEADER& h = info->bmiHeader;
  h.biSize = kHeaderBytes;
  h.biWidth = layout.rowWidth;
  h.biHeight = height;  // bottom-up
  h.biPlanes = 1;
  h.biBitCount = static_cast<WORD>(gWindows.renderDepth);
  h.biCompression = compression;
  h.biSizeImage = imageBytes;
  h.biXPelsPerMeter = 1;
  h.biYPelsPerMeter = 1;
  if (gWindows.eightBitRender) {
    h.biClrUsed = 256;
    h.biClrImportant = 256;
    FillEightBitColourTable(info);
  }
}
