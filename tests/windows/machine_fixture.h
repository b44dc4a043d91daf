// On the stand-in the test sets what the machine looks like and makes named
// calls fail. Every GDI object the driver made must be gone after close.
#pragma once

#if !defined(_WIN32)

#include "driver_fixture.h"
#include "platform_control.h"

namespace driver_test {

constexpr DWORD kWindows7 = 0x1DB10106;

// A palette display with a recognisable system palette: entry i is
// (i, 255 - i, i / 2).
inline void UsePaletteDisplay(int depth = 8) {
  PlatformSetDisplayDepth(depth);
  PlatformSetPaletteDevice(true);
  PALETTEENTRY system[256];
  for (int i = 0; i < 256; ++i) system[i] = PALETTEENTRY{BYTE(i), BYTE(255 - i), BYTE(i / 2), 0};
  PlatformSetSystemPalette(system);
}

class MachineTest : public DriverTest {
 protected:
  void SetUp() override {
    PlatformReset();
    DriverTest::SetUp();
  }
  void TearDown() override {
    // The fixture's closing open needs a machine that works.
    PlatformClearFailures();
    PlatformSetVersion(kWindows7);
    DriverTest::TearDown();
    const PlatformObjectCounts live = PlatformLiveObjects();
    EXPECT_EQ(live.memoryDCs, 0);
    EXPECT_EQ(live.screenDCs, 0);
    EXPECT_EQ(live.bitmaps, 0);
    EXPECT_EQ(live.palettes, 0);
    EXPECT_EQ(PlatformWinGLoadCount(), 0);
    PlatformReset();
  }
};

}  // namespace driver_test

#endif
