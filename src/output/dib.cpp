// Output method 1: a plain DIB in the driver's memory, header first and pixels
// after it in one block, copied with SetDIBitsToDevice or StretchDIBits.
#include "../device/device.h"
#include "../entry/alloc.h"
#include "buffer.h"

int SLOT DibCreateCameraBuffer(CameraRecord* camera, int width, int height) {
  OutputBuffer* b = nullptr;
  BufferLayout layout;
  const BufferStart start = StartCameraBuffer(camera, width, height, &b, &layout);
  if (start != kStartMade) return start == kStartHostOwned;
  const int imageBytes = layout.rowBytes * height;
  const int infoBytes = RenderDepth() == 8 ? kHeaderWithColoursBytes : kHeaderBytes;
  auto* block = static_cast<uint8_t*>(DriverAllocZero(static_cast<size_t>(imageBytes) + infoBytes));
  if (!block) return AbandonCameraBuffer(camera, b);
  auto* info = reinterpret_cast<BITMAPINFO*>(block);
  WriteBufferHeader(info, layout, height, BI_RGB, imageBytes);
  b->bits = block + infoBytes;
  b->bitmapInfo = info;
  FinishCameraBuffer(camera, b, b->bits + (height - 1) * layout.rowBytes, -layout.rowBytes, layout, height);
  camera->bufferDC = block;  // no DC exists: the header stands in for it
  return 1;
}

int SLOT DibShowCamera(CameraRecord* camera, RectRecord* rect, HostHdc window) {
  if (!rect || rect->width <= 0 || rect->height <= 0) return 0;
  HDC dc = static_cast<HDC>(window);
  const OutputBuffer* b = PrepareShow(camera, dc);
  if (!b) return 0;
  const RasterRecord* raster = camera->raster;
  // The lowest address of the bottom-up bitmap.
  const uint8_t* start = raster->pixels + raster->stride * (raster->height - 1);
  const UINT usage = gOutput.paletteDevice ? DIB_PAL_COLORS : DIB_RGB_COLORS;
  // Source rows of a bottom-up DIB count from its last row.
  const int sourceY = Saturated(int64_t{raster->height} - rect->y - rect->height);
  const ShowTarget t = ShowTargetOf(camera, b, rect);
  if (t.stretched)
    return StretchDIBits(dc, t.x, t.y, t.width, t.height, rect->x, sourceY, rect->width, rect->height, start,
                         b->bitmapInfo, usage, SRCCOPY);
  return SetDIBitsToDevice(dc, t.x, t.y, rect->width, rect->height, rect->x, sourceY, 0, raster->height, start,
                           b->bitmapInfo, usage);
}

void SLOT DibRefreshBackground(CameraRecord* camera) {
  const OutputBuffer* b = DriverOutputBuffer(camera);
  if (b && RenderDepth() == 8 && !gOutput.paletteDevice) DriverColoursToQuads(b->bitmapInfo->bmiColors);
  BaseRefreshBackground(camera);
}
