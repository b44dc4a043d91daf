// The Windows-level query and control in front of the base ones, the palette
// slots and close.
#include "front.h"

#include <windows.h>

#include <cstring>

#include "../colour/colour.h"
#include "../device/device.h"
#include "../output/output.h"
#include "../raster/raster.h"
#include "internal.h"

WindowsState gWindows;

void SLOT CloseBaseNothing() {}

// While these are null, WindowsQuery and WindowsControl answer 0 for codes they do not handle
// themselves. savedBeginCamera is left alone.
void ForgetBaseHandlers() {
  gWindows.savedQuery = nullptr;
  gWindows.savedControl = nullptr;
}

void ResetWindows() { gWindows = WindowsState{}; }

namespace {

// Static storage keeps the address valid after the query that hands it out has returned.
constexpr char kPlatformName[] = "Windows";

// Writes exactly four bytes, and through memcpy, so out needs no alignment. Callers check the
// pointer and the size first.
int Answer(void* out, uint32_t value) {
  std::memcpy(out, &value, sizeof value);
  return 1;
}

// Control 1000: data holds {width, height, camera}.
int SetStretch(const void* data, int dataSize) {
  // The size must be exactly three 32-bit words, the last of them the camera's address, so a
  // larger structure is refused too.
  if (dataSize != 12 || !data) return 0;
  uint32_t words[3];
  std::memcpy(words, data, sizeof words);
  auto* camera = reinterpret_cast<CameraRecord*>(static_cast<uintptr_t>(words[2]));
  if (!camera) return 0;
  return SetStretchSize(camera, static_cast<int>(words[0]), static_cast<int>(words[1]));
}

}  // namespace

int SLOT WindowsQuery(int code, void* out, int outSize) {
  const WindowsState& w = gWindows;
  uint32_t value;
  switch (code) {
    case kWindowsQueryPaletteDevice: value = PaletteDevice() ? 1 : 0; break;
    case kWindowsQueryPalette:
      if (!PaletteDevice()) return 0;
      value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(DriverPaletteHandle()));
      break;
    case kWindowsQueryPaletteSize:
    case kWindowsQueryFirstDriverEntry:
    case kWindowsQueryLastDriverEntry:
      // These three answers depend on the last open having chosen 8-bit rendering; otherwise the
      // query fails and out is not written.
      if (!w.eightBitRender) return 0;
      value = code == kWindowsQueryPaletteSize         ? 256
              : code == kWindowsQueryFirstDriverEntry ? kFirstDriverEntry
                                                      : kLastDriverEntry;
      break;
    case kWindowsQueryPlatformName: value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kPlatformName)); break;
    case kWindowsQueryDepthBuffer:
      // This code alone compares the size as unsigned.
      if (static_cast<unsigned>(outSize) < 4 || !out) return 0;
      return Answer(out, static_cast<uint32_t>(DepthBufferOn()));
    case kWindowsQueryDibBlit:
    case kWindowsQueryDibBlitToo: value = w.outputMethod == kOutputDibBlit ? 1 : 0; break;
    case kWindowsQueryWinG: value = w.outputMethod == kOutputWinG ? 1 : 0; break;
    case kWindowsQueryPaletteBackground:
      if (!PaletteDevice()) return 0;
      value = static_cast<uint32_t>(PaletteBackground());
      break;
    // This leaves before the size and pointer check below, so the base handler receives out and
    // outSize just as the caller passed them.
    default: return w.savedQuery ? w.savedQuery(code, out, outSize) : 0;
  }
  if (outSize < 4 || !out) return 0;
  return Answer(out, value);
}

int SLOT WindowsControl(int code, int value, void* data, int dataSize) {
  switch (code) {
    case kWindowsControlDepthBuffer: return DepthControl(value);
    case kWindowsControlStretchSize: return SetStretch(data, dataSize);
    case kWindowsControlPaletteBackground:
      if (!PaletteDevice()) return 0;
      SetPaletteBackground(value);
      return 1;
    case kWindowsControlRequestedDepth:
      if (value != 8 && value != 16) return 0;
      // Only records the wish; this call itself switches no depth.
      gWindows.requestedDepth = value;
      return 1;
    default: return gWindows.savedControl ? gWindows.savedControl(code, value, data, dataSize) : 0;
  }
}

// Each entry is four bytes: red, green, blue and one that is ignored. A call
// that fails changes nothing: the driver palette, the window's palette and
// the tables keep the colours they had.
int SLOT WindowsSetPaletteEntries(int start, int count, const uint8_t* entries) {
  // Subtracting start, already known to be in range, avoids the overflow that start + count could
  // reach with a huge count.
  if (count > 0 && (!entries || start < kFirstDriverEntry || count > kLastDriverEntry + 1 - start)) return 0;
  // With nothing to set, start and entries are ignored and the call becomes a plain rebuild of the
  // tables.
  if (count <= 0) return RebuildColourTables();
  // This must be a copy taken before the loop, since both failure paths restore from it after the
  // entries have been overwritten.
  const DriverPalette previous = Palette();
  for (int i = 0; i < count; ++i) {
    const uint8_t* e = entries + 4 * i;
    SetPaletteEntry(start + i, e[0], e[1], e[2]);
  }
  // Runs once the driver palette holds all the new colours. If it fails, only the driver palette
  // has to be put back.
  if (!SetDriverPaletteEntries(start, count, Palette())) {
    SetPalette(previous);
    return 0;
  }
  if (!RebuildColourTables()) {
    SetPalette(previous);
    // By now the window's palette has the new colours as well, so the old ones are sent over the
    // same range.
    SetDriverPaletteEntries(start, count, previous);
    return 0;
  }
  return 1;
}

// The fourth byte of each 4-byte group is left as it was.
int SLOT WindowsGetPaletteEntries(int start, int count, uint8_t* entries) {
  // The range must end within 256 entries: from start 250 a count of 6 is accepted and 7 is
  // refused. Unlike the setter, this reads entries outside the driver's own range and treats a
  // count of 0 as a failure.
  if (!entries || start < 0 || count < 1 || count > 256 - start) return 0;
  const DriverPalette& palette = Palette();
  for (int i = 0; i < count; ++i) {
    entries[4 * i] = palette.red[start + i];
    entries[4 * i + 1] = palette.green[start + i];
    entries[4 * i + 2] = palette.blue[start + i];
  }
  return 1;
}

// The argument is unused and the answer is 0 in every case. No field of gWindows is assigned here.
int SLOT WindowsClose(int) {
  FreeSpanTables();
  UnloadWinG();
  DeleteDriverPalette();
  ReleaseBaseTable();
  return 0;
}
