// A host context bootstrapped through the linked entry, opened with option
// records and closed at the end. No driver block may outlive a test; a
// failed open releases what it made by itself.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "device/device.h"
#include "entry/alloc.h"
#include "entry/entry.h"
#include "output/output.h"
#include "windows/internal.h"

namespace driver_test {

constexpr uint32_t kAccepted = 0x80000000u;

inline std::vector<OpenOption> EightBits() { return {{1004, 8}}; }

class DriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AllocResetHooks();
    ResetWindows();
    ResetOutput();
    baseline_ = AllocLiveBlocks();
  }

  void TearDown() override {
    AllocResetHooks();
    if (opened_) Close();
    ResetWindows();
    EXPECT_EQ(AllocLiveBlocks(), baseline_) << "driver blocks left after close";
  }

  bool Bootstrap(const char* name) {
    context_ = HostContext{};
    BootstrapRoutine bootstrap = _zpdevdebug(name, nullptr, &context_);
    return bootstrap && bootstrap(&context_.device) == 1;
  }

  int Open(std::vector<OpenOption>& options) {
    const int answer = device().open(&device(), 0, static_cast<int>(options.size()), options.data());
    opened_ = answer == 1;
    return answer;
  }

  // Bootstrap and open in one step; options are copied.
  int OpenDevice(const char* name, std::vector<OpenOption> options) {
    if (!Bootstrap(name)) return -1;
    options_ = options;
    return Open(options_);
  }

  int Probe(std::vector<OpenOption>& options) {
    return device().probe(0, 0, static_cast<int>(options.size()), options.data());
  }

  int Close() {
    opened_ = false;
    return device().close(0);
  }

  int Query(int code, int32_t* value) { return device().query(code, value, 4); }

  DeviceRecord& device() { return context_.device; }

  HostContext context_{};
  std::vector<OpenOption> options_;
  long baseline_ = 0;
  bool opened_ = false;
};

}  // namespace driver_test
