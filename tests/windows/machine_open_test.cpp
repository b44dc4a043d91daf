// Open on machines the stand-in makes up: platforms, displays, WinG present,
// absent or incomplete, and calls failing at each step.
#if !defined(_WIN32)

#include <cstring>

#include "colour/internal.h"
#include "machine_fixture.h"
#include "output/wing_binding.h"

namespace driver_test {
namespace {

using MachineOpen = MachineTest;

TEST_F(MachineOpen, PlatformTable) {
  struct Case {
    // In the word GetVersion returns, the low byte is the major version, the next byte the minor,
    // and the top bit is set outside the NT family. So 0x00003303 is 3.51 on NT, while 0x80000A03
    // (3.10) and 0xC0005F03 (3.95) both carry the top bit and differ only by minor version: the
    // first must come out as Win32s, the second as 95.
    DWORD version;
    int kind;
    int method;  // with option 1004 = 8 and wing32 present
  } const cases[] = {
      {0x00000403, kPlatformUnsupported, kOutputNone},
      {0x00000A03, kPlatformNT, kOutputDibSection},
      {0x00003303, kPlatformNT, kOutputDibSection},
      {0x80000A03, kPlatformWin32s, kOutputWinG},
      {0xC0005F03, kPlatform95, kOutputDibSection},
      {0x80000004, kPlatform95, kOutputDibSection},
  };
  for (const Case& c : cases) {
    PlatformSetVersion(c.version);
    ASSERT_TRUE(Bootstrap("MSWindows"));
    std::vector<OpenOption> options = EightBits();
    EXPECT_EQ(Probe(options), c.kind != kPlatformUnsupported) << std::hex << c.version;
    EXPECT_EQ(Open(options), c.kind != kPlatformUnsupported) << std::hex << c.version;
    // The kind is checked before the branch because a refused open still has to record which
    // platform it saw.
    EXPECT_EQ(gWindows.platformKind, c.kind) << std::hex << c.version;
    // The GetDC count runs on from the reset in SetUp and is not cleared between rows, so the
    // unsupported row has to stay first: a successful open in an earlier row could already have
    // raised it.
    if (c.kind == kPlatformUnsupported) {
      // The span tables it made are released again.
      EXPECT_EQ(PlatformCallCount("GetDC"), 0);
      EXPECT_EQ(AllocLiveBlocks(), baseline_);
      continue;
    }
    EXPECT_EQ(gWindows.outputMethod, c.method) << std::hex << c.version;
    Close();
  }
}

// Each row runs probe, open and close on a newly made machine. Rows whose open is refused go on to
// a second open at 8 bits, which shows that the refusal left the driver usable.
TEST_F(MachineOpen, MethodChoices) {
  struct Case {
    const char* name;
    DWORD version;
    int displayDepth;
    bool fiveFiveFive;
    bool winG;
    const char* winGMissing;
    const char* device;
    std::vector<OpenOption> options;
    int probes;  // in a fresh driver: the device's WinG preference is set only by its open
    int opens;
    int method, renderDepth, displaySeen;
  } const cases[] = {
      {"forced DIB on 32 bits", 0xC0005F03, 32, false, true, nullptr, "MSWindows", {{1000, 1}}, 1, 1, kOutputDibBlit, 8, 32},
      {"95 at 32 bits", 0xC0005F03, 32, false, true, nullptr, "MSWindows", {}, 0, 0, kOutputDibSection, 16, 32},
      {"preferred WinG", kWindows7, 32, false, true, nullptr, "MSWindowsWinG", {}, 0, 1, kOutputWinG, 8, 32},
      {"preferred WinG absent", kWindows7, 32, false, false, nullptr, "MSWindowsWinG", {}, 0, 0, kOutputDibSection, 16, 32},
      {"option 1001, WinG absent", kWindows7, 8, false, false, nullptr, "MSWindows", {{1001, 1}}, 1, 1, kOutputDibSection, 8, 8},
      {"WinG without its halftone brush", kWindows7, 8, false, true, "WinGCreateHalftoneBrush", "MSWindowsWinG", {}, 1, 1, kOutputDibSection, 8, 8},
      {"WinG without its stretch", kWindows7, 8, false, true, "WinGStretchBlt", "MSWindowsWinG", {}, 1, 1, kOutputDibSection, 8, 8},
      {"Win32s with WinG", 0x80000A03, 8, false, true, nullptr, "MSWindows", {}, 1, 1, kOutputWinG, 8, 8},
      {"Win32s without WinG", 0x80000A03, 32, false, false, nullptr, "MSWindows", {}, 1, 1, kOutputDibBlit, 8, 32},
      {"16 bits, really 5:5:5", kWindows7, 16, true, true, nullptr, "MSWindows", {}, 1, 1, kOutputDibSection, 8, 15},
      {"16 bits, 5:6:5", kWindows7, 16, false, true, nullptr, "MSWindows", {}, 0, 0, kOutputDibSection, 16, 16},
      {"16 bits, probe skipped", kWindows7, 16, true, true, nullptr, "MSWindows", {{1002, 1}}, 0, 0, kOutputDibSection, 16, 16},
      {"8-bit display", kWindows7, 8, false, true, nullptr, "MSWindows", {}, 1, 1, kOutputDibSection, 8, 8},
  };
  for (const Case& c : cases) {
    // Clears the machine settings, injected gaps and call counts of the previous row, so the rows
    // can be reordered or extended freely.
    PlatformReset();
    ResetWindows();  // as loaded; a host retry below leaves a requested depth behind
    PlatformSetVersion(c.version);
    PlatformSetDisplayDepth(c.displayDepth);
    PlatformSetDisplay555(c.fiveFiveFive);
    PlatformSetWinGPresent(c.winG);
    if (c.winGMissing) {
      ASSERT_TRUE(PlatformSetWinGMissing(c.winGMissing));
    }
    ASSERT_TRUE(Bootstrap(c.device));
    std::vector<OpenOption> options = c.options;
    // Probe has to run before Open. In the row "preferred WinG" the probe gives 0 because the
    // preference is not yet set, and the open then sets it, picks WinG and renders at 8 bits.
    // Swapped, the probe would see a driver that already has its preference.
    EXPECT_EQ(Probe(options), c.probes) << c.name;
    EXPECT_EQ(Open(options), c.opens) << c.name;
    // These three hold after a refused open too, since they describe what was chosen before the
    // refusal. "95 at 32 bits" returns 0 from open, yet leaves the DIB section method, a render
    // depth of 16 and a display depth of 32.
    EXPECT_EQ(gWindows.outputMethod, c.method) << c.name;
    EXPECT_EQ(RenderDepth(), c.renderDepth) << c.name;
    EXPECT_EQ(gWindows.displayDepth, c.displaySeen) << c.name;
    // A WinG that did not load is not held, and no dialog asked the user.
    if (c.method != kOutputWinG) {
      EXPECT_EQ(gWinG.module, nullptr) << c.name;
      EXPECT_EQ(PlatformWinGLoadCount(), 0) << c.name;
    }
    EXPECT_EQ(PlatformErrorDialogs(), 0) << c.name;
    if (c.opens) {
      Close();
    } else {
      // A failed open leaves nothing; the host retries at 8 bits.
      EXPECT_EQ(AllocLiveBlocks(), baseline_) << c.name;
      EXPECT_EQ(PlatformLiveObjects().palettes, 0) << c.name;
      EXPECT_EQ(gWinG.module, nullptr) << c.name;
      options = EightBits();
      ASSERT_EQ(Open(options), 1) << c.name;
      Close();
    }
    // Both branches end here with the device closed, so one set of checks covers a plain open and
    // close as well as refusal, retry and close.
    EXPECT_EQ(AllocLiveBlocks(), baseline_) << c.name;
    EXPECT_EQ(PlatformLiveObjects().palettes, 0) << c.name;
    EXPECT_EQ(PlatformLiveObjects().memoryDCs + PlatformLiveObjects().bitmaps, 0) << c.name;
  }
}

TEST_F(MachineOpen, WinGIsLoadedOnceAndUnloadedAtClose) {
  PlatformSetVersion(0x80000A03);  // Win32s tries WinG again after a preference
  ASSERT_TRUE(Bootstrap("MSWindowsWinG"));
  std::vector<OpenOption> options = EightBits();
  ASSERT_EQ(Probe(options), 1);
  // The load count is the number of loads still held and falls back to 0 at close, while the
  // LoadLibraryA count below only grows. Together they show that the open reused the module the
  // probe had loaded instead of loading it a second time.
  EXPECT_EQ(PlatformWinGLoadCount(), 1);
  ASSERT_EQ(Open(options), 1);
  EXPECT_EQ(PlatformWinGLoadCount(), 1);
  EXPECT_EQ(PlatformCallCount("LoadLibraryA"), 1);
  Close();
  EXPECT_EQ(PlatformWinGLoadCount(), 0);
  // A probe that loaded WinG for a device that then chose another method:
  // close still unloads it.
  ASSERT_TRUE(Bootstrap("MSWindowsWinG"));
  ASSERT_EQ(Probe(options), 1);
  // Option 1000 forces the plain DIB method, so WinG is loaded but not used. Close must therefore
  // unload according to what is held, not according to the output method.
  options = {{1004, 8}, {1000, 1}};
  ASSERT_EQ(Open(options), 1);
  EXPECT_EQ(gWindows.outputMethod, kOutputDibBlit);
  EXPECT_EQ(PlatformWinGLoadCount(), 1);
  Close();
  EXPECT_EQ(PlatformWinGLoadCount(), 0);
}

TEST_F(MachineOpen, PaletteDisplayKeepsTheSystemColours) {
  // Must precede the open, which copies the system palette into the driver's arrays.
  UsePaletteDisplay();
  ASSERT_EQ(OpenDevice("MSWindows", {}), 1);
  EXPECT_EQ(PaletteDevice(), 1);
  uint8_t initial[kInitialColours * 3];
  BuildInitialPalette(initial);
  for (int i = 0; i < 256; ++i) {
    // Entries 10 to 230 take the initial colours and the rest keep the system's. Entry 100 has its
    // red at initial[270], while entry 240 stays (240, 15, 120) as UsePaletteDisplay set it.
    const bool ramp = i >= 10 && i <= 230;
    const uint8_t* c = initial + 3 * (i - 10);
    EXPECT_EQ(Palette().red[i], ramp ? c[0] : i) << i;
    EXPECT_EQ(Palette().green[i], ramp ? c[1] : 255 - i) << i;
    EXPECT_EQ(Palette().blue[i], ramp ? c[2] : i / 2) << i;
  }
  // The logical palette: the arrays, with PC_NOCOLLAPSE on the driver's entries only.
  PALETTEENTRY entries[256];
  ASSERT_EQ(GetPaletteEntries(static_cast<HPALETTE>(DriverPaletteHandle()), 0, 256, entries), 256u);
  for (int i = 0; i < 256; ++i) {
    // The flagged range is wider than the ramp: entries 231 to 245 still hold system colours but
    // already carry PC_NOCOLLAPSE, as entry 240 does.
    EXPECT_EQ(entries[i].peFlags, i >= 10 && i <= 245 ? PC_NOCOLLAPSE : 0) << i;
    EXPECT_EQ(entries[i].peRed, Palette().red[i]) << i;
    EXPECT_EQ(entries[i].peBlue, Palette().blue[i]) << i;
  }
  int32_t value = 0;
  ASSERT_EQ(Query(3, &value), 1);
  EXPECT_EQ(value, 1);
  ASSERT_EQ(Query(4, &value), 1);
  // The query result is 32 bits wide, so the handle is cut to its low 32 bits in the same way
  // before comparing.
  EXPECT_EQ(value, static_cast<int32_t>(reinterpret_cast<uintptr_t>(DriverPaletteHandle())));
  // setPaletteEntries flags its entries PC_NOCOLLAPSE in the logical palette too.
  const uint8_t one[4] = {1, 2, 3, 4};
  ASSERT_EQ(device().setPaletteEntries(120, 1, one), 1);
  // The read starts at 120 with a count of 1, so the changed entry lands in entries[0].
  ASSERT_EQ(GetPaletteEntries(static_cast<HPALETTE>(DriverPaletteHandle()), 120, 1, entries), 1u);
  EXPECT_EQ(entries[0].peRed, 1);
  EXPECT_EQ(entries[0].peBlue, 3);
  EXPECT_EQ(entries[0].peFlags, PC_NOCOLLAPSE);
}

TEST_F(MachineOpen, DisplayWithoutPalette) {
  PlatformSetDisplayDepth(8);
  PlatformSetPaletteDevice(false);
  ASSERT_EQ(OpenDevice("MSWindows", {}), 1);
  EXPECT_EQ(PaletteDevice(), 0);
  EXPECT_EQ(DriverPaletteHandle(), nullptr);
  EXPECT_EQ(PlatformLiveObjects().palettes, 0);
  EXPECT_EQ(PlatformCallCount("GetSystemPaletteEntries"), 0);
  // Indices at the edges of the ranges outside the ramp. With no system palette to copy they must
  // be black, not left over from an earlier open.
  for (int i : {0, 9, 231, 245, 246, 255}) {
    EXPECT_EQ(Palette().red[i] | Palette().green[i] | Palette().blue[i], 0) << i;
  }
  // Starts at -1 so that a query which succeeds without writing its result cannot pass for the
  // expected 0.
  int32_t value = -1;
  ASSERT_EQ(Query(3, &value), 1);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(Query(4, &value), 0);
  EXPECT_EQ(Query(1003, &value), 0);
  EXPECT_EQ(device().control(1001, 1, nullptr, 0), 0);
  // Palette entries still change, with no palette object behind them.
  const uint8_t one[4] = {9, 8, 7, 0};
  EXPECT_EQ(device().setPaletteEntries(50, 1, one), 1);
  EXPECT_EQ(Palette().green[50], 8);
  EXPECT_EQ(PlatformCallCount("SetPaletteEntries"), 0);
}

TEST_F(MachineOpen, UnreadableSystemPaletteStillGetsTheInitialColours) {
  // The requested depth keeps the display counted as a palette device; the
  // screen DC or the system palette read failing must not leave it black.
  for (const char* failing : {"GetSystemPaletteEntries", "GetDC"}) {
    PlatformReset();
    UsePaletteDisplay();
    // Fills the palette with 0x77 bytes before the open. The zero checks below then prove that the
    // open clears the entries it could not read, since untouched ones would show 0x77.
    DriverPalette stale;
    std::memset(&stale, 0x77, sizeof stale);
    SetPalette(stale);
    ASSERT_TRUE(PlatformFailCall(failing));
    ASSERT_EQ(OpenDevice("MSWindows", EightBits()), 1) << failing;
    EXPECT_EQ(PaletteDevice(), 1);
    EXPECT_NE(DriverPaletteHandle(), nullptr);
    uint8_t initial[kInitialColours * 3];
    BuildInitialPalette(initial);
    // Entry 11 is the second ramp colour, at offset 3, and entry 230 the last one checked, at 3 *
    // 220 = 660.
    EXPECT_EQ(Palette().red[11], initial[3]) << failing;
    EXPECT_EQ(Palette().red[230], initial[3 * 220]) << failing;
    for (int i : {0, 9, 231, 245, 255}) {
      EXPECT_EQ(Palette().red[i] | Palette().green[i] | Palette().blue[i], 0) << failing << " " << i;
    }
    PlatformClearFailures();
    Close();
  }
  // Wine's true-colour display answers the read with 0 entries: the same path.
  PlatformReset();
  ASSERT_EQ(OpenDevice("MSWindows", EightBits()), 1);
  // The reset also cleared the counts, so 1 means that this open did ask for the system palette
  // and got nothing, rather than skipping the read.
  EXPECT_EQ(PlatformCallCount("GetSystemPaletteEntries"), 1);
  EXPECT_NE(Palette().red[32], 0);
}

// A failing GetDC is fatal here but not in the test above: there the options request a depth,
// while here the open depends on the depth read from the screen.
TEST_F(MachineOpen, FailingCallsFailOpenAtTheirStep) {
  struct Case {
    const char* call;
    bool paletteDisplay;
    int displayDepth;
    std::vector<OpenOption> options;
    int opens;
    int displaySeen;  // -1: not checked
  } const cases[] = {
      {"GetDC", false, 32, {{1000, 1}}, 0, -1},          // the depth cannot be read
      {"CreatePalette", true, 8, {}, 0, -1},             // the logical palette
      {"GetDeviceCaps", false, 32, {{1000, 1}}, 1, 0},   // a display of 0 bits, no palette bit
      // The 15-bit probe: any failure means 16 bits.
      {"CreateCompatibleDC", false, 16, {{1000, 1}}, 1, 16},
      {"CreateBitmap", false, 16, {{1000, 1}}, 1, 16},
      {"SetPixel", false, 16, {{1000, 1}}, 1, 16},
      {"GetBitmapBits", false, 16, {{1000, 1}}, 1, 16},
  };
  for (const Case& c : cases) {
    PlatformReset();
    if (c.paletteDisplay) UsePaletteDisplay(c.displayDepth);
    PlatformSetDisplayDepth(c.displayDepth);
    // The display really is 5:5:5, so a working probe would report 15, as in the MethodChoices
    // row. Seeing 16 therefore shows that the injected failure was met and took the fallback.
    PlatformSetDisplay555(true);
    ASSERT_TRUE(PlatformFailCall(c.call)) << c.call;
    EXPECT_EQ(OpenDevice("MSWindows", c.options), c.opens) << c.call;
    if (c.displaySeen >= 0) {
      EXPECT_EQ(gWindows.displayDepth, c.displaySeen) << c.call;
    }
    PlatformClearFailures();
    // Counted before Close, so that close cannot hide a screen DC or bitmap which the open or its
    // depth probe left behind.
    EXPECT_EQ(PlatformLiveObjects().screenDCs, 0) << c.call;
    EXPECT_EQ(PlatformLiveObjects().bitmaps, 0) << c.call;
    if (c.opens) Close();
    EXPECT_EQ(PlatformLiveObjects().palettes, 0) << c.call;
    EXPECT_EQ(AllocLiveBlocks(), baseline_) << c.call;
  }
}

// 16 bits fail after the logical palette was made: the failed open deletes
// it. An open that loaded WinG and then failed unloads it.
TEST_F(MachineOpen, FailedOpenDeletesItsPaletteAndUnloadsWinG) {
  UsePaletteDisplay(16);
  ASSERT_TRUE(Bootstrap("MSWindows"));
  std::vector<OpenOption> sixteen = {{1004, 16}};
  EXPECT_EQ(Open(sixteen), 0);
  EXPECT_EQ(PlatformLiveObjects().palettes, 0);
  ASSERT_TRUE(Bootstrap("MSWindowsWinG"));
  // The failure is set up after Bootstrap and hits a step that follows the loading of WinG. One
  // LoadLibraryA call with no load still held then proves that the library was loaded and
  // released, not just never reached.
  ASSERT_TRUE(PlatformFailCall("CreatePalette"));
  std::vector<OpenOption> eight = EightBits();
  EXPECT_EQ(Open(eight), 0);
  PlatformClearFailures();
  EXPECT_EQ(PlatformCallCount("LoadLibraryA"), 1);
  EXPECT_EQ(PlatformWinGLoadCount(), 0);
  EXPECT_EQ(gWinG.module, nullptr);
  EXPECT_EQ(AllocLiveBlocks(), baseline_);
  ASSERT_TRUE(Bootstrap("MSWindows"));
  eight = EightBits();
  ASSERT_EQ(Open(eight), 1);
  // Exactly one palette after two refused opens: the driver can still open, and nothing of the
  // earlier attempts is counted in.
  EXPECT_EQ(PlatformLiveObjects().palettes, 1);
  Close();
  EXPECT_EQ(PlatformLiveObjects().palettes, 0);
}

TEST_F(MachineOpen, BaseInstallationGetsTheFullScreenSizeAndRenderDepth) {
  PlatformSetFullScreenSize(800, 570);
  ASSERT_EQ(OpenDevice("MSWindows", EightBits()), 1);
  EXPECT_EQ(PlatformCallCount("GetSystemMetrics"), 2);
  EXPECT_EQ(device().pixelDepth, 8);
  EXPECT_EQ(device().sizeLimitA, 256);
  EXPECT_EQ(device().sizeLimitB, 256);
  EXPECT_NE(device().idleNotify, nullptr);
  // The Windows layer puts its own functions over those of the base table. The replaced
  // beginCamera is kept in savedBeginCamera, so both pointers are checked: losing the saved one
  // would cut off the base's own step.
  EXPECT_NE(device().closeBase, ReleaseBaseTable);
  EXPECT_EQ(device().beginCamera, BeginCamera);
  EXPECT_EQ(gWindows.savedBeginCamera, BaseBeginCamera);
  EXPECT_EQ(device().fillRect, FillRect);
  EXPECT_EQ(device().importBitmap, WindowsImportBitmap);
}

}  // namespace
}  // namespace driver_test

#endif
