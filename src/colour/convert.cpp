// Host images into the device format: palette matching (optionally with error
// diffusion) at 8 bits, packing at 15 and 16 bits.
#include <cstring>

#include "../entry/alloc.h"
#include "internal.h"

namespace {

// A source of depth 8 holds palette indices; any other depth RGB bytes.
const uint8_t* SourceColour(const RasterRecord* source, const uint8_t* row, int x) {
  return source->depth == 8 ? source->palette + 3 * row[x] : row + 3 * x;
}

const uint8_t* SourceRow(const RasterRecord* source, int y) {
  return source->pixels + static_cast<ptrdiff_t>(y) * source->stride;
}

// Rows padded to 4 bytes.
int64_t ImageStride(int width, int bits) { return ((int64_t{width} * bits + 7) / 8 + 3) & ~int64_t{3}; }

// What is checked before anything is written: sizes that are not negative,
// a stride and an image block that fit, and, when there are pixels, a
// source that can be read (an 8-bit one needs its palette) and error rows
// (three values for each pixel and the two margins, two rows) that fit. An
// image 0 wide or 0 high is converted: it has no pixel to read or write.
bool Convertible(const RasterRecord* source, int bits, bool diffused) {
  if (source->width < 0 || source->height < 0) return false;
  const int64_t stride = ImageStride(source->width, bits);
  int64_t image, work;
  if (stride > kMaxBlockBytes || !SizeProduct(stride, source->height, &image)) return false;
  if (image == 0) return true;
  if (!source->pixels || (source->depth == 8 && !source->palette)) return false;
  return !diffused || SizeProduct(int64_t{source->width} + 2, 3 * 2 * sizeof(int32_t), &work);
}

// Allocates the converted image's block, its rows' padding cleared (the
// conversions write only the pixels); an image without bytes has no block.
// On failure only pixels changes.
bool StartImage(const RasterRecord* source, RasterRecord* destination, int bits, int depth) {
  destination->pixels = nullptr;
  const int64_t stride = ImageStride(source->width, bits);
  const size_t bytes = static_cast<size_t>(stride * source->height);
  uint8_t* pixels = nullptr;
  if (bytes) {
    pixels = static_cast<uint8_t*>(DriverAlloc(bytes));
    if (!pixels) return false;
    const int64_t used = (int64_t{source->width} * bits + 7) / 8;
    for (int y = 0; y < source->height; ++y)
      std::memset(pixels + y * stride + used, 0, static_cast<size_t>(stride - used));
  }
  destination->pixels = pixels;
  destination->width = source->width;
  destination->height = source->height;
  destination->stride = static_cast<int32_t>(stride);
  destination->depth = depth;
  destination->flags |= 1;
  return true;
}

void Abandon(RasterRecord* destination, const int32_t* saved) {
  DriverFree(destination->pixels);
  destination->pixels = nullptr;
  destination->width = saved[0];
  destination->height = saved[1];
  destination->stride = saved[2];
  destination->depth = saved[3];
  destination->flags = saved[4];
}

uint8_t Match(const uint8_t* rgb, bool linearise) {
  if (linearise) return static_cast<uint8_t>(NearestColour(gColour.gammaTable[rgb[0]], gColour.gammaTable[rgb[1]], gColour.gammaTable[rgb[2]]));
  return static_cast<uint8_t>(NearestColour(rgb[0], rgb[1], rgb[2]));
}

void ConvertThirdByte(const RasterRecord* source, RasterRecord* destination) {
  for (int y = 0; y < source->height; ++y) {
    const uint8_t* in = SourceRow(source, y);
    uint8_t* out = destination->pixels + y * destination->stride;
    for (int x = 0; x < source->width; ++x) out[x] = SourceColour(source, in, x)[2];
  }
}

// Serpentine order: even rows left to right, odd rows right to left. Without
// diffusion each pixel is matched directly.
void ConvertDirect(const RasterRecord* source, RasterRecord* destination, bool linearise) {
  for (int y = 0; y < source->height; ++y) {
    const uint8_t* in = SourceRow(source, y);
    uint8_t* out = destination->pixels + y * destination->stride;
    const int step = (y & 1) ? -1 : 1;
    for (int i = 0, x = step > 0 ? 0 : source->width - 1; i < source->width; ++i, x += step)
      out[x] = Match(SourceColour(source, in, x), linearise);
  }
}

// Error diffusion in 8.8 values, serpentine. Display-value sources are worked
// in linear values throughout (pixel, palette reference and error), so a flat
// palette colour carries no error at any gamma. Errors are sixteenths: 7 to the
// next pixel, 3, 5 and 1 to the pixels ahead, below and behind in the next row.
bool ConvertDiffused(const RasterRecord* source, RasterRecord* destination, bool linearise) {
  const int width = source->width;
  const int entries = (width + 2) * 3;  // one entry of margin at each end; checked to fit
  int32_t* work = static_cast<int32_t*>(DriverAllocZero(static_cast<size_t>(entries) * 2 * sizeof(int32_t)));
  if (!work) return false;
  int32_t* current = work;
  int32_t* next = work + entries;
  const uint8_t* toLinear = linearise ? gColour.gammaTable : nullptr;
  for (int y = 0; y < source->height; ++y) {
    const uint8_t* in = SourceRow(source, y);
    uint8_t* out = destination->pixels + y * destination->stride;
    const int s = (y & 1) ? -1 : 1;
    std::memset(next, 0, entries * sizeof(int32_t));
    int32_t carried[3] = {0, 0, 0};
    for (int i = 0, x = s > 0 ? 0 : width - 1; i < width; ++i, x += s) {
      const uint8_t* rgb = SourceColour(source, in, x);
      const int e = (x + 1) * 3;
      int value[3];
      for (int ch = 0; ch < 3; ++ch) {
        carried[ch] += current[e + ch];
        int v = ((toLinear ? toLinear[rgb[ch]] : rgb[ch]) << 8) + carried[ch];
        value[ch] = v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v;
      }
      uint8_t index = static_cast<uint8_t>(NearestColour(value[0] >> 8, value[1] >> 8, value[2] >> 8));
      out[x] = index;
      const uint8_t reference[3] = {gColour.palette.red[index], gColour.palette.green[index], gColour.palette.blue[index]};
      for (int ch = 0; ch < 3; ++ch) {
        int ref = toLinear ? toLinear[reference[ch]] : reference[ch];
        int err = (value[ch] - ref * 256) >> 4;
        next[e + 3 * s + ch] += 3 * err;
        next[e + ch] += 5 * err;
        next[e - 3 * s + ch] += err;
        carried[ch] = 7 * err;
      }
    }
    int32_t* swap = current;
    current = next;
    next = swap;
  }
  DriverFree(work);
  return true;
}

RasterRecord* Convert8(RasterRecord* source, RasterRecord* destination, int flags) {
  const int32_t saved[5] = {destination->width, destination->height, destination->stride, destination->depth,
                            destination->flags};
  if (!StartImage(source, destination, 8, 8)) return nullptr;
  if (!destination->pixels) return destination;
  const bool linearise = flags & kConvertLinearise;
  if (flags & kConvertThirdByte) {
    ConvertThirdByte(source, destination);
  } else if (!(flags & kConvertDiffuse) && source->depth == 8) {
    // 256 searches whatever the image size.
    uint8_t table[256];
    for (int i = 0; i < 256; ++i) table[i] = Match(source->palette + 3 * i, linearise);
    for (int y = 0; y < source->height; ++y) {
      const uint8_t* in = SourceRow(source, y);
      uint8_t* out = destination->pixels + y * destination->stride;
      for (int x = 0; x < source->width; ++x) out[x] = table[in[x]];
    }
  } else if (!(flags & kConvertDiffuse)) {
    ConvertDirect(source, destination, linearise);
  } else if (!ConvertDiffused(source, destination, linearise)) {
    Abandon(destination, saved);
    return nullptr;
  }
  return destination;
}

// 5:6:5 or 5:5:5 with rounding; 0 is transparent, so it becomes 1.
template <int kBits>
RasterRecord* ConvertPacked(RasterRecord* source, RasterRecord* destination) {
  // The 15-bit image has the 16-bit stride and reports depth 15.
  if (!StartImage(source, destination, 16, kBits)) return nullptr;
  if (!destination->pixels) return destination;
  constexpr int kGreenRound = kBits == 16 ? 2 : 4;
  for (int y = 0; y < source->height; ++y) {
    const uint8_t* in = SourceRow(source, y);
    uint8_t* out = destination->pixels + y * destination->stride;
    for (int x = 0; x < source->width; ++x) {
      const uint8_t* c = SourceColour(source, in, x);
      int r = c[0] + 4 > 255 ? 255 : c[0] + 4;
      int g = c[1] + kGreenRound > 255 ? 255 : c[1] + kGreenRound;
      int b = c[2] + 4 > 255 ? 255 : c[2] + 4;
      int pixel = kBits == 16 ? ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)
                              : ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
      if (pixel == 0) pixel = 1;
      out[2 * x] = static_cast<uint8_t>(pixel);
      out[2 * x + 1] = static_cast<uint8_t>(pixel >> 8);
    }
  }
  return destination;
}

}  // namespace

RasterRecord* ConvertImageToDepth(int depth, RasterRecord* source, RasterRecord* destination, int flags) {
  if (!source || !destination) return nullptr;
  const bool diffused = depth == 8 && (flags & kConvertDiffuse) && !(flags & kConvertThirdByte);
  if ((depth == 8 || depth == 15 || depth == 16) && !Convertible(source, depth == 8 ? 8 : 16, diffused)) return nullptr;
  destination->flags |= kRasterConverted;
  switch (depth) {
    case 8:
      return Convert8(source, destination, flags);
    case 16:
      return ConvertPacked<16>(source, destination);
    case 15:
      return ConvertPacked<15>(source, destination);
    default:
      return nullptr;
  }
}
