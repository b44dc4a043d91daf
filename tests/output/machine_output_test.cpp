// Output methods on the stand-in: each GDI or WinG call of a buffer creation
// failing, a failing blit, and the WinG orientation against the recommended one.
#if !defined(_WIN32)

#include "output_fixture.h"

namespace output_test {
namespace {

using MachineOutput = driver_test::MachineTest;

// Each case opens its own device, makes one named call fail during buffer creation, compares the
// state with a baseline, then creates the buffer again on the same camera.
TEST_F(MachineOutput, EachFailingCallFailsTheCreationCleanly) {
  struct Case {
    const char* device;
    const char* call;
  } const cases[] = {
      {"MSWindows", "CreateCompatibleDC"},        {"MSWindows", "CreateDIBSection"},
      {"MSWindowsWinG", "WinGCreateDC"},          {"MSWindowsWinG", "WinGRecommendDIBFormat"},
      {"MSWindowsWinG", "WinGCreateBitmap"},      {"MSWindowsWinG", "WinGGetDIBPointer"},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(OpenDevice(c.device, driver_test::EightBits()), 1) << c.call;
    TestCamera camera(40, 30);
    // The depth buffer is brought to the camera's size before the baseline, so a block it needs
    // isn't mistaken for one the failed creation left behind.
    ASSERT_EQ(GrowDepthBuffer(40, 30), 1);
    const long blocks = AllocLiveBlocks();
    const PlatformObjectCounts before = PlatformLiveObjects();
    // The failure is armed only after the device is open and both baselines are taken, so it is
    // buffer creation that meets it.
    ASSERT_TRUE(PlatformFailCall(c.call)) << c.call;
    EXPECT_EQ(device().createCameraBuffer(&camera.camera, 40, 30), 0) << c.call;
    PlatformClearFailures();
    EXPECT_EQ(camera.camera.rowTable, nullptr) << c.call;
    EXPECT_EQ(DriverOutputBuffer(&camera.camera), nullptr) << c.call;
    EXPECT_EQ(AllocLiveBlocks(), blocks) << c.call;
    const PlatformObjectCounts after = PlatformLiveObjects();
    EXPECT_EQ(after.memoryDCs, before.memoryDCs) << c.call;
    EXPECT_EQ(after.bitmaps, before.bitmaps) << c.call;
    // The same creation works once the call does.
    ASSERT_EQ(device().createCameraBuffer(&camera.camera, 40, 30), 1) << c.call;
    device().destroyCameraBuffer(&camera.camera);
    Close();
  }
}

// The same show runs twice, first working and then with BitBlt failing, so the zero comes from the
// failed copy and not from the setup.
TEST_F(MachineOutput, FailingBlitAnswersZeroAndLeavesTheError) {
  ASSERT_EQ(OpenDevice("MSWindows", driver_test::EightBits()), 1);
  TestCamera camera(16, 16);
  ASSERT_EQ(device().createCameraBuffer(&camera.camera, 16, 16), 1);
  HDC window = PlatformCreateWindow(16, 16);
  RectRecord rect{0, 0, 16, 16};
  EXPECT_NE(device().showCamera(&camera.camera, &rect, window), 0);
  // Clearing the last error first means the non-zero value checked below was set during the
  // failing show.
  SetLastError(0);
  ASSERT_TRUE(PlatformFailCall("BitBlt"));
  EXPECT_EQ(device().showCamera(&camera.camera, &rect, window), 0);
  EXPECT_NE(GetLastError(), 0u);
  PlatformClearFailures();
  PlatformDestroyWindow(window);
  device().destroyCameraBuffer(&camera.camera);
}

// With no option the buffer follows the recommended orientation; a positive option gives bottom-up
// rows and a negative one top-down, whatever is recommended.
TEST_F(MachineOutput, WinGOrientation) {
  struct Case {
    bool recommendedTopDown;
    int option;  // 1003, 0 for none
    bool topDown;
  } const cases[] = {{false, 0, false}, {true, 0, true}, {true, 1, false}, {false, -1, true}, {true, -5, true}};
  for (const Case& c : cases) {
    PlatformSetWinGTopDown(c.recommendedTopDown);
    std::vector<OpenOption> options = driver_test::EightBits();
    if (c.option) options.push_back({1003, c.option});
    ASSERT_EQ(OpenDevice("MSWindowsWinG", options), 1);
    TestCamera camera(30, 20);
    ASSERT_EQ(device().createCameraBuffer(&camera.camera, 30, 20), 1);
    const OutputBuffer* b = DriverOutputBuffer(&camera.camera);
    const RasterRecord& r = camera.raster;
    // Rows are padded to four bytes, so 30 pixels take 32. Bottom-up, row 0 is the last in memory,
    // at 19 * 32 = 608 bytes from the start, and the stride of -32 steps back towards row 19 at
    // the start.
    EXPECT_EQ(r.stride, c.topDown ? 32 : -32) << c.option;
    EXPECT_EQ(r.pixels, c.topDown ? b->bits : b->bits + 19 * 32) << c.option;
    EXPECT_EQ((r.flags & kRasterBottomUp) != 0, !c.topDown) << c.option;
    // Either way row 0 is the top of the window.
    DrawPattern(camera);
    HDC window = PlatformCreateWindow(30, 20);
    RectRecord rect{0, 0, 30, 20};
    EXPECT_NE(device().showCamera(&camera.camera, &rect, window), 0);
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 30; ++x)
        ASSERT_EQ(PlatformWindowPixel(window, x, y), PaletteColour(PatternIndex(x, y))) << x << "," << y;
    PlatformDestroyWindow(window);
    device().destroyCameraBuffer(&camera.camera);
    Close();
  }
}

TEST_F(MachineOutput, EverySelectOnTheWindowRealizesThePalette) {
  driver_test::UsePaletteDisplay(8);
  ASSERT_EQ(OpenDevice("MSWindows", {}), 1);
  ASSERT_EQ(device().control(1001, 1, nullptr, 0), 1);
  TestCamera camera(8, 8);
  ASSERT_EQ(device().createCameraBuffer(&camera.camera, 8, 8), 1);
  HDC window = PlatformCreateWindow(8, 8);
  RectRecord rect{0, 0, 8, 8};
  // Calls made before this point are left out by comparing differences from these counts.
  const int selects = PlatformCallCount("SelectPalette"), realizes = PlatformCallCount("RealizePalette");
  for (int i = 0; i < 3; ++i) EXPECT_NE(device().showCamera(&camera.camera, &rect, window), 0);
  // Exactly one select per show: a show that also selected the old palette back would make this 6.
  EXPECT_EQ(PlatformCallCount("SelectPalette") - selects, 3);
  EXPECT_EQ(PlatformCallCount("RealizePalette") - realizes, 3);
  // A failed select realizes nothing.
  ASSERT_TRUE(PlatformFailCall("SelectPalette"));
  // The picture is still copied when the select fails, so the show succeeds while the realize
  // count stays at 3.
  EXPECT_NE(device().showCamera(&camera.camera, &rect, window), 0);
  EXPECT_EQ(PlatformCallCount("RealizePalette") - realizes, 3);
  PlatformClearFailures();
  PlatformDestroyWindow(window);
  device().destroyCameraBuffer(&camera.camera);
}

}  // namespace
}  // namespace output_test

#endif
