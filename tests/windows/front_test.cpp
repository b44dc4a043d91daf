// Queries, controls, palette slots, option records and close, through the
// slots of a bootstrapped device. They hold on the stand-in and on real GDI.
#include <windows.h>

#include <climits>
#include <cstring>

#include "colour/internal.h"
#include "driver_fixture.h"
#include "environment.h"
#include "raster/perspective/tables.h"
#include "output/wing_binding.h"

namespace driver_test {
namespace {

TEST(PlatformKind, VersionWords) {
  struct Case {
    uint32_t version;
    int kind;
  } const cases[] = {
      {0x00000403, kPlatformUnsupported},  // NT 3.4
      {0x00000A03, kPlatformNT},           // NT 3.10
      {0x00003303, kPlatformNT},           // NT 3.51
      {0x1DB10106, kPlatformNT},           // NT 6.1
      {0x80000A03, kPlatformWin32s},       // 3.10 with bit 31
      {0x80005E03, kPlatformWin32s},       // 3.94
      {0xC0005F03, kPlatform95},           // 3.95
      {0x80000004, kPlatform95},           // 4.0
  };
  for (const Case& c : cases) EXPECT_EQ(PlatformKindOf(c.version), c.kind) << std::hex << c.version;
}

using FrontBeforeOpen = DriverTest;

TEST_F(FrontBeforeOpen, OnlyWindowsCodesAnswer) {
  ASSERT_TRUE(Bootstrap("MSWindows"));
  const char* name = nullptr;
  ASSERT_EQ(device().query(12, &name, 4), 1);
  EXPECT_STREQ(name, "Windows");
  int32_t value = 0;
  EXPECT_EQ(Query(100, &value), 0);  // nobody handles it
  EXPECT_EQ(Query(1, &value), 0);    // a base code: no base table yet
  EXPECT_EQ(device().query(12, &name, 3), 0);
  EXPECT_EQ(device().control(12, 0, nullptr, 0), 0);  // base control code, not reachable yet

  EXPECT_EQ(device().control(1002, 24, nullptr, 0), 0);
  EXPECT_EQ(gWindows.requestedDepth, 0);
  EXPECT_EQ(device().control(1002, 16, nullptr, 0), 1);
  EXPECT_EQ(gWindows.requestedDepth, 16);
  EXPECT_EQ(device().control(1002, 8, nullptr, 0), 1);
  EXPECT_EQ(gWindows.requestedDepth, 8);

  // No camera buffer exists, so no stretch size can be stored.
  CameraRecord camera{};
  RasterRecord raster{};
  camera.raster = &raster;
  int32_t stretch[3] = {10, 10, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&camera))};
  EXPECT_EQ(device().control(1000, 0, stretch, 12), 0);
}

TEST_F(FrontBeforeOpen, RequestedDepthSurvivesOpenAndSixteenBitsFails) {
  ASSERT_TRUE(Bootstrap("MSWindows"));
  ASSERT_EQ(device().control(1002, 16, nullptr, 0), 1);
  std::vector<OpenOption> none;
  EXPECT_EQ(Probe(none), 0);  // would render at 16 bits
  EXPECT_EQ(Open(none), 0);   // and fails installing the primitive slots
  EXPECT_EQ(RenderDepth(), 16);
  EXPECT_EQ(gWindows.requestedDepth, 16);
  ASSERT_EQ(device().control(1002, 8, nullptr, 0), 1);
  EXPECT_EQ(Probe(none), 1);
  ASSERT_EQ(Open(none), 1);
  EXPECT_EQ(RenderDepth(), 8);
}

using FrontOpen = DriverTest;

TEST_F(FrontOpen, QueriesAfterOpenAndTheBaseBehind) {
  ASSERT_EQ(OpenDevice("MSWindows", EightBits()), 1);
  EXPECT_EQ(device().open, nullptr);
  EXPECT_EQ(device().close, WindowsClose);
  EXPECT_EQ(device().query, WindowsQuery);
  EXPECT_EQ(gWindows.savedQuery, BaseQuery);
  EXPECT_EQ(gWindows.savedControl, BaseControl);
  struct Case {
    int code;
    int answer;
    int32_t value;
  } const cases[] = {
      {3, 1, 1},  // a requested depth leaves the display counted as a palette device
      {5, 1, 256},  {6, 1, 10},  {7, 1, 245},
      {16, 1, DepthBufferOn()},
      {1000, 1, 0}, {1001, 1, 0}, {1002, 1, 0},  // the DIB section
      {1003, 1, 0},
      {1, 1, 8},                // base: pixelDepth
      {8, 1, 0x41F80000},       // base: 31.0
      {100, 0, -1},
  };
  for (const Case& c : cases) {
    int32_t value = -1;
    EXPECT_EQ(Query(c.code, &value), c.answer) << c.code;
    EXPECT_EQ(value, c.value) << c.code;
  }
  int32_t palette = 0;
  ASSERT_EQ(Query(4, &palette), 1);
  EXPECT_EQ(palette, static_cast<int32_t>(reinterpret_cast<uintptr_t>(DriverPaletteHandle())));
  EXPECT_NE(palette, 0);

  int32_t value = -1;
  EXPECT_EQ(device().query(5, &value, 2), 0);
  EXPECT_EQ(device().query(5, nullptr, 4), 0);
  // Code 16 compares the size as unsigned: a negative size passes.
  EXPECT_EQ(device().query(16, &value, -1), 1);
  EXPECT_EQ(device().query(16, &value, 3), 0);
}

TEST_F(FrontOpen, ControlsAfterOpen) {
  ASSERT_EQ(OpenDevice("MSWindows", EightBits()), 1);
  int32_t value = 0;
  EXPECT_EQ(device().control(1001, 5, nullptr, 0), 1);
  ASSERT_EQ(Query(1003, &value), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(device().control(12, 0, nullptr, 0), 1);  // base: rebuild

  const int was = DepthBufferOn();
  EXPECT_EQ(device().control(7, !was, nullptr, 0), 1);
  ASSERT_EQ(Query(16, &value), 1);
  EXPECT_EQ(value, !was);
  // No camera buffer yet, so no depth buffer to test against: on or off,
  // set B holds set A's routines.
  EXPECT_EQ(device().setB[PrimitiveIndex(144)], device().setA[PrimitiveIndex(144)]);
  EXPECT_EQ(device().control(7, was ? 5 : 0, nullptr, 0), 1);
  EXPECT_EQ(DepthBufferOn(), was);
  EXPECT_EQ(device().setB[PrimitiveIndex(144)], device().setA[PrimitiveIndex(144)]);

  // A stretch size needs exactly three words and a camera.
  int32_t words[3] = {1, 1, 0};
  EXPECT_EQ(device().control(1000, 0, words, 8), 0);
  EXPECT_EQ(device().control(1000, 0, words, 12), 0);
  EXPECT_EQ(device().control(1000, 0, nullptr, 12), 0);
}

TEST_F(FrontOpen, PaletteSlotBounds) {
  ASSERT_EQ(OpenDevice("MSWindows", EightBits()), 1);
  uint8_t entries[4 * 256] = {};
  struct Case {
    int start, count, answer;
  };
  const Case sets[] = {{9, 1, 0},   {10, 1, 1},    {240, 6, 1},  {240, 7, 0},      {245, 1, 1},
                       {246, 1, 0}, {10, 236, 1},  {10, 237, 0}, {10, 0, 1},       {300, -4, 1},
                       {10, INT_MAX, 0}, {INT_MAX, 1, 0}};
  for (const Case& c : sets)
    EXPECT_EQ(device().setPaletteEntries(c.start, c.count, entries), c.answer) << c.start << " " << c.count;
  const Case gets[] = {{250, 6, 1}, {250, 7, 0}, {0, 256, 1}, {255, 1, 1},      {256, 1, 0},
                       {-1, 1, 0},  {0, 0, 0},   {3, -1, 0},  {1, INT_MAX, 0}};
  for (const Case& c : gets)
    EXPECT_EQ(device().getPaletteEntries(c.start, c.count, entries), c.answer) << c.start << " " << c.count;
}

TEST_F(FrontOpen, PaletteSlotsWriteArraysAndWindowsPaletteAndRebuild) {
  ASSERT_EQ(OpenDevice("MSWindows", EightBits()), 1);
  // Every driver entry becomes the same colour: every ramp then maps to it.
  uint8_t entries[4 * 236];
  for (int i = 0; i < 236; ++i) {
    entries[4 * i] = 200;
    entries[4 * i + 1] = 40;
    entries[4 * i + 2] = 90;
    entries[4 * i + 3] = 0xEE;
  }
  ASSERT_EQ(device().setPaletteEntries(10, 236, entries), 1);
  for (int slot = 0; slot < kRampSlots; ++slot) {
    const int index = RampMap()[slot];
    ASSERT_GE(index, 10) << slot;
    ASSERT_LE(index, 245) << slot;
  }
  PALETTEENTRY windowsEntries[256];
  ASSERT_EQ(GetPaletteEntries(static_cast<HPALETTE>(DriverPaletteHandle()), 0, 256, windowsEntries), 256u);
  for (int i = 10; i <= 245; ++i) {
    EXPECT_EQ(windowsEntries[i].peRed, 200) << i;
    EXPECT_EQ(windowsEntries[i].peGreen, 40) << i;
    EXPECT_EQ(windowsEntries[i].peBlue, 90) << i;
  }
  // Reading back fills three bytes of each group and leaves the fourth.
  uint8_t back[4 * 3];
  std::memset(back, 0x5A, sizeof back);
  ASSERT_EQ(device().getPaletteEntries(244, 3, back), 1);
  const uint8_t expected[12] = {200, 40, 90, 0x5A, 200, 40, 90, 0x5A, Palette().red[246], Palette().green[246],
                                Palette().blue[246], 0x5A};
  EXPECT_EQ(std::memcmp(back, expected, sizeof back), 0);
}

TEST_F(FrontOpen, InitialColoursFillEntriesTenTo230) {
  ASSERT_EQ(OpenDevice("MSWindows", EightBits()), 1);
  uint8_t initial[kInitialColours * 3];
  BuildInitialPalette(initial);
  for (int i = 0; i < kInitialColours; ++i) {
    EXPECT_EQ(Palette().red[10 + i], initial[3 * i]) << i;
    EXPECT_EQ(Palette().green[10 + i], initial[3 * i + 1]) << i;
    EXPECT_EQ(Palette().blue[10 + i], initial[3 * i + 2]) << i;
  }
  PALETTEENTRY windowsEntries[256];
  ASSERT_EQ(GetPaletteEntries(static_cast<HPALETTE>(DriverPaletteHandle()), 0, 256, windowsEntries), 256u);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(windowsEntries[i].peRed, Palette().red[i]) << i;
    EXPECT_EQ(windowsEntries[i].peGreen, Palette().green[i]) << i;
    EXPECT_EQ(windowsEntries[i].peBlue, Palette().blue[i]) << i;
  }
}

TEST_F(FrontOpen, OptionsAreMarkedAndApplyAgain) {
  ASSERT_TRUE(Bootstrap("MSWindows"));
  std::vector<OpenOption> options = {{1, 0},     {2, 1},    {1000, 1}, {1002, 3},
                                     {1003, -7}, {1004, 24}, {1004, 8}, {77, 1}};
  ASSERT_EQ(Probe(options), 1);
  const bool accepted[] = {true, true, true, true, true, false, true, false};
  for (size_t i = 0; i < options.size(); ++i)
    EXPECT_EQ((options[i].code & kAccepted) != 0, accepted[i]) << i;
  EXPECT_EQ(WinGOrientation(), -1);
  EXPECT_EQ(gWindows.skipDepthProbe, 3);
  EXPECT_EQ(gWindows.requestedDepth, 8);
  // The marked array means the same to open.
  ASSERT_EQ(Open(options), 1);
  for (size_t i = 0; i < options.size(); ++i)
    EXPECT_EQ((options[i].code & kAccepted) != 0, accepted[i]) << i;
  EXPECT_EQ(gWindows.gammaOption, 1);
  EXPECT_EQ(gWindows.forceDibBlit, 1);
  EXPECT_EQ(WinGOrientation(), -1);
  EXPECT_EQ(gWindows.outputMethod, kOutputDibBlit);
  EXPECT_EQ(Gamma(), 2.2f);
  std::vector<OpenOption> bottomUp = {{1003, 9}};
  EXPECT_EQ(Probe(bottomUp), 1);
  EXPECT_EQ(WinGOrientation(), 1);
}

TEST_F(FrontOpen, DevicesChooseTheirMethods) {
  const environment::Environment machine = environment::Current();
  for (const environment::MethodCase& c : environment::MethodCases()) {
    std::vector<OpenOption> options;
    for (auto [code, value] : c.options) options.push_back({code, value});
    ASSERT_EQ(OpenDevice(c.device, options), 1) << c.name;
    const int method = c.method[machine.Index()];
    EXPECT_EQ(gWindows.outputMethod, method) << c.name;
    EXPECT_EQ(RenderDepth(), 8);
    int32_t dib = -1, wing = -1;
    ASSERT_EQ(Query(1000, &dib), 1);
    ASSERT_EQ(Query(1002, &wing), 1);
    EXPECT_EQ(dib, method == kOutputDibBlit);
    EXPECT_EQ(wing, method == kOutputWinG);
    EXPECT_EQ(Close(), 0);
    EXPECT_EQ(gWinG.module, nullptr) << "close unloads WinG whenever it is loaded";
  }
}

TEST_F(FrontOpen, CloseReleasesEverything) {
  ASSERT_EQ(OpenDevice("MSWindowsWinG", EightBits()), 1);
  EXPECT_GT(AllocLiveBlocks(), baseline_);
  EXPECT_NE(gSpanTables.exp2Table, nullptr);
  EXPECT_NE(gWinG.module, nullptr);
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(AllocLiveBlocks(), baseline_);
  EXPECT_EQ(gSpanTables.exp2Table, nullptr);
  EXPECT_EQ(gWinG.module, nullptr);
  EXPECT_EQ(DriverPaletteHandle(), nullptr);
  EXPECT_EQ(CurrentDrawTarget().tables.divisionRow0, nullptr);
  // A host that calls on finds no table to write into.
  uint8_t entry[4] = {20, 0, 0, 0};
  EXPECT_EQ(device().control(kBaseControlRampMapEntry, 5, entry, 4), 0);
}

TEST_F(FrontOpen, FailedOpenLeavesNothing) {
  // The host asks for 16 bits first, which fails at the primitive slots with
  // the span tables, the base tables and the logical palette made: all are
  // gone when it answers. The host retries at 8, or gives up.
  ASSERT_TRUE(Bootstrap("MSWindows"));
  std::vector<OpenOption> options = {{1004, 16}};
  EXPECT_EQ(Open(options), 0);
  EXPECT_EQ(DriverPaletteHandle(), nullptr);
  EXPECT_EQ(gSpanTables.exp2Table, nullptr);
  EXPECT_EQ(CurrentDrawTarget().tables.divisionRow0, nullptr);
  EXPECT_EQ(AllocLiveBlocks(), baseline_);
  EXPECT_EQ(device().close, nullptr);
  // No 8-bit device to answer for, and no tables for a control to write.
  int32_t value = 0;
  for (int code : {5, 6, 7}) EXPECT_EQ(Query(code, &value), 0) << code;
  uint8_t entry[4] = {20, 0, 0, 0};
  EXPECT_EQ(device().control(kBaseControlRampMapEntry, 5, entry, 4), 0);
  options = EightBits();
  ASSERT_EQ(Open(options), 1);
  EXPECT_EQ(Close(), 0);
  EXPECT_EQ(AllocLiveBlocks(), baseline_);
}

TEST_F(FrontOpen, AllocationFailuresFailOpenWithoutLeaking) {
  // Allocation n fails, alone or with every later one. Once the failures
  // start late enough that open succeeds anyway (only the colour search of
  // the final rebuild is left, and it copes), every table open needs lies
  // before them.
  long firstHarmless = 0;
  for (long n = 1; n < 100 && !firstHarmless; ++n) {
    for (long every : {0L, 1L}) {
      ASSERT_TRUE(Bootstrap("MSWindows"));
      options_ = EightBits();
      AllocSetHooks({.failAt = n, .failEvery = every, .placement = -1});
      const int answer = Open(options_);
      AllocResetHooks();
      if (answer == 0) {
        EXPECT_EQ(AllocLiveBlocks(), baseline_) << "allocation " << n << " failed";
        options_ = EightBits();
        ASSERT_EQ(Open(options_), 1) << n;
      } else if (every) {
        firstHarmless = n;
      }
      Close();
      EXPECT_EQ(AllocLiveBlocks(), baseline_) << "allocation " << n;
    }
  }
  // The span tables, the DivisionTable, the shade table, the RampMap and the
  // logical palette block at least.
  EXPECT_GT(firstHarmless, 5);
}

}  // namespace
}  // namespace driver_test
