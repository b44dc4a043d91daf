// The allocation-failure sweep. Every public operation that allocates runs
// once cleanly to count its allocations, then again with each of them
// failing in turn. Every run must answer as the operation promises (a
// failure, or a success whose result is the clean run's), leave no block
// behind, and leave a driver whose next call succeeds and draws.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "colour/colour_fixture.h"
#include "device/device.h"
#include "reliability.h"
#include "windows/source_bitmap.h"

namespace reliability {
namespace {

// The allocations of a clean run to fail in turn: all of them, except in
// runs that rebuild the colour tables. Those make some two thousand, nearly
// all splits of the colour tree, which TreeSplits fails one by one; there
// the first 16, the last 4 and every 61st fail, or every one with
// RAMP8_SWEEP_ALL set.
std::vector<long> Failures(long clean, bool rebuilds) {
  const bool all = std::getenv("RAMP8_SWEEP_ALL") != nullptr;
  std::vector<long> failures;
  for (long n = 1; n <= clean; ++n)
    if (!rebuilds || all || n <= 16 || n > clean - 4 || n % 61 == 0) failures.push_back(n);
  return failures;
}

void Report(const std::string& operation, long clean, size_t failed) {
  std::printf("[ sweep    ] %s: %ld allocations, %zu failed in turn\n", operation.c_str(), clean, failed);
}

class AllocationSweep : public Base {
 protected:
  // A buffer of each kind draws; nothing is left of it afterwards.
  void ExpectDraws() {
    for (bool hostOwned : {false, true}) {
      HostCamera c(48, 36, hostOwned);
      ASSERT_EQ(device().createCameraBuffer(&c.camera, 48, 36), 1);
      EXPECT_TRUE(DrawAndCheck(device(), c));
      device().destroyCameraBuffer(&c.camera);
    }
  }
  // Runs `operation` with allocation n failing; the answer.
  template <typename Operation>
  auto Failing(long n, Operation operation) {
    AllocSetHooks({.failAt = n, .failEvery = 0, .placement = -1});
    auto answer = operation();
    AllocResetHooks();
    return answer;
  }
  template <typename Operation>
  long CleanCount(Operation operation) {
    AllocResetHooks();
    operation();
    return AllocCount();
  }
};

class ConfiguredSweep : public AllocationSweep, public ::testing::WithParamInterface<Configuration> {
 protected:
  void SetUp() override {
    AllocationSweep::SetUp();
    if (GetParam().machine) GetParam().machine();
  }
  int OpenConfigured() { return OpenDevice(GetParam().device, GetParam().options); }
};

// Open fails, or opens with the clean run's tables; either way the retry
// opens, draws and closes with nothing left.
TEST_P(ConfiguredSweep, Open) {
  long clean = CleanCount([&] { ASSERT_EQ(OpenConfigured(), 1); });
  const Tables tables = Tables::Now();
  const int method = gWindows.outputMethod;
  Close();
  const std::vector<long> failures = Failures(clean, true);
  for (long n : failures) {
    SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << clean);
    if (Failing(n, [&] { return OpenConfigured(); }) != 1) {
      ASSERT_EQ(OpenConfigured(), 1);
    }
    EXPECT_EQ(gWindows.outputMethod, method);
    EXPECT_EQ(TablesAgree(tables), "");
    ExpectDraws();
    Close();
    ASSERT_EQ(AllocLiveBlocks(), baseline_);
#if !defined(_WIN32)
    ASSERT_EQ(PlatformLiveObjects().memoryDCs, 0);
    ASSERT_EQ(PlatformLiveObjects().bitmaps, 0);
    ASSERT_EQ(PlatformLiveObjects().palettes, 0);
#endif
  }
  Report(std::string("open ") + GetParam().name, clean, failures.size());
}

// A creation fails with no camera entry, buffer or GDI object left (the
// depth buffer it grew may stay), or makes a buffer that draws.
TEST_P(ConfiguredSweep, CreateCameraBuffer) {
  ASSERT_EQ(OpenConfigured(), 1);
  for (bool hostOwned : {false, true}) {
    // With the switch turned off and on again and no camera, there is no
    // depth buffer: the creation grows one.
    auto create = [&](HostCamera& c) {
      device().control(7, 0, nullptr, 0);
      device().control(7, 1, nullptr, 0);
      return device().createCameraBuffer(&c.camera, 50, 30);
    };
    long clean;
    {
      HostCamera c(50, 30, hostOwned);
      clean = CleanCount([&] { ASSERT_EQ(create(c), 1); });
      device().destroyCameraBuffer(&c.camera);
    }
    const std::vector<long> failures = Failures(clean, false);
    for (long n : failures) {
      SCOPED_TRACE(::testing::Message() << "allocation " << n << " of " << clean << (hostOwned ? " host-owned" : ""));
      HostCamera c(50, 30, hostOwned);
      device().control(7, 0, nullptr, 0);
      const long blocks = AllocLiveBlocks();
#if !defined(_WIN32)
      const PlatformObjectCounts objects = PlatformLiveObjects();
#endif
      if (Failing(n, [&] { return create(c); }) == 1) {
        EXPECT_TRUE(DrawAndCheck(device(), c));
        device().destroyCameraBuffer(&c.camera);
      } else {
        EXPECT_EQ(c.camera.rowTable, nullptr);
        EXPECT_EQ(DriverOutputBuffer(&c.camera), nullptr);
        EXPECT_EQ(CameraEntries(), nullptr);
      }
      EXPECT_EQ(AllocLiveBlocks(), blocks + (CurrentDrawTarget().depth.buffer != nullptr));
#if !defined(_WIN32)
      EXPECT_EQ(PlatformLiveObjects().memoryDCs, objects.memoryDCs);
      EXPECT_EQ(PlatformLiveObjects().bitmaps, objects.bitmaps);
#endif
      ExpectDraws();
    }
    Report(std::string("createCameraBuffer ") + GetParam().name + (hostOwned ? " host-owned" : ""), clean,
           failures.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, ConfiguredSweep, ::testing::ValuesIn(SweepConfigurations()), ConfigurationName());

class OpenedSweep : public AllocationSweep {
 protected:
  void SetUp() override {
    AllocationSweep::SetUp();
    ASSERT_EQ(OpenDevice("MSWindows", driver_test::EightBits()), 1);
  }
};

// Turning the switch on allocates the buffer: a failure answers 0 and keeps
// set B untested, a success tests depth against a buffer for both cameras.
TEST_F(OpenedSweep, DepthSwitch) {
  HostCamera a(70, 20, false), b(30, 50, true);
  ASSERT_EQ(device().createCameraBuffer(&a.camera, 70, 20), 1);
  ASSERT_EQ(device().createCameraBuffer(&b.camera, 30, 50), 1);
  auto on = [&] {
    device().control(7, 0, nullptr, 0);
    return device().control(7, 1, nullptr, 0);
  };
  const long clean = CleanCount([&] { ASSERT_EQ(on(), 1); });
  const std::vector<long> failures = Failures(clean, false);
  for (long n : failures) {
    const int answer = Failing(n, on);
    int32_t state = -1;
    ASSERT_EQ(device().query(16, &state, 4), 1);
    EXPECT_EQ(state, answer);
    const bool tested = device().setB[PrimitiveIndex(112)] != device().setA[PrimitiveIndex(112)];
    EXPECT_EQ(tested, answer == 1) << n;
    if (tested) {
      EXPECT_GE(CurrentDrawTarget().depth.pitch, 4 * 70);
      EXPECT_GE(CurrentDrawTarget().depth.rows, 50);
    }
    EXPECT_TRUE(DrawAndCheck(device(), a));
    EXPECT_TRUE(DrawAndCheck(device(), b));
    ASSERT_EQ(on(), 1);
  }
  Report("control 7", clean, failures.size());
  device().destroyCameraBuffer(&a.camera);
  device().destroyCameraBuffer(&b.camera);
}

// The rebuilding calls: a failure answers 0 and changes neither the tables
// nor the palette nor the option; a success rebuilds the clean run's tables.
TEST_F(OpenedSweep, PaletteAndRebuildingControls) {
  uint8_t entries[4 * 8];
  for (int i = 0; i < 8; ++i) {
    entries[4 * i] = static_cast<uint8_t>(30 * i);
    entries[4 * i + 1] = static_cast<uint8_t>(255 - 20 * i);
    entries[4 * i + 2] = 99;
    entries[4 * i + 3] = 0;
  }
  float knee = 0.6f;
  int32_t sine0 = 0;
  ASSERT_EQ(device().query(17, &sine0, 4), 1);
  const float knee0 = RampKnee();
  struct Call {
    std::string name;
    std::function<int()> call;
  } const calls[] = {
      {"setPaletteEntries", [&] { return device().setPaletteEntries(120, 8, entries); }},
      {"control 8", [&] { return device().control(8, !sine0, nullptr, 0); }},
      {"control 9", [&] { return device().control(9, 0, &knee, 4); }},
      {"control 12", [&] { return device().control(12, 0, nullptr, 0); }},
  };
  for (const Call& c : calls) {
    // Each run starts from a tree with only its root, as after any rebuild.
    ASSERT_TRUE(ResetColourMatching());
    const long clean = CleanCount([&] { ASSERT_EQ(c.call(), 1); });
    const Tables tables = Tables::Now();
    const DriverPalette palette = Palette();
    const int sine = RampSine();
    const float rampKnee = RampKnee();
    const std::vector<long> failures = Failures(clean, true);
    for (long n : failures) {
      SCOPED_TRACE(::testing::Message() << c.name << " allocation " << n << " of " << clean);
      ASSERT_TRUE(ResetColourMatching());
      const Tables before = Tables::Now();
      const DriverPalette paletteBefore = Palette();
      const long blocks = AllocLiveBlocks();
      if (Failing(n, c.call) == 1) {
        EXPECT_EQ(TablesAgree(tables), "");
      } else {
        EXPECT_TRUE(Tables::Now() == before);
        EXPECT_EQ(std::memcmp(&Palette(), &paletteBefore, sizeof(DriverPalette)), 0);
        ASSERT_EQ(c.call(), 1);
        EXPECT_TRUE(Tables::Now() == tables);
      }
      EXPECT_EQ(std::memcmp(&Palette(), &palette, sizeof(DriverPalette)), 0);
      EXPECT_EQ(RampSine(), sine);
      EXPECT_EQ(RampKnee(), rampKnee);
      ASSERT_TRUE(ResetColourMatching());
      EXPECT_EQ(AllocLiveBlocks(), blocks);
    }
    Report(c.name, clean, failures.size());
  }
  ExpectDraws();
  ASSERT_EQ(device().control(8, sine0, nullptr, 0), 1);
  ASSERT_EQ(device().control(9, 0, const_cast<float*>(&knee0), 4), 1);
}

// Every query of a fresh tree answers a nearest colour whichever allocation
// of its splits fails, and the tree keeps only what it could build.
TEST_F(OpenedSweep, TreeSplits) {
  Random r(1234);
  std::vector<uint8_t> queries(3 * 160);
  for (uint8_t& q : queries) q = static_cast<uint8_t>(r.Word());
  HostCamera c(8, 8, false);
  ASSERT_EQ(device().createCameraBuffer(&c.camera, 8, 8), 1);
  std::vector<int> best;
  for (size_t i = 0; i < queries.size(); i += 3)
    best.push_back(colour_test::PlainSearch(queries[i], queries[i + 1], queries[i + 2], gColour.matchMask).distance);
  auto run = [&] {
    int wrong = 0;
    for (size_t i = 0; i < queries.size(); i += 3) {
      const int answer = device().nearestColour(&queries[i]);
      const int query[3] = {queries[i], queries[i + 1], queries[i + 2]};
      wrong += answer < 0 || LinearDistance(answer, query) != best[i / 3];
      if (i % 48 == 0) {  // the background goes through the same search
        RgbRecord colour{query[0] << 8, query[1] << 8, query[2] << 8};
        c.camera.backgroundColour = device().packColour(&colour);
        device().refreshBackground(&c.camera);
        wrong += c.camera.backgroundIndex < 10 || c.camera.backgroundIndex > 245;
      }
    }
    return wrong;
  };
  ASSERT_TRUE(ResetColourMatching());
  const long clean = CleanCount([&] { ASSERT_EQ(run(), 0); });
  const std::vector<long> failures = Failures(clean, false);
  for (long n : failures) {
    ASSERT_TRUE(ResetColourMatching());
    const long blocks = AllocLiveBlocks();
    EXPECT_EQ(Failing(n, run), 0) << "allocation " << n;
    EXPECT_GE(AllocLiveBlocks(), blocks);
    ASSERT_TRUE(ResetColourMatching());
    EXPECT_EQ(AllocLiveBlocks(), blocks) << "allocation " << n;
  }
  Report("colour tree splits", clean, failures.size());
  device().destroyCameraBuffer(&c.camera);
}

// convertImage in every mode, on a tree already grown for its colours so
// that only the conversion's own blocks are counted: a failure answers NULL
// with pixels NULL and the other fields as they were, a success the clean
// image.
TEST_F(OpenedSweep, ConvertImage) {
  Random r(77);
  std::vector<uint8_t> rgb(3 * 23 * 11), indices(23 * 11), palette(768);
  for (uint8_t& b : rgb) b = static_cast<uint8_t>(r.Word());
  for (uint8_t& b : indices) b = static_cast<uint8_t>(r.Word());
  for (uint8_t& b : palette) b = static_cast<uint8_t>(r.Word());
  long operations = 0;
  for (int depth : {8, 16, 15}) {
    for (int sourceDepth : {8, 24}) {
      for (int flags : {0, 1, 2, 3, 4}) {
        if (depth != 8 && flags != 0) continue;
        SCOPED_TRACE(::testing::Message() << depth << " bits from " << sourceDepth << ", flags " << flags);
        RasterRecord source{};
        source.width = 23, source.height = 11, source.depth = sourceDepth;
        source.stride = sourceDepth == 8 ? 23 : 69;
        source.pixels = sourceDepth == 8 ? indices.data() : rgb.data();
        source.palette = palette.data();
        // The slot at the render depth open chose; the conversion it runs at the others.
        auto convert = [&](RasterRecord* out) {
          return depth == RenderDepth() ? device().convertImage(&source, out, flags)
                                        : ConvertImageToDepth(depth, &source, out, flags);
        };
        RasterRecord out{};
        ASSERT_NE(convert(&out), nullptr);  // grows the tree
        device().releaseImagePixels(&out);
        RasterRecord first{};
        const long clean = CleanCount([&] { ASSERT_NE(convert(&first), nullptr); });
        const std::vector<uint8_t> image(first.pixels, first.pixels + first.stride * first.height);
        const std::vector<long> failures = Failures(clean, false);
        for (long n : failures) {
          RasterRecord again{};
          again.width = 5, again.stride = 7, again.depth = 9;
          const long blocks = AllocLiveBlocks();
          if (Failing(n, [&] { return convert(&again); }) == nullptr) {
            EXPECT_EQ(again.pixels, nullptr) << n;
            EXPECT_EQ(again.width, 5) << n;
            EXPECT_EQ(again.stride, 7) << n;
            EXPECT_EQ(again.depth, 9) << n;
            EXPECT_EQ(AllocLiveBlocks(), blocks) << n;
          } else {
            EXPECT_TRUE(std::equal(image.begin(), image.end(), again.pixels)) << n;
            device().releaseImagePixels(&again);
          }
        }
        device().releaseImagePixels(&first);
        operations += static_cast<long>(failures.size());
      }
    }
  }
  Report("convertImage, 14 modes", operations, static_cast<size_t>(operations));
  ExpectDraws();
}

// importBitmap at every depth, kept and resampled, a tiny frame and a strip:
// a failure answers 0 and leaves the record empty, a success the clean image.
TEST_F(OpenedSweep, ImportBitmap) {
  struct Case {
    int bits, width, height, flags;
  } const cases[] = {{1, 37, 9, 0},  {1, 37, 9, 1},  {4, 21, 6, 0},  {4, 21, 6, 1},  {8, 50, 7, 0},
                     {8, 50, 7, 1},  {24, 13, 5, 0}, {24, 13, 5, 1}, {32, 11, 4, 0}, {32, 11, 4, 1},
                     {24, 2, 2, 1},  {8, 128, 256, 1}, {24, 300, 200, 1}};
  uint8_t palette[768];
  long operations = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(::testing::Message() << k.bits << " bits, " << k.width << " x " << k.height << ", flags " << k.flags);
    SourceBitmap source;
    ASSERT_TRUE(source.Make(k.width, k.height, k.bits, k.bits <= 8 ? RampColours(1 << k.bits) : std::vector<RGBQUAD>{}));
    for (int i = 0; i < source.stride * k.height; ++i) source.bits[i] = static_cast<uint8_t>(i * 7 + i / 5);
    BitmapSource s{source.dc, source.bitmap};
    GdiFlush();
    RasterRecord first{.palette = palette};
    const long clean = CleanCount([&] { ASSERT_NE(device().importBitmap(&s, k.flags, &first), 0); });
    const std::vector<uint8_t> image(first.pixels, first.pixels + first.stride * first.height);
    const std::vector<long> failures = Failures(clean, false);
    for (long n : failures) {
      RasterRecord again{.palette = palette};
      const long blocks = AllocLiveBlocks();
      if (Failing(n, [&] { return device().importBitmap(&s, k.flags, &again); }) == 0) {
        EXPECT_EQ(again.pixels, nullptr) << n;
        EXPECT_EQ(again.depth, 0) << n;
        EXPECT_EQ(AllocLiveBlocks(), blocks) << n;
      } else {
        ASSERT_EQ(again.stride * again.height, first.stride * first.height) << n;
        EXPECT_TRUE(std::equal(image.begin(), image.end(), again.pixels)) << n;
      }
      device().releaseImagePixels(&again);
    }
    device().releaseImagePixels(&first);
    operations += static_cast<long>(failures.size());
  }
  Report("importBitmap, 13 bitmaps", operations, static_cast<size_t>(operations));
  ExpectDraws();
}

}  // namespace
}  // namespace reliability
