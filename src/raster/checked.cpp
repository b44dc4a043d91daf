// The checked build's range checks and their one reporting routine.
#include "checked.h"

#if defined(RAMP8_CHECKED)

#include <cstdio>
#include <cstdlib>

#include "state.h"

namespace {

// The one record behind the checks below. A check that fails ends in Report, which stores the
// first violation here and either aborts or returns false up the chain, so the call site skips its
// access. CheckedReset starts a new count.
CheckedState gChecked;

// Indexed by the value of CheckedBuffer, so the order must match the enumerators.
const char* const kBufferNames[] = {"row table", "frame", "depth buffer", "backdrop"};

int Saturate(int64_t v) { return v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int>(v); }

// Whether p starts one of `rows` rows spaced `pitch` bytes from base; the
// row number (truncated) goes to *quotient either way, for the report.
bool RowOf(const uint8_t* p, const uint8_t* base, intptr_t pitch, int rows, int* quotient) {
  // Subtracted as integers, because p may point outside base's buffer, where pointer subtraction
  // is undefined.
  const intptr_t offset = reinterpret_cast<intptr_t>(p) - reinterpret_cast<intptr_t>(base);
  // Keeps the division below from dividing by zero; with no spacing only base itself can be a row.
  if (pitch == 0) {
    *quotient = offset == 0 ? 0 : -1;
    return offset == 0 && rows > 0;
  }
  *quotient = Saturate(offset / pitch);
  // The remainder test is needed because division truncates toward zero: with pitch 640, offset
  // -20 gives quotient 0 but remainder -20, so it is refused. A negative pitch works too: -1280 /
  // -640 is row 2.
  return offset % pitch == 0 && *quotient >= 0 && *quotient < rows;
}

// Counts a violation, keeps the first, and aborts with its text unless
// skipping.
bool Report(const CheckedState& violation, const char* text) {
  if (gChecked.violations++ == 0) {
    // The assignment below overwrites the whole record, and violation carries zeros in these two
    // fields, so both are saved and put back.
    const int count = gChecked.violations, skip = gChecked.skip;
    gChecked = violation;
    gChecked.violations = count;
    gChecked.skip = skip;
  }
  if (!gChecked.skip) {
    std::fprintf(stderr, "ramp8 checked build: %s%s\n", violation.routine, text);
    std::abort();
  }
  return false;
}

}  // namespace

void CheckedReset(int skip) { gChecked = CheckedState{.violations = 0, .skip = skip}; }

const CheckedState& CheckedRecord() { return gChecked; }

bool CheckedReport(const char* routine, CheckedBuffer buffer, int row, int first, int end) {
  // Three 11-character numbers and the longest buffer name make 77 characters, so the text fits
  // uncut.
  char text[96];
  std::snprintf(text, sizeof text, ", row %d, columns %d..%d: outside the %s", row, first, end,
                kBufferNames[static_cast<int>(buffer)]);
  return Report({.routine = routine, .rule = CheckedRule::kRange, .buffer = buffer, .row = row, .first = first,
                 .end = end},
                text);
}

bool CheckedReportRule(const char* routine, CheckedRule rule) {
  return Report({.routine = routine, .rule = rule},
                rule == CheckedRule::kNoCamera ? ": no camera begun (beginCamera comes before drawing)"
                                               : ": the material has no texture");
}

bool CheckedRasterRect(const char* routine, CheckedBuffer buffer, int x, int y, int w, int h, int width,
                       int height) {
  if (w <= 0 || h <= 0) return true;
  // Summed in 64 bits, so a huge x + w cannot wrap round and pass as inside.
  const int64_t right = static_cast<int64_t>(x) + w, bottom = static_cast<int64_t>(y) + h;
  const bool columnsInside = x >= 0 && right <= width;
  if (columnsInside && y >= 0 && bottom <= height) return true;
  // The first row touched that lies outside: the top one unless only the bottom overhangs.
  const int row = columnsInside && y >= 0 && y < height ? height : y;
  return CheckedReport(routine, buffer, row, x, Saturate(right));
}

bool CheckedFrameRect(const char* routine, int x, int y, int w, int h) {
  // Empty rectangles fall through and pass even without a camera.
  if (!gTarget.frame.rows && w > 0 && h > 0) return CheckedReportRule(routine, CheckedRule::kNoCamera);
  return CheckedRasterRect(routine, CheckedBuffer::kFrame, x, y, w, h, gTarget.frame.widthFixed >> 16,
                           gTarget.frame.heightFixed >> 16);
}

bool CheckedDepthRect(const char* routine, int x, int y, int w, int h) {
  const DrawDepth& depth = gTarget.depth;
  // Entries are 4 bytes, so a pitch of 2560 gives 640 columns. Without a buffer there are 0, and a
  // non-empty rectangle is reported as a range violation.
  const int columns = depth.buffer ? depth.pitch / 4 : 0;
  return CheckedRasterRect(routine, CheckedBuffer::kDepth, x, y, w, h, columns, depth.rows);
}

bool CheckedRowTable(const char* routine, int y, int x) {
  if (!gTarget.frame.rows) return CheckedReportRule(routine, CheckedRule::kNoCamera);
  if (y >= 0 && y < (gTarget.frame.heightFixed >> 16)) return true;
  // Only the table entry is about to be read, so the column range is the empty x..x.
  return CheckedReport(routine, CheckedBuffer::kRowTable, y, x, x);
}

bool CheckedCamera(const char* routine) {
  return gTarget.frame.rows || CheckedReportRule(routine, CheckedRule::kNoCamera);
}

bool CheckedTexture(const char* routine, const MaterialRecord* material) {
  if (material->texture && material->texture->texels) return true;
  return CheckedReportRule(routine, CheckedRule::kNoTexture);
}

bool CheckedFrameSpan(const char* routine, const uint8_t* row, int first, int end) {
  if (first >= end) return true;
  const DrawFrame& frame = gTarget.frame;
  const int height = frame.heightFixed >> 16;
  uint8_t* const* rows = frame.rows;
  if (!rows) return CheckedReportRule(routine, CheckedRule::kNoCamera);
  // Without rows there is no rows[0] to measure from, so row 0 is reported.
  if (height <= 0) return CheckedReport(routine, CheckedBuffer::kRowTable, 0, first, end);
  int y = 0;
  // RowOf must come first: it bounds y to 0..height - 1 before rows[y] is read. The pointer must
  // match both the pitch and the table.
  const bool isRow = RowOf(row, rows[0], frame.pitch, height, &y) && rows[y] == row;
  if (isRow && first >= 0 && end <= (frame.widthFixed >> 16)) return true;
  return CheckedReport(routine, CheckedBuffer::kFrame, y, first, end);
}

bool CheckedDepthSpan(const char* routine, const uint8_t* depthRow, int first, int end) {
  if (first >= end) return true;
  int y = 0;
  const DrawDepth& depth = gTarget.depth;
  // Without a buffer RowOf is not run, and y stays 0 for the report.
  const bool isRow = depth.buffer && RowOf(depthRow, depth.buffer, depth.pitch, depth.rows, &y);
  if (isRow && first >= 0 && end <= depth.pitch / 4) return true;
  return CheckedReport(routine, CheckedBuffer::kDepth, y, first, end);
}

#endif
