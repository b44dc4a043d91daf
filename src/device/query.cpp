// Base query and control codes, and the base background refresh.
#include <cstring>

#include "../colour/colour.h"
#include "../entry/entry.h"
#include "device.h"

namespace {

bool EightBit() { return gDevice.renderDepth == 8; }

uint32_t FloatBits(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  return bits;
}

// Query codes 0..18: a row per code; value NULL for codes nobody answers.
struct QueryRow {
  bool eightBitOnly;
  uint32_t (*value)();
};

constexpr QueryRow kQueries[] = {
    {false, nullptr},                                                    // 0
    {false, [] { return static_cast<uint32_t>(HostDevice()->pixelDepth); }},
    {false, [] { return uint32_t{EightBit()}; }},                        // 2
    {false, [] { return uint32_t{EightBit()}; }},                        // 3
    {false, nullptr},                                                    // 4
    {true, [] { return uint32_t{256}; }},                                // 5: palette entries
    {false, nullptr},
    {false, nullptr},
    {false, [] { return uint32_t{0x41F80000}; }},                        // 8: 31.0f, the largest shade
    {false, [] { return uint32_t{0x7FFFFF00}; }},                        // 9
    {false, [] { return uint32_t{255}; }},                               // 10
    {true, [] { return uint32_t{32}; }},                                 // 11: shade levels per ramp
    {false, nullptr},
    {false, [] { return uint32_t{0}; }},                                 // 13
    {false, nullptr},
    {false, nullptr},
    {false, nullptr},
    {true, [] { return static_cast<uint32_t>(gColour.rampSine); }},      // 17
    {true, [] { return FloatBits(gColour.rampKnee); }},                  // 18
};
constexpr int kQueryCodes = sizeof kQueries / sizeof kQueries[0];
static_assert(kQueryCodes == 19);

uint8_t* Bytes(void* data) { return static_cast<uint8_t*>(data); }

int32_t ReadWord(const void* data) {
  int32_t word;
  std::memcpy(&word, data, sizeof word);
  return word;
}

// The answer is a slot, so 0 cannot report a bad shade: it is clamped to a
// position of the colour's own ramp.
int ControlSlotForShade(int value, void* data) {
  float* components = static_cast<float*>(data);
  RgbRecord colour;
  colour.red = FloatComponentToIntensity(&components[0]);
  colour.green = FloatComponentToIntensity(&components[1]);
  colour.blue = FloatComponentToIntensity(&components[2]);
  return RampSlotForShade(colour, value < 0 ? 0 : value > kShadeRows - 1 ? kShadeRows - 1 : value);
}

int ControlRampMapEntry(int value, void* data) {
  if (!gColour.rampMap) return 0;
  gColour.rampMap[value] = Bytes(data)[0];
  return 1;
}

// A rebuild that fails leaves the tables as they were, so the option goes
// back to the value they were built with.
int ControlRampSine(int value, void*) {
  const int previous = gColour.rampSine;
  SetRampSine(value);
  if (RebuildColourTables()) return 1;
  gColour.rampSine = previous;
  return 0;
}

int ControlRampKnee(int, void* data) {
  const float previous = gColour.rampKnee;
  float knee;
  std::memcpy(&knee, data, sizeof knee);
  SetRampKnee(knee);  // kept inside (0, 1)
  if (RebuildColourTables()) return 1;
  gColour.rampKnee = previous;
  return 0;
}

int ControlSetPaletteEntry(int value, void* data) {
  gPalette.red[value] = Bytes(data)[0];
  gPalette.green[value] = Bytes(data)[1];
  gPalette.blue[value] = Bytes(data)[2];
  return 1;
}

int ControlGetPaletteEntry(int value, void* data) {
  Bytes(data)[0] = gPalette.red[value];
  Bytes(data)[1] = gPalette.green[value];
  Bytes(data)[2] = gPalette.blue[value];
  return 1;
}

int ControlRebuild(int, void*) { return RebuildColourTables(); }

int ControlGetMatch(int value, void* data) {
  const int32_t taking = GetMatchState(value) == 2;
  std::memcpy(data, &taking, sizeof taking);
  return 1;
}

int ControlSetMatch(int value, void* data) {
  SetMatchState(value, ReadWord(data) != 0 ? 2 : 1);
  return 1;
}

// Control codes 0..14. minData 0 means the code reads no data; valueEnd 0
// means value is not an index.
struct ControlRow {
  int minData;
  int valueEnd;
  int (*apply)(int value, void* data);
};

constexpr ControlRow kControls[] = {
    {0, 0, nullptr},                       // 0
    {12, 0, ControlSlotForShade},          // 1: answers the RampSlot
    {4, kRampSlots, ControlRampMapEntry},  // 2
    {0, 0, nullptr},
    {0, 0, nullptr},
    {0, 0, nullptr},
    {0, 0, nullptr},
    {0, 0, nullptr},                       // 7: the depth switch, routed by the Windows control
    {0, 0, ControlRampSine},               // 8
    {4, 0, ControlRampKnee},               // 9
    {4, 256, ControlSetPaletteEntry},      // 10
    {4, 256, ControlGetPaletteEntry},      // 11
    {0, 0, ControlRebuild},                // 12
    {4, 256, ControlGetMatch},             // 13
    {4, 256, ControlSetMatch},             // 14
};
constexpr int kControlCodes = sizeof kControls / sizeof kControls[0];
static_assert(kControlCodes == 15);

}  // namespace

int SLOT BaseQuery(int code, void* out, int outSize) {
  if (!out || outSize <= 0 || code < 0 || code >= kQueryCodes) return 0;
  const QueryRow& row = kQueries[code];
  if (!row.value || outSize < 4 || (row.eightBitOnly && !EightBit())) return 0;
  const uint32_t value = row.value();
  std::memcpy(out, &value, sizeof value);
  return 1;
}

int SLOT BaseControl(int code, int value, void* data, int dataSize) {
  if (code < 0 || code >= kControlCodes || !EightBit()) return 0;
  const ControlRow& row = kControls[code];
  if (!row.apply) return 0;
  if (row.minData > 0 && (!data || dataSize < row.minData)) return 0;
  if (row.valueEnd > 0 && (value < 0 || value >= row.valueEnd)) return 0;
  return row.apply(value, data);
}

void SLOT BaseRefreshBackground(CameraRecord* camera) {
  DeviceRecord* device = HostDevice();
  if (!camera || device->pixelDepth != 8) return;
  RgbRecord colour{};
  device->unpackColour(camera->backgroundColour, &colour);
  // 5:6:5 back to 8 bits, the top bits copied into the bottom so white stays 255.
  uint8_t rgb[3];
  int r = (colour.red >> 8) & 0xF8, g = (colour.green >> 8) & 0xFC, b = (colour.blue >> 8) & 0xF8;
  rgb[0] = static_cast<uint8_t>(r | r >> 5);
  rgb[1] = static_cast<uint8_t>(g | g >> 6);
  rgb[2] = static_cast<uint8_t>(b | b >> 5);
  camera->backgroundIndex = device->nearestColour(rgb);
}
