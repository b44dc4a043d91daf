#include "buffer.h"

#include <cstdint>

#include "../colour/colour.h"
#include "../device/device.h"
#include "../entry/alloc.h"

namespace {

// Rows of the width rounded up to 4 pixels at the render depth; the image,
// with the largest header in front, and the depth buffer grown for the
// camera must fit a block. The row table (4 bytes a row) is never larger
// than the image, whose rows are at least 4 bytes.
bool LayoutFits(int width, int height, BufferLayout* layout) {
  if (width < 1 || height < 1) return false;
  const int64_t rowWidth = (int64_t{width} + 3) & ~int64_t{3};
  int64_t rowBits, image, block;
  if (!SizeProduct(rowWidth, RenderDepth(), &rowBits) || !SizeProduct(rowBits / 8, height, &image) ||
      !SizeSum(image, kHeaderWithColoursBytes, &block) || !DepthBufferFits(width, height))
    return false;
  layout->rowWidth = static_cast<int>(rowWidth);
  layout->rowBytes = static_cast<int>(rowBits / 8);
  return true;
}

}  // namespace

// The raster's record, when it is one the driver made and holds.
OutputBuffer* DriverOutputBuffer(const CameraRecord* camera) {
  if (!camera || !camera->raster || !camera->raster->devicePrivate) return nullptr;
  for (const CameraEntry* entry = CameraEntries(); entry; entry = entry->next)
    if (entry->outputBuffer == camera->raster->devicePrivate) return static_cast<OutputBuffer*>(entry->outputBuffer);
  return nullptr;
}

BufferStart StartCameraBuffer(CameraRecord* camera, int width, int height, OutputBuffer** buffer,
                              BufferLayout* layout) {
  if (!camera || !camera->raster || !LayoutFits(width, height, layout)) return kStartFailed;
  // A second creation for the same camera replaces the first.
  DestroyCameraBuffer(camera);
  if (!GrowDepthBuffer(width, height)) return kStartFailed;
  CameraEntry* entry = AddCameraEntry(camera, width, height);
  if (!entry) return kStartFailed;
  if (!camera->ownsBuffer) {
    camera->raster->flags |= kRasterRebuildRows;
    return kStartHostOwned;
  }
  auto* b = static_cast<OutputBuffer*>(DriverAllocZero(sizeof(OutputBuffer)));
  if (!b) {
    RemoveCameraEntry(entry);
    return kStartFailed;
  }
  b->stretchWidth = -1;
  b->stretchHeight = -1;
  *buffer = b;
  return kStartMade;
}

int AbandonCameraBuffer(CameraRecord* camera, OutputBuffer* buffer, HDC dc, BITMAPINFO* info, HBITMAP bitmap) {
  if (bitmap) DeleteObject(bitmap);
  DriverFree(info);
  if (dc) DeleteDC(dc);
  RemoveCameraEntry(FindCameraEntry(camera));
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
  raster->depth = RenderDepth();
  raster->devicePrivate = buffer;
  // beginCamera rebuilds rows only for host-owned buffers, so the table is
  // complete from here on.
  for (int i = 0; i < height; ++i) camera->rowTable[i] = top + i * stride;
  FindCameraEntry(camera)->outputBuffer = buffer;
}

void SLOT DestroyCameraBuffer(CameraRecord* camera) {
  CameraEntry* entry = FindCameraEntry(camera);
  if (!entry) return;
  if (auto* b = static_cast<OutputBuffer*>(entry->outputBuffer)) {
    if (b->memoryDC)
      ReleaseBitmapAndDC(b);
    else
      DriverFree(b->bitmapInfo);  // the DIB blit's one block
    DriverFree(b);
  }
  RemoveCameraEntry(entry);
}

int Saturated(int64_t value) {
  return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int>(value);
}

// In 64 bits, so that host numbers near the ends of the int range place the
// rectangle at the end of the range instead of wrapping around; within the
// range the results are the 32-bit ones.
ShowTarget ShowTargetOf(const CameraRecord* camera, const OutputBuffer* buffer, const RectRecord* rect) {
  const int64_t sw = buffer->stretchWidth, sh = buffer->stretchHeight;
  const int64_t w = camera->width, h = camera->height;
  // A size the host set in either dimension stretches; the quotients truncate.
  if (sw != -1 && sh != -1 && (sw != w || sh != h) && w > 0 && h > 0)
    return ShowTarget{Saturated(sw * rect->x / w + camera->viewportX), Saturated(sh * rect->y / h + camera->viewportY),
                      Saturated(sw * rect->width / w), Saturated(sh * rect->height / h), true};
  return ShowTarget{Saturated(int64_t{rect->x} + camera->viewportX), Saturated(int64_t{rect->y} + camera->viewportY),
                    rect->width, rect->height, false};
}

bool HoldBitmap(OutputBuffer* buffer, HDC dc, uint8_t* bits, BITMAPINFO* info, HBITMAP bitmap) {
  HGDIOBJ previous = SelectObject(dc, bitmap);
  if (!previous) return false;
  buffer->memoryDC = dc;
  buffer->bits = bits;
  buffer->bitmapInfo = info;
  buffer->bitmap = bitmap;
  buffer->previousObject = previous;
  return true;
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
  if (gOutput.paletteDevice && SelectPalette(window, gOutput.palette, gOutput.paletteBackground))
    RealizePalette(window);
  return buffer;
}

void DriverColoursToQuads(RGBQUAD* quads) {
  const DriverPalette& colours = Palette();
  for (int i = kFirstDriverEntry; i <= kLastDriverEntry; ++i)
    quads[i] = RGBQUAD{colours.blue[i], colours.green[i], colours.red[i], 0};
}

void RefreshColourTable(CameraRecord* camera, ColourTableSetter set) {
  if (DriverOutputBuffer(camera)) {
    RGBQUAD quads[256];
    DriverColoursToQuads(quads);
    set(static_cast<HDC>(camera->bufferDC), kFirstDriverEntry, kDriverEntries, quads + kFirstDriverEntry);
  }
  BaseRefreshBackground(camera);
}

void FillEightBitColourTable(BITMAPINFO* header) {
  if (gOutput.paletteDevice) {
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
  h.biBitCount = static_cast<WORD>(RenderDepth());
  h.biCompression = compression;
  h.biSizeImage = imageBytes;
  h.biXPelsPerMeter = 1;
  h.biYPelsPerMeter = 1;
  if (RenderDepth() == 8) {
    h.biClrUsed = 256;
    h.biClrImportant = 256;
    FillEightBitColourTable(info);
  }
}
