// Test helpers around the checked build's violation record. In other builds
// NoRangeViolations does nothing.
#pragma once

#include <gtest/gtest.h>

#include "raster/checked.h"

// A scope in which a range violation fails the current test (with the first
// one's routine, buffer, row and columns) instead of aborting the run.
struct NoRangeViolations {
#if defined(RAMP8_CHECKED)
  NoRangeViolations() { CheckedReset(1); }
  ~NoRangeViolations() {
    EXPECT_EQ(gChecked.violations, 0) << "first in " << gChecked.routine << ", buffer "
                                      << static_cast<int>(gChecked.buffer) << ", row " << gChecked.row
                                      << ", columns " << gChecked.first << ".." << gChecked.end;
    CheckedReset(0);
  }
#endif
};

#if defined(RAMP8_CHECKED)
// The first violation recorded is this one.
inline void ExpectFirstViolation(const char* routine, CheckedBuffer buffer, int row, int first, int end) {
  ASSERT_GE(gChecked.violations, 1);
  EXPECT_STREQ(gChecked.routine, routine);
  EXPECT_EQ(gChecked.buffer, buffer);
  EXPECT_EQ(gChecked.row, row);
  EXPECT_EQ(gChecked.first, first);
  EXPECT_EQ(gChecked.end, end);
}
#endif
