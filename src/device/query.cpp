// Base query and control codes, and the base background refresh.
#include <array>
#include <cstring>

#include "../colour/colour.h"
#include "../entry/entry.h"
#include "internal.h"

namespace {

bool EightBit() { return gDevice.renderDepth == 8; }

// Copies the representation rather than converting the number, so RampKnee's float travels in the
// uint32_t answer unchanged; 1.0f would give 0x3F800000, not 1.
uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Query codes 0..18: a row per code; value NULL for codes nobody answers.
struct QueryRow {
  // When true, BaseQuery refuses the code unless the render depth is 8.
  bool eightBitOnly;
  uint32_t (*value)();
};

// Built at compile time. rows{} leaves each value pointer null, and codes without an assignment
// below keep that null, which BaseQuery turns into a 0 return.
constexpr std::array<QueryRow, 19> kQueries = [] {
  std::array<QueryRow, 19> rows{};
  // Reads through the current host context, so SetHostContext must have stored one before this
  // code is queried.
  rows[kBaseQueryPixelDepth] = {false, [] { return static_cast<uint32_t>(HostDevice()->pixelDepth); }};
  rows[kBaseQueryEightBit] = {false, [] { return uint32_t{EightBit()}; }};
  rows[kBaseQueryEightBitToo] = {false, [] { return uint32_t{EightBit()}; }};
  rows[kBaseQueryPaletteSize] = {true, [] { return uint32_t{256}; }};
  rows[kBaseQueryLargestShade] = {false, [] { return uint32_t{0x41F80000}; }};  // 31.0f
  rows[9] = {false, [] { return uint32_t{0x7FFFFF00}; }};
  rows[10] = {false, [] { return uint32_t{255}; }};
  rows[kBaseQueryShadeLevels] = {true, [] { return uint32_t{kShadeRows}; }};
  rows[13] = {false, [] { return uint32_t{0}; }};
  rows[kBaseQueryRampSine] = {true, [] { return static_cast<uint32_t>(RampSine()); }};
  rows[kBaseQueryRampKnee] = {true, [] { return FloatBits(RampKnee()); }};
  return rows;
}();
constexpr int kQueryCodes = static_cast<int>(kQueries.size());

uint8_t* Bytes(void* data) { return static_cast<uint8_t*>(data); }

int32_t ReadWord(const void* data) {
  int32_t word;
  std::memcpy(&word, data, sizeof word);
  return word;
}

// The answer is a slot, so 0 cannot report a bad shade: it is clamped to a
// position of the colour's own ramp.
int ControlSlotForShade(int value, void* data) {
  // The three floats are the 12 bytes that this code's table row demands, in red, green, blue
  // order.
  float* components = static_cast<float*>(data);
  RgbRecord colour;
  colour.red = FloatComponentToIntensity(&components[0]);
  colour.green = FloatComponentToIntensity(&components[1]);
  colour.blue = FloatComponentToIntensity(&components[2]);
  return RampSlotForShade(colour, value < 0 ? 0 : value > kShadeRows - 1 ? kShadeRows - 1 : value);
}

// Reads just the first byte of data, although the table row requires 4.
int ControlRampMapEntry(int value, void* data) { return SetRampMapEntry(value, Bytes(data)[0]); }

int ControlRampSine(int value, void*) { return ApplyRampSine(value); }

int ControlRampKnee(int, void* data) {
  float knee;
  std::memcpy(&knee, data, sizeof knee);
  return ApplyRampKnee(knee);
}

// The three colour bytes are red, green, blue; the fourth byte that the size check demands is not
// read. BaseControl has already kept value within 0..255.
int ControlSetPaletteEntry(int value, void* data) {
  SetPaletteEntry(value, Bytes(data)[0], Bytes(data)[1], Bytes(data)[2]);
  return 1;
}

int ControlGetPaletteEntry(int value, void* data) {
  const DriverPalette& palette = Palette();
  Bytes(data)[0] = palette.red[value];
  Bytes(data)[1] = palette.green[value];
  Bytes(data)[2] = palette.blue[value];
  return 1;
}

int ControlRebuild(int, void*) { return RebuildColourTables(); }

// Reports state 2 as the word 1 and any other state as 0.
int ControlGetMatch(int value, void* data) {
  const int32_t taking = GetMatchState(value) == 2;
  std::memcpy(data, &taking, sizeof taking);
  return 1;
}

// The inverse mapping of ControlGetMatch: a nonzero word stores state 2, zero stores state 1, so
// the caller never handles the raw state numbers.
int ControlSetMatch(int value, void* data) {
  SetMatchState(value, ReadWord(data) != 0 ? 2 : 1);
  return 1;
}

// Control codes 0..14. minData 0 means the code reads no data; valueEnd 0
// means value is not an index. Code 7, the depth switch, is the Windows
// control's.
struct ControlRow {
  int minData;
  int valueEnd;
  int (*apply)(int value, void* data);
};

// Indexed by control code. Codes not assigned here, 7 among them, keep a null apply and are
// refused by BaseControl. The handlers do no checks of their own on data or value, so minData and
// valueEnd must cover what each one touches.
constexpr std::array<ControlRow, 15> kControls = [] {
  std::array<ControlRow, 15> rows{};
  rows[kBaseControlSlotForShade] = {12, 0, ControlSlotForShade};
  rows[kBaseControlRampMapEntry] = {4, kRampSlots, ControlRampMapEntry};
  rows[kBaseControlRampSine] = {0, 0, ControlRampSine};
  rows[kBaseControlRampKnee] = {4, 0, ControlRampKnee};
  rows[kBaseControlSetPaletteEntry] = {4, 256, ControlSetPaletteEntry};
  rows[kBaseControlGetPaletteEntry] = {4, 256, ControlGetPaletteEntry};
  rows[kBaseControlRebuild] = {0, 0, ControlRebuild};
  rows[kBaseControlGetMatch] = {4, 256, ControlGetMatch};
  rows[kBaseControlSetMatch] = {4, 256, ControlSetMatch};
  return rows;
}();
constexpr int kControlCodes = static_cast<int>(kControls.size());

}  // namespace

// Writes exactly 4 bytes on success, even if outSize is larger, and leaves out untouched when it
// returns 0. The code is range-checked before it indexes the table.
int SLOT BaseQuery(int code, void* out, int outSize) {
  if (!out || outSize <= 0 || code < 0 || code >= kQueryCodes) return 0;
  const QueryRow& row = kQueries[code];
  if (!row.value || outSize < 4 || (row.eightBitOnly && !EightBit())) return 0;
  const uint32_t value = row.value();
  std::memcpy(out, &value, sizeof value);
  return 1;
}

// Controls work at render depth 8 alone. The checks run before apply because the handlers index
// and dereference directly: setting palette entry 256 fails on valueEnd, and a 3-byte buffer fails
// on minData. A 0 may also come from the handler itself.
int SLOT BaseControl(int code, int value, void* data, int dataSize) {
  if (code < 0 || code >= kControlCodes || !EightBit()) return 0;
  const ControlRow& row = kControls[code];
  if (!row.apply) return 0;
  if (row.minData > 0 && (!data || dataSize < row.minData)) return 0;
  if (row.valueEnd > 0 && (value < 0 || value >= row.valueEnd)) return 0;
  return row.apply(value, data);
}

// Tests the host's pixelDepth, not gDevice.renderDepth. Unpacking and matching both go through the
// slots in the host's record, so those must be filled in first.
void SLOT BaseRefreshBackground(CameraRecord* camera) {
  DeviceRecord* device = HostDevice();
  if (!camera || device->pixelDepth != 8) return;
  RgbRecord colour{};
  device->unpackColour(camera->backgroundColour, &colour);
  // 5:6:5 back to 8 bits, the top bits copied into the bottom so white stays 255.
  uint8_t rgb[3];
  // For example, a red of 0x8400 gives 0x84, masked to 0x80; the shift below adds 0x80 >> 5 = 4,
  // giving 0x84. Green keeps six bits, hence its wider mask and its shift of 6.
  int r = (colour.red >> 8) & 0xF8, g = (colour.green >> 8) & 0xFC, b = (colour.blue >> 8) & 0xF8;
  rgb[0] = static_cast<uint8_t>(r | r >> 5);
  rgb[1] = static_cast<uint8_t>(g | g >> 6);
  rgb[2] = static_cast<uint8_t>(b | b >> 5);
  camera->backgroundIndex = device->nearestColour(rgb);
}
