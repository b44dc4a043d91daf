// Whole-buffer operations: background fill, backdrop and camera copies, and
// the depth clear. All of them trust their rectangles to lie inside the buffers.
#include <cstring>

#include "../entry/alloc.h"
#include "../raster/checked.h"
#include "../raster/raster.h"
#include "internal.h"

namespace {

// 8 bits: one byte a pixel; 15 and 16 bits: two.
int BytesPerPixel() { return gDevice.renderDepth == 15 || gDevice.renderDepth == 16 ? 2 : 1; }

// rows rows of length bytes, pitch apart, set to one byte value: the C
// library's memset, which uses the widest stores the machine has, once for
// the whole block when the rows lie back to back, else once a row.
void SetRows(uint8_t* first, int pitch, int rows, size_t length, int value) {
  if (static_cast<size_t>(pitch < 0 ? -static_cast<int64_t>(pitch) : pitch) == length) {
    std::memset(pitch < 0 ? first + static_cast<ptrdiff_t>(rows - 1) * pitch : first, value, length * rows);
    return;
  }
  for (int y = 0; y < rows; ++y, first += pitch) std::memset(first, value, length);
}

}  // namespace

int SLOT FillRect(CameraRecord* camera, RectRecord* rect) {
  const DrawFrame& frame = CurrentDrawTarget().frame;
  // No camera begun (or its buffer destroyed since): there is nothing to fill.
  if (!camera || !rect || !frame.rows) return 0;
  if (rect->width <= 0 || rect->height <= 0) return 1;
  if (!RAMP8_CHECK(CheckedFrameRect(__func__, rect->x, rect->y, rect->width, rect->height))) return 1;
  const int b = BytesPerPixel();
  const uint32_t pattern = b == 1 ? (camera->backgroundIndex & 0xFFu) * 0x01010101u
                                  : (camera->backgroundColour & 0xFFFFu) * 0x00010001u;
  uint8_t* row = frame.rows[rect->y] + rect->x * b;
  const int length = rect->width * b;
  if ((pattern & 0xFF) * 0x01010101u == pattern) {
    SetRows(row, frame.pitch, rect->height, static_cast<size_t>(length), static_cast<int>(pattern & 0xFF));
    return 1;
  }
  for (int y = 0; y < rect->height; ++y, row += frame.pitch) FillRow(row, length, pattern);
  return 1;
}

void SLOT CopyBackdropRect(CameraRecord* camera, RectRecord* source, int x, int y) {
  const DrawFrame& frame = CurrentDrawTarget().frame;
  if (!camera || !source || !frame.rows) return;
  const RasterRecord* backdrop = camera->backdrop;
  if (!backdrop || !backdrop->pixels || source->width <= 0 || source->height <= 0) return;
  if (!RAMP8_CHECK(CheckedFrameRect(__func__, x, y, source->width, source->height) &&
                   CheckedRasterRect(__func__, CheckedBuffer::kBackdrop, source->x, source->y, source->width,
                                     source->height, backdrop->width, backdrop->height)))
    return;
  const int b = BytesPerPixel();
  uint8_t* dest = frame.rows[y] + x * b;
  const uint8_t* src = backdrop->pixels + source->y * backdrop->stride + source->x * b;
  const size_t length = static_cast<size_t>(source->width) * b;
  for (int row = 0; row < source->height; ++row) {
    std::memcpy(dest, src, length);
    src += backdrop->stride;
    dest += frame.pitch;
  }
}

RasterRecord* SLOT CopyCameraToRaster(CameraRecord* camera, RasterRecord* destination) {
  if (!camera || !destination || !camera->raster || !camera->raster->pixels || !destination->pixels)
    return nullptr;
  const RasterRecord* source = camera->raster;
  const size_t length = camera->width > 0 ? static_cast<size_t>(camera->width) * BytesPerPixel() : 0;
  const uint8_t* src = source->pixels;
  uint8_t* dest = destination->pixels;
  for (int row = 0; row < camera->height; ++row) {
    std::memcpy(dest, src, length);
    src += source->stride;
    dest += destination->stride;
  }
  return destination;
}

// Exactly the rectangle's 32-bit entries; 0 is the farthest depth.
void SLOT ClearDepthRect(RectRecord* rect) {
  const DrawDepth& depth = CurrentDrawTarget().depth;
  if (!depth.buffer || !rect || rect->width <= 0 || rect->height <= 0) return;
  if (!RAMP8_CHECK(CheckedDepthRect(__func__, rect->x, rect->y, rect->width, rect->height))) return;
  uint8_t* row = depth.buffer + rect->y * depth.pitch + rect->x * 4;
  SetRows(row, depth.pitch, rect->height, static_cast<size_t>(rect->width) * 4, 0);
}

void SLOT ClearDepthNothing(RectRecord*) {}
