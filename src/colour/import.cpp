// Row import of GDI bitmaps: each row is expanded in place to 8-bit indices or
// 24-bit colour and stored, unchanged or area-averaged to the device's size
// limits. Scale factors are 16.16; the normaliser and the sums are 64-bit
// because a 1-wide bitmap makes N = 2^32, and any product of them can pass 32
// bits. The 16.16 weights and N keep 8 bits each, too few when a frame has
// fewer than 256 pixels (a 1 x 1 frame of 200 came out 255), so such frames
// are averaged exactly on a grid of w * W columns and h * H rows instead:
// source column x spans [x * W, (x + 1) * W), output column i [i * w, (i + 1) * w).
#include <algorithm>
#include <cstring>

#include "../entry/alloc.h"
#include "../entry/entry.h"
#include "internal.h"

namespace {

constexpr int kMaxResampled = 0xFFFF;  // sizes that keep every 64-bit product in range

void PutTriple(uint8_t* out, const uint8_t* palette, int index) {
  const uint8_t* c = palette + 3 * index;
  out[0] = c[0];
  out[1] = c[1];
  out[2] = c[2];
}

// Right to left, so the wider result never overwrites a byte still to be read:
// pixel i is written at 3i and up, past every byte that pixels 0..i-1 read.
bool ExpandTo24(uint8_t* row, int width, int bitsPerPixel, const uint8_t* palette, int flags) {
  switch (bitsPerPixel) {
    case 1:
      if (!palette) return false;
      for (int i = ((width + 7) & ~7) - 1; i >= 0; --i) PutTriple(row + 3 * i, palette, (row[i >> 3] >> (7 - (i & 7))) & 1);
      return true;
    case 4:
      if (!palette) return false;
      for (int i = ((width + 3) & ~3) - 1; i >= 0; --i)
        PutTriple(row + 3 * i, palette, (row[i >> 1] >> ((i & 1) ? 0 : 4)) & 15);
      return true;
    case 8:
      if (!palette) return false;
      for (int i = width - 1; i >= 0; --i) PutTriple(row + 3 * i, palette, row[i]);
      return true;
    case 32:
      // Bytes 1, 2, 3 of every pixel. The row shrinks, so this pass runs left
      // to right: right to left would overwrite pixels before they are read.
      for (int i = 0; i < width; ++i) {
        row[3 * i] = row[4 * i + 1];
        row[3 * i + 1] = row[4 * i + 2];
        row[3 * i + 2] = row[4 * i + 3];
      }
      [[fallthrough]];
    case 24:
      if (flags & kImportSwapRedBlue) {
        for (int i = 0; i < width; ++i) {
          uint8_t first = row[3 * i];
          row[3 * i] = row[3 * i + 2];
          row[3 * i + 2] = first;
        }
      }
      return true;
    default:
      return false;
  }
}

bool ExpandTo8(uint8_t* row, int width, int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      for (int i = width - 1; i >= 0; --i) row[i] = (row[i >> 3] >> (7 - (i & 7))) & 1;
      return true;
    case 4:
      for (int i = width - 1; i >= 0; --i) row[i] = (row[i >> 1] >> ((i & 1) ? 0 : 4)) & 15;
      return true;
    case 8:
      return true;
    default:  // 24- and 32-bit rows do not fit an 8-bit image
      return false;
  }
}

bool AllocateImage(RasterRecord* image, int64_t stride, int64_t rows, int64_t extra) {
  int64_t pixelBytes, bytes;
  if (!SizeProduct(stride, rows, &pixelBytes) || !SizeSum((pixelBytes + 7) & ~int64_t{7}, extra, &bytes)) return false;
  pixelBytes = (pixelBytes + 7) & ~int64_t{7};  // the 64-bit sums follow, aligned
  uint8_t* block = static_cast<uint8_t*>(DriverAllocZero(static_cast<size_t>(bytes)));
  if (!block) return false;
  image->pixels = block;
  image->stride = static_cast<int32_t>(stride);
  image->height = static_cast<int32_t>(rows);
  if (extra) {
    ImportState& s = gColour.import;
    s.sums = reinterpret_cast<int64_t*>(block + pixelBytes);
    s.accumulators = s.sums + 3 * s.columns;
  }
  return true;
}

bool StartResampled(RasterRecord* image, int width, int height) {
  const HostContext* context = CurrentHostContext();
  const DeviceRecord* device = context ? &context->device : nullptr;
  const int64_t w = device ? device->sizeLimitA : 256;
  const int64_t h = device ? device->sizeLimitB : 256;
  if (w < 1 || h < 1 || w > kMaxResampled || h > kMaxResampled || width > kMaxResampled || height > kMaxResampled)
    return false;
  ImportState& s = gColour.import;
  int64_t rows;
  const bool strip = height % width == 0 && height / width >= 2;
  if (strip) {
    // A vertical strip of square frames: each frame becomes w x w.
    int64_t k = height / width;
    rows = w * k;
    s.sy = (int64_t{height} << 16) / (h * k);
    s.ry = (h << 16) / width;
  } else {
    rows = h;
    s.sy = (int64_t{height} << 16) / h;
    s.ry = (h << 16) / height;
  }
  s.sx = (int64_t{width} << 16) / w;
  s.normaliser = ((w * 65536 / width + 128) >> 8) * ((s.ry + 128) >> 8);
  s.columns = static_cast<int>(w);
  s.covered = 0;
  s.outputRow = 0;
  s.exact = int64_t{width} * (strip ? width : height) < 256;  // pixels of one frame
  s.sourceWidth = width;
  s.sourceHeight = height;
  s.rows = rows;
  if (!AllocateImage(image, (w * 3 + 3) & ~int64_t{3}, rows, 2 * 3 * w * int64_t{sizeof(int64_t)})) return false;
  image->width = static_cast<int32_t>(w);
  return true;
}

// Output column i covers source positions i * sx to (i + 1) * sx: partial end
// pixels weigh their covered fraction, whole pixels 0x10000.
void HorizontalPass(const uint8_t* row) {
  ImportState& s = gColour.import;
  int64_t p = 0;
  for (int i = 0; i < s.columns; ++i) {
    const int64_t q = p + s.sx;
    const int64_t first = p >> 16;
    const int64_t last = q >> 16;
    for (int ch = 0; ch < 3; ++ch) {
      int64_t sum;
      if (first == last) {
        sum = row[3 * first + ch] * s.sx;
      } else {
        sum = 0;
        int64_t x = first;
        if (p & 0xFFFF) sum += row[3 * x++ + ch] * (0x10000 - (p & 0xFFFF));
        for (; x < last; ++x) sum += row[3 * x + ch] * int64_t{0x10000};
        if (q & 0xFFFF) sum += row[3 * last + ch] * (q & 0xFFFF);
      }
      s.sums[3 * i + ch] = sum;
    }
    p = q;
  }
}

// Exact sums for a tiny frame: output column i takes each source pixel under
// it times the length of the overlap; the lengths of a column add up to w.
void HorizontalPassExact(const uint8_t* row) {
  ImportState& s = gColour.import;
  const int64_t columns = s.columns, w = s.sourceWidth;
  for (int64_t i = 0; i < columns; ++i) {
    const int64_t start = i * w, end = start + w;
    int64_t sum[3] = {0, 0, 0};
    for (int64_t x = start / columns; x * columns < end; ++x) {
      const int64_t overlap = std::min(end, (x + 1) * columns) - std::max(start, x * columns);
      for (int ch = 0; ch < 3; ++ch) sum[ch] += row[3 * x + ch] * overlap;
    }
    for (int ch = 0; ch < 3; ++ch) s.sums[3 * i + ch] = sum[ch];
  }
}

// Source row r spans [r * rows, (r + 1) * rows) and output row o spans
// [o * h, (o + 1) * h); an output row is written once the source rows have
// covered it. Each channel is the area mean rounded half up.
void VerticalPassExact(RasterRecord* image, int r, int flags) {
  ImportState& s = gColour.import;
  const int64_t h = s.sourceHeight, top = r * s.rows, bottom = top + s.rows;
  const int64_t area = s.sourceWidth * h;
  while (s.outputRow < s.rows && s.outputRow * h < bottom) {
    const int64_t o = s.outputRow;
    const int64_t overlap = std::min((o + 1) * h, bottom) - std::max(o * h, top);
    for (int i = 0; i < 3 * s.columns; ++i) s.accumulators[i] += s.sums[i] * overlap;
    if ((o + 1) * h > bottom) return;  // the next source row finishes it
    ++s.outputRow;
    uint8_t* out = image->pixels + static_cast<ptrdiff_t>((flags & kImportUpsideDown) ? image->height - 1 - o : o) * image->stride;
    for (int i = 0; i < 3 * s.columns; ++i) {
      out[i] = static_cast<uint8_t>((2 * s.accumulators[i] + area) / (2 * area));
      s.accumulators[i] = 0;
    }
  }
}

// Scales every accumulator from the row sums: ((sum + 128) >> 8) * ((weight + 128) >> 8).
void SetAccumulators(int64_t weight, bool add) {
  ImportState& s = gColour.import;
  const int64_t scale = (weight + 128) >> 8;
  for (int i = 0; i < 3 * s.columns; ++i) {
    int64_t part = ((s.sums[i] + 128) >> 8) * scale;
    s.accumulators[i] = add ? s.accumulators[i] + part : part;
  }
}

void WriteOutputRow(RasterRecord* image, int flags) {
  ImportState& s = gColour.import;
  const int o = s.outputRow++;
  if (o >= image->height) return;  // a strip with unequal limits yields extra rows
  uint8_t* out = image->pixels + static_cast<ptrdiff_t>((flags & kImportUpsideDown) ? image->height - 1 - o : o) * image->stride;
  const int64_t c = (s.normaliser + 128) >> 8;
  for (int i = 0; i < 3 * s.columns; ++i) {
    int64_t d = c * ((s.accumulators[i] + 128) >> 8);
    out[i] = d < 0x1000000 ? static_cast<uint8_t>(d >> 16) : 255;
  }
}

void VerticalPass(RasterRecord* image, int flags) {
  ImportState& s = gColour.import;
  const int64_t t = s.covered + s.ry;
  if (t < 0x10000) {  // the source row lies inside the current output row
    for (int i = 0; i < 3 * s.columns; ++i) s.accumulators[i] += s.sums[i];
    s.covered = static_cast<int>(t);
    return;
  }
  const int64_t w = 0x10000 - s.covered;
  const int64_t syRounded = (s.sy + 128) >> 8;
  const int64_t f = ((w + 128) >> 8) * syRounded;
  if (f != 0) SetAccumulators(f, true);
  WriteOutputRow(image, flags);
  int64_t rem = s.ry - w;
  for (; rem >= 0x10000; rem -= 0x10000) {  // enlarging: whole output rows from this source row
    SetAccumulators(s.sy, false);
    WriteOutputRow(image, flags);
  }
  const int64_t g = ((rem + 128) >> 8) * syRounded;
  if (g != 0)
    SetAccumulators(g, false);
  else
    std::memset(s.accumulators, 0, 3 * s.columns * sizeof(int64_t));
  s.covered = static_cast<int>(rem);
}

}  // namespace

int ImportRow(uint8_t* row, int width, int height, int bitsPerPixel, int r, RasterRecord* image, int flags) {
  if (width <= 0 || height <= 0 || r < 0 || r >= height) return 0;
  // An image arriving at another depth than the import makes would take
  // rows of that many bytes a pixel from the row buffer, past its end.
  if (image->depth != 0 && image->depth != 8 && image->depth != 24) return 0;
  const bool first = image->pixels == nullptr;
  if (image->depth == 0) {
    const bool indexed = bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8;
    image->depth = (flags & kImportResample) || !indexed ? 24 : 8;
  }
  const bool expanded = image->depth == 24 ? ExpandTo24(row, width, bitsPerPixel, image->palette, flags)
                                           : ExpandTo8(row, width, bitsPerPixel);
  if (!expanded) return 0;
  ImportState& s = gColour.import;
  if (first) {
    s.resampling = (flags & kImportResample) && image->depth == 24;
    bool started;
    if (s.resampling) {
      started = StartResampled(image, width, height);
    } else {
      started = AllocateImage(image, (int64_t{image->depth} * width / 8 + 3) & ~int64_t{3}, height, 0);
      if (started) image->width = width;
    }
    if (!started) return 0;
  }
  if (!s.resampling) {
    if (r >= image->height) return 0;
    int64_t bytes = int64_t{width} * (image->depth / 8);
    if (bytes > image->stride) bytes = image->stride;
    int y = (flags & kImportUpsideDown) ? image->height - 1 - r : r;
    std::memcpy(image->pixels + static_cast<ptrdiff_t>(y) * image->stride, row, static_cast<size_t>(bytes));
    return 1;
  }
  if (s.exact) {
    HorizontalPassExact(row);
    VerticalPassExact(image, r, flags);
    return 1;
  }
  HorizontalPass(row);
  VerticalPass(image, flags);
  if (r == height - 1 && s.outputRow < image->height) WriteOutputRow(image, flags);
  return 1;
}
