/*
 * Calls the library's entry routine directly and checks its answers for a name and for a null
 * name, and that each call stores its context. The two bootstraps it can answer are then run on a
 * filled device record to see which slots they write. The stored context and gWindows are shared
 * by the whole process, so each test sets what it reads. The last test covers the size arithmetic
 * alone.
 */
#include <gtest/gtest.h>

#include "entry/alloc.h"

#include <cstring>

#include "entry/entry.h"
#include "windows/internal.h"

namespace {

// Letters match in either case, and an empty name counts as GDI. Text after the full WinG name is
// ignored, but a character after MSWindows must fit WinG: W is accepted, X or a blank is not. The
// high bytes are letters with the top bit set (0xCD is M, 0x4D, plus 0x80) and must not match
// them.
TEST(Entry, NameMatching) {
  struct Case {
    const char* name;
    BootstrapRoutine expected;
  } const cases[] = {
      {"", BootstrapGdi},
      {"MSWindows", BootstrapGdi},
      {"mswindows", BootstrapGdi},
      {"MSW", BootstrapGdi},
      {"msw", BootstrapGdi},
      {"MSWindowsWinG", BootstrapWinG},
      {"MSWINDOWSWING", BootstrapWinG},
      {"mswindowswing", BootstrapWinG},
      {"MSWindowsW", BootstrapWinG},
      {"MSWindowsWinGExtra", BootstrapWinG},
      {"msWINDOWSwingXYZ", BootstrapWinG},
      {"MSWindowsX", nullptr},
      {"Windows", nullptr},
      {"GDI", nullptr},
      {"MSWindows ", nullptr},
      {"\xCDSWindows", nullptr},  // 0xCD is not folded to 'M'
      {"\xEDswindows", nullptr},
      {"MSWindows\xE7", nullptr},
      {"MS\xD7indows", nullptr},
  };
  HostContext context{};
  for (const Case& c : cases) {
    EXPECT_EQ(_zpdevdebug(c.name, nullptr, &context), c.expected) << "name \"" << c.name << "\"";
  }
}

TEST(Entry, ListingCall) {
  HostContext context{};
  char list[40];
  std::memset(list, 'x', sizeof list);
  EXPECT_EQ(_zpdevdebug(nullptr, list, &context), nullptr);
  EXPECT_STREQ(list, "MSWindows;MSWindowsWinG");
  EXPECT_EQ(std::strlen(list), 23u);
  EXPECT_EQ(list[24], 'x');  // exactly 24 bytes written
  // With neither a name nor a buffer the answer is the same as for an empty name.
  EXPECT_EQ(_zpdevdebug(nullptr, nullptr, &context), BootstrapGdi);
}

TEST(Entry, EveryCallStoresTheContext) {
  HostContext a{}, b{}, c{};
  char list[24];
  _zpdevdebug(nullptr, list, &a);
  EXPECT_EQ(CurrentHostContext(), &a);
  _zpdevdebug("nothing", nullptr, &b);
  EXPECT_EQ(CurrentHostContext(), &b);
  _zpdevdebug("MSWindows", nullptr, &c);
  EXPECT_EQ(CurrentHostContext(), &c);
}

TEST(Entry, BootstrapFillsItsSlotsOnly) {
  for (BootstrapRoutine bootstrap : {BootstrapGdi, BootstrapWinG}) {
    DeviceRecord device;
    std::memset(&device, 0xA5, sizeof device);
    DeviceRecord before = device;
    // Values other than null, so that the checks below prove the bootstrap clears both.
    gWindows.savedQuery = reinterpret_cast<QuerySlot>(1);
    gWindows.savedControl = reinterpret_cast<ControlSlot>(1);
    EXPECT_EQ(bootstrap(&device), 1);
    EXPECT_EQ(gWindows.savedQuery, nullptr);
    EXPECT_EQ(gWindows.savedControl, nullptr);
    EXPECT_EQ(device.query, WindowsQuery);
    EXPECT_EQ(device.control, WindowsControl);
    EXPECT_EQ(device.open, bootstrap == BootstrapGdi ? OpenGdi : OpenWinG);
    EXPECT_EQ(device.probe, WindowsProbe);
    EXPECT_EQ(device.close, nullptr);
    EXPECT_NE(device.closeBase, nullptr);
    device.closeBase();  // does nothing, and removes no arguments it does not have
    // Nothing else of the record changed.
    device.closeBase = before.closeBase;
    // With the old values back in the slots the bootstrap may write, a change anywhere else still
    // shows in the byte comparison.
    device.query = before.query;
    device.control = before.control;
    device.open = before.open;
    device.probe = before.probe;
    device.close = before.close;
    EXPECT_EQ(std::memcmp(&device, &before, sizeof device), 0);
  }
}

// Every size made of host numbers goes through these: a negative factor or
// term never makes a size, nor does a product or sum past 2^31 - 1.
TEST(Sizes, ProductsAndSumsOfHostNumbers) {
  // 46340 squared is 2147395600 and fits below 2^31; 46341 squared is 2147488281 and does not. A
  // negative operand is refused even where the result would be 0, as in -1 * 0.
  struct Case {
    int64_t a, b;
    bool product, sum;
  } const cases[] = {
      {0, 0, true, true},           {-1, 4, false, false},         {4, -1, false, false},
      {-1, 0, false, false},        {0, -5, false, false},         {46340, 46340, true, true},
      {46341, 46341, false, true},  {0x7FFFFFFF, 1, true, false},  {0x7FFFFFFF, 0, true, true},
      {0x40000000, 2, false, true}, {0x3FFFFFFF, 0x40000000, false, true},
  };
  for (const Case& c : cases) {
    int64_t out = -1;
    EXPECT_EQ(SizeProduct(c.a, c.b, &out), c.product) << c.a << " * " << c.b;
    if (c.product) {
      EXPECT_EQ(out, c.a * c.b);
    }
    out = -1;
    EXPECT_EQ(SizeSum(c.a, c.b, &out), c.sum) << c.a << " + " << c.b;
    if (c.sum) {
      EXPECT_EQ(out, c.a + c.b);
    }
  }
}

}  // namespace
