/*
 * Reads and writes PNG pictures through the stb libraries, resizes pictures, and paints textures
 * by formula. Pictures are held as rows of four bytes per pixel without padding, except that
 * WritePngRgb takes three. ImageResampled runs Resample1D over the rows and then over the columns.
 * The texture painters start from Blank, work out a brightness or a colour mix for each pixel and
 * store it with Put. Their irregularity comes from Hash, directly or through Noise and Turbulence,
 * so the same arguments give the same picture.
 */
#include "image.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/error.h"
#include "host/transform.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

bool ImageLoadPng(const char* path, Image* image) {
  FILE* file = std::fopen(path, "rb");
  if (!file) return HostFail("ImageLoadPng: cannot open %s: %s", path, std::strerror(errno));
  int width = 0, height = 0, channels = 0;
  // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count and
  // is not used. The file is closed before the result is tested, so both outcomes release it, and
  // a failure leaves image untouched.
  stbi_uc* data = stbi_load_from_file(file, &width, &height, &channels, 4);
  std::fclose(file);
  if (!data) return HostFail("ImageLoadPng: %s is no PNG picture it can read (%s)", path, stbi_failure_reason());
  image->width = width;
  image->height = height;
  image->rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
  stbi_image_free(data);
  return true;
}

bool WritePngRgb(const char* path, int width, int height, const uint8_t* rgb) {
  // The picture is encoded in memory before the file is opened, so a failed encoding does not
  // truncate a file already at that path.
  std::vector<uint8_t> png;
  auto append = [](void* into, void* bytes, int n) {
    auto* out = static_cast<std::vector<uint8_t>*>(into);
    out->insert(out->end(), static_cast<uint8_t*>(bytes), static_cast<uint8_t*>(bytes) + n);
  };
  if (!stbi_write_png_to_func(append, &png, width, height, 3, rgb, width * 3))
    return HostFail("WritePngRgb: cannot encode a %d x %d picture", width, height);
  // Every step checked: a full disk shows at the write or only at the close.
  FILE* file = std::fopen(path, "wb");
  if (!file) return HostFail("WritePngRgb: cannot write %s: %s", path, std::strerror(errno));
  const bool written = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  // Saved at once because fclose may change errno. The close runs even after a short write, and
  // the message then uses this saved value; if only the close failed, it uses errno.
  const int writeError = errno;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed)
    return HostFail("WritePngRgb: writing %s failed: %s", path, std::strerror(written ? errno : writeError));
  return true;
}

namespace {

// One axis of the resampling, on premultiplied float RGBA: n samples `stride`
// floats apart in, m out. Enlarging wraps around, as textures repeat.
void Resample1D(const float* in, int n, int inStride, float* out, int m, int outStride) {
  const double scale = static_cast<double>(n) / m;
  for (int i = 0; i < m; ++i) {
    float sum[4] = {0, 0, 0, 0};
    // Shrinking averages the input each output covers, weighted by overlap. From 3 samples to 2
    // the scale is 1.5, so the first output takes 2/3 of sample 0 and 1/3 of sample 1. The test
    // against n guards against b rounding past the end.
    if (m <= n) {
      const double a = i * scale, b = a + scale;
      for (int j = static_cast<int>(a); j < n && j < b; ++j) {
        const double w = (std::min(b, j + 1.0) - std::max(a, static_cast<double>(j))) / scale;
        for (int c = 0; c < 4; ++c) sum[c] += static_cast<float>(w) * in[j * inStride + c];
      }
    } else {
      // Lines up sample centres. From 2 samples to 4, output 0 lies at x = -0.25, so j0 is -1 and
      // f is 0.75: a quarter of sample 1, reached by wrapping, and three quarters of sample 0.
      const double x = (i + 0.5) * scale - 0.5;
      const int j0 = static_cast<int>(std::floor(x));
      const float f = static_cast<float>(x - j0);
      // The remainder of a negative number is negative in C++, hence the added n and the second
      // remainder.
      const int a = (j0 % n + n) % n, b = (a + 1) % n;
      for (int c = 0; c < 4; ++c) sum[c] = in[a * inStride + c] * (1 - f) + in[b * inStride + c] * f;
    }
    for (int c = 0; c < 4; ++c) out[i * outStride + c] = sum[c];
  }
}

// Clamped before the cast, because converting a float outside the byte's range is undefined;
// adding 0.5 then rounds, and 255.5 still truncates to 255.
uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

}  // namespace

Image ImageResampled(const Image& source, int width, int height) {
  const int sw = source.width, sh = source.height;
  std::vector<float> in(static_cast<size_t>(sw) * sh * 4);
  for (size_t p = 0; p < in.size() / 4; ++p) {
    const float alpha = source.rgba[p * 4 + 3];
    // Colours are weighted by alpha so that transparent pixels do not tint their neighbours.
    // Averaging an opaque red of 200 with a clear pixel gives 100 at alpha 127.5, which the
    // division at the end turns back into 200.
    for (int c = 0; c < 3; ++c) in[p * 4 + c] = source.rgba[p * 4 + c] * alpha / 255.0f;
    in[p * 4 + 3] = alpha;
  }
  std::vector<float> rows(static_cast<size_t>(width) * sh * 4);
  for (int y = 0; y < sh; ++y) Resample1D(&in[y * sw * 4], sw, 4, &rows[y * width * 4], width, 4);
  std::vector<float> out(static_cast<size_t>(width) * height * 4);
  // Each column is read and written with a step of one whole row, width * 4 floats; rows already
  // has the new width but still the old height.
  for (int x = 0; x < width; ++x) Resample1D(&rows[x * 4], sh, width * 4, &out[x * 4], height, width * 4);
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.resize(out.size());
  for (size_t p = 0; p < out.size() / 4; ++p) {
    const float alpha = out[p * 4 + 3];
    for (int c = 0; c < 3; ++c) image.rgba[p * 4 + c] = alpha > 0 ? ToByte(out[p * 4 + c] * 255.0f / alpha) : 0;
    image.rgba[p * 4 + 3] = ToByte(alpha);
  }
  return image;
}

namespace {

Image Blank(int size) {
  Image image;
  image.width = image.height = size;
  image.rgba.assign(static_cast<size_t>(size) * size * 4, 255);
  return image;
}

// The pixel must lie inside the image, as no bounds are checked. light may exceed 1, since ToByte
// saturates: 240 * 1.15 is stored as 255.
void Put(Image* image, int x, int y, Rgb8 c, float light = 1.0f, uint8_t alpha = 255) {
  uint8_t* p = &image->rgba[(static_cast<size_t>(y) * image->width + x) * 4];
  p[0] = ToByte(c.red * light);
  p[1] = ToByte(c.green * light);
  p[2] = ToByte(c.blue * light);
  p[3] = alpha;
}

Rgb8 Mix(Rgb8 a, Rgb8 b, float t) {
  auto m = [t](uint8_t x, uint8_t y) { return ToByte(x + (y - x) * t); };
  return {m(a.red, b.red), m(a.green, b.green), m(a.blue, b.blue)};
}

// Integer hash to 0..1, for repeatable noise.
float Hash(int x, int y, int seed) {
  // Unsigned arithmetic wraps by definition, so the result is repeatable, for negative coordinates
  // too.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.0f;
}

// Value noise on a lattice of `period` cells that wraps, so textures tile.
float Noise(float x, float y, int period, int seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const float fx = x - x0, fy = y - y0;
  // Eases the blend so its slope is zero at the lattice points, which hides the cell borders: 0.25
  // becomes 0.156 and 0.5 stays 0.5.
  const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto at = [&](int i, int j) { return Hash((i % period + period) % period, (j % period + period) % period, seed); };
  const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return top + (bottom - top) * sy;
}

float Turbulence(float u, float v, int seed) {  // u, v in 0..1
  float sum = 0, amplitude = 0.5f;
  // The period doubles along with the frequency, so each octave repeats exactly over 0..1. The
  // amplitudes 0.5, 0.25, 0.125 and 0.0625 keep the sum within 0.9375.
  for (int octave = 0, period = 4; octave < 4; ++octave, period *= 2, amplitude *= 0.5f)
    sum += amplitude * Noise(u * period, v * period, period, seed);
  return sum;
}

}  // namespace

Image ImageChecker(int size, int cells, Rgb8 a, Rgb8 b) {
  Image image = Blank(size);
  // cells must be between 1 and size, or the divisions below are by zero. If it does not divide
  // size evenly, the last row and column of cells are cut short.
  const int cell = size / cells;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const bool odd = ((x / cell) + (y / cell)) & 1;
      // A lighter top-left and a darker bottom-right rim give each cell a bevel.
      const int cx = x % cell, cy = y % cell;
      const float light = (cx == 0 || cy == 0) ? 1.15f : (cx == cell - 1 || cy == cell - 1) ? 0.8f : 1.0f;
      Put(&image, x, y, odd ? b : a, light);
    }
  }
  return image;
}

Image ImageBricks(int size, Rgb8 brick, Rgb8 mortar) {
  Image image = Blank(size);
  // A size of 128 gives rows of 16, bricks of 32 and joints of 2 pixels; below 8 the row height
  // would be zero.
  const int rowHeight = size / 8, brickWidth = size / 4, joint = std::max(1, size / 64);
  for (int y = 0; y < size; ++y) {
    const int row = y / rowHeight;
    const int shift = (row & 1) * brickWidth / 2;
    for (int x = 0; x < size; ++x) {
      // Wrapped before the division, so a brick split by the picture's edge has one column number
      // on both sides and keeps one tint. At size 128 in an odd row, x = 120 and x = 0 both give
      // column 0.
      const int column = ((x + shift) % size) / brickWidth;
      const int bx = (x + shift) % brickWidth, by = y % rowHeight;
      if (bx < joint || by < joint) {
        Put(&image, x, y, mortar, 0.9f + 0.2f * Hash(x, y, 7));
        continue;
      }
      const float tint = 0.8f + 0.35f * Hash(column, row, 3);
      const float grain = 0.9f + 0.2f * Noise(x * 16.0f / size, y * 16.0f / size, 16, 5);
      const float edge = (by == rowHeight - 1 || bx == brickWidth - 1) ? 0.75f : 1.0f;
      Put(&image, x, y, brick, tint * grain * edge);
    }
  }
  return image;
}

Image ImageCrate(int size, Rgb8 wood, Rgb8 frame) {
  Image image = Blank(size);
  const int border = size / 8, planks = 4;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      const bool rim = x < border || y < border || x >= size - border || y >= size - border;
      const float diagonal = std::fabs(static_cast<float>(x - y));
      if (rim || diagonal < border * 0.6f) {
        // v runs eight times as fast as u, which draws the grain out into horizontal streaks.
        const float grain = 0.85f + 0.3f * Noise(u * 8, v * 64, 8, 11);
        const bool edge = x == border || y == border || x == size - border - 1 || y == size - border - 1;
        Put(&image, x, y, frame, grain * (edge ? 0.6f : 1.0f));
        continue;
      }
      const int plank = y * planks / size;
      // The offset and the seed both depend on the plank, so neighbouring boards do not share a
      // grain.
      const float grain = 0.75f + 0.4f * Turbulence(u * 0.25f + plank * 0.3f, v, 13 + plank);
      // Marks the top two pixel rows of each plank: at size 64, y * 4 % 64 is below 8 for y = 16
      // and 17.
      const bool seam = (y * planks) % size < planks * 2;
      Put(&image, x, y, wood, seam ? 0.55f : grain);
    }
  }
  return image;
}

Image ImageGrate(int size, int holes, Rgb8 bars) {
  Image image = Blank(size);
  const int cell = size / holes, bar = std::max(2, cell / 4);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int cx = x % cell, cy = y % cell;
      if (cx >= bar && cy >= bar) {
        Put(&image, x, y, {0, 0, 0}, 1.0f, 0);
        continue;
      }
      // Round the bars: brighter along their middle.
      const int d = cx < bar ? cx : cy;
      // The half samples pixel centres, making both sides of a bar equal: for a bar of 4 the light
      // is about 0.89, 1.16, 1.16 and 0.89.
      const float light = 0.7f + 0.5f * Sinf(3.14159f * (d + 0.5f) / bar);
      Put(&image, x, y, bars, light);
    }
  }
  return image;
}

Image ImageMarble(int size, Rgb8 light, Rgb8 dark) {
  Image image = Blank(size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float u = static_cast<float>(x) / size, v = static_cast<float>(y) / size;
      // Two whole waves fit across each axis and the turbulence tiles as well, so the veins meet
      // at the edges. The turbulence shifts the phase by up to 7.5 radians, which bends the
      // straight diagonal bands.
      const float vein = 0.5f + 0.5f * Sinf(2 * 3.14159f * (u + v) * 2 + 8 * Turbulence(u, v, 21));
      // The square root favours the light colour: a vein value of 0.25 already mixes half and
      // half.
      Put(&image, x, y, Mix(dark, light, std::sqrt(vein)));
    }
  }
  return image;
}
