// Range checks of the checked build (RAMP8_CHECKED), for hosts hunting their
// own contract violations: every span's pixel range against the current
// camera's rows, every depth access against the depth buffer, every
// rectangle operation against its buffers; and, where a bad call breaks a
// rule the driver can name, that rule: drawing with no camera begun, a
// textured material without a texture.
//
// A check site reads `if (count > 0 && RAMP8_CHECK(CheckedFrameSpan(...)))`.
// Without RAMP8_CHECKED the macro is the constant true and its argument is
// never compiled, so the normal build's code is what it was without checks.
// In the checked build a violation goes to CheckedReport, which records the
// first one and then aborts (the default) or answers false so the caller
// skips the span, dot or rectangle.
#pragma once

#include <cstdint>

#include "../entry/records.h"

#if defined(RAMP8_CHECKED)

#define RAMP8_CHECK(condition) (condition)

// The buffer a violating access would have left.
enum class CheckedBuffer : uint8_t { kRowTable, kFrame, kDepth, kBackdrop };

// What a violation broke: a range (the buffer, row and columns say which),
// or a rule of the host's calling order that the call itself breaks.
enum class CheckedRule : uint8_t { kRange, kNoCamera, kNoTexture };

struct CheckedState {
  int violations;  // since the last reset
  int skip;        // 0: abort at a violation; 1: record it and skip
  // The first violation since the reset.
  const char* routine;
  CheckedRule rule;
  CheckedBuffer buffer;  // the rest: kRange only
  int row;
  int first, end;  // columns [first, end) the routine was about to touch
};

// Clears the record and sets what a violation does (test hook).
void CheckedReset(int skip);
const CheckedState& CheckedRecord();

// Records one violation; aborts unless skipping, then answers false.
bool CheckedReport(const char* routine, CheckedBuffer buffer, int row, int first, int end);

// Rows [y, y + h) and columns [x, x + w) lie inside the target's frame, its
// depth buffer, or a raster of the given size. Empty rectangles pass.
bool CheckedFrameRect(const char* routine, int x, int y, int w, int h);
bool CheckedDepthRect(const char* routine, int x, int y, int w, int h);
bool CheckedRasterRect(const char* routine, CheckedBuffer buffer, int x, int y, int w, int h, int width,
                       int height);

// Row y of the target's frame exists (before reading it). Without a frame
// (no camera begun, or its buffer destroyed) the report says so; the span,
// rectangle and pixel checks below do the same.
bool CheckedRowTable(const char* routine, int y, int x);

// A camera is begun: the target has a frame (each drawing slot asks first,
// so a call without one is reported once and skipped whole).
bool CheckedCamera(const char* routine);

// The material of a textured polygon has texels to read.
bool CheckedTexture(const char* routine, const MaterialRecord* material);

// A span's row pointer is a row of the target's frame (or of its depth
// buffer) as stepped by its pitch, and columns [first, end) lie inside it.
// Empty spans pass: they touch nothing.
bool CheckedFrameSpan(const char* routine, const uint8_t* row, int first, int end);
bool CheckedDepthSpan(const char* routine, const uint8_t* depthRow, int first, int end);

// A span's frame row and, when it tests depth, its depth row.
inline bool CheckedSpan(const char* routine, const uint8_t* row, const uint8_t* depthRow, int first, int end,
                        bool depth) {
  return CheckedFrameSpan(routine, row, first, end) && (!depth || CheckedDepthSpan(routine, depthRow, first, end));
}

// One pixel formed by index, and its depth entry when depth is tested.
inline bool CheckedPixel(const char* routine, int x, int y, bool depth) {
  return CheckedFrameRect(routine, x, y, 1, 1) && (!depth || CheckedDepthRect(routine, x, y, 1, 1));
}

#else

#define RAMP8_CHECK(condition) true

#endif
