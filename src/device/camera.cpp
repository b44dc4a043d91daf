// Camera begin: the frame every primitive draws into until the next begin.
#include "../entry/alloc.h"
#include "../raster/raster.h"
#include "internal.h"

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

namespace {

uint8_t** RowsOf(CameraEntry* entry) { return reinterpret_cast<uint8_t**>(entry + 1); }

}  // namespace

CameraEntry* AddCameraEntry(CameraRecord* camera, int width, int height) {
  int64_t rows, bytes;
  if (width < 1 || height < 1 || !SizeProduct(height, sizeof(uint8_t*), &rows) ||
      !SizeSum(sizeof(CameraEntry), rows, &bytes))
    return nullptr;
  auto* entry = static_cast<CameraEntry*>(DriverAlloc(static_cast<size_t>(bytes)));
  if (!entry) return nullptr;
  *entry = CameraEntry{camera, width, height, nullptr, gDevice.cameras};
  gDevice.cameras = entry;
  camera->rowTable = RowsOf(entry);
  return entry;
}

CameraEntry* FindCameraEntry(const CameraRecord* camera) {
  for (CameraEntry* entry = gDevice.cameras; entry; entry = entry->next)
    if (entry->camera == camera) return entry;
  return nullptr;
}

void RemoveCameraEntry(CameraEntry* entry) {
  if (!entry) return;
  CameraEntry** link = &gDevice.cameras;
  while (*link != entry) link = &(*link)->next;
  *link = entry->next;
  // Drawing after the buffer is gone finds no rows rather than freed ones.
  if (CurrentDrawTarget().frame.rows == RowsOf(entry)) {
    DrawFrame frame = CurrentDrawTarget().frame;
    frame.rows = nullptr;
    SetDrawFrame(frame);
  }
  entry->camera->rowTable = nullptr;
  DriverFree(entry);
}

int SLOT BaseBeginCamera(CameraRecord* camera, int) {
  if (!camera || !camera->raster) return 0;
  const int phaseX = camera->viewportX & 7, phaseY = camera->viewportY & 7;
  SetDrawFrame(DrawFrame{
      .rows = camera->rowTable,
      .pitch = camera->raster->stride,
      .widthFixed = static_cast<int>(static_cast<uint32_t>(camera->width) << 16),
      .heightFixed = static_cast<int>(static_cast<uint32_t>(camera->height) << 16),
      // A parallel-only camera (projection bit 1) never selects perspective handlers.
      .handlerMask = HandlerMaskOf(camera->projection),
      .ditherRowX = ditherTableX + phaseX,
      .ditherRowY = ditherTableY + phaseY,
      .ditherRowX2 = ditherTableX2 + phaseX,
      .ditherRowY2 = ditherTableY2 + phaseY,
  });
  return 1;
}

int SLOT BeginCamera(CameraRecord* camera, int ignored) {
  // A camera whose buffer was never made has no rows to draw into; the
  // drawing state stays as it was.
  if (!camera || !camera->raster || !camera->rowTable) return 0;
  RasterRecord* raster = camera->raster;
  if (raster->flags & kRasterRebuildRows) {
    // The host's raster height may pass the rows its table was made with.
    int rows = raster->height;
    const CameraEntry* entry = FindCameraEntry(camera);
    if (entry && rows > entry->height) rows = entry->height;
    // Unsigned addresses: a bottom-up raster walks down from its top row, and
    // a host stride that wraps the address space wraps here as it would there.
    const uintptr_t top = reinterpret_cast<uintptr_t>(raster->pixels);
    const uintptr_t stride = static_cast<uintptr_t>(raster->stride);
    for (int i = 0; i < rows; ++i)
      camera->rowTable[i] = reinterpret_cast<uint8_t*>(top + static_cast<uintptr_t>(i) * stride);
    raster->flags &= ~kRasterRebuildRows;
  }
  BaseBeginCamera(camera, ignored);
  return 1;
}
