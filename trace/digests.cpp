/*
 * Folds what a call left behind into a digest, with one routine per kind of call, all sharing the
 * DigestRoutine signature. Each takes the call's raw argument words, reaches the records through
 * the pointer arguments and adds only chosen contents, leaving out the addresses themselves, which
 * may change from run to run. The routines belong after the call, because they read what it wrote,
 * and several look at the answer before they touch an output. ShownRect and FrameDigest do the
 * same for a shown frame, working from camera, rectangle and palette.
 */
#include "digests.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "walks.h"

namespace {

void DigestRasterShape(Digest& d, const RasterRecord* r) {
  const int32_t shape[5] = {r->width, r->height, r->depth, r->stride, r->flags};
  d.Add(shape, sizeof shape);
}

// Adds nothing when there are no pixels, when ImageBytes rejects the stride and height, or when
// the size comes out as zero.
void DigestImagePixels(Digest& d, const RasterRecord* r) {
  uint32_t bytes;
  if (r->pixels && ImageBytes(r->stride, r->height, &bytes) && bytes)
    d.Add(ImageLowest(r->pixels, r->stride, r->height), bytes);
}

// The red, green and blue of count 4-byte entries, in one piece.
void DigestColours(Digest& d, const uint8_t* entries, uint32_t count) {
  // The fourth byte of each entry is dropped, so 1 2 3 9 and 1 2 3 0 digest alike. The colours are
  // packed first because the digest depends on how the bytes are split into pieces.
  uint8_t rgb[256 * 3];
  for (uint32_t i = 0; i < count; ++i) std::memcpy(rgb + 3 * i, entries + 4 * i, 3);
  d.Add(rgb, 3 * count);
}

void DigestOptions(Digest& d, uint32_t count, uint32_t options) {
  // Read as signed, so a negative count adds no codes.
  const auto n = static_cast<int32_t>(count);
  const auto* o = PointerOf<OpenOption>(options);
  for (int i = 0; i < n && i < kMaxOptions; ++i) d.AddWord(o[i].code);
}

}  // namespace

void DigestEntry(Digest& d, const uint32_t* a, uint32_t) {
  const char* list = PointerOf<char>(a[1]);
  if (list) d.Add(list, strnlen(list, 24));
}

void DigestCreateCamera(Digest& d, const uint32_t* a, uint32_t) {
  DigestRasterShape(d, PointerOf<CameraRecord>(a[0])->raster);
}

void DigestBeginCamera(Digest& d, const uint32_t* a, uint32_t) { d.AddWord(PointerOf<CameraRecord>(a[0])->raster->flags); }

void DigestConvert(Digest& d, const uint32_t* a, uint32_t answer) {
  const auto* dest = PointerOf<RasterRecord>(a[1]);
  DigestRasterShape(d, dest);
  // The shape counts whatever the answer; the pixels count only when the answer is not 0.
  if (answer) DigestImagePixels(d, dest);
}

void DigestImport(Digest& d, const uint32_t* a, uint32_t answer) {
  const auto* image = PointerOf<RasterRecord>(a[2]);
  DigestRasterShape(d, image);
  if (!answer) return;
  DigestImagePixels(d, image);
  if (image->palette) d.Add(image->palette, 768);
}

void DigestCopyCamera(Digest& d, const uint32_t* a, uint32_t answer) {
  const auto* camera = PointerOf<CameraRecord>(a[0]);
  const auto* dest = PointerOf<RasterRecord>(a[1]);
  // The width becomes an unsigned size below, where a negative one would turn huge.
  if (!answer || camera->width <= 0) return;
  // Added row by row, so that the bytes between the width and the stride stay out of the digest.
  for (int y = 0; y < camera->height; ++y) d.Add(dest->pixels + static_cast<ptrdiff_t>(y) * dest->stride, camera->width);
}

void DigestPolygonShade(Digest& d, const uint32_t* a, uint32_t) { d.AddWord(PointerOf<PolygonRecord>(a[0])->shade); }

void DigestUnpack(Digest& d, const uint32_t* a, uint32_t) { d.Add(PointerOf<RgbRecord>(a[1]), sizeof(RgbRecord)); }

void DigestQuery(Digest& d, const uint32_t* a, uint32_t answer) {
  // The size is tested as signed, so a negative one is turned away along with those too small for
  // the four bytes read below.
  if (answer != 1 || !a[1] || static_cast<int32_t>(a[2]) < 4) return;
  const auto code = static_cast<int32_t>(a[0]);
  uint32_t value;
  std::memcpy(&value, PointerOf<void>(a[1]), 4);
  if (code == 4) return;  // a palette handle
  if (code == 12) {
    // A pointer to a constant string: its text is the answer.
    const char* text = PointerOf<char>(value);
    if (text) d.Add(text, strnlen(text, 64));
    return;
  }
  d.AddWord(value);
}

void DigestControl(Digest& d, const uint32_t* a, uint32_t) {
  const auto code = static_cast<int32_t>(a[0]);
  const auto size = static_cast<int32_t>(a[3]);
  if (!a[2] || size <= 0 || code == 7) return;
  // The stretch size's third word is a camera address: not an output.
  const int bytes = code == 1000 ? std::min(size, 8) : std::min(size, kMaxControlData);
  // With a size of 12, code 1000 folds in 8 bytes; with a size of 4 it folds in 4.
  d.Add(PointerOf<void>(a[2]), static_cast<size_t>(bytes));
}

void DigestGetPalette(Digest& d, const uint32_t* a, uint32_t answer) {
  if (answer) DigestColours(d, PointerOf<uint8_t>(a[2]), a[1]);
}

void DigestRefresh(Digest& d, const uint32_t* a, uint32_t) { d.AddWord(PointerOf<CameraRecord>(a[0])->backgroundIndex); }

void DigestOpen(Digest& d, const uint32_t* a, uint32_t) { DigestOptions(d, a[2], a[3]); }

void DigestTransform(Digest& d, const uint32_t* a, uint32_t) {
  const auto* v = PointerOf<VertexRecord>(a[0]);
  const auto count = static_cast<int32_t>(a[1]);
  // cameraX .. screenZ and the outcodes of every vertex, in one piece.
  std::vector<uint8_t> outputs(25 * static_cast<size_t>(std::max(count, 0)));
  // Vertex i fills bytes 25 * i to 25 * i + 24, so vertex 2 starts at byte 50: six words from
  // offset 12 of the record, then the flags byte.
  for (int i = 0; i < count; ++i) {
    std::memcpy(&outputs[25 * i], reinterpret_cast<const uint8_t*>(&v[i]) + 12, 24);
    outputs[25 * i + 24] = v[i].clipFlags;
  }
  d.Add(outputs.data(), outputs.size());
}

RectRecord ShownRect(const CameraRecord* camera, const RectRecord* rect) {
  // The sums are made in 64 bits so that x plus width cannot overflow. With x -10, width 50 and a
  // camera 320 wide, the edges are 0 and 40, which gives a width of 40.
  const int64_t x0 = std::max(rect->x, 0), y0 = std::max(rect->y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{rect->x} + std::max(rect->width, 0), camera->width);
  const int64_t y1 = std::min<int64_t>(int64_t{rect->y} + std::max(rect->height, 0), camera->height);
  // One form for every empty result, so that two of them compare and digest alike wherever they
  // lay.
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
          static_cast<int32_t>(y1 - y0)};
}

uint32_t FrameDigest(const CameraRecord* camera, const RectRecord* rect, const uint8_t* palette) {
  Digest d;
  const RectRecord shown = ShownRect(camera, rect);
  d.Add(&shown, sizeof shown);
  const RasterRecord* raster = camera->raster;
  // Without a buffer of 8-bit pixels, only the rectangle and the palette tell frames apart.
  if (raster && raster->pixels && shown.width > 0 && raster->depth == 8)
    for (int y = shown.y; y < shown.y + shown.height; ++y)
      d.Add(raster->pixels + static_cast<ptrdiff_t>(y) * raster->stride + shown.x, shown.width);
  DigestColours(d, palette, 256);
  return d.Value();
}
