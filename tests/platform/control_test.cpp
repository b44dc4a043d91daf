// The stand-in's test controls: the machines it can pretend to be, failures
// on demand, object counters and windows. Linux only: Wine has none of it.
#if !defined(_WIN32)

#include <gtest/gtest.h>
#include <unistd.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dib_info.h"
#include "platform_control.h"

#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// GetProcAddress answers a generic function pointer, and the step through void* lets it become F
// without GCC's warning about casts between unlike function types. Nothing checks F against the
// function found, so the caller must spell out the exact signature, WINAPI included. A name that
// doesn't resolve comes back as a null F.
template <class F>
F Proc(HMODULE module, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// The settings, failures and counters belong to the whole process, not to a test object. Resetting
// in SetUp gives each test the default machine. Resetting in TearDown as well cleans up after a
// test that an ASSERT ended early, since gtest still runs TearDown then.
class Control : public ::testing::Test {
 protected:
  void SetUp() override { PlatformReset(); }
  void TearDown() override { PlatformReset(); }
};

TEST_F(Control, MachineSettingsReachTheQueriesAndResetRestoresThem) {
  // GetVersion keeps the major version in the lowest byte and the minor in the next, so 0x5F03 in
  // the low word reads as 3.95.
  PlatformSetVersion(0xC0005F03);
  PlatformSetDisplayDepth(8);
  PlatformSetPaletteDevice(true);
  PlatformSetFullScreenSize(640, 452);
  HDC screen = GetDC(nullptr);
  EXPECT_EQ(GetVersion(), 0xC0005F03u);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 8);
  // RASTERCAPS is a set of flags, so the test masks out the one bit it set and ignores the others.
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, RC_PALETTE);
  EXPECT_EQ(GetDeviceCaps(screen, SIZEPALETTE), 256);
  EXPECT_EQ(GetSystemMetrics(SM_CXFULLSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 452);
  ReleaseDC(nullptr, screen);

  PlatformReset();
  screen = GetDC(nullptr);
  // The default reads as version 6.1 in the low word, with build 0x1DB1 = 7601 above it.
  EXPECT_EQ(GetVersion(), 0x1DB10106u);
  EXPECT_EQ(GetDeviceCaps(screen, BITSPIXEL), 32);
  EXPECT_EQ(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  EXPECT_EQ(GetSystemMetrics(SM_CYFULLSCREEN), 779);
  ReleaseDC(nullptr, screen);
}

// Foreground realization in a window or screen DC places entries 10 to 245
// in the system palette; the static entries, background realization and
// memory DCs leave it alone.
TEST_F(Control, PaletteDisplayRealizesForegroundPalettes) {
  PlatformSetDisplayDepth(8);
  PlatformSetPaletteDevice(true);
  PALETTEENTRY system[256];
  // Grey(i) and Ramp(i) differ for each i: Ramp's red equals its green only if 255 - i == i, which
  // no integer satisfies. An entry placed by mistake therefore always shows up in the comparison
  // below.
  for (int i = 0; i < 256; ++i) system[i] = Grey(i);
  PlatformSetSystemPalette(system);
  HDC screen = GetDC(nullptr);
  PALETTEENTRY read[256];
  ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, read), 256u);
  EXPECT_EQ(read[200].peGreen, 200);
  // Only entries 250 to 255 exist in the range asked for, so the count is cut to 6.
  EXPECT_EQ(GetSystemPaletteEntries(screen, 250, 10, read), 6u);

  HPALETTE palette = MakePalette(Ramp);
  HDC window = PlatformCreateWindow(4, 4);
  HDC memory = CreateCompatibleDC(nullptr);
  struct Case {
    const char* what;
    HDC dc;
    BOOL background;
    UINT placed;
  };
  // The foreground case must stay last. It is the one that changes the system palette, and the
  // other two expect it to be still all grey. Its count is the size of the range 10 to 245: 245 -
  // 10 + 1 = 236.
  const Case cases[] = {{"memory DC", memory, FALSE, 0},
                        {"window, background", window, TRUE, 0},
                        {"window, foreground", window, FALSE, 236}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(SelectPalette(c.dc, palette, c.background), nullptr);
    EXPECT_EQ(RealizePalette(c.dc), c.placed);
    PlatformGetSystemPalette(read);
    for (int i = 0; i < 256; ++i) {
      const bool placed = c.placed && i >= 10 && i <= 245;
      // The flags byte is compared too. Ramp sets PC_NOCOLLAPSE, but the system palette is
      // expected to hold 0 there. Entry 10 becomes {245, 10, 5, 0}, while entry 9 stays {9, 9, 9,
      // 0}.
      const PALETTEENTRY expected = placed ? PALETTEENTRY{BYTE(255 - i), BYTE(i), BYTE(i / 2), 0} : Grey(i);
      ASSERT_EQ(std::memcmp(&read[i], &expected, 4), 0) << "entry " << i;
    }
  }
  ReleaseDC(nullptr, screen);
  DeleteDC(memory);
  PlatformDestroyWindow(window);
  DeleteObject(palette);
}

// What the 15-bit probe sees on a 16-bit display.
TEST_F(Control, SixteenBitDisplayStoresWhiteInItsOwnFormat) {
  struct Case {
    bool fiveFiveFive;
    WORD white;
  };
  // White is all colour bits set: three fives fill 15 bits and leave the top one clear, 0x7FFF,
  // while 5 + 6 + 5 fills all 16. The reset at the start of each round keeps the first case's
  // format out of the second.
  for (const Case c : {Case{true, 0x7FFF}, Case{false, 0xFFFF}}) {
    SCOPED_TRACE(c.fiveFiveFive ? "5:5:5" : "5:6:5");
    PlatformReset();
    PlatformSetDisplayDepth(16);
    PlatformSetDisplay555(c.fiveFiveFive);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP pixel = CreateBitmap(1, 1, 1, 16, nullptr);
    HGDIOBJ previous = SelectObject(dc, pixel);
    // Selection succeeds only because the display is 16 bits deep too. On the default 32-bit
    // display the same bitmap is refused with null.
    ASSERT_NE(previous, nullptr);
    EXPECT_EQ(SetPixel(dc, 0, 0, 0xFFFFFF), 0xFFFFFFu);
    WORD stored = 0;
    EXPECT_EQ(GetBitmapBits(pixel, 2, &stored), 2);
    EXPECT_EQ(stored, c.white);
    // The bitmap is one pixel wide, so x = 1 lies outside it and no colour is stored.
    EXPECT_EQ(SetPixel(dc, 1, 0, 0xFFFFFF), CLR_INVALID);
    // The bitmap has to leave the DC before it is deleted, or it would stay alive until the DC
    // goes.
    SelectObject(dc, previous);
    DeleteObject(pixel);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
  }
}

// A window on the caller's memory (a real window's surface, masks of its
// format, rows padded) receives the blit in that format and nothing beyond
// its rows; bad arguments make no window.
TEST_F(Control, WindowOnCallerMemoryDrawsInItsFormat) {
  constexpr int kPitch = 20;  // 4 pixels of 4 bytes and 4 bytes of padding
  // The 0xEE fill marks bytes that nobody has written. The window draws straight into this vector,
  // which must therefore outlive it.
  std::vector<uint8_t> memory(kPitch * 2, 0xEE);
  // Masks are listed red, green, blue. Red sits in the lowest byte here, the reverse of the
  // 0x00RRGGBB words in the colour table, so a blit that ignored the masks would fail the checks.
  const uint32_t bgrMasks[3] = {0x0000FF, 0x00FF00, 0xFF0000};
  HDC window = PlatformCreateWindowOn(memory.data(), 3, 2, kPitch, bgrMasks);
  ASSERT_NE(window, nullptr);
  Info info = Header(3, 2, 8);
  info.extra[1] = 0xFF8000;
  info.extra[2] = 0x0040C0;
  const uint8_t pixels[8] = {1, 2, 1, 0, 2, 1, 2, 0};  // bottom row, then top row
  ASSERT_EQ(SetDIBitsToDevice(window, 0, 0, 3, 2, 0, 0, 0, 2, pixels, AsInfo(info), DIB_RGB_COLORS), 2);
  // Top row first: 0x0040C0 is red 0, green 0x40, blue 0xC0, stored red lowest.
  const uint8_t top[4] = {0x00, 0x40, 0xC0, 0x00};
  const uint8_t bottom[4] = {0xFF, 0x80, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(&memory[0], top, 4), 0);
  EXPECT_EQ(std::memcmp(&memory[kPitch], bottom, 4), 0);
  EXPECT_EQ(memory[12], 0xEE);  // the fourth pixel and the padding are not the window's
  EXPECT_EQ(memory[kPitch + 19], 0xEE);
  // Reading a pixel back undoes the masks and gives 0x00RRGGBB again. Pixel (1, 1) is the middle
  // of the bottom row, index 2.
  EXPECT_EQ(PlatformWindowPixel(window, 1, 1), 0x0040C0u);
  EXPECT_TRUE(PlatformDestroyWindow(window));

  const uint32_t noMask[3] = {0xFF0000, 0, 0xFF};
  // One refusal for each bad argument: no memory, a row of 6 * 4 = 24 bytes that doesn't fit the
  // pitch of 20, and an empty green mask.
  EXPECT_EQ(PlatformCreateWindowOn(nullptr, 3, 2, kPitch, bgrMasks), nullptr);
  EXPECT_EQ(PlatformCreateWindowOn(memory.data(), 6, 2, kPitch, bgrMasks), nullptr);
  EXPECT_EQ(PlatformCreateWindowOn(memory.data(), 3, 2, kPitch, noMask), nullptr);
}

TEST_F(Control, WindowShowsRgbAndWritesItAsPng) {
  HDC window = PlatformCreateWindow(3, 2);
  ASSERT_NE(window, nullptr);
  int width = 0, height = 0;
  ASSERT_TRUE(PlatformWindowSize(window, &width, &height));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(PlatformWindowPixel(window, 2, 1), 0u);  // black at first

  Info info = Header(3, 2, 8);
  info.extra[1] = 0xFF8000;
  info.extra[2] = 0x0040C0;
  const uint8_t pixels[8] = {1, 2, 1, 0, 2, 1, 2, 0};  // bottom row, then top row
  ASSERT_EQ(SetDIBitsToDevice(window, 0, 0, 3, 2, 0, 0, 0, 2, pixels, AsInfo(info), DIB_RGB_COLORS), 2);
  // Listed top row first, so the second group of bytes in pixels, {2, 1, 2}, gives the first row
  // here.
  const uint32_t expected[2][3] = {{0x0040C0, 0xFF8000, 0x0040C0}, {0xFF8000, 0x0040C0, 0xFF8000}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(PlatformWindowPixel(window, x, y), expected[y][x]) << x << "," << y;
  EXPECT_EQ(PlatformWindowPixel(window, 3, 0), CLR_INVALID);

  const std::string path = ::testing::TempDir() + "platform_window.png";
  ASSERT_TRUE(PlatformWriteWindowPng(window, path.c_str()));
  int w = 0, h = 0, channels = 0;
  // Asking stb for 3 channels gives red, green, blue bytes whatever the file holds, top row first.
  // The buffer belongs to the caller until stbi_image_free.
  uint8_t* png = stbi_load(path.c_str(), &w, &h, &channels, 3);
  ASSERT_NE(png, nullptr);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      const uint8_t* p = png + 3 * (y * 3 + x);
      EXPECT_EQ(uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2], expected[y][x]) << x << "," << y;
    }
  }
  stbi_image_free(png);
  unlink(path.c_str());

  EXPECT_TRUE(PlatformDestroyWindow(window));
  // The handle is dead after the first call, and a second destroy reports that by answering false.
  EXPECT_FALSE(PlatformDestroyWindow(window));
}

// DIB_PAL_COLORS of a packed DIB index the palette selected into the
// destination at the time of the call.
TEST_F(Control, PaletteRelativeDibsUseTheWindowsPaletteOfTheMoment) {
  HDC window = PlatformCreateWindow(2, 1);
  HPALETTE palette = MakePalette(Ramp);
  // Selecting is enough: the palette is never realized here, yet the blits below take their
  // colours from it.
  SelectPalette(window, palette, FALSE);
  Info info = Header(2, 1, 8);
  // With DIB_PAL_COLORS the table after the header holds 16-bit palette indices, not colours, so
  // 256 of them fill only the first half of extra.
  auto* indices = reinterpret_cast<WORD*>(info.extra);
  for (int i = 0; i < 256; ++i) indices[i] = WORD(255 - i);  // pixel k shows palette entry 255 - k
  const uint8_t pixels[4] = {5, 6, 0, 0};
  ASSERT_EQ(SetDIBitsToDevice(window, 0, 0, 2, 1, 0, 0, 0, 1, pixels, AsInfo(info), DIB_PAL_COLORS), 1);
  // Pixel 5 goes through the table to entry 250, and Ramp(250) is red 5, green 250, blue 125.
  EXPECT_EQ(PlatformWindowPixel(window, 0, 0), uint32_t(5) << 16 | 250 << 8 | 125);

  const PALETTEENTRY changed = {1, 2, 3, 0};
  // Neither the table nor the pixels change, only palette entry 250. The next blit must show the
  // new colour for pixel 5, while pixel 6 still gets entry 249 as Ramp made it.
  ASSERT_EQ(SetPaletteEntries(palette, 250, 1, &changed), 1u);
  ASSERT_NE(StretchDIBits(window, 0, 0, 2, 1, 0, 0, 2, 1, pixels, AsInfo(info), DIB_PAL_COLORS, SRCCOPY), 0);
  EXPECT_EQ(PlatformWindowPixel(window, 0, 0), 0x010203u);
  EXPECT_EQ(PlatformWindowPixel(window, 1, 0), uint32_t(6) << 16 | 249 << 8 | 124);
  PlatformDestroyWindow(window);
  DeleteObject(palette);
}

// Each named call answers its failure value when told to fail.
TEST_F(Control, NamedCallsFailOnDemand) {
  // Needed for the GetSystemPaletteEntries case: without a palette device that call answers 0 even
  // when it isn't told to fail, and the check after PlatformClearFailures would break.
  PlatformSetPaletteDevice(true);
  // These are made before any failure is armed, because GetDC and CreatePalette are themselves
  // among the cases.
  HDC screen = GetDC(nullptr);
  HDC window = PlatformCreateWindow(2, 2);
  HPALETTE palette = MakePalette(Grey);
  const LOGPALETTE one = {0x300, 1, {{0, 0, 0, 0}}};
  const Info info = Header(2, 2, 8);
  struct Case {
    const char* name;
    std::function<bool()> failed;  // true when the call answered its failure value
  };
  const Case cases[] = {
      {"GetDC", [] { return GetDC(nullptr) == nullptr; }},
      {"CreateCompatibleDC", [] { return CreateCompatibleDC(nullptr) == nullptr; }},
      {"CreatePalette", [&] { return CreatePalette(&one) == nullptr; }},
      {"CreateDIBSection",
       [&] {
         void* bits;
         return CreateDIBSection(nullptr, AsInfo(info), DIB_RGB_COLORS, &bits, nullptr, 0) == nullptr;
       }},
      {"GetSystemPaletteEntries",
       [&] {
         PALETTEENTRY entries[256];
         return GetSystemPaletteEntries(screen, 0, 256, entries) == 0;
       }},
      {"CreateBitmap", [] { return CreateBitmap(1, 1, 1, 16, nullptr) == nullptr; }},
      {"SelectPalette", [&] { return SelectPalette(window, palette, FALSE) == nullptr; }},
      {"RealizePalette", [&] { return RealizePalette(window) == GDI_ERROR; }},
      {"BitBlt", [&] { return !BitBlt(window, 0, 0, 1, 1, window, 1, 1, SRCCOPY); }},
      {"GetObject",
       [&] {
         WORD count;
         return GetObject(palette, sizeof count, &count) == 0;
       }},
      {"LoadLibraryA", [] { return LoadLibraryA("wing32.dll") == nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counts are compared with a starting value because the setup above has already made some of
    // these calls. Each case then adds three, as failed calls count too.
    const int before = PlatformCallCount(c.name);
    // Without a number the failure lasts until it is cleared, which is why the case is tried twice
    // before PlatformClearFailures.
    ASSERT_TRUE(PlatformFailCall(c.name));
    EXPECT_TRUE(c.failed());
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    EXPECT_TRUE(c.failed());
    PlatformClearFailures();
    EXPECT_FALSE(c.failed());
    EXPECT_EQ(PlatformCallCount(c.name), before + 3);
  }
  // Unknown names are refused, and so is GetVersion, which has no failure value to answer. The
  // call count of an unknown name is -1, distinct from a known one never called.
  EXPECT_FALSE(PlatformFailCall("NoSuchFunction"));
  EXPECT_FALSE(PlatformFailCall("GetVersion"));
  EXPECT_EQ(PlatformCallCount("NoSuchFunction"), -1);
}

TEST_F(Control, OnlyTheNthCallFailsWhenCounted) {
  // With a number, just that call fails and later ones work again without PlatformClearFailures.
  ASSERT_TRUE(PlatformFailCall("CreateCompatibleDC", 2));
  std::vector<bool> made;
  for (int i = 0; i < 4; ++i) {
    HDC dc = CreateCompatibleDC(nullptr);
    made.push_back(dc != nullptr);
    if (dc) DeleteDC(dc);
  }
  EXPECT_EQ(made, (std::vector<bool>{true, false, true, true}));
}

// Everything made is counted until it is deleted or released; a bitmap
// deleted while selected goes with its DC.
TEST_F(Control, LiveObjectsAreCountedUntilReleased) {
  auto counts = [] {
    const PlatformObjectCounts c = PlatformLiveObjects();
    return std::vector<int>{c.memoryDCs, c.screenDCs, c.bitmaps, c.palettes, c.brushes, c.windows};
  };
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0, 0, 0}));
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 4, 4);
  HPALETTE palette = MakePalette(Grey);
  HDC window = PlatformCreateWindow(2, 2);
  HMODULE wing = LoadLibraryA("wing32.dll");
  // The brush comes from WinG, so the library must be loaded first. It completes the set of one
  // object of each counted kind.
  auto brush = Proc<HBRUSH(WINAPI*)(HDC, COLORREF, int)>(wing, "WinGCreateHalftoneBrush")(dc, 0x808080, 0);
  ASSERT_NE(brush, nullptr);
  EXPECT_EQ(counts(), (std::vector<int>{1, 1, 1, 1, 1, 1}));

  ASSERT_NE(SelectObject(dc, bitmap), nullptr);
  EXPECT_TRUE(DeleteObject(bitmap));
  // DeleteObject has answered TRUE, but the bitmap still counts as live while dc holds it.
  // Deleting dc below is what brings the count to 0.
  EXPECT_EQ(PlatformLiveObjects().bitmaps, 1);
  EXPECT_EQ(SelectObject(window, bitmap), nullptr);  // gone for any new use
  EXPECT_TRUE(DeleteDC(dc));
  EXPECT_EQ(PlatformLiveObjects().bitmaps, 0);

  EXPECT_TRUE(DeleteObject(brush));
  EXPECT_TRUE(DeleteObject(palette));
  EXPECT_EQ(ReleaseDC(nullptr, screen), 1);
  EXPECT_TRUE(PlatformDestroyWindow(window));
  EXPECT_TRUE(FreeLibrary(wing));
  EXPECT_EQ(counts(), (std::vector<int>{0, 0, 0, 0, 0, 0}));

  // Left undeleted on purpose, so that the reset has a live object to drop.
  CreateCompatibleDC(nullptr);
  PlatformReset();
  EXPECT_EQ(PlatformLiveObjects().memoryDCs, 0);
}

TEST_F(Control, WinGCanBeAbsentOrIncomplete) {
  // Absent: the load fails, and asks the user only without SEM_NOOPENFILEERRORBOX.
  PlatformSetWinGPresent(false);
  EXPECT_EQ(LoadLibraryA("wing32.dll"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(PlatformErrorDialogs(), 1);
  // SetErrorMode answers the previous mode, 0 after a reset. With the flag set, the next failed
  // load leaves the dialog count at 1.
  EXPECT_EQ(SetErrorMode(SEM_NOOPENFILEERRORBOX), 0u);
  EXPECT_EQ(PlatformErrorMode(), UINT(SEM_NOOPENFILEERRORBOX));
  EXPECT_EQ(LoadLibraryA("wing32.dll"), nullptr);
  EXPECT_EQ(PlatformErrorDialogs(), 1);

  // Lacking one function: only that name fails to resolve.
  PlatformReset();
  // Only names that WinG exports can be made missing; an invented name and a GDI function are both
  // refused.
  EXPECT_FALSE(PlatformSetWinGMissing("WinGNothing"));
  EXPECT_FALSE(PlatformSetWinGMissing("BitBlt"));
  ASSERT_TRUE(PlatformSetWinGMissing("WinGCreateHalftoneBrush"));
  HMODULE first = LoadLibraryA("wing32.dll");
  HMODULE second = LoadLibraryA("Wing32.DLL");
  ASSERT_NE(first, nullptr);
  // The library name is matched without regard to case. Both loads give the same handle, but each
  // adds to the load count and needs its own FreeLibrary.
  EXPECT_EQ(first, second);
  EXPECT_EQ(PlatformWinGLoadCount(), 2);
  EXPECT_EQ(GetProcAddress(first, "WinGCreateHalftoneBrush"), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
  EXPECT_NE(GetProcAddress(first, "WinGCreateHalftonePalette"), nullptr);

  // The recommended orientation.
  Info format = Header(0, 0, 0);
  auto recommend = Proc<BOOL(WINAPI*)(BITMAPINFO*)>(first, "WinGRecommendDIBFormat");
  ASSERT_TRUE(recommend(reinterpret_cast<BITMAPINFO*>(&format)));
  // The sign of biHeight carries the recommendation: 1 for bottom-up rows, -1 for top-down. The
  // switch below acts on the library already loaded.
  EXPECT_EQ(format.header.biHeight, 1);
  PlatformSetWinGTopDown(true);
  ASSERT_TRUE(recommend(reinterpret_cast<BITMAPINFO*>(&format)));
  EXPECT_EQ(format.header.biHeight, -1);

  EXPECT_TRUE(FreeLibrary(first));
  EXPECT_TRUE(FreeLibrary(second));
  EXPECT_EQ(PlatformWinGLoadCount(), 0);
  // The two calls above used up both loads, so the handle is no longer valid for freeing or for
  // looking up names.
  EXPECT_FALSE(FreeLibrary(first));
  EXPECT_EQ(GetProcAddress(first, "WinGCreateDC"), nullptr);
}

}  // namespace

#endif
