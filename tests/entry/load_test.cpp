#include <gtest/gtest.h>

#include <cstring>

#include "host/loader.h"

namespace {

// The built library, loaded by name and called through its export.
TEST(Load, EntryThroughTheExport) {
  LoadedDriver driver;
  ASSERT_TRUE(LoadDriver(DefaultDriverPath(), &driver));
  HostContext context{};
  char list[24];
  EXPECT_EQ(driver.entry(nullptr, list, &context), nullptr);
  EXPECT_STREQ(list, "MSWindows;MSWindowsWinG");
  BootstrapRoutine bootstrap = driver.entry("MSWindowsWinG", nullptr, &context);
  ASSERT_NE(bootstrap, nullptr);
  EXPECT_EQ(bootstrap(&context.device), 1);
  EXPECT_NE(context.device.query, nullptr);
  EXPECT_NE(context.device.open, nullptr);
  EXPECT_EQ(context.device.close, nullptr);
  char* text = nullptr;
  EXPECT_EQ(context.device.query(12, &text, 4), 1);
  EXPECT_STREQ(text, "Windows");
  EXPECT_EQ(driver.entry("MSWindowsX", nullptr, &context), nullptr);
  // Must stay last: the bootstrap and the slots in context.device point into the library.
  UnloadDriver(&driver);
}

// A host that gives up after a failed open unloads the driver with nothing
// of it left on the heap (the sanitized build's leak check and the test
// run's valgrind step see every block); one that asks for 8 bits opens.
TEST(Load, AFailedOpenLeavesNothingOnceUnloaded) {
  for (int depth : {16, 8}) {
    LoadedDriver driver;
    ASSERT_TRUE(LoadDriver(DefaultDriverPath(), &driver));
    HostContext context{};
    BootstrapRoutine bootstrap = driver.entry("MSWindows", nullptr, &context);
    ASSERT_NE(bootstrap, nullptr);
    ASSERT_EQ(bootstrap(&context.device), 1);
    OpenOption option = {1004, depth};
    const int answer = context.device.open(&context.device, 0, 1, &option);
    EXPECT_EQ(answer, depth == 8) << depth << " bits";
    if (answer) context.device.close(0);
    UnloadDriver(&driver);
  }
}

}  // namespace
