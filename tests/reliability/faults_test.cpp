// What a hostile host found, each case through the slots it used: sizes that
// wrapped, NULLs that crashed, failures answered as success, and tiny
// bitmaps that lost their colour on import.
#include <windows.h>

#include <climits>
#include <cstring>
#include <vector>

#include "device/device.h"
#include "reliability.h"
#include "windows/source_bitmap.h"

namespace reliability {
namespace {

// An opened device of each configuration the output methods support.
class FaultTest : public output_test::OutputTest {
 protected:
  int Create(HostCamera& c) { return device().createCameraBuffer(&c.camera, c.camera.width, c.camera.height); }
  bool SetBTestsDepth() {
    for (int offset : kPrimitiveOffsets)
      if (device().setB[PrimitiveIndex(offset)] == device().setA[PrimitiveIndex(offset)]) return false;
    return true;
  }
};

// A host-owned camera need not set its raster's width: the depth buffer
// made when the switch goes off and on is sized from the camera buffer's
// own 64 x 48, where it used to come out 0 x 48 and the next depth-tested
// fill read and wrote outside it.
TEST_P(FaultTest, DepthBufferAfterTheSwitchFitsAHostOwnedCamera) {
  HostCamera c(64, 48, true);
  context_.cameraList = &c.camera;
  ASSERT_EQ(Create(c), 1);
  ASSERT_EQ(device().control(7, 0, nullptr, 0), 1);
  ASSERT_EQ(device().control(7, 1, nullptr, 0), 1);
  EXPECT_GE(CurrentDrawTarget().depth.pitch, 4 * 64);
  EXPECT_GE(CurrentDrawTarget().depth.rows, 48);
  EXPECT_TRUE(SetBTestsDepth());
  EXPECT_TRUE(DrawAndCheck(device(), c));
  device().destroyCameraBuffer(&c.camera);
  context_.cameraList = nullptr;
}

// Turned on with no camera buffer to size it for, the switch answers 1 but
// set B keeps set A's routines (they used to test a NULL buffer) until a
// buffer is made; a camera the host never listed counts as well.
TEST_P(FaultTest, DepthSwitchWithoutCamerasWaitsForABuffer) {
  ASSERT_EQ(device().control(7, 0, nullptr, 0), 1);
  ASSERT_EQ(device().control(7, 1, nullptr, 0), 1);
  int32_t on = 0;
  ASSERT_EQ(device().query(16, &on, 4), 1);
  EXPECT_EQ(on, 1);
  EXPECT_FALSE(SetBTestsDepth());
  HostCamera c(40, 30, false);
  ASSERT_EQ(Create(c), 1);
  EXPECT_TRUE(SetBTestsDepth());
  EXPECT_TRUE(DrawAndCheck(device(), c));

  // Unlisted, made while the switch was off: the buffer is sized for it.
  ASSERT_EQ(device().control(7, 0, nullptr, 0), 1);
  HostCamera wide(90, 20, true);
  ASSERT_EQ(Create(wide), 1);
  device().destroyCameraBuffer(&c.camera);
  ASSERT_EQ(device().control(7, 1, nullptr, 0), 1);
  EXPECT_TRUE(SetBTestsDepth());
  EXPECT_GE(CurrentDrawTarget().depth.pitch, 4 * 90);
  EXPECT_TRUE(DrawAndCheck(device(), wide));
  device().destroyCameraBuffer(&wide.camera);
}

// Widths and heights below 1, and sizes whose row table, image or depth
// buffer would not fit a block, fail in every method before anything is
// allocated or made. (0, 0x40000001) wrapped the row table to 4 bytes; the
// DIB blit answered 1 for empty sizes.
TEST_P(FaultTest, CameraSizesThatDoNotFitFailBeforeAnythingIsMade) {
  struct Size {
    int width, height;
  } const sizes[] = {
      {0, 0x40000001}, {0, 0},         {0, 5},          {5, 0},          {-4, 5},       {5, -4},
      {INT_MIN, 1},    {1, INT_MIN},   {INT_MAX, 1},    {INT_MAX - 2, 1}, {1, INT_MAX}, {1, 0x40000000},
      {0x20000000, 4}, {46341, 46341}, {65536, 8192}, {4, 536870911},  // the image alone fits, not with its header
  };
  for (bool hostOwned : {false, true}) {
    for (const Size& s : sizes) {
      SCOPED_TRACE(::testing::Message() << s.width << " x " << s.height << (hostOwned ? " host-owned" : ""));
      HostCamera c(8, 8, hostOwned);
      const long blocks = AllocLiveBlocks();
#if !defined(_WIN32)
      const PlatformObjectCounts before = PlatformLiveObjects();
#endif
      AllocSetHooks({0, 0, -1});
      EXPECT_EQ(device().createCameraBuffer(&c.camera, s.width, s.height), 0);
      EXPECT_EQ(AllocCount(), 0);
      AllocResetHooks();
      EXPECT_EQ(AllocLiveBlocks(), blocks);
      EXPECT_EQ(c.camera.rowTable, nullptr);
      EXPECT_EQ(c.raster.flags, 0);
#if !defined(_WIN32)
      EXPECT_EQ(PlatformLiveObjects().memoryDCs, before.memoryDCs);
      EXPECT_EQ(PlatformLiveObjects().bitmaps, before.bitmaps);
#endif
      // A camera never made has nothing to begin or fill.
      RectRecord whole{0, 0, 8, 8};
      EXPECT_EQ(device().beginCamera(&c.camera, 0), 0);
      EXPECT_EQ(device().fillRect(&c.camera, &whole), 0);
    }
  }
}

// NULL records, and host numbers that leave nothing to do, answer without
// touching memory: each would read through NULL, copy a negative length or
// divide by a width of 0. The frame keeps every pixel it had.
TEST_P(FaultTest, NullAndEmptyRecordsAreLeftAlone) {
  HostCamera c(16, 8, false), bare(16, 8, false);
  bare.camera.raster = nullptr;
  EXPECT_EQ(device().createCameraBuffer(nullptr, 16, 8), 0);
  EXPECT_EQ(device().createCameraBuffer(&bare.camera, 16, 8), 0);
  ASSERT_EQ(Create(c), 1);
  // Nothing begun yet: no rows to copy a backdrop into.
  std::vector<uint8_t> backdropPixels(16 * 8, 9);
  RasterRecord backdrop{};
  backdrop.width = 16, backdrop.height = 8, backdrop.stride = 16, backdrop.depth = 8;
  backdrop.pixels = backdropPixels.data();
  c.camera.backdrop = &backdrop;
  RectRecord whole{0, 0, 16, 8}, empty{0, 0, 0, 8}, flat{0, 0, 16, 0};
  device().copyBackdropRect(&c.camera, &whole, 0, 0);
  c.camera.backdrop = nullptr;
  ASSERT_TRUE(DrawAndCheck(device(), c));
  const auto frame = [&] {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 8; ++y) pixels.insert(pixels.end(), c.camera.rowTable[y], c.camera.rowTable[y] + 16);
    return pixels;
  };
  const std::vector<uint8_t> drawn = frame();
  EXPECT_EQ(device().beginCamera(nullptr, 0), 0);
  EXPECT_EQ(device().beginCamera(&bare.camera, 0), 0);
  EXPECT_EQ(device().fillRect(nullptr, &whole), 0);
  EXPECT_EQ(device().fillRect(&c.camera, nullptr), 0);
  device().clearDepthRect(nullptr);
  device().copyBackdropRect(nullptr, &whole, 0, 0);
  device().copyBackdropRect(&c.camera, nullptr, 0, 0);
  device().copyBackdropRect(&c.camera, &whole, 0, 0);  // no backdrop
  c.camera.backdrop = &backdrop;
  device().copyBackdropRect(&c.camera, &empty, 0, 0);
  device().copyBackdropRect(&c.camera, &flat, 0, 0);
  backdrop.pixels = nullptr;
  device().copyBackdropRect(&c.camera, &whole, 0, 0);
  c.camera.backdrop = nullptr;
  EXPECT_EQ(frame(), drawn);

  std::vector<uint8_t> copied(16 * 8, 0x55);
  RasterRecord destination{};
  destination.width = 16, destination.height = 8, destination.stride = 16;
  EXPECT_EQ(device().copyCameraToRaster(nullptr, &destination), nullptr);
  EXPECT_EQ(device().copyCameraToRaster(&c.camera, nullptr), nullptr);
  EXPECT_EQ(device().copyCameraToRaster(&bare.camera, &destination), nullptr);
  EXPECT_EQ(device().copyCameraToRaster(&c.camera, &destination), nullptr);  // no pixels
  destination.pixels = copied.data();
  HostCamera unmade(16, 8, false);
  EXPECT_EQ(device().copyCameraToRaster(&unmade.camera, &destination), nullptr);
  c.camera.width = -5;
  device().copyCameraToRaster(&c.camera, &destination);
  EXPECT_EQ(copied, std::vector<uint8_t>(16 * 8, 0x55));

  // Stretched, then the host sets the camera to 0 wide.
  uint32_t stretch[3] = {32, 16, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&c.camera))};
  ASSERT_EQ(device().control(1000, 0, stretch, 12), 1);
  output_test::TestWindow window;
  ASSERT_TRUE(window.Create(32, 16));
  c.camera.width = 0;
  device().showCamera(&c.camera, &whole, window.dc);
  c.camera.width = 16;
  c.camera.height = 0;
  device().showCamera(&c.camera, &whole, window.dc);
  c.camera.height = 8;
  window.Destroy();

  device().refreshBackground(&bare.camera);  // no buffer of the driver's behind it
  device().unpackColour(0x12345678, nullptr);
  int32_t* none = nullptr;
  EXPECT_EQ(device().query(16, none, 4), 0);
  EXPECT_EQ(device().query(1, none, 4), 0);
  device().destroyCameraBuffer(&c.camera);
}

// A second creation for a camera releases the first buffer instead of
// leaking it; so does the last destruction.
TEST_P(FaultTest, SecondCreationReleasesTheFirstBuffer) {
  for (bool hostOwned : {false, true}) {
    HostCamera c(33, 17, hostOwned);
    const long blocks = AllocLiveBlocks();
    ASSERT_EQ(Create(c), 1);
    const long held = AllocLiveBlocks();
#if !defined(_WIN32)
    const PlatformObjectCounts first = PlatformLiveObjects();
#endif
    ASSERT_EQ(Create(c), 1);
    EXPECT_EQ(AllocLiveBlocks(), held);
#if !defined(_WIN32)
    EXPECT_EQ(PlatformLiveObjects().memoryDCs, first.memoryDCs);
    EXPECT_EQ(PlatformLiveObjects().bitmaps, first.bitmaps);
#endif
    EXPECT_TRUE(DrawAndCheck(device(), c));
    device().destroyCameraBuffer(&c.camera);
    device().destroyCameraBuffer(&c.camera);  // a second destruction finds nothing
    EXPECT_LE(AllocLiveBlocks(), blocks + 1);  // the depth buffer stays
    // Filling after the current camera's buffer is gone finds no rows.
    RectRecord whole{0, 0, 33, 17};
    EXPECT_EQ(device().fillRect(&c.camera, &whole), 0);
  }
}

// A host-owned raster taller than the height the buffer was made with gets
// rows only for that height at begin; they used to be written past the table.
TEST_P(FaultTest, BeginBuildsNoMoreRowsThanTheTableHolds) {
  HostCamera c(16, 8, true);
  ASSERT_EQ(Create(c), 1);
  std::vector<uint8_t> taller(16 * 4000);
  c.raster.pixels = taller.data();
  c.raster.stride = 16;
  c.raster.height = 4000;
  c.raster.flags |= kRasterRebuildRows;
  EXPECT_EQ(device().beginCamera(&c.camera, 0), 1);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(c.camera.rowTable[y], taller.data() + 16 * y);
  device().destroyCameraBuffer(&c.camera);
}

// A stretch size and rectangles at the ends of the int range place the copy
// at the end of the range; nothing overflows or tries to draw 2^31 pixels.
TEST_P(FaultTest, ShowAtTheEndsOfTheIntRange) {
  HostCamera c(16, 16, false);
  ASSERT_EQ(Create(c), 1);
  ASSERT_TRUE(DrawAndCheck(device(), c));
  output_test::TestWindow window;
  ASSERT_TRUE(window.Create(16, 16));
  window.Fill(0x123456);
  c.camera.viewportX = 8;
  // None of these reaches a pixel of the buffer or of the window.
  const RectRecord outside[] = {{INT_MAX, 0, 16, 16}, {INT_MAX - 4, INT_MAX - 4, INT_MAX, INT_MAX},
                                {INT_MIN, 0, 16, 16}, {0, INT_MIN, 16, INT_MAX}};
  for (RectRecord r : outside) device().showCamera(&c.camera, &r, window.dc);
  int32_t stretch[3] = {INT_MAX, INT_MAX, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&c.camera))};
  ASSERT_EQ(device().control(1000, 0, stretch, 12), 1);
  for (RectRecord r : outside) device().showCamera(&c.camera, &r, window.dc);
  EXPECT_EQ(device().showCamera(&c.camera, nullptr, window.dc), 0);
  for (uint32_t p : window.Read()) ASSERT_EQ(p, 0x123456u);
  // A rectangle running to the end of the range reaches nothing left of the
  // viewport (what GDI makes of the rest differs from one GDI to another).
  stretch[0] = stretch[1] = -1;
  ASSERT_EQ(device().control(1000, 0, stretch, 12), 1);
  RectRecord wide{0, 0, INT_MAX, INT_MAX};
  device().showCamera(&c.camera, &wide, window.dc);
  const std::vector<uint32_t> shown = window.Read();
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) ASSERT_EQ(shown[16 * y + x], 0x123456u) << x << "," << y;
  window.Destroy();
  device().destroyCameraBuffer(&c.camera);
}

using Front = driver_test::DriverTest;

// NULL data with a count, a NULL option array with a count and a NULL colour
// are refused; they used to be read.
TEST_F(Front, NullHostDataIsRefused) {
  ASSERT_TRUE(Bootstrap("MSWindows"));
  EXPECT_EQ(device().open(nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(device().probe(0, 0, 1, nullptr), 0);
  const long blocks = AllocLiveBlocks();
  EXPECT_EQ(device().open(&device(), 0, 2, nullptr), 0);
  EXPECT_EQ(AllocLiveBlocks(), blocks);
  EXPECT_NE(device().open, nullptr);
  ASSERT_EQ(OpenDevice("MSWindows", driver_test::EightBits()), 1);
  EXPECT_EQ(device().setPaletteEntries(10, 236, nullptr), 0);
  EXPECT_EQ(device().setPaletteEntries(10, 0, nullptr), 1);  // a count of 0 only rebuilds
  EXPECT_EQ(device().getPaletteEntries(0, 256, nullptr), 0);
  EXPECT_EQ(device().packColour(nullptr), 0u);
  EXPECT_EQ(device().convertImage(nullptr, nullptr, 0), nullptr);
  EXPECT_EQ(device().beginCamera(nullptr, 0), 0);
  device().destroyCameraBuffer(nullptr);
  device().refreshBackground(nullptr);
  BitmapSource none{nullptr, nullptr};
  EXPECT_EQ(device().importBitmap(&none, 0, nullptr), 0);
  EXPECT_EQ(device().importBitmap(nullptr, 0, nullptr), 0);
}

// Control 1 answers a slot, so 0 cannot report a shade outside 0..31: the
// shade is clamped and every answer is a slot of the colour's own ramp
// (-1 and 32 gave slots of other ramps, 1000 slot 5608, INT_MIN overflowed).
TEST_F(Front, SlotForAShadeStaysInTheColoursRamp) {
  ASSERT_EQ(OpenDevice("MSWindows", driver_test::EightBits()), 1);
  const float colours[][3] = {{1.0f, 0.0f, 0.0f}, {0.5f, 0.5f, 0.5f}, {0.2f, 0.4f, 0.9f}, {0.9f, 0.9f, 0.2f}};
  struct Shade {
    int value, clamped;
  } const shades[] = {{-1, 0}, {32, 31}, {1000, 31}, {INT_MIN, 0}, {INT_MAX, 31}, {0, 0}, {31, 31}, {17, 17}};
  for (const auto& rgb : colours) {
    float data[3] = {rgb[0], rgb[1], rgb[2]};
    const int first = device().control(1, 0, data, 12);
    const int last = device().control(1, 31, data, 12);
    ASSERT_EQ(first >> 5, last >> 5);
    for (const Shade& s : shades) {
      const int slot = device().control(1, s.value, data, 12);
      EXPECT_GE(slot, 0) << s.value;
      EXPECT_LT(slot, kRampSlots) << s.value;
      EXPECT_EQ(slot >> 5, first >> 5) << s.value;
      EXPECT_EQ(slot, device().control(1, s.clamped, data, 12)) << s.value;
    }
  }
}

// A rebuild whose colour search cannot be reset answers 0 and leaves the
// ramp map, the shade table, the option and the palette as they were (it
// used to answer 1 with every entry 255); the same call works afterwards.
TEST_F(Front, RebuildWithoutATreeAnswersZeroAndKeepsTheTables) {
  ASSERT_EQ(OpenDevice("MSWindows", driver_test::EightBits()), 1);
  int32_t sine0 = -1, knee0 = 0;  // the options outlive a close
  ASSERT_EQ(device().query(17, &sine0, 4), 1);
  ASSERT_EQ(device().query(18, &knee0, 4), 1);
  std::vector<uint8_t> rampMap(RampMap(), RampMap() + kRampSlots);
  std::vector<uint8_t> shadeTable(ShadeTable(), ShadeTable() + 32 * 256);
  const DriverPalette palette = Palette();
  const float knee = 0.5f;
  uint8_t entries[4 * 4] = {250, 0, 0, 0, 0, 250, 0, 0, 0, 0, 250, 0, 9, 9, 9, 0};
  struct Call {
    const char* name;
    int (*call)(DeviceRecord&, const float*, uint8_t*);
  } const calls[] = {
      {"control 12", [](DeviceRecord& d, const float*, uint8_t*) { return d.control(12, 0, nullptr, 0); }},
      {"control 8", [](DeviceRecord& d, const float*, uint8_t*) { return d.control(8, 1, nullptr, 0); }},
      {"control 9",
       [](DeviceRecord& d, const float* k, uint8_t*) { return d.control(9, 0, const_cast<float*>(k), 4); }},
      {"setPaletteEntries", [](DeviceRecord& d, const float*, uint8_t* e) { return d.setPaletteEntries(100, 4, e); }},
      {"setPaletteEntries 0", [](DeviceRecord& d, const float*, uint8_t* e) { return d.setPaletteEntries(100, 0, e); }},
  };
  for (const Call& c : calls) {
    SCOPED_TRACE(c.name);
    AllocSetHooks({1, 0, -1});  // the first allocation of a rebuild is the new tree's root
    EXPECT_EQ(c.call(device(), &knee, entries), 0);
    AllocResetHooks();
    EXPECT_TRUE(std::equal(rampMap.begin(), rampMap.end(), RampMap()));
    EXPECT_TRUE(std::equal(shadeTable.begin(), shadeTable.end(), ShadeTable()));
    EXPECT_EQ(std::memcmp(&Palette(), &palette, sizeof palette), 0);
    int32_t sine = -1, kneeBits = 0;
    ASSERT_EQ(device().query(17, &sine, 4), 1);
    ASSERT_EQ(device().query(18, &kneeBits, 4), 1);
    EXPECT_EQ(sine, sine0);
    EXPECT_EQ(kneeBits, knee0);
    // The colour search still answers from the tree it had.
    const uint8_t white[3] = {255, 255, 255};
    EXPECT_GE(device().nearestColour(white), 10);
  }
  EXPECT_EQ(device().control(12, 0, nullptr, 0), 1);
  EXPECT_TRUE(std::equal(rampMap.begin(), rampMap.end(), RampMap()));
  EXPECT_EQ(device().setPaletteEntries(100, 4, entries), 1);
  EXPECT_EQ(Palette().red[100], 250);
  EXPECT_EQ(device().control(8, !sine0, nullptr, 0), 1);
  int32_t sine = -1;
  ASSERT_EQ(device().query(17, &sine, 4), 1);
  EXPECT_EQ(sine, !sine0);
  EXPECT_EQ(device().control(8, sine0, nullptr, 0), 1);
}

class Import : public driver_test::DriverTest {
 protected:
  void SetUp() override {
    DriverTest::SetUp();
    ASSERT_EQ(OpenDevice("MSWindows", driver_test::EightBits()), 1);
  }
  void TearDown() override {
    device().releaseImagePixels(&image_);
    DriverTest::TearDown();
  }
  int Read(SourceBitmap& source, int flags) {
    BitmapSource s{source.dc, source.bitmap};
    GdiFlush();
    return device().importBitmap(&s, flags, &image_);
  }
  const uint8_t* At(int x, int y) const { return image_.pixels + y * image_.stride + x * (image_.depth / 8); }

  uint8_t palette_[768] = {};
  RasterRecord image_{.palette = palette_};
};

// The release leaves the record empty, so the next import into it starts
// afresh instead of reading the freed block.
TEST_F(Import, ReleasedImageImportsAgain) {
  SourceBitmap small, large;
  ASSERT_TRUE(small.Make(4, 4, 8, RampColours(256)));
  ASSERT_TRUE(large.Make(9, 7, 24, {}));
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) large.Set(x, y, PatternValue(x, y, 24));
  ASSERT_EQ(Read(small, 0), 4 << 16 | 4);
  device().releaseImagePixels(&image_);
  EXPECT_EQ(image_.pixels, nullptr);
  EXPECT_EQ(image_.depth, 0);
  ASSERT_EQ(Read(large, 0), 9 << 16 | 7);
  EXPECT_EQ(image_.depth, 24);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const uint32_t v = PatternValue(x, y, 24);
      // GDI's bytes are blue first; the row import keeps them.
      ASSERT_EQ(At(x, y)[0], v & 255) << x << "," << y;
      ASSERT_EQ(At(x, y)[2], v >> 16) << x << "," << y;
    }
  // A record still holding a block is refused, not written over.
  uint8_t* held = image_.pixels;
  EXPECT_EQ(Read(small, 0), 0);
  EXPECT_EQ(image_.pixels, held);
}

// The answer carries 16 bits of each size: 65,536 wide cannot be answered.
TEST_F(Import, BitmapsTooWideToAnswerFail) {
  for (int width : {65536, 65535}) {
    SourceBitmap wide;
    ASSERT_TRUE(wide.Make(width, 1, 1, RampColours(2)));
    const long blocks = AllocLiveBlocks();
    const int answer = Read(wide, 0);
    if (width == 65536) {
      EXPECT_EQ(answer, 0);
      EXPECT_EQ(image_.pixels, nullptr);
      EXPECT_EQ(image_.flags, 0);  // refused before anything is written
      EXPECT_EQ(AllocLiveBlocks(), blocks);
    } else {
      EXPECT_EQ(static_cast<uint32_t>(answer), 0xFFFFu << 16 | 1u);
      device().releaseImagePixels(&image_);
    }
  }
}

// Frames of fewer than 256 pixels are averaged exactly (the 8-bit weights
// turned a 1 x 1 of (200, 13, 26) into (255, 0, 0) and 2 x 2 into 192s).
// Each output channel is the area mean of the source pixels under it,
// rounded half up, bytes in the source's order.
TEST_F(Import, TinyBitmapsKeepTheirColours) {
  struct Case {
    int width, height;
    std::vector<uint32_t> pixels;  // 0xRRGGBB, top row first
  } const cases[] = {
      {1, 1, {0xC80D1A}},
      {2, 2, {0xC80D1A, 0x102030, 0xFFFFFF, 0x000001}},
      {4, 4, std::vector<uint32_t>(16, 0x0B7E63)},
      {3, 1, {0x000000, 0xFFFFFF, 0x808080}},
      {5, 3, {0x010203, 0x405060, 0x708090, 0xA0B0C0, 0xD0E0F0, 0xFF0000, 0x00FF00, 0x0000FF, 0x123456, 0x654321,
              0x111111, 0x222222, 0x333333, 0x444444, 0x555555}},
      {3, 6, {0x0A0B0C, 0x808080, 0xF0E0D0, 0x112233, 0x445566, 0x778899, 0x000000, 0xFFFFFF, 0x7F7F7F,  // a strip
              0x010101, 0x020202, 0x030303, 0xFF0000, 0x00FF00, 0x0000FF, 0x999999, 0x888888, 0x777777}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    SourceBitmap source;
    ASSERT_TRUE(source.Make(c.width, c.height, 24, {}));
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) source.Set(x, y, c.pixels[y * c.width + x]);
    const bool strip = c.height % c.width == 0 && c.height / c.width >= 2;
    const int64_t w = c.width, h = c.height, wo = 256, ho = strip ? 256 * (h / w) : 256;
    ASSERT_EQ(Read(source, 1), c.width << 16 | c.height);
    ASSERT_EQ(image_.width, wo);
    ASSERT_EQ(image_.height, ho);
    for (int64_t o = 0; o < ho; ++o)
      for (int64_t i = 0; i < wo; ++i)
        for (int ch = 0; ch < 3; ++ch) {
          // Source column x spans [x * wo, (x + 1) * wo), output column i [i * w, (i + 1) * w); rows alike.
          int64_t sum = 0;  // over the source pixels that reach the output pixel
          for (int64_t y = o * h / ho; y <= ((o + 1) * h - 1) / ho; ++y)
            for (int64_t x = i * w / wo; x <= ((i + 1) * w - 1) / wo; ++x) {
              const int64_t ox = std::max<int64_t>(0, std::min((x + 1) * wo, (i + 1) * w) - std::max(x * wo, i * w));
              const int64_t oy = std::max<int64_t>(0, std::min((y + 1) * ho, (o + 1) * h) - std::max(y * ho, o * h));
              sum += static_cast<int64_t>(c.pixels[y * w + x] >> (8 * ch) & 255) * ox * oy;
            }
          const int64_t area = w * h;
          ASSERT_EQ(At(static_cast<int>(i), static_cast<int>(o))[ch], (2 * sum + area) / (2 * area))
              << i << "," << o << " byte " << ch;
        }
    device().releaseImagePixels(&image_);
  }
}

#if !defined(_WIN32)

using MachineImport = Import;

// A colour table that cannot be read, or any row after the first, fails the
// import with no block left and pixels NULL; the same record imports after.
TEST_F(MachineImport, FailedReadsLeaveNoBlock) {
  SourceBitmap source;
  ASSERT_TRUE(source.Make(6, 3, 4, RampColours(16)));
  for (int call = 1; call <= 4; ++call) {  // the colour table, then rows 0, 1 and 2
    SCOPED_TRACE(::testing::Message() << "GetDIBits call " << call);
    const long blocks = AllocLiveBlocks();
    ASSERT_TRUE(PlatformFailCall("GetDIBits", call));
    EXPECT_EQ(Read(source, 0), 0);
    PlatformClearFailures();
    EXPECT_EQ(image_.pixels, nullptr);
    EXPECT_EQ(image_.depth, 0);
    EXPECT_EQ(AllocLiveBlocks(), blocks);
  }
  EXPECT_EQ(Read(source, 0), 6 << 16 | 3);
}

// A bitmap the DC does not take fails the creation, and everything made for
// it goes (the creation used to answer 1 with nothing selected). The DIB
// blit selects nothing.
TEST_P(FaultTest, FailedSelectionFailsTheCreation) {
  HostCamera c(24, 24, false);
  ASSERT_EQ(GrowDepthBuffer(24, 24), 1);
  const long blocks = AllocLiveBlocks();
  const PlatformObjectCounts before = PlatformLiveObjects();
  ASSERT_TRUE(PlatformFailCall("SelectObject", 1));
  if (GetParam().method == kOutputDibBlit) {
    EXPECT_EQ(Create(c), 1);
    PlatformClearFailures();
    EXPECT_TRUE(DrawAndCheck(device(), c));
    device().destroyCameraBuffer(&c.camera);
    return;
  }
  EXPECT_EQ(Create(c), 0);
  PlatformClearFailures();
  EXPECT_EQ(AllocLiveBlocks(), blocks);
  EXPECT_EQ(PlatformLiveObjects().memoryDCs, before.memoryDCs);
  EXPECT_EQ(PlatformLiveObjects().bitmaps, before.bitmaps);
  EXPECT_EQ(c.camera.rowTable, nullptr);
  ASSERT_EQ(Create(c), 1);
  EXPECT_TRUE(DrawAndCheck(device(), c));
  device().destroyCameraBuffer(&c.camera);
}

// Reading a bitmap row by row visits each row once.
TEST_F(MachineImport, RowByRowReadingIsLinear) {
  SourceBitmap tall;
  ASSERT_TRUE(tall.Make(1, 3000, 8, RampColours(256)));
  const long long before = PlatformTransferRows();
  ASSERT_EQ(Read(tall, 0), 1 << 16 | 3000);
  EXPECT_LE(PlatformTransferRows() - before, 2 * 3000);
}

#endif

INSTANTIATE_TEST_SUITE_P(Methods, FaultTest, ::testing::ValuesIn(Configurations()), ConfigurationName());

}  // namespace
}  // namespace reliability
