// Whole-buffer operations: background fill, backdrop and camera copies, and
// the depth clear. All of them trust their rectangles to lie inside the buffers.
#include <emmintrin.h>

#include <cstring>

#include "../entry/alloc.h"
#include "../raster/checked.h"
#include "device.h"

namespace {

typedef uint32_t __attribute__((may_alias)) AliasedWord;

// 8 bits: one byte a pixel; 15 and 16 bits: two.
int BytesPerPixel() { return gDevice.renderDepth == 15 || gDevice.renderDepth == 16 ? 2 : 1; }

// Head and tail bytes take the pattern byte their address would get from an
// aligned word store, so a 16-bit pattern stays in phase from any even start.
inline void FillBytes(uint8_t* p, uint8_t* end, uint32_t pattern) {
  for (; p < end; ++p) *p = static_cast<uint8_t>(pattern >> (8 * (reinterpret_cast<uintptr_t>(p) & 3)));
}

inline uint8_t* AlignUp(uint8_t* p, uintptr_t to) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + to - 1) & ~(to - 1));
}

}  // namespace

namespace {

inline void FillWords(uint8_t* p, int words, uint32_t pattern) {
  AliasedWord* word = reinterpret_cast<AliasedWord*>(p);
  for (; words > 0; --words) *word++ = pattern;
}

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

void FillRowPlain(uint8_t* start, int length, uint32_t pattern) {
  uint8_t* end = start + length;
  uint8_t* body = AlignUp(start, 4);
  if (body > end) body = end;
  FillBytes(start, body, pattern);
  const int words = static_cast<int>(end - body) >> 2;
  FillWords(body, words, pattern);
  FillBytes(body + 4 * words, end, pattern);
}

// As FillRowPlain, with the 16-byte aligned middle of long rows in wide stores.
void FillRow(uint8_t* start, int length, uint32_t pattern) {
  if (length < 64) {
    FillRowPlain(start, length, pattern);
    return;
  }
  uint8_t* end = start + length;
  uint8_t* p = AlignUp(start, 16);
  if (p != start) {
    uint8_t* word = AlignUp(start, 4);
    FillBytes(start, word, pattern);
    FillWords(word, static_cast<int>(p - word) >> 2, pattern);
  }
  const __m128i wide = _mm_set1_epi32(static_cast<int>(pattern));
  for (; p + 64 <= end; p += 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), wide);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), wide);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), wide);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 48), wide);
  }
  for (; p + 16 <= end; p += 16) _mm_store_si128(reinterpret_cast<__m128i*>(p), wide);
  const int words = static_cast<int>(end - p) >> 2;
  FillWords(p, words, pattern);
  FillBytes(p + 4 * words, end, pattern);
}

int SLOT FillRect(CameraRecord* camera, RectRecord* rect) {
  // No camera begun (or its buffer destroyed since): there is nothing to fill.
  if (!camera || !rect || !gDevice.currentRowTable) return 0;
  if (rect->width <= 0 || rect->height <= 0) return 1;
  if (!RAMP8_CHECK(CheckedFrameRect(__func__, rect->x, rect->y, rect->width, rect->height))) return 1;
  const int b = BytesPerPixel();
  const uint32_t pattern = b == 1 ? (camera->backgroundIndex & 0xFFu) * 0x01010101u
                                  : (camera->backgroundColour & 0xFFFFu) * 0x00010001u;
  uint8_t* row = gDevice.currentRowTable[rect->y] + rect->x * b;
  const int length = rect->width * b;
  if ((pattern & 0xFF) * 0x01010101u == pattern) {
    SetRows(row, gDevice.currentPitch, rect->height, static_cast<size_t>(length), static_cast<int>(pattern & 0xFF));
    return 1;
  }
  for (int y = 0; y < rect->height; ++y, row += gDevice.currentPitch) FillRow(row, length, pattern);
  return 1;
}

void SLOT CopyBackdropRect(CameraRecord* camera, RectRecord* source, int x, int y) {
  if (!camera || !source || !gDevice.currentRowTable) return;
  const RasterRecord* backdrop = camera->backdrop;
  if (!backdrop || !backdrop->pixels || source->width <= 0 || source->height <= 0) return;
  if (!RAMP8_CHECK(CheckedFrameRect(__func__, x, y, source->width, source->height) &&
                   CheckedRasterRect(__func__, CheckedBuffer::kBackdrop, source->x, source->y, source->width,
                                     source->height, backdrop->width, backdrop->height)))
    return;
  const int b = BytesPerPixel();
  uint8_t* dest = gDevice.currentRowTable[y] + x * b;
  const uint8_t* src = backdrop->pixels + source->y * backdrop->stride + source->x * b;
  const size_t length = static_cast<size_t>(source->width) * b;
  for (int row = 0; row < source->height; ++row) {
    std::memcpy(dest, src, length);
    src += backdrop->stride;
    dest += gDevice.currentPitch;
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
  if (!gDevice.depthBuffer || !rect || rect->width <= 0 || rect->height <= 0) return;
  if (!RAMP8_CHECK(CheckedDepthRect(__func__, rect->x, rect->y, rect->width, rect->height))) return;
  uint8_t* row = gDevice.depthBuffer + rect->y * gDevice.depthPitch + rect->x * 4;
  SetRows(row, gDevice.depthPitch, rect->height, static_cast<size_t>(rect->width) * 4, 0);
}

void SLOT ClearDepthNothing(RectRecord*) {}
