/*
 * Holds the single state that the platform functions share, and the control functions that prepare
 * and inspect it. Calls such as the WinG ones start with Enter, which counts them and says whether
 * a rule armed through PlatformFailCall makes them fail. Control functions that take a name turn
 * it into an index with FunctionByName, and that index addresses the counters and the rules alike.
 * ResetState builds the starting state with its two stock objects, both at startup and on
 * PlatformReset.
 */
#include <cstring>

#include "machine.h"
#include "platform_control.h"

namespace platform {

State gPlatform;

// ResetState works on gPlatform, not on this object, so the constructor suits that one instance
// only. The members already exist when the body runs.
State::State() { ResetState(); }

// Made of constants, so it is filled before gPlatform's constructor runs, although it stands lower
// in the file.
const PALETTEENTRY kStaticColours[20] = {
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
    {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
    {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
    {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
};

namespace {

struct FunctionInfo {
  const char* name;
  bool canFail;
};
// Positions here must equal the Function values, because an index found by name also addresses
// calls and fail.
constexpr FunctionInfo kFunctions[kFunctionCount] = {
#define PLATFORM_INFO(name, canFail) {#name, canFail},
    PLATFORM_FUNCTIONS(PLATFORM_INFO)
#undef PLATFORM_INFO
};

}  // namespace

// ResetState leaves lastHandle alone, so a handle kept from before a reset does not match an
// object made after it.
void* NewHandle() {
  gPlatform.lastHandle += 4;
  return reinterpret_cast<void*>(gPlatform.lastHandle);
}

void ResetState() {
  State& s = gPlatform;
  s.machine = Machine{};
  for (int i = 0; i < 256; ++i) s.machine.systemPalette[i] = (i < 10 || i >= 246) ? StaticColour(i) : PALETTEENTRY{};
  s.dcs.clear();
  s.bitmaps.clear();
  s.palettes.clear();
  s.brushes.clear();
  s.lastError = 0;
  s.errorMode = 0;
  s.errorDialogs = 0;
  s.winGLoads = 0;
  for (int& c : s.calls) c = 0;
  s.transferRows = 0;
  for (FailRule& f : s.fail) f = FailRule{};

  // Stock objects: the 1 x 1 monochrome bitmap of a new memory DC and the
  // default palette of the twenty static colours.
  s.stockBitmap = static_cast<HBITMAP>(NewHandle());
  Bitmap& mono = s.bitmaps[reinterpret_cast<uintptr_t>(s.stockBitmap)];
  mono.width = mono.height = 1;
  mono.rowBytes = 2;
  mono.layout.bitCount = 1;
  DefaultColours(1, mono.layout.colours);
  mono.memory.assign(2, 0);
  mono.stock = true;
  s.stockPalette = static_cast<HPALETTE>(NewHandle());
  Palette& standard = s.palettes[reinterpret_cast<uintptr_t>(s.stockPalette)];
  standard.entries.assign(kStaticColours, kStaticColours + 20);
  standard.stock = true;
}

// True tells the caller to fail; the call is counted either way. With nth 3, the first two calls
// after arming pass, the third fails and later ones pass again. With nth 0 each call fails until
// the rule is cleared.
bool Enter(Function function) {
  ++gPlatform.calls[function];
  FailRule& rule = gPlatform.fail[function];
  if (!rule.armed) return false;
  ++rule.seen;
  if (rule.nth != 0 && rule.seen != rule.nth) return false;
  gPlatform.lastError = ERROR_NOT_ENOUGH_MEMORY;
  return true;
}

int FunctionByName(const char* name) {
  if (!name) return -1;
  if (std::strcmp(name, "GetObject") == 0) return kGetObjectA;
  for (int i = 0; i < kFunctionCount; ++i)
    if (std::strcmp(kFunctions[i].name, name) == 0) return i;
  return -1;
}

}  // namespace platform

using namespace platform;

void PlatformReset() { ResetState(); }
void PlatformSetVersion(DWORD version) { gPlatform.machine.version = version; }
void PlatformSetDisplayDepth(int bitsPerPixel) { gPlatform.machine.displayDepth = bitsPerPixel; }
void PlatformSetPaletteDevice(bool palette) { gPlatform.machine.paletteDevice = palette; }
void PlatformSetDisplay555(bool fiveFiveFive) { gPlatform.machine.display555 = fiveFiveFive; }

void PlatformSetFullScreenSize(int width, int height) {
  gPlatform.machine.fullScreenWidth = width;
  gPlatform.machine.fullScreenHeight = height;
}

void PlatformSetSystemPalette(const PALETTEENTRY entries[256]) {
  std::memcpy(gPlatform.machine.systemPalette, entries, sizeof gPlatform.machine.systemPalette);
}

void PlatformGetSystemPalette(PALETTEENTRY entries[256]) {
  std::memcpy(entries, gPlatform.machine.systemPalette, sizeof gPlatform.machine.systemPalette);
}

void PlatformSetWinGPresent(bool present) { gPlatform.machine.winGPresent = present; }
void PlatformSetWinGTopDown(bool topDown) { gPlatform.machine.winGTopDown = topDown; }
int PlatformWinGLoadCount() { return gPlatform.winGLoads; }

bool PlatformSetWinGMissing(const char* functionName) {
  const int f = FunctionByName(functionName);
  // Also turns away the -1 of an unknown name. The subtraction relies on the WinG functions ending
  // the list.
  if (f < kFirstWinGFunction) return false;
  gPlatform.machine.winGMissing[f - kFirstWinGFunction] = true;
  return true;
}

bool PlatformFailCall(const char* functionName, int nth) {
  const int f = FunctionByName(functionName);
  if (f < 0 || !kFunctions[f].canFail || nth < 0) return false;
  // Replaces an earlier rule and sets seen to 0, so nth counts from this call on.
  gPlatform.fail[f] = FailRule{true, nth, 0};
  return true;
}

void PlatformClearFailures() {
  for (FailRule& f : gPlatform.fail) f = FailRule{};
}

int PlatformCallCount(const char* functionName) {
  const int f = FunctionByName(functionName);
  return f < 0 ? -1 : gPlatform.calls[f];
}

int PlatformFunctionCount() { return kFunctionCount; }

const char* PlatformFunctionName(int index, bool* canFail) {
  if (index < 0 || index >= kFunctionCount) return nullptr;
  if (canFail) *canFail = kFunctions[index].canFail;
  return kFunctions[index].name;
}

long long PlatformTransferRows() { return gPlatform.transferRows; }

PlatformObjectCounts PlatformLiveObjects() {
  PlatformObjectCounts counts{};
  for (auto& [handle, dc] : gPlatform.dcs) {
    switch (dc.kind) {
      case DcKind::Screen: ++counts.screenDCs; break;
      case DcKind::Memory: ++counts.memoryDCs; break;
      case DcKind::Window: ++counts.windows; break;
    }
  }
  // Stock objects are left out, so a fresh reset counts none. A window's surface belongs to its
  // Dc, not to this map.
  for (auto& [handle, bitmap] : gPlatform.bitmaps) counts.bitmaps += !bitmap.stock;
  for (auto& [handle, palette] : gPlatform.palettes) counts.palettes += !palette.stock;
  counts.brushes = int(gPlatform.brushes.size());
  return counts;
}

UINT PlatformErrorMode() { return gPlatform.errorMode; }
int PlatformErrorDialogs() { return gPlatform.errorDialogs; }
