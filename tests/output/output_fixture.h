// An opened device, a window to show into and cameras whose buffers the
// output method makes. The window is a memory DC holding a 32-bit top-down
// DIB section: filled through its bits, read back through GetDIBits.
#pragma once

#include <windows.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "colour/colour.h"
#include "output/internal.h"
#include "windows/driver_fixture.h"
#if !defined(_WIN32)
#include "windows/machine_fixture.h"
#endif

namespace output_test {

struct TestWindow {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ previous = nullptr;
  uint32_t* bits = nullptr;
  int width = 0, height = 0;

  static BITMAPINFO Header(int width, int height) {
    BITMAPINFO info;
    std::memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    return info;
  }

  bool Create(int w, int h) {
    width = w;
    height = h;
    dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info = Header(w, h);
    void* memory = nullptr;
    bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    if (!dc || !bitmap) return false;
    bits = static_cast<uint32_t*>(memory);
    previous = SelectObject(dc, bitmap);
    return true;
  }

  void Destroy() {
    if (!dc) return;
    SelectObject(dc, previous);
    DeleteObject(bitmap);
    DeleteDC(dc);
    dc = nullptr;
  }

  void Fill(uint32_t colour) {
    GdiFlush();
    for (int i = 0; i < width * height; ++i) bits[i] = colour;
  }

  // 0x00RRGGBB per pixel, top row first.
  std::vector<uint32_t> Read() {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    BITMAPINFO info = Header(width, height);
    GdiFlush();
    SelectObject(dc, previous);
    const int rows = GetDIBits(dc, bitmap, 0, height, pixels.data(), &info, DIB_RGB_COLORS);
    SelectObject(dc, bitmap);
    EXPECT_EQ(rows, height);
    for (uint32_t& p : pixels) p &= 0xFFFFFF;
    return pixels;
  }
};

struct TestCamera {
  CameraRecord camera{};
  RasterRecord raster{};

  explicit TestCamera(int width, int height, int ownsBuffer = 1) {
    camera.width = width;
    camera.height = height;
    camera.raster = &raster;
    camera.ownsBuffer = ownsBuffer;
    camera.projection = 1;
  }
  uint8_t* Row(int y) const { return camera.rowTable[y]; }
};

inline uint32_t PaletteColour(int index) {
  return static_cast<uint32_t>(Palette().red[index]) << 16 | Palette().green[index] << 8 | Palette().blue[index];
}

// Every pixel of the buffer gets an index of a pattern that runs through all
// 256 entries and tells rows and columns apart.
inline uint8_t PatternIndex(int x, int y) { return static_cast<uint8_t>(x * 7 + y * 29); }

inline void DrawPattern(TestCamera& c) {
  for (int y = 0; y < c.camera.height; ++y)
    for (int x = 0; x < c.camera.width; ++x) c.Row(y)[x] = PatternIndex(x, y);
}

// Every pixel of the window against the colour expected at (x, y); stops at
// the first that differs.
template <typename Expected>
void ExpectWindow(const std::vector<uint32_t>& shown, int width, int height, Expected expected) {
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) ASSERT_EQ(shown[y * width + x], expected(x, y)) << x << "," << y;
}

struct Configuration {
  const char* name;
  const char* device;
  std::vector<OpenOption> options;
  int method;
  int paletteDevice;
  void (*machine)();  // stand-in only: what the display looks like; NULL keeps the default
};

// The five configurations both builds can open: a requested depth keeps the
// display counted as a palette device; without one a true-colour display is
// examined and has no palette.
inline void PrintTo(const Configuration& c, std::ostream* os) { *os << c.name; }

// On the stand-in, also the displays Wine does not offer: an 8-bit display
// with a palette, and one without, under the DIB section.
inline std::vector<Configuration> Configurations() {
  std::vector<Configuration> all = {
      {"SectionPalette", "MSWindows", {{1004, 8}}, kOutputDibSection, 1, nullptr},
      {"DibPalette", "MSWindows", {{1004, 8}, {1000, 1}}, kOutputDibBlit, 1, nullptr},
      {"DibRgb", "MSWindows", {{1000, 1}}, kOutputDibBlit, 0, nullptr},
      {"WinGPalette", "MSWindowsWinG", {{1004, 8}}, kOutputWinG, 1, nullptr},
      {"WinGRgb", "MSWindowsWinG", {}, kOutputWinG, 0, nullptr},
  };
#if !defined(_WIN32)
  auto paletteDisplay = [] { driver_test::UsePaletteDisplay(8); };
  auto rgbDisplay = [] { PlatformSetDisplayDepth(8); };
  all.push_back({"SectionPaletteDisplay", "MSWindows", {}, kOutputDibSection, 1, paletteDisplay});
  all.push_back({"SectionRgbDisplay", "MSWindows", {}, kOutputDibSection, 0, rgbDisplay});
  all.push_back({"DibPaletteDisplay", "MSWindows", {{1000, 1}}, kOutputDibBlit, 1, paletteDisplay});
  all.push_back({"WinGPaletteDisplay", "MSWindowsWinG", {}, kOutputWinG, 1, paletteDisplay});
#endif
  return all;
}

#if defined(_WIN32)
using OutputBase = driver_test::DriverTest;
#else
using OutputBase = driver_test::MachineTest;  // adds the GDI object count at the end
#endif

class OutputTest : public OutputBase, public ::testing::WithParamInterface<Configuration> {
 protected:
  void SetUp() override {
    OutputBase::SetUp();
    const Configuration& c = GetParam();
    if (c.machine) c.machine();
    ASSERT_EQ(OpenDevice(c.device, c.options), 1);
    ASSERT_EQ(gWindows.outputMethod, c.method);
    ASSERT_EQ(PaletteDevice(), c.paletteDevice);
  }
  void TearDown() override {
    window_.Destroy();
    OutputBase::TearDown();
  }

  bool Create(TestCamera& c) {
    return device().createCameraBuffer(&c.camera, c.camera.width, c.camera.height) == 1;
  }
  int Show(TestCamera& c, RectRecord rect) { return device().showCamera(&c.camera, &rect, window_.dc); }
  int SetStretch(TestCamera& c, int width, int height) {
    int32_t words[3] = {width, height, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&c.camera))};
    return device().control(1000, 0, words, 12);
  }

  TestWindow window_;
};

struct ConfigurationName {
  std::string operator()(const ::testing::TestParamInfo<Configuration>& info) const { return info.param.name; }
};

}  // namespace output_test
