// The device's entries 10..245: set, read, and the ones open left.
#include "host/error.h"
#include "internal.h"

namespace scene_palette {

// Reads the device once and keeps the result in the session, so later calls return at once. It
// doesn't check that the session is open, so callers do that first. After a failed read
// initialKnown stays false and the next call reads again.
bool KnowInitialPalette(HostSession* session) {
  if (session->initialKnown) return true;
  uint8_t entries[kPaletteCount * 4];
  if (SessionDevice(session)->getPaletteEntries(kPaletteFirst, kPaletteCount, entries) != 1)
    return HostFail("SessionSetPalette: getPaletteEntries answered 0");
  // Entries are four bytes apart: i = 2 takes bytes 8, 9 and 10, and byte 11 is dropped.
  for (int i = 0; i < kPaletteCount; ++i)
    session->initialPalette[i] = {entries[4 * i], entries[4 * i + 1], entries[4 * i + 2]};
  session->initialKnown = true;
  return true;
}

}  // namespace scene_palette

bool SessionSetPalette(HostSession* session, const Rgb8 colours[kPaletteCount]) {
  // The initial entries must be captured before the write below replaces them; if that read fails,
  // the palette is left unchanged.
  if (!SessionIsOpen(session, "SessionSetPalette") || !scene_palette::KnowInitialPalette(session)) return false;
  uint8_t entries[kPaletteCount * 4];
  for (int i = 0; i < kPaletteCount; ++i) {
    entries[4 * i] = colours[i].red;
    entries[4 * i + 1] = colours[i].green;
    entries[4 * i + 2] = colours[i].blue;
    entries[4 * i + 3] = 0;
  }
  if (SessionDevice(session)->setPaletteEntries(kPaletteFirst, kPaletteCount, entries) == 1) return true;
  return HostFail("SessionSetPalette: setPaletteEntries answered 0");
}

bool SessionGetPalette(HostSession* session, Rgb8 colours[kPaletteCount]) {
  if (!SessionIsOpen(session, "SessionGetPalette")) return false;
  uint8_t entries[kPaletteCount * 4];
  // On failure colours is left unwritten.
  if (SessionDevice(session)->getPaletteEntries(kPaletteFirst, kPaletteCount, entries) != 1)
    return HostFail("SessionGetPalette: getPaletteEntries answered 0");
  for (int i = 0; i < kPaletteCount; ++i) colours[i] = {entries[4 * i], entries[4 * i + 1], entries[4 * i + 2]};
  return true;
}
