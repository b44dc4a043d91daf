// Seeded random loops over the slots a host feeds with its own numbers:
// convertImage, the row import, importBitmap, and every primitive slot with
// geometry inside the camera. Every buffer is exactly as large as the call
// may use, so the sanitized build sees any access past it, host-owned frames
// sit inside guard rows and columns, and the checked build must record no
// range violation.
//
// More cases: RAMP8_FUZZ_CASES=<n>; one case again: RAMP8_SEED=<case>.
// A case that fails is named in the failure message by its seed.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "colour/colour_fixture.h"
#include "device/device.h"
#include "raster/checked.h"
#include "reliability.h"
#include "windows/driver_fixture.h"
#include "windows/source_bitmap.h"

namespace reliability {
namespace {

// A range violation fails the case instead of aborting the run.
struct NoViolations {
#if defined(RAMP8_CHECKED)
  NoViolations() { CheckedReset(1); }
  ~NoViolations() { CheckedReset(0); }
  int Count() const { return CheckedRecord().violations; }
#else
  int Count() const { return 0; }
#endif
};

class Fuzz : public driver_test::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_EQ(OpenDevice("MSWindows", driver_test::EightBits()), 1);
  }
};

uint8_t Packed16(int r, int g, int b, int bits, int byte) {
  r = std::min(r + 4, 255), b = std::min(b + 4, 255), g = std::min(g + (bits == 16 ? 2 : 4), 255);
  int pixel = bits == 16 ? ((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3) : ((r & 0xF8) << 7) | ((g & 0xF8) << 2) | (b >> 3);
  if (pixel == 0) pixel = 1;
  return static_cast<uint8_t>(byte ? pixel >> 8 : pixel);
}

// Random sizes (a few of them empty or refused), source depths, strides of
// either sign, flags and render depths. What a conversion writes is checked
// where it is exact: the third byte, the packed depths, matching without
// diffusion, which must find a nearest colour, and the rows' padding (0).
TEST_F(Fuzz, ConvertImage) {
  const FuzzRun run(400);
  std::vector<uint8_t> palette(768);
  for (uint32_t seed = run.first; seed < run.first + run.count; ++seed) {
    Random r(seed * 2654435761u + 1);
    for (uint8_t& b : palette) b = static_cast<uint8_t>(r.Word());
    static constexpr int kDepths[] = {8, 8, 16, 15};
    const int depth = kDepths[r.Below(4)];
    const int sourceDepth = r.Below(3) ? (r.Below(2) ? 8 : 24) : 32;  // 32 is read as 3-byte colours too
    const int width = r.Below(20) ? r.Between(1, 70) : r.Between(-3, 0);
    const int height = r.Below(20) ? r.Between(1, 40) : r.Between(-3, 0);
    const int pixelBytes = sourceDepth == 8 ? 1 : 3;
    const int rowBytes = std::max(width, 0) * pixelBytes;
    const int stride = rowBytes + r.Below(9);
    const bool bottomUp = r.Below(3) == 0;
    const int flags = r.Below(8);
    // Exactly the rows the source holds: the last one only as long as its pixels.
    std::vector<uint8_t> memory(std::max(height - 1, 0) * stride + rowBytes + (height > 0 ? 0 : 1));
    for (uint8_t& b : memory) b = static_cast<uint8_t>(r.Word());
    RasterRecord source{};
    source.width = width, source.height = height, source.depth = sourceDepth;
    source.stride = bottomUp ? -stride : stride;
    source.pixels = bottomUp && height > 0 ? memory.data() + (height - 1) * stride : memory.data();
    source.palette = palette.data();
    RasterRecord out{};
    // The slot at the render depth open chose; the conversion it runs at the others.
    RasterRecord* answer = depth == RenderDepth() ? device().convertImage(&source, &out, flags)
                                                  : ConvertImageToDepth(depth, &source, &out, flags);
    ASSERT_EQ(answer != nullptr, width >= 0 && height >= 0) << "seed " << seed;
    if (!answer) continue;
    const int bits = depth == 8 ? 8 : 16;
    ASSERT_EQ(out.stride, ((width * bits + 7) / 8 + 3) & ~3) << "seed " << seed;
    ASSERT_EQ(out.pixels == nullptr, width == 0 || height == 0) << "seed " << seed;
    for (int y = 0; y < height && out.pixels; ++y) {
      const uint8_t* in = source.pixels + y * source.stride;
      const uint8_t* row = out.pixels + y * out.stride;
      for (int x = width * bits / 8; x < out.stride; ++x) ASSERT_EQ(row[x], 0) << "seed " << seed << ": padding";
      for (int x = 0; x < width; ++x) {
        const uint8_t* c = sourceDepth == 8 ? palette.data() + 3 * in[x] : in + 3 * x;
        if (depth != 8) {
          ASSERT_EQ(row[2 * x], Packed16(c[0], c[1], c[2], depth, 0)) << "seed " << seed;
          ASSERT_EQ(row[2 * x + 1], Packed16(c[0], c[1], c[2], depth, 1)) << "seed " << seed;
        } else if (flags & 4) {
          ASSERT_EQ(row[x], c[2]) << "seed " << seed;
        } else if (!(flags & 1)) {
          const int q[3] = {(flags & 2) ? GammaTable()[c[0]] : c[0], (flags & 2) ? GammaTable()[c[1]] : c[1],
                            (flags & 2) ? GammaTable()[c[2]] : c[2]};
          ASSERT_EQ(LinearDistance(row[x], q), colour_test::PlainSearch(q[0], q[1], q[2], gColour.matchMask).distance)
              << "seed " << seed;
        } else {
          ASSERT_EQ((gColour.matchMask[row[x] >> 5] >> (row[x] & 31)) & 1, 1u) << "seed " << seed;
        }
      }
    }
    device().releaseImagePixels(&out);
  }
  std::printf("[ fuzz     ] convertImage: %u cases\n", run.count);
}

// Rows at every depth the row import takes, random sizes, flags and size
// limits, each row in a buffer exactly as large as importBitmap makes it.
// The image must have the size its flags give; at the limits open sets, a
// source of one colour must come out as that colour: exactly for frames of
// fewer than 256 pixels, within the 8-bit weights' few percent otherwise.
TEST_F(Fuzz, RowImport) {
  const FuzzRun run(200);
  uint8_t palette[768];
  for (uint32_t seed = run.first; seed < run.first + run.count; ++seed) {
    Random r(seed * 2246822519u + 3);
    for (uint8_t& b : palette) b = static_cast<uint8_t>(r.Word());
    static constexpr int kBits[] = {1, 4, 8, 24, 32};
    const int bits = kBits[r.Below(5)];
    const int width = r.Below(8) ? r.Between(1, 40) : r.Between(1, 600);
    const int height = r.Below(5) == 0 ? width * r.Between(2, 5) : r.Between(1, r.Below(8) ? 40 : 400);
    const int flags = r.Below(8);
    const bool limits = r.Below(4) == 0;
    context_.device.sizeLimitA = limits ? r.Between(1, 300) : 256;
    context_.device.sizeLimitB = limits ? r.Between(1, 300) : 256;
    const bool flat = r.Below(2) == 0;
    const int packedBytes = (width * bits + 31) / 32 * 4;
    std::vector<uint8_t> row(std::max(packedBytes, ((width + 7) & ~7) * 3));
    RasterRecord image{.palette = palette};
    int answer = 1;
    for (int y = 0; y < height && answer; ++y) {
      for (int i = 0; i < packedBytes; ++i) row[i] = flat ? 0 : static_cast<uint8_t>(r.Word());
      answer = ImportRow(row.data(), width, height, bits, y, &image, flags);
    }
    const bool resampled = (flags & 1) != 0;
    ASSERT_EQ(answer, 1) << "seed " << seed;
    const bool strip = height % width == 0 && height / width >= 2;
    const int w = context_.device.sizeLimitA, h = context_.device.sizeLimitB;
    ASSERT_EQ(image.width, resampled ? w : width) << "seed " << seed;
    ASSERT_EQ(image.height, resampled ? (strip ? w * (height / width) : h) : height) << "seed " << seed;
    ASSERT_EQ(image.depth, resampled || bits > 8 ? 24 : 8) << "seed " << seed;
    if (flat && resampled && !limits) {
      // Index 0 everywhere, or colour bytes of 0.
      const bool exact = int64_t{width} * (strip ? width : height) < 256;
      for (int y = 0; y < image.height; y += 7)
        for (int x = 0; x < image.width; ++x)
          for (int ch = 0; ch < 3; ++ch)
            ASSERT_NEAR(image.pixels[y * image.stride + 3 * x + ch], bits <= 8 ? palette[ch] : 0,
                        exact ? 0 : 2 + (bits <= 8 ? palette[ch] : 0) / 24)
                << "seed " << seed << " at " << x << "," << y;
    }
    device().releaseImagePixels(&image);
  }
  context_.device.sizeLimitA = context_.device.sizeLimitB = 256;
  std::printf("[ fuzz     ] row import: %u cases\n", run.count);
}

// GDI bitmaps of every depth GDI keeps, random sizes and flags: the answer
// is the size, the image as the flags and the depth make it.
TEST_F(Fuzz, ImportBitmap) {
  const FuzzRun run(120);
  uint8_t palette[768];
  for (uint32_t seed = run.first; seed < run.first + run.count; ++seed) {
    Random r(seed * 3266489917u + 5);
    static constexpr int kBits[] = {1, 4, 8, 16, 24, 32};
    const int bits = kBits[r.Below(6)];
    const int width = r.Between(1, r.Below(4) ? 40 : 300);
    const int height = r.Below(6) == 0 ? width * r.Between(2, 3) : r.Between(1, r.Below(4) ? 30 : 200);
    int flags = r.Below(8);
    SourceBitmap source;
    ASSERT_TRUE(source.Make(width, height, bits, bits <= 8 ? RampColours(1 << bits) : std::vector<RGBQUAD>{}));
    for (int i = 0; i < source.stride * height; ++i) source.bits[i] = static_cast<uint8_t>(r.Word());
    GdiFlush();
    BitmapSource s{source.dc, source.bitmap};
    RasterRecord image{.palette = palette};
    const int answer = device().importBitmap(&s, flags, &image);
    ASSERT_EQ(answer, width << 16 | height) << "seed " << seed;
    const int depth = bits <= 8 ? bits : 24;
    if (width == 128 && height % 128 == 0 && depth == 8) flags &= ~1;
    const bool strip = height % width == 0 && height / width >= 2;
    ASSERT_EQ(image.width, flags & 1 ? 256 : width) << "seed " << seed;
    ASSERT_EQ(image.height, flags & 1 ? (strip ? 256 * (height / width) : 256) : height) << "seed " << seed;
    ASSERT_EQ(image.depth, (flags & 1) || depth > 8 ? 24 : 8) << "seed " << seed;
    if (!(flags & 1) && depth == 8) {  // indices as they are, upright
      for (int y = 0; y < height; ++y)
        ASSERT_EQ(std::memcmp(image.pixels + y * image.stride, source.bits + (height - 1 - y) * source.stride, width), 0)
            << "seed " << seed << " row " << y;
    }
    device().releaseImagePixels(&image);
  }
  std::printf("[ fuzz     ] importBitmap: %u cases\n", run.count);
}

// A screen coordinate in [0, limit] (16.16), any fraction below the limit.
int32_t Coordinate(Random& r, int limit) {
  const int whole = r.Between(0, limit);
  return whole == limit ? whole << 16 : (whole << 16) | static_cast<int32_t>(r.Word() & 0xFFFF);
}

// Cases of random cameras, host-owned inside guards or made by the driver,
// at random viewport phases and projections, the depth buffer on or off;
// each draws primitives through random slots of both sets with vertices
// anywhere inside the camera and any style, colour, opacity, shade, depth
// and texture coordinates. Nothing may land outside the camera.
TEST_F(Fuzz, PrimitiveSlots) {
  const FuzzRun run(250);
  std::vector<uint8_t> texels(256 * 256);
  Random texture(99);
  for (uint8_t& t : texels) t = texture.Below(6) == 0 ? 0 : static_cast<uint8_t>(texture.Word());
  long drawn = 0;
  for (uint32_t seed = run.first; seed < run.first + run.count; ++seed) {
    Random r(seed * 2654435761u + 7);
    const int width = r.Between(1, r.Below(3) ? 40 : 160), height = r.Between(1, r.Below(3) ? 30 : 120);
    HostCamera c(width, height, r.Below(2) == 0);
    c.camera.viewportX = r.Between(0, 15);
    c.camera.viewportY = r.Between(0, 15);
    c.camera.projection = r.Below(2) ? 1 : 3;
    ASSERT_EQ(device().control(7, r.Below(4) != 0, nullptr, 0), 1);
    ASSERT_EQ(device().createCameraBuffer(&c.camera, width, height), 1) << "seed " << seed;
    const NoViolations checked;
    ASSERT_EQ(device().beginCamera(&c.camera, 0), 1);
    RectRecord whole{0, 0, width, height};
    ASSERT_EQ(device().fillRect(&c.camera, &whole), 1);
    device().clearDepthRect(&whole);
    const int primitives = r.Between(1, 24);
    for (int k = 0; k < primitives; ++k) {
      const int slot = r.Below(14);
      const int vertices = r.Between(slot < 6 ? 1 : 3, Shape::kMaxVertices);
      Shape p({}, texels.data());
      PolygonRecord* record = p.record();
      record->vertexCount = static_cast<uint8_t>(vertices);
      record->shade = static_cast<int32_t>(r.Word() % 0x200000);
      p.material.colour = static_cast<int32_t>(r.Below(kRampSlots));
      p.material.opacity = static_cast<uint8_t>(r.Word());
      p.material.styleFlags = static_cast<uint8_t>(r.Word());
      const bool local = r.Below(3) != 0;  // small primitives often, large ones sometimes
      const int cx = r.Between(0, width), cy = r.Between(0, height), reach = r.Between(1, 12);
      for (int i = 0; i < vertices; ++i) {
        VertexRecord& v = p.vertices[i];
        if (local) {
          const int x = std::clamp(cx + r.Between(-reach, reach), 0, width);
          const int y = std::clamp(cy + r.Between(-reach, reach), 0, height);
          v.screenX = x << 16 | (x < width ? static_cast<int32_t>(r.Word() & 0xFFFF) : 0);
          v.screenY = y << 16 | (y < height ? static_cast<int32_t>(r.Word() & 0xFFFF) : 0);
        } else {
          v.screenX = Coordinate(r, width);
          v.screenY = Coordinate(r, height);
        }
        v.screenZ = static_cast<int32_t>(r.Word());
        v.cameraZ = 1.0f + static_cast<float>(r.Below(1000));
        v.u = static_cast<int32_t>(r.Word());
        v.v = static_cast<int32_t>(r.Word());
        v.shade = static_cast<int32_t>(r.Word() % 0x200000);
        record->vertices[i] = &v;
      }
      PrimitiveSlot* set = r.Below(2) ? context_.device.setB : context_.device.setA;
      EXPECT_EQ(set[PrimitiveIndex(kPrimitiveOffsets[slot])](record, r.Below(2)), 0);
      ++drawn;
      ASSERT_TRUE(c.GuardsIntact()) << "seed " << seed << " primitive " << k << " slot " << kPrimitiveOffsets[slot];
      ASSERT_EQ(checked.Count(), 0) << "seed " << seed << " primitive " << k << " slot " << kPrimitiveOffsets[slot];
    }
    device().destroyCameraBuffer(&c.camera);
  }
  ASSERT_EQ(device().control(7, 1, nullptr, 0), 1);
  std::printf("[ fuzz     ] primitive slots: %u cases, %ld primitives\n", run.count, drawn);
}

}  // namespace
}  // namespace reliability
