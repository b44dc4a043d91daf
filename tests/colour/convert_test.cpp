// convertImage: the 8-bit conversions (palette table, third byte, direct and
// diffused matching) and the 15/16-bit packing.
#include <cstring>
#include <vector>

#include "colour_fixture.h"

namespace {

using colour_test::BruteForceDistance;
using colour_test::ColourFixture;
using colour_test::Distance;
using colour_test::LinearEntry;

// A host image of 3-byte pixels or palette indices, with its own palette.
struct SourceImage {
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> palette = std::vector<uint8_t>(768);
  RasterRecord record{};
  SourceImage(int width, int height, int depth) {
    record.width = width;
    record.height = height;
    record.depth = depth;
    record.stride = depth == 8 ? width + 1 : width * 3 + 2;  // padded rows
    pixels.assign(static_cast<size_t>(record.stride) * height + 1, 0);
    record.pixels = pixels.data();
    record.palette = palette.data();
  }
  uint8_t* At(int x, int y) { return record.pixels + y * record.stride + (record.depth == 8 ? x : 3 * x); }
  void Fill(int r, int g, int b) {
    for (int y = 0; y < record.height; ++y)
      for (int x = 0; x < record.width; ++x) {
        uint8_t* p = At(x, y);
        p[0] = r, p[1] = g, p[2] = b;
      }
  }
};

class ConvertImageTest : public ColourFixture {
 protected:
  void SetUp() override {
    ColourFixture::SetUp();
    depth_ = 8;
  }
  void TearDown() override {
    for (uint8_t* pixels : converted_) DriverFree(pixels);
    ColourFixture::TearDown();
  }
  // The conversion at the render depth depth_.
  RasterRecord* ConvertImage(RasterRecord* source, RasterRecord* destination, int flags) {
    return ConvertImageToDepth(depth_, source, destination, flags);
  }
  RasterRecord* Convert(SourceImage& source, RasterRecord* destination, int flags) {
    RasterRecord* answer = ConvertImage(&source.record, destination, flags);
    if (answer) converted_.push_back(answer->pixels);
    return answer;
  }
  static uint16_t Pixel16(const RasterRecord& image, int x, int y) {
    const uint8_t* p = image.pixels + y * image.stride + 2 * x;
    return static_cast<uint16_t>(p[0] | p[1] << 8);
  }
  std::vector<uint8_t*> converted_;
  int depth_ = 8;
};

TEST_F(ConvertImageTest, PackedPixelsAtFifteenAndSixteenBits) {
  struct Case {
    int r, g, b;
    uint16_t at16, at15;
  } cases[] = {
      {0, 0, 0, 1, 1},
      {255, 255, 255, 0xFFFF, 0x7FFF},
      {128, 128, 128, 0x8410, 0x4210},
      {3, 1, 3, 1, 1},          // rounds to 0, which is transparent
      {252, 254, 251, 0xFFFF, 0x7FFF},
      {4, 2, 4, 0x0821, 0x0401},  // green rounds by 2 at 16 bits, by 4 at 15
  };
  for (int depth : {16, 15}) {
    depth_ = depth;
    for (const Case& c : cases) {
      for (int sourceDepth : {24, 8}) {
        SourceImage source(3, 2, sourceDepth);
        if (sourceDepth == 8) {
          source.palette[3 * 77] = c.r, source.palette[3 * 77 + 1] = c.g, source.palette[3 * 77 + 2] = c.b;
          for (int y = 0; y < 2; ++y) std::memset(source.At(0, y), 77, 3);
        } else {
          source.Fill(c.r, c.g, c.b);
        }
        RasterRecord out{};
        ASSERT_EQ(Convert(source, &out, 0), &out);
        EXPECT_EQ(out.depth, depth);
        EXPECT_EQ(out.stride, 8);  // 3 pixels of 16 bits, padded to 4 bytes
        EXPECT_EQ(out.width, 3);
        EXPECT_EQ(out.height, 2);
        EXPECT_EQ(out.flags & 3, 3);
        for (int y = 0; y < 2; ++y)
          for (int x = 0; x < 3; ++x)
            EXPECT_EQ(Pixel16(out, x, y), depth == 16 ? c.at16 : c.at15)
                << depth << " bits, colour " << c.r << "," << c.g << "," << c.b;
      }
    }
  }
}

// Sources that cannot be converted are refused before anything is allocated
// or written, the destination's flags included: a negative size, nothing to
// read, or a block that does not fit. 178,956,971 pixels of error rows
// (three 32-bit values each, twice, plus margins) wrap 32 bits to 56 bytes.
TEST_F(ConvertImageTest, RefusedSourcesWriteNothing) {
  struct Case {
    const char* name;
    int width, height, depth, flags;
    bool pixels, palette;
    bool diffusionOnly;  // only the 8-bit diffusion has error rows
  } const cases[] = {
      {"negative width", -3, 5, 24, 0, true, true, false},
      {"negative width, 0 high", -3, 0, 24, 0, true, true, false},
      {"0 wide, negative height", 0, -1, 8, 0, true, true, false},
      {"a stride past 2^31, 0 high", 0x7FFFFFFF, 0, 24, 0, true, true, false},
      {"negative height", 3, -5, 8, 1, true, true, false},
      {"no pixels", 4, 4, 24, 0, false, true, false},
      {"8 bits without pixels", 4, 4, 8, 0, false, true, false},
      {"8 bits without a palette", 4, 4, 8, 0, true, false, false},
      {"8 bits without a palette, third byte", 4, 4, 8, 4, true, false, false},
      {"8 bits without a palette, diffused", 4, 4, 8, 1, true, false, false},
      {"error rows wrap 32 bits", 178956971, 1, 24, 1, true, true, true},
      {"error rows pass 2^31", 715827881, 1, 24, 1, true, true, true},
      {"image passes 2^31", 65536, 32768, 8, 0, true, true, false},
  };
  RandomPalette(5);
  ResetColourMatching();
  uint8_t pixels[64] = {};
  uint8_t palette[768] = {};
  for (int depth : {8, 16, 15}) {
    depth_ = depth;
    for (const Case& c : cases) {
      if (c.diffusionOnly && depth != 8) continue;
      SCOPED_TRACE(::testing::Message() << c.name << " at " << depth << " bits");
      RasterRecord source{};
      source.width = c.width, source.height = c.height, source.depth = c.depth, source.stride = 16;
      source.pixels = c.pixels ? pixels : nullptr;
      source.palette = c.palette ? palette : nullptr;
      RasterRecord out{};
      out.width = 1, out.height = 2, out.stride = 3, out.depth = 4, out.flags = 0x40;
      out.pixels = reinterpret_cast<uint8_t*>(&out);
      AllocSetHooks({0, 0, -1});
      EXPECT_EQ(ConvertImage(&source, &out, c.flags), nullptr);
      EXPECT_EQ(AllocCount(), 0);
      EXPECT_EQ(out.pixels, reinterpret_cast<uint8_t*>(&out));
      EXPECT_EQ(out.width, 1);
      EXPECT_EQ(out.height, 2);
      EXPECT_EQ(out.stride, 3);
      EXPECT_EQ(out.depth, 4);
      EXPECT_EQ(out.flags, 0x40);
    }
  }
  depth_ = 8;
  SourceImage small(2, 2, 24);
  RasterRecord out{};
  EXPECT_EQ(ConvertImage(nullptr, &out, 0), nullptr);
  EXPECT_EQ(ConvertImage(&small.record, nullptr, 0), nullptr);
  EXPECT_EQ(out.flags, 0);
}

// An image 0 wide or 0 high converts to one of the source's sizes, its
// stride as for any width, no pixel block (nothing is read, so the source
// needs neither pixels nor palette) and the converted bit set; the answer is
// the destination, in every mode and at every depth.
TEST_F(ConvertImageTest, EmptyImagesConvert) {
  struct Case {
    int width, height;
    int stride8, stride16;
  } const cases[] = {{0, 5, 0, 0}, {7, 0, 8, 16}, {0, 0, 0, 0}};
  RandomPalette(5);
  ResetColourMatching();
  for (int depth : {8, 16, 15}) {
    depth_ = depth;
    for (const Case& c : cases) {
      for (int flags : {0, 1, 3, 4}) {
        for (bool pixels : {true, false}) {
          SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << " at " << depth << " bits, flags "
                                            << flags << (pixels ? "" : ", no pixels or palette"));
          SourceImage source(1, 1, flags & 1 ? 24 : 8);
          source.record.width = c.width;
          source.record.height = c.height;
          if (!pixels) source.record.pixels = source.record.palette = nullptr;
          RasterRecord out{};
          out.pixels = reinterpret_cast<uint8_t*>(&out);
          out.flags = 0x40;
          AllocSetHooks({0, 0, -1});
          EXPECT_EQ(ConvertImage(&source.record, &out, flags), &out);
          EXPECT_EQ(AllocCount(), 0);
          EXPECT_EQ(out.pixels, nullptr);
          EXPECT_EQ(out.width, c.width);
          EXPECT_EQ(out.height, c.height);
          EXPECT_EQ(out.stride, depth == 8 ? c.stride8 : c.stride16);
          EXPECT_EQ(out.depth, depth);
          EXPECT_EQ(out.flags, 0x43);
        }
      }
    }
  }
}

// The bytes that pad each row to 4 are 0, whatever the heap held before:
// they reach the host's image and every digest of it. The block given out
// is dirtied first (the heap hands back the block just freed).
TEST_F(ConvertImageTest, RowPaddingIsCleared) {
  RandomPalette(9);
  ResetColourMatching();
  for (int depth : {8, 16, 15}) {
    depth_ = depth;
    for (int width : {1, 2, 3, 5, 33}) {
      for (int flags : {0, 1, 2, 4}) {
        if (depth != 8 && flags) continue;
        for (int sourceDepth : {8, 24}) {
          SCOPED_TRACE(::testing::Message() << width << " x 17 at " << depth << " bits, flags " << flags
                                            << ", source depth " << sourceDepth);
          SourceImage source(width, 17, sourceDepth);
          Random random(width);
          for (uint8_t& byte : source.pixels) byte = random.Word() & 255;
          const int used = depth == 8 ? width : 2 * width;
          const int stride = (used + 3) & ~3;
          void* dirty = DriverAlloc(static_cast<size_t>(stride) * 17);
          std::memset(dirty, 0xA5, static_cast<size_t>(stride) * 17);
          DriverFree(dirty);
          RasterRecord out{};
          ASSERT_EQ(Convert(source, &out, flags), &out);
          ASSERT_EQ(out.stride, stride);
          int nonzero = 0;
          for (int y = 0; y < 17; ++y)
            for (int x = used; x < stride; ++x) nonzero += out.pixels[y * stride + x] != 0;
          EXPECT_EQ(nonzero, 0);
        }
      }
    }
  }
}

TEST_F(ConvertImageTest, UnsupportedDepths) {
  for (int depth : {1, 2, 4, 24, 32}) {
    depth_ = depth;
    SourceImage small(2, 2, 24);
    RasterRecord none{};
    EXPECT_EQ(Convert(small, &none, 0), nullptr) << depth;
    EXPECT_EQ(none.flags, 2);  // bit 1 is set before the depth is looked at
  }
}

TEST_F(ConvertImageTest, ThirdByteConversion) {
  SourceImage rgb(5, 3, 24);
  rgb.Fill(10, 20, 30);
  RasterRecord out{};
  ASSERT_EQ(Convert(rgb, &out, 4 | 1 | 2), &out);  // the other bits do not matter
  EXPECT_EQ(out.stride, 8);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(out.pixels[y * out.stride + x], 30);

  SourceImage indexed(4, 1, 8);
  for (int x = 0; x < 4; ++x) {
    *indexed.At(x, 0) = static_cast<uint8_t>(x * 60);
    indexed.palette[3 * x * 60 + 2] = static_cast<uint8_t>(100 + x);
  }
  RasterRecord out8{};
  ASSERT_EQ(Convert(indexed, &out8, 4), &out8);
  for (int x = 0; x < 4; ++x) EXPECT_EQ(out8.pixels[x], 100 + x);
}

// Without diffusion each pixel is the nearest entry to its colour, linearised
// when the source holds display values.
TEST_F(ConvertImageTest, DirectMatching) {
  RandomPalette(31);
  for (float gamma : {1.0f, 2.2f}) {
    SetGamma(gamma);
    ResetColourMatching();
    for (int sourceDepth : {24, 8}) {
      for (int flags : {0, 2}) {
        SCOPED_TRACE(::testing::Message() << "gamma " << gamma << " depth " << sourceDepth << " flags " << flags);
        SourceImage source(37, 9, sourceDepth);
        Random random(sourceDepth + flags);
        for (uint8_t& byte : source.pixels) byte = random.Word() & 255;
        for (uint8_t& byte : source.palette) byte = random.Word() & 255;
        RasterRecord out{};
        ASSERT_EQ(Convert(source, &out, flags), &out);
        EXPECT_EQ(out.stride, 40);
        for (int y = 0; y < 9; ++y) {
          for (int x = 0; x < 37; ++x) {
            const uint8_t* rgb = sourceDepth == 8 ? source.palette.data() + 3 * *source.At(x, y) : source.At(x, y);
            int q[3] = {rgb[0], rgb[1], rgb[2]};
            if (flags & 2)
              for (int& v : q) v = GammaTable()[v];
            uint8_t c[3];
            LinearEntry(out.pixels[y * out.stride + x], c);
            ASSERT_EQ(Distance(c, q[0], q[1], q[2]), BruteForceDistance(q[0], q[1], q[2], gColour.matchMask))
                << x << "," << y;
          }
        }
      }
    }
  }
}

// A flat colour on a palette entry carries no error, at either gamma, whether
// the source holds linear or display values.
TEST_F(ConvertImageTest, DiffusionOfAFlatPaletteColourIsExact) {
  for (float gamma : {1.0f, 2.2f}) {
    OpenPalette(gamma);
    ResetColourMatching();
    for (int entry : {11, 40, 99, 150, 229}) {
      for (int flags : {1, 3}) {
        SCOPED_TRACE(::testing::Message() << "gamma " << gamma << " entry " << entry << " flags " << flags);
        // A linear source is matched against linear colours but measured
        // against the raw palette, so it equals the palette only at gamma 1.
        if (!(flags & 2) && gamma != 1.0f) continue;
        SourceImage source(23, 17, 24);
        source.Fill(Palette().red[entry], Palette().green[entry], Palette().blue[entry]);
        RasterRecord out{};
        ASSERT_EQ(Convert(source, &out, flags), &out);
        for (int y = 0; y < 17; ++y)
          for (int x = 0; x < 23; ++x) ASSERT_EQ(out.pixels[y * out.stride + x], entry) << x << "," << y;
      }
    }
  }
}

// With only black and white to choose from, diffusion keeps the average: a
// display grey of 128 is 50% white as linear data, and GammaTable[128] / 255
// (22%) white as display data at gamma 2.2.
TEST_F(ConvertImageTest, DiffusionKeepsTheAverageInLinearValues) {
  SetEntry(10, 0, 0, 0);
  SetEntry(11, 255, 255, 255);
  MaskOnly({10, 11});
  struct Case {
    float gamma;
    int flags;
    int sourceDepth;
  } cases[] = {{1.0f, 1, 24}, {2.2f, 1, 24}, {2.2f, 3, 24}, {2.2f, 3, 8}, {1.0f, 3, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "gamma " << c.gamma << " flags " << c.flags << " depth " << c.sourceDepth);
    SetGamma(c.gamma);
    ResetColourMatching();
    SourceImage source(64, 64, c.sourceDepth);
    if (c.sourceDepth == 8) {
      for (int y = 0; y < 64; ++y) std::memset(source.At(0, y), 5, 64);
      std::memset(source.palette.data() + 15, 128, 3);
    } else {
      source.Fill(128, 128, 128);
    }
    RasterRecord out{};
    ASSERT_EQ(Convert(source, &out, c.flags), &out);
    int white = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) white += out.pixels[y * out.stride + x] == 11;
    const double expected = (c.flags & 2) ? GammaTable()[128] / 255.0 : 128 / 255.0;
    EXPECT_NEAR(white / 4096.0, expected, 0.01);
    // Spread evenly: each quarter of the image keeps the average too.
    for (int quarter = 0; quarter < 4; ++quarter) {
      int quarterWhite = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
          quarterWhite += out.pixels[(y + 32 * (quarter >> 1)) * out.stride + x + 32 * (quarter & 1)] == 11;
      EXPECT_NEAR(quarterWhite / 1024.0, expected, 0.04) << "quarter " << quarter;
    }
  }
}

TEST_F(ConvertImageTest, FailedAllocationsLeaveTheDestination) {
  RandomPalette(3);
  ResetColourMatching();
  struct Case {
    int depth, flags;
    long failAt;
  } cases[] = {{8, 0, 1}, {8, 1, 1}, {8, 1, 2}, {16, 0, 1}, {15, 0, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "depth " << c.depth << " flags " << c.flags << " failAt " << c.failAt);
    depth_ = c.depth;
    SourceImage source(10, 10, 24);
    RasterRecord out{};
    out.width = 1, out.height = 2, out.stride = 3, out.depth = 4;
    out.pixels = reinterpret_cast<uint8_t*>(&out);
    long before = AllocLiveBlocks();
    AllocSetHooks({c.failAt, 0, -1});
    EXPECT_EQ(Convert(source, &out, c.flags), nullptr);
    AllocResetHooks();
    EXPECT_EQ(AllocLiveBlocks(), before);
    EXPECT_EQ(out.pixels, nullptr);
    EXPECT_EQ(out.width, 1);
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(out.stride, 3);
    EXPECT_EQ(out.depth, 4);
    EXPECT_EQ(out.flags, 2);
  }
}

}  // namespace
