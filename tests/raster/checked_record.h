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
    EXPECT_EQ(CheckedRecord().violations, 0) << "first in " << CheckedRecord().routine << ", buffer "
                                      << static_cast<int>(CheckedRecord().buffer) << ", row " << CheckedRecord().row
                                      << ", columns " << CheckedRecord().first << ".." << CheckedRecord().end;
    CheckedReset(0);
  }
#endif
};

#if defined(RAMP8_CHECKED)
// The first violation recorded is this one.
inline void ExpectFirstViolation(const char* routine, CheckedBuffer buffer, int row, int first, int end) {
  ASSERT_GE(CheckedRecord().violations, 1);
  EXPECT_STREQ(CheckedRecord().routine, routine);
  EXPECT_EQ(CheckedRecord().buffer, buffer);
  EXPECT_EQ(CheckedRecord().row, row);
  EXPECT_EQ(CheckedRecord().first, first);
  EXPECT_EQ(CheckedRecord().end, end);
}
#endif
