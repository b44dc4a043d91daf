// Camera begin: the drawing state every primitive reads until the next begin.
#include "../raster/raster.h"
#include "device.h"

// Entries 8..15 repeat 0..7: a row pointer at phase 0..7 reads 8 entries unwrapped.
#define RAMP8_DITHER_ROW(a, b, c, d, e, f, g, h) a, b, c, d, e, f, g, h, a, b, c, d, e, f, g, h
const uint32_t ditherTableX[16] = {RAMP8_DITHER_ROW(0x08022002, 0x08222882, 0x0802A020, 0x0822AAA0,
                                                    0x0802200A, 0x0822288A, 0x0802A028, 0x0822AAA8)};
const uint32_t ditherTableY[16] = {RAMP8_DITHER_ROW(0x0C033003, 0x0C333CC3, 0x0C03F030, 0x0C33FFF0,
                                                    0x0C03300F, 0x0C333CCF, 0x0C03F03C, 0x0C33FFFC)};
const uint32_t ditherTableX2[16] = {RAMP8_DITHER_ROW(0x080220A8, 0x0822AA02, 0x0802A082, 0x08222820,
                                                     0x080220A0, 0x0822AA0A, 0x0802A08A, 0x08222828)};
const uint32_t ditherTableY2[16] = {RAMP8_DITHER_ROW(0x0C033003, 0x0C333CC3, 0x0C03F030, 0x0C33FFF0,
                                                     0x0C03300F, 0x0C333CCF, 0x0C03F03C, 0x0C33FFFC)};
#undef RAMP8_DITHER_ROW

int SLOT BaseBeginCamera(CameraRecord* camera, int) {
  gDevice.currentPitch = camera->raster->stride;
  gDevice.currentRowTable = camera->rowTable;
  gDevice.cameraWidthFixed = static_cast<int>(static_cast<uint32_t>(camera->width) << 16);
  gDevice.cameraHeightFixed = static_cast<int>(static_cast<uint32_t>(camera->height) << 16);
  // A parallel-only camera (projection bit 1) never selects perspective handlers.
  gDevice.handlerMask = (~camera->projection & 2) | 5;
  gDevice.ditherRowX = ditherTableX + (camera->viewportX & 7);
  gDevice.ditherRowY = ditherTableY + (camera->viewportY & 7);
  gDevice.ditherRowX2 = ditherTableX2 + (camera->viewportX & 7);
  gDevice.ditherRowY2 = ditherTableY2 + (camera->viewportY & 7);
  return 1;
}

int SLOT BeginCamera(CameraRecord* camera, int ignored) {
  RasterRecord* raster = camera->raster;
  if (raster->flags & kRasterRebuildRows) {
    // Integer addresses: a bottom-up raster walks down from its top row.
    const intptr_t top = reinterpret_cast<intptr_t>(raster->pixels);
    for (int i = 0; i < raster->height; ++i)
      camera->rowTable[i] = reinterpret_cast<uint8_t*>(top + static_cast<intptr_t>(i) * raster->stride);
    raster->flags &= ~kRasterRebuildRows;
  }
  BaseBeginCamera(camera, ignored);
  gSpan.ditherRowX = gDevice.ditherRowX;
  gSpan.ditherRowX2 = gDevice.ditherRowX2;
  gSpan.fillPitch = raster->stride;
  return 1;
}
