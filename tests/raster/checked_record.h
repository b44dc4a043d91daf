// For the checked build: a scope in which a range violation fails the
// current test (with the first one's routine, buffer, row and columns)
// instead of aborting the run. In other builds it does nothing.
#pragma once

#include <gtest/gtest.h>

#include "raster/checked.h"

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
