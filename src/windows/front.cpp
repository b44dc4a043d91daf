// The Windows-level query and control in front of the base ones, the palette
// slots and close.
#include "front.h"

#include <windows.h>

#include <cstring>

#include "../colour/colour.h"
#include "../device/device.h"
#include "../output/output.h"
#include "../raster/perspective/tables.h"
#include "wing.h"

WindowsState gWindows;

namespace {

constexpr char kPlatformName[] = "Windows";

int Answer(void* out, uint32_t value) {
  std::memcpy(out, &value, sizeof value);
  return 1;
}

// Control 1000: data holds {width, height, camera}.
int SetStretchSize(const void* data, int dataSize) {
  if (dataSize != 12 || !data) return 0;
  uint32_t words[3];
  std::memcpy(words, data, sizeof words);
  auto* camera = reinterpret_cast<CameraRecord*>(static_cast<uintptr_t>(words[2]));
  if (!camera) return 0;
  OutputBuffer* buffer = DriverOutputBuffer(camera);
  if (!buffer) return 0;
  buffer->stretchWidth = static_cast<int>(words[0]);
  buffer->stretchHeight = static_cast<int>(words[1]);
  return 1;
}

}  // namespace

int SLOT WindowsQuery(int code, void* out, int outSize) {
  const WindowsState& w = gWindows;
  uint32_t value;
  switch (code) {
    case 3: value = w.paletteDevice ? 1 : 0; break;
    case 4:
      if (!w.paletteDevice) return 0;
      value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(w.hPalette));
      break;
    case 5:
    case 6:
    case 7:
      if (!w.eightBitRender) return 0;
      value = code == 5 ? 256 : code == 6 ? 10 : 245;
      break;
    case 12: value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kPlatformName)); break;
    case 16:
      // This code alone compares the size as unsigned.
      if (static_cast<unsigned>(outSize) < 4 || !out) return 0;
      return Answer(out, static_cast<uint32_t>(gDevice.depthBufferOn));
    case 1000:
    case 1001: value = w.outputMethod == kOutputDibBlit ? 1 : 0; break;
    case 1002: value = w.outputMethod == kOutputWinG ? 1 : 0; break;
    case 1003:
      if (!w.paletteDevice) return 0;
      value = static_cast<uint32_t>(w.paletteBackground);
      break;
    default: return w.savedQuery ? w.savedQuery(code, out, outSize) : 0;
  }
  if (outSize < 4 || !out) return 0;
  return Answer(out, value);
}

int SLOT WindowsControl(int code, int value, void* data, int dataSize) {
  switch (code) {
    case 7: return DepthControl(value);
    case 1000: return SetStretchSize(data, dataSize);
    case 1001:
      if (!gWindows.paletteDevice) return 0;
      gWindows.paletteBackground = value;
      return 1;
    case 1002:
      if (value != 8 && value != 16) return 0;
      gWindows.requestedDepth = value;
      return 1;
    default: return gWindows.savedControl ? gWindows.savedControl(code, value, data, dataSize) : 0;
  }
}

namespace {

bool SetWindowsEntries(int start, int count, const DriverPalette& colours) {
  if (!gWindows.hPalette) return true;  // a display without a palette
  PALETTEENTRY entries[236];
  for (int i = 0; i < count; ++i)
    entries[i] = PALETTEENTRY{colours.red[start + i], colours.green[start + i], colours.blue[start + i], PC_NOCOLLAPSE};
  return SetPaletteEntries(static_cast<HPALETTE>(gWindows.hPalette), start, count, entries) != 0;
}

}  // namespace

// Each entry is four bytes: red, green, blue and one that is ignored. A call
// that fails changes nothing: the driver palette, the window's palette and
// the tables keep the colours they had.
int SLOT WindowsSetPaletteEntries(int start, int count, const uint8_t* entries) {
  if (count > 0 && (!entries || start < 10 || count > 246 - start)) return 0;
  if (count <= 0) return RebuildColourTables();
  const DriverPalette previous = gPalette;
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = entries + 4 * i;
    gPalette.red[start + i] = e[0];
    gPalette.green[start + i] = e[1];
    gPalette.blue[start + i] = e[2];
  }
  if (!SetWindowsEntries(start, count, gPalette)) {
    gPalette = previous;
    return 0;
  }
  if (!RebuildColourTables()) {
    gPalette = previous;
    SetWindowsEntries(start, count, previous);
    return 0;
  }
  return 1;
}

// The fourth byte of each 4-byte group is left as it was.
int SLOT WindowsGetPaletteEntries(int start, int count, uint8_t* entries) {
  if (!entries || start < 0 || count < 1 || count > 256 - start) return 0;
  for (int i = 0; i < count; ++i) {
    entries[4 * i] = gPalette.red[start + i];
    entries[4 * i + 1] = gPalette.green[start + i];
    entries[4 * i + 2] = gPalette.blue[start + i];
  }
  return 1;
}

int SLOT WindowsClose(int) {
  FreeSpanTables();
  UnloadWinG();
  if (gWindows.hPalette) DeleteObject(static_cast<HPALETTE>(gWindows.hPalette));
  gWindows.hPalette = nullptr;
  ReleaseBaseTable();
  return 0;
}
