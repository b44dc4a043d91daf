/*
 * Loads the built driver library and follows a host's path through it: list the names, fetch a
 * bootstrap, fill the device record, then query through it.
 */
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

}  // namespace
