// What the output methods know of the display, and the driver's logical
// palette.
#include "../entry/alloc.h"
#include "internal.h"
#include "wing_binding.h"

// Keeps the display state that buffer creation and showing read from gOutput. The logical palette
// in it is built from the driver's colours, selected into window and memory DCs by the output
// methods, and updated in place by range. Stretch sizes live on each camera's buffer instead.
OutputState gOutput;

void SetPaletteDevice(int paletteDevice) { gOutput.paletteDevice = paletteDevice; }
int PaletteDevice() { return gOutput.paletteDevice; }
void SetPaletteBackground(int background) { gOutput.paletteBackground = background; }
int PaletteBackground() { return gOutput.paletteBackground; }
void SetWinGOrientation(int orientation) { gOutput.winGOrientation = orientation; }
int WinGOrientation() { return gOutput.winGOrientation; }

namespace {

// Same layout as LOGPALETTE, whose array is declared with one entry, but with room for all 256;
// the cast for CreatePalette relies on it.
struct LogicalPalette {
  WORD version;
  WORD count;
  PALETTEENTRY entries[256];
};
static_assert(sizeof(LogicalPalette) == 4 + 256 * 4);

}  // namespace

// The driver's entries may not collapse onto system colours.
int CreateDriverPalette() {
  auto* block = static_cast<LogicalPalette*>(DriverAlloc(sizeof(LogicalPalette)));
  if (!block) return 0;
  const DriverPalette& colours = Palette();
  block->version = 0x300;
  block->count = 256;
  for (int i = 0; i < 256; ++i) {
    const BYTE flags = i >= kFirstDriverEntry && i <= kLastDriverEntry ? PC_NOCOLLAPSE : 0;
    block->entries[i] = PALETTEENTRY{colours.red[i], colours.green[i], colours.blue[i], flags};
  }
  gOutput.palette = CreatePalette(reinterpret_cast<LOGPALETTE*>(block));
  // CreatePalette copies the entries, so the block can go whether or not it succeeded.
  DriverFree(block);
  return gOutput.palette != nullptr;
}

void DeleteDriverPalette() {
  if (gOutput.palette) DeleteObject(gOutput.palette);
  gOutput.palette = nullptr;
}

void* DriverPaletteHandle() { return gOutput.palette; }

bool SetDriverPaletteEntries(int start, int count, const DriverPalette& colours) {
  if (!gOutput.palette) return true;  // a display without a palette
  // Filled from index 0 while colours is read from start, so count must not exceed kDriverEntries.
  PALETTEENTRY entries[kDriverEntries];
  for (int i = 0; i < count; ++i)
    entries[i] = PALETTEENTRY{colours.red[start + i], colours.green[start + i], colours.blue[start + i], PC_NOCOLLAPSE};
  return SetPaletteEntries(gOutput.palette, start, count, entries) != 0;
}

int SetStretchSize(const CameraRecord* camera, int width, int height) {
  OutputBuffer* buffer = DriverOutputBuffer(camera);
  if (!buffer) return 0;
  // Read at the next show: 640 x 400 for a 320 x 200 camera puts rectangle x 10 at 20, plus the
  // viewport offset.
  buffer->stretchWidth = width;
  buffer->stretchHeight = height;
  return 1;
}

void ResetOutput() {
  // Must precede the reset below, which would lose the palette handle undeleted.
  DeleteDriverPalette();
  UnloadWinG();
  gOutput = OutputState{};
}
