// The checked build's range checks on the rectangle operations: a rectangle
// reaching outside the camera, the depth buffer or the backdrop is reported
// with the routine, buffer, first row and columns, and skipped whole.
#if defined(RAMP8_CHECKED)

#include <algorithm>
#include <vector>

#include "device_fixture.h"
#include "raster/checked_record.h"

namespace {

using CheckedTest = DeviceTest;

constexpr int kWidth = 20, kHeight = 6, kGuard = 8;
constexpr uint8_t kSentinel = 0xEE;

enum class Operation { kFill, kClearDepth, kCopyBackdrop };

struct Case {
  const char* what;
  Operation operation;
  RectRecord rect;  // the source rectangle of a backdrop copy
  int x, y;         // backdrop copies: where it goes
  const char* routine;
  CheckedBuffer buffer;
  int row, first, end;
};

const Case kCases[] = {
    {"fill below the camera", Operation::kFill, {2, 4, 10, 5}, 0, 0, "FillRect", CheckedBuffer::kFrame, kHeight, 2, 12},
    {"fill left of the camera", Operation::kFill, {-1, 1, 4, 2}, 0, 0, "FillRect", CheckedBuffer::kFrame, 1, -1, 3},
    {"fill above the camera", Operation::kFill, {0, -2, 4, 3}, 0, 0, "FillRect", CheckedBuffer::kFrame, -2, 0, 4},
    {"depth clear below the buffer", Operation::kClearDepth, {0, 3, 4, 4}, 0, 0, "ClearDepthRect",
     CheckedBuffer::kDepth, kHeight - 1, 0, 4},
    {"depth clear right of the buffer", Operation::kClearDepth, {18, 0, 4, 1}, 0, 0, "ClearDepthRect",
     CheckedBuffer::kDepth, 0, 18, 22},
    {"backdrop copy right of the camera", Operation::kCopyBackdrop, {0, 0, 4, 2}, 18, 1, "CopyBackdropRect",
     CheckedBuffer::kFrame, 1, 18, 22},
    {"backdrop copy from past the backdrop", Operation::kCopyBackdrop, {28, 5, 4, 2}, 3, 1, "CopyBackdropRect",
     CheckedBuffer::kBackdrop, 5, 28, 32},
};

TEST_F(CheckedTest, RectanglesOutsideAreReportedAndSkipped) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    CheckedReset(1);
    TestCamera t(kWidth, kHeight, 1, kGuard, kSentinel);
    TestCamera backdrop(30, 8, 1, 0, 0x5A);
    t.camera.backdrop = &backdrop.raster;
    BeginCamera(&t.camera, 0);
    // One depth row fewer than the camera, so a clear to the camera's bottom is outside.
    ASSERT_EQ(GrowDepthBuffer(kWidth, kHeight - 1), 1);
    auto* depth = reinterpret_cast<uint32_t*>(Target().depth.buffer);
    std::fill(depth, depth + kWidth * (kHeight - 1), 0xFFFFFFFFu);
    RectRecord rect = c.rect;
    switch (c.operation) {
      case Operation::kFill:
        EXPECT_EQ(device().fillRect(&t.camera, &rect), 1);
        break;
      case Operation::kClearDepth:
        device().clearDepthRect(&rect);
        break;
      case Operation::kCopyBackdrop:
        device().copyBackdropRect(&t.camera, &rect, c.x, c.y);
        break;
    }
    EXPECT_EQ(CheckedRecord().violations, 1);
    ExpectFirstViolation(c.routine, c.buffer, c.row, c.first, c.end);
    EXPECT_TRUE(std::all_of(t.memory.begin(), t.memory.end(), [](uint8_t b) { return b == kSentinel; }));
    EXPECT_TRUE(std::all_of(depth, depth + kWidth * (kHeight - 1), [](uint32_t d) { return d == 0xFFFFFFFFu; }));
    CheckedReset(0);
  }
}

// Rectangles that fill the camera and the depth buffer exactly are no violation.
TEST_F(CheckedTest, WholeBuffersAreInside) {
  CheckedReset(1);
  TestCamera t(kWidth, kHeight, 1, kGuard, kSentinel);
  TestCamera backdrop(kWidth, kHeight, 1, 0, 0x5A);
  t.camera.backdrop = &backdrop.raster;
  BeginCamera(&t.camera, 0);
  ASSERT_EQ(GrowDepthBuffer(kWidth, kHeight), 1);
  RectRecord whole{0, 0, kWidth, kHeight};
  EXPECT_EQ(device().fillRect(&t.camera, &whole), 1);
  device().clearDepthRect(&whole);
  device().copyBackdropRect(&t.camera, &whole, 0, 0);
  EXPECT_EQ(CheckedRecord().violations, 0) << CheckedRecord().routine << " row " << CheckedRecord().row;
  EXPECT_EQ(t.At(kHeight - 1, kWidth - 1), 0x5A);
  CheckedReset(0);
}

}  // namespace

#endif
