// The built ramp8.dll loaded with LoadLibraryA, driven as a host drives it,
// on real GDI: each output method shows a drawn frame in a memory DC holding
// a 32-bit DIB section, and bitmaps made with GDI are imported.
#if defined(_WIN32)

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <vector>

#include "environment.h"
#include "host/camera.h"
#include "host/draw.h"
#include "host/image.h"
#include "host/window.h"
#include "source_bitmap.h"

namespace {

// scripts/wine-variants.sh says which version word and WinG it set up, so a
// setting that did not take effect cannot pass for the default machine.
TEST(WineVariant, MachineIsTheOneTheRunAskedFor) {
  const char* version = std::getenv("RAMP8_EXPECT_VERSION");
  const char* winG = std::getenv("RAMP8_EXPECT_WING");
  if (!version && !winG) GTEST_SKIP() << "not a variant run";
  if (version) {
    EXPECT_EQ(GetVersion(), std::strtoul(version, nullptr, 16));
  }
  if (winG) {
    EXPECT_EQ(environment::Current().winG, std::atoi(winG) != 0);
  }
}

OpenSettings SettingsOf(const environment::MethodCase& c) {
  OpenSettings s;
  s.requestDepth = 0;
  for (auto [code, value] : c.options) {
    if (code == 1004) s.requestDepth = value;
    if (code == 1000) s.forceDibBlit = true;
    if (code == 1001) s.preferWinG = true;
  }
  return s;
}

class RealDll : public ::testing::TestWithParam<environment::MethodCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadDriver(DefaultDriverPath(), &driver_));
    ASSERT_TRUE(SessionBootstrap(&session_, driver_, GetParam().device));
    ASSERT_TRUE(SessionOpen(&session_, SettingsOf(GetParam())));
  }
  void TearDown() override {
    SessionClose(&session_);
    UnloadDriver(&driver_);
  }
  DeviceRecord* device() { return SessionDevice(&session_); }

  LoadedDriver driver_{};
  HostSession session_{};
};

TEST_P(RealDll, OpensWithTheMethodOfThisMachine) {
  const environment::Environment machine = environment::Current();
  EXPECT_EQ(SessionOutputMethod(&session_), GetParam().method[machine.Index()]);
  int32_t depth = 0;
  ASSERT_TRUE(SessionQuery(&session_, 1, &depth));
  EXPECT_EQ(depth, 8);
  EXPECT_EQ(device()->open, nullptr);
  EXPECT_NE(device()->close, nullptr);
}

TEST_P(RealDll, DrawnFrameShowsThePaletteColoursOfItsIndices) {
  HostCamera camera;
  CameraSettings cs;
  cs.width = 97;  // rows of 100 pixels
  cs.height = 64;
  ASSERT_TRUE(CameraCreate(&session_, &camera, cs));
  CameraSetBackground(&camera, {20, 30, 40});
  FrameBegin(&camera);
  const Lighting light = LightingFor(&session_, Normalize({-0.4f, 0.5f, -1.0f}), 0.9f, 0.3f);

  // An untextured fill behind, an affine textured cube in front, and lines.
  HostMaterial fill;
  MaterialSettings fillSettings;
  fillSettings.slot = kSlotFill;
  fillSettings.style = kStyleLit;
  fillSettings.colour = {200, 60, 40};
  MaterialInit(&session_, &fill, fillSettings);
  // The quad faces +z; turned round, it faces the camera, which looks along +z.
  const Affine behind = AffineThen(AffineRotateY(3.14159265f), AffineTranslate({0, 0, 4}));
  DrawMesh(&camera, MeshQuad(12.0f, 8.0f, 1.0f), behind, &fill, light, SlotSet::A);

  HostMaterial textured;
  MaterialSettings texturedSettings;
  texturedSettings.slot = kSlotTextured;
  texturedSettings.style = kStyleLit;  // affine
  MaterialInit(&session_, &textured, texturedSettings);
  ASSERT_TRUE(MaterialSetTexture(&session_, &textured, ImageChecker(64, 4, {240, 220, 30}, {30, 60, 200})));
  const Affine spin = AffineThen(AffineRotateY(0.6f), AffineRotateX(0.4f));
  DrawMesh(&camera, MeshCube(4.0f, false), spin, &textured, light, SlotSet::A);

  HostMaterial line;
  MaterialSettings lineSettings;
  lineSettings.slot = kSlotPolyline;
  lineSettings.style = 0;
  lineSettings.colour = {40, 250, 60};
  MaterialInit(&session_, &line, lineSettings);
  const Vec3 zigzag[] = {{-4, -2.5f, 0}, {-2, 2.5f, 0}, {0, -2.5f, 0}, {2, 2.5f, 0}, {4, -2.5f, 0}};
  DrawPolyline(&camera, zigzag, 5, false, AffineTranslate({0, 0, -1}), &line, 20 << 16, SlotSet::A);

  HostWindow window;
  ASSERT_TRUE(WindowCreate(&window, cs.width, cs.height));
  EXPECT_NE(FrameShow(&camera, WindowDC(&window)), 0);
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(WindowReadRgb(&window, &rgb));

  uint8_t palette[4 * 256];
  ASSERT_EQ(device()->getPaletteEntries(0, 256, palette), 1);
  std::set<int> indices;
  int drawn = 0;
  for (int y = 0; y < cs.height; ++y)
    for (int x = 0; x < cs.width; ++x) {
      const int index = camera.record.rowTable[y][x];
      indices.insert(index);
      drawn += index != camera.record.backgroundIndex;
      const uint8_t* shown = &rgb[(y * cs.width + x) * 3];
      ASSERT_EQ(shown[0], palette[4 * index]) << x << "," << y << " index " << index;
      ASSERT_EQ(shown[1], palette[4 * index + 1]) << x << "," << y << " index " << index;
      ASSERT_EQ(shown[2], palette[4 * index + 2]) << x << "," << y << " index " << index;
    }
  // The frame holds the background, the fill, the checker's shades and the lines.
  EXPECT_GE(indices.size(), 5u);
  EXPECT_GT(drawn, cs.width * cs.height / 3);
  WindowDestroy(&window);
  CameraDestroy(&camera);
}

TEST_P(RealDll, ImportsBitmapsMadeWithGdi) {
  uint8_t palette[768];
  for (int bitsPerPixel : {1, 8, 24}) {
    SourceBitmap source;
    const int colours = bitsPerPixel == 24 ? 0 : 1 << bitsPerPixel;
    ASSERT_TRUE(source.Make(30, 12, bitsPerPixel, RampColours(colours)));
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 30; ++x) source.Set(x, y, PatternValue(x, y, bitsPerPixel));
    GdiFlush();
    BitmapSource s{source.dc, source.bitmap};

    RasterRecord kept{};
    kept.palette = palette;
    ASSERT_EQ(device()->importBitmap(&s, 0, &kept), 30 << 16 | 12) << bitsPerPixel;
    ASSERT_EQ(kept.width, 30);
    ASSERT_EQ(kept.height, 12);
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 30; ++x) {
        const uint8_t* p = kept.pixels + y * kept.stride + x * kept.depth / 8;
        if (bitsPerPixel == 24) {
          ASSERT_EQ(static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0], PatternValue(x, y, 24)) << x << "," << y;
        } else {
          ASSERT_EQ(*p, PatternValue(x, y, bitsPerPixel)) << bitsPerPixel << " at " << x << "," << y;
        }
      }
    for (int i = 0; i < colours; ++i) ASSERT_EQ(palette[3 * i + 2], 255 - i);
    device()->releaseImagePixels(&kept);

    // Resampled to 256 x 256 at 24 bits: a flat bitmap stays flat within rounding.
    SourceBitmap flat;
    ASSERT_TRUE(flat.Make(30, 12, bitsPerPixel, RampColours(colours)));
    for (int y = 0; y < 12; ++y)
      for (int x = 0; x < 30; ++x) flat.Set(x, y, bitsPerPixel == 24 ? 0x0A64C8u : 1);
    GdiFlush();
    BitmapSource f{flat.dc, flat.bitmap};
    RasterRecord resampled{};
    resampled.palette = palette;
    ASSERT_EQ(device()->importBitmap(&f, 1, &resampled), 30 << 16 | 12) << bitsPerPixel;
    ASSERT_EQ(resampled.width, 256);
    ASSERT_EQ(resampled.height, 256);
    ASSERT_EQ(resampled.depth, 24);
    // Indices expand through the colour table to red, green, blue; 24-bit
    // rows keep GDI's blue, green, red.
    const int expected[3] = {bitsPerPixel == 24 ? 0xC8 : 1, bitsPerPixel == 24 ? 0x64 : 3,
                             bitsPerPixel == 24 ? 0x0A : 254};
    for (int y = 0; y < 256; y += 3)
      for (int x = 0; x < 256; x += 5)
        for (int ch = 0; ch < 3; ++ch)
          ASSERT_NEAR(resampled.pixels[y * resampled.stride + 3 * x + ch], expected[ch], 1)
              << bitsPerPixel << " at " << x << "," << y;
    device()->releaseImagePixels(&resampled);
  }
}

// scripts/wine-screens.sh runs these on X screens of a given depth; an
// 8-bit one must be a palette display with the twenty static colours.
TEST(WineVariant, ScreenIsTheOneTheRunAskedFor) {
  const char* bits = std::getenv("RAMP8_EXPECT_SCREEN_BITS");
  if (!bits) GTEST_SKIP() << "not a screen run";
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  const bool palette = std::atoi(bits) == 8;
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), std::atoi(bits) == 24 ? 32 : std::atoi(bits));
  EXPECT_EQ((GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) != 0, palette);
  if (palette) {
    EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
    EXPECT_EQ(GetDeviceCaps(screen, NUMRESERVED), 20);
    PALETTEENTRY entries[256];
    EXPECT_EQ(GetSystemPaletteEntries(screen, 0, 256, entries), 256u);
  }
  ReleaseDC(nullptr, screen);
}

INSTANTIATE_TEST_SUITE_P(Devices, RealDll, ::testing::ValuesIn(environment::MethodCases()),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

#endif
