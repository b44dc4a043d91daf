// The Win32-failure sweep, on the stand-in: a host session (open, two
// cameras, colour refresh, frames shown plain and stretched, a palette
// change, two imports, destruction and close) runs once cleanly to count
// the calls of every function the stand-in can fail, then once for each
// call with that call failing. Every step must answer as it promises (a
// shown frame is the frame, an import the clean image), nothing may be
// left but what a failed release holds, and the same session must then run
// cleanly.
#if !defined(_WIN32)

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "device/device.h"
#include "platform_control.h"
#include "reliability.h"
#include "windows/source_bitmap.h"

namespace reliability {
namespace {

enum Step { kOpen, kCreate, kRefresh, kShow, kShowStretched, kPalette, kShowAgain, kImport, kDestroy, kClose, kSteps };
const char* const kStepNames[kSteps] = {"open",    "create",     "refresh", "show",    "show stretched",
                                         "palette", "show again", "import",  "destroy", "close"};

// Failing these leaves what they were to release (selecting the bitmap's
// predecessor back is the first step of a release); nothing else may stay.
bool Releases(const std::string& function, int step) {
  return function == "ReleaseDC" || function == "DeleteDC" || function == "DeleteObject" ||
         function == "FreeLibrary" || (function == "SelectObject" && step == kDestroy);
}

struct Calls {
  std::map<std::string, int> count;
  static Calls Now() {
    Calls c;
    for (int i = 0; i < PlatformFunctionCount(); ++i) {
      bool canFail = false;
      const char* name = PlatformFunctionName(i, &canFail);
      if (canFail) c.count[name] = PlatformCallCount(name);
    }
    return c;
  }
};

class Win32Sweep : public driver_test::MachineTest, public ::testing::WithParamInterface<Configuration> {
 protected:
  static constexpr int kWidth = 48, kHeight = 36;

  struct Session {
    HDC window = nullptr;
    std::unique_ptr<SourceBitmap> indexed, trueColour;
    uint8_t palette[768] = {};
    RasterRecord images[2] = {};
    Calls at[kSteps + 1];  // calls before each step, and at the end
    int answers[kSteps] = {};
  };

  void Prepare(Session& s) {
    PlatformReset();
    if (GetParam().machine) GetParam().machine();
    s.window = PlatformCreateWindow(2 * kWidth, 2 * kHeight);
    s.indexed = std::make_unique<SourceBitmap>();
    s.trueColour = std::make_unique<SourceBitmap>();
    ASSERT_TRUE(s.indexed->Make(10, 6, 8, RampColours(256)));
    ASSERT_TRUE(s.trueColour->Make(5, 5, 24, {}));
    for (int i = 0; i < s.indexed->stride * 6; ++i) s.indexed->bits[i] = static_cast<uint8_t>(i * 13);
    for (int i = 0; i < s.trueColour->stride * 5; ++i) s.trueColour->bits[i] = static_cast<uint8_t>(i * 29 + 7);
    for (RasterRecord& image : s.images) image = RasterRecord{.palette = s.palette};
  }

  void Dispose(Session& s) {
    for (RasterRecord& image : s.images) device().releaseImagePixels(&image);
    PlatformDestroyWindow(s.window);
    s.indexed.reset();
    s.trueColour.reset();
  }

  // Every palette index somewhere in the frame, so that a show checks every
  // colour the output method holds.
  static void DrawEveryIndex(HostCamera& c) {
    for (int y = 0; y < c.camera.height; ++y)
      for (int x = 0; x < c.camera.width; ++x) c.camera.rowTable[y][x] = output_test::PatternIndex(x, y);
  }

  // The shown area of the window against the palette colours of the buffer
  // under it, scaled when stretched; empty when they agree.
  static std::string Shown(HDC window, HostCamera& c, int scale) {
    for (int y = 0; y < kHeight * scale; ++y)
      for (int x = 0; x < kWidth * scale; ++x) {
        const uint32_t expected = output_test::PaletteColour(c.Pixel(x / scale, y / scale));
        if (PlatformWindowPixel(window, x, y) != expected) return std::to_string(x) + "," + std::to_string(y);
      }
    return "";
  }

  // One session. Every step must succeed but the one whose call fails
  // (failedStep, -1 for none), whose answer must be true to what happened,
  // and those that need what it failed to make. The function named is the
  // one failing, for the two tolerances the slots have.
  void Run(Session& s, int failedStep, const std::string& function,
           const std::vector<std::vector<uint8_t>>* cleanImages, std::vector<std::vector<uint8_t>>* images) {
    auto enter = [&](Step step) { s.at[step] = Calls::Now(); };
    auto must = [&](Step step) { return step != failedStep; };
    enter(kOpen);
    s.answers[kOpen] = OpenDevice(GetParam().device, GetParam().options);
    if (must(kOpen)) { ASSERT_EQ(s.answers[kOpen], 1); }
    if (s.answers[kOpen] != 1) {
      s.at[kSteps] = Calls::Now();
      return;
    }
    HostCamera a(kWidth, kHeight, false), b(40, 30, true);
    enter(kCreate);
    const long blocks = AllocLiveBlocks();
    const PlatformObjectCounts objects = PlatformLiveObjects();
    s.answers[kCreate] = device().createCameraBuffer(&a.camera, kWidth, kHeight);
    const int hostOwned = device().createCameraBuffer(&b.camera, 40, 30);
    if (must(kCreate)) { ASSERT_EQ(s.answers[kCreate], 1); }
    EXPECT_EQ(hostOwned, 1);  // no GDI call to fail
    const bool made = s.answers[kCreate] == 1;
    if (!made) {
      EXPECT_EQ(DriverOutputBuffer(&a.camera), nullptr);
      EXPECT_EQ(a.camera.rowTable, nullptr);
      EXPECT_LE(AllocLiveBlocks(), blocks + 2);  // the depth buffer and the host-owned camera's table
      if (!Releases(function, failedStep)) {
        EXPECT_EQ(PlatformLiveObjects().memoryDCs, objects.memoryDCs);
        EXPECT_EQ(PlatformLiveObjects().bitmaps, objects.bitmaps);
      }
    }
    enter(kRefresh);
    if (made) device().refreshBackground(&a.camera);
    // A colour table that could not be written keeps its colours: only the
    // refresh's own slot could have told, and it answers nothing.
    const bool staleColours = (failedStep == kRefresh || failedStep == kPalette) &&
                              (function == "SetDIBColorTable" || function == "WinGSetDIBColorTable");
    // showCamera selects the palette into the window and goes on when
    // that fails, so the colours then are the window's.
    auto tolerated = [&](Step step) {
      return staleColours || (failedStep == step && (function == "SelectPalette" || function == "RealizePalette"));
    };
    if (made) {
      EXPECT_TRUE(DrawAndCheck(device(), a));
      EXPECT_TRUE(DrawAndCheck(device(), b));
      DrawEveryIndex(a);
    }
    RectRecord whole{0, 0, kWidth, kHeight}, empty{0, 0, 0, kHeight};
    enter(kShow);
    if (made) device().showCamera(&a.camera, &empty, s.window);  // only flushes: nothing to tell
    s.answers[kShow] = made ? device().showCamera(&a.camera, &whole, s.window) : 0;
    if (made && must(kShow)) { EXPECT_NE(s.answers[kShow], 0); }
    if (s.answers[kShow] != 0 && !tolerated(kShow)) { EXPECT_EQ(Shown(s.window, a, 1), ""); }
    enter(kShowStretched);
    if (made) {
      int32_t stretch[3] = {2 * kWidth, 2 * kHeight, static_cast<int32_t>(reinterpret_cast<uintptr_t>(&a.camera))};
      EXPECT_EQ(device().control(1000, 0, stretch, 12), 1);
      s.answers[kShowStretched] = device().showCamera(&a.camera, &whole, s.window);
      stretch[0] = stretch[1] = -1;
      EXPECT_EQ(device().control(1000, 0, stretch, 12), 1);
      if (must(kShowStretched)) { EXPECT_NE(s.answers[kShowStretched], 0); }
      if (s.answers[kShowStretched] != 0 && !tolerated(kShowStretched)) { EXPECT_EQ(Shown(s.window, a, 2), ""); }
    }
    enter(kPalette);
    uint8_t entries[4 * 6];
    for (int i = 0; i < 24; ++i) entries[i] = static_cast<uint8_t>(40 * i + 3);
    const DriverPalette before = Palette();
    s.answers[kPalette] = device().setPaletteEntries(60, 6, entries);
    if (must(kPalette)) { EXPECT_EQ(s.answers[kPalette], 1); }
    if (s.answers[kPalette] == 1) {
      EXPECT_EQ(Palette().red[61], entries[4]);
    } else {
      EXPECT_EQ(std::memcmp(&Palette(), &before, sizeof before), 0);
    }
    if (made) device().refreshBackground(&a.camera);
    enter(kShowAgain);
    if (made) {
      EXPECT_TRUE(DrawAndCheck(device(), a));
      DrawEveryIndex(a);
      s.answers[kShowAgain] = device().showCamera(&a.camera, &whole, s.window);
      if (must(kShowAgain)) { EXPECT_NE(s.answers[kShowAgain], 0); }
      if (s.answers[kShowAgain] != 0 && !tolerated(kShowAgain)) { EXPECT_EQ(Shown(s.window, a, 1), ""); }
    }
    enter(kImport);
    SourceBitmap* sources[2] = {s.indexed.get(), s.trueColour.get()};
    for (int i = 0; i < 2; ++i) {
      BitmapSource source{sources[i]->dc, sources[i]->bitmap};
      RasterRecord& image = s.images[i];
      std::memset(s.palette, 0, sizeof s.palette);
      const int answer = device().importBitmap(&source, i, &image);  // the second resampled
      if (must(kImport)) { EXPECT_NE(answer, 0); }
      if (answer == 0) {
        EXPECT_EQ(image.pixels, nullptr);
        s.answers[kImport] = 0;
        continue;
      }
      // The pixels, and the colour table an indexed image is read through.
      std::vector<uint8_t> bytes(image.pixels, image.pixels + image.stride * image.height);
      bytes.insert(bytes.end(), s.palette, s.palette + sizeof s.palette);
      if (cleanImages) {
        EXPECT_TRUE(bytes == (*cleanImages)[i]) << "image " << i;
      }
      if (images) images->push_back(bytes);
      device().releaseImagePixels(&image);
    }
    enter(kDestroy);
    device().destroyCameraBuffer(&a.camera);
    device().destroyCameraBuffer(&b.camera);
    enter(kClose);
    EXPECT_EQ(Close(), 0);
    s.at[kSteps] = Calls::Now();
  }
};

TEST_P(Win32Sweep, EveryCallOfASession) {
  // The clean session: its calls by step, and its images.
  Session clean;
  Prepare(clean);
  std::vector<std::vector<uint8_t>> images;
  Run(clean, -1, "", nullptr, &images);
  Dispose(clean);
  ASSERT_EQ(images.size(), 2u);
  const Calls start = clean.at[kOpen], end = clean.at[kSteps];
  int cases = 0, functions = 0;
  std::string names;
  for (const auto& [function, total] : end.count) {
    const int calls = total - start.count.at(function);
    functions += calls > 0;
    if (calls > 0) names += " " + function + ":" + std::to_string(calls);
    for (int k = 1; k <= calls; ++k) {
      // The step the kth call falls in.
      int step = kOpen;
      while (step + 1 < kSteps && clean.at[step + 1].count.at(function) - start.count.at(function) < k) ++step;
      SCOPED_TRACE(::testing::Message() << function << " call " << k << " of " << calls << ", in " << kStepNames[step]);
      Session s;
      Prepare(s);
      const PlatformObjectCounts prepared = PlatformLiveObjects();
      ASSERT_TRUE(PlatformFailCall(function.c_str(), k));
      Run(s, step, function, &images, nullptr);
      PlatformClearFailures();
      // Usable: every later step of the session succeeded; when the open or
      // the creation failed, the same session again, cleanly (its open
      // releases what a failed one left).
      if (s.answers[kOpen] != 1 || s.answers[kCreate] != 1) Run(s, -1, "", &images, nullptr);
      EXPECT_EQ(AllocLiveBlocks(), baseline_);
      const PlatformObjectCounts left = PlatformLiveObjects();
      if (!Releases(function, step)) {
        EXPECT_EQ(left.memoryDCs, prepared.memoryDCs);
        EXPECT_EQ(left.screenDCs, 0);
        EXPECT_EQ(left.bitmaps, prepared.bitmaps);
        EXPECT_EQ(left.palettes, 0);
        EXPECT_EQ(PlatformWinGLoadCount(), 0);
      }
      Dispose(s);
      ++cases;
    }
  }
  PlatformReset();
  std::printf("[ sweep    ] Win32 %s: %d functions called, %d calls failed in turn:%s\n", GetParam().name, functions,
              cases, names.c_str());
}

INSTANTIATE_TEST_SUITE_P(Methods, Win32Sweep, ::testing::ValuesIn(SweepConfigurations()), ConfigurationName());

}  // namespace
}  // namespace reliability

#endif
