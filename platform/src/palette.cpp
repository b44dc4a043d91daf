// Logical palettes, their selection into DCs, and the system palette of a
// palette display, which foreground realization in a window or screen DC
// writes (the twenty static entries stay).
#include <algorithm>

#include "machine.h"

using namespace platform;

namespace platform {

HPALETTE NewPalette(const PALETTEENTRY* entries, int count) {
  HPALETTE handle = static_cast<HPALETTE>(NewHandle());
  gPlatform.palettes[reinterpret_cast<uintptr_t>(handle)].entries.assign(entries, entries + count);
  return handle;
}

}  // namespace platform

namespace {

// How many of `count` entries from `start` exist among `size`.
UINT Clamp(UINT start, UINT count, size_t size) { return start >= size ? 0 : UINT(std::min<size_t>(count, size - start)); }

}  // namespace

UINT WINAPI GetSystemPaletteEntries(HDC dc, UINT start, UINT count, LPPALETTEENTRY entries) {
  if (Enter(kGetSystemPaletteEntries)) return 0;
  // A display without a palette has none to give (Wine answers 0 too).
  if (!gPlatform.machine.paletteDevice) return 0;
  if (!FindDc(dc)) return Fail(ERROR_INVALID_HANDLE, 0u);
  if (!entries) return 256;
  const UINT n = Clamp(start, count, 256);
  std::copy_n(gPlatform.machine.systemPalette + start, n, entries);
  return n;
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
  if (Enter(kCreatePalette)) return nullptr;
  if (!palette) return Fail<HPALETTE>(ERROR_INVALID_PARAMETER, nullptr);
  return NewPalette(palette->palPalEntry, palette->palNumEntries);
}

HPALETTE WINAPI SelectPalette(HDC handle, HPALETTE palette, BOOL forceBackground) {
  if (Enter(kSelectPalette)) return nullptr;
  Dc* dc = FindDc(handle);
  if (!dc || !FindPalette(palette)) return Fail<HPALETTE>(ERROR_INVALID_HANDLE, nullptr);
  HPALETTE previous = dc->palette;
  dc->palette = palette;
  dc->backgroundPalette = forceBackground != FALSE;
  return previous;
}

// Answers the entries placed in the system palette.
UINT WINAPI RealizePalette(HDC handle) {
  if (Enter(kRealizePalette)) return GDI_ERROR;
  Dc* dc = FindDc(handle);
  if (!dc) return Fail<UINT>(ERROR_INVALID_HANDLE, GDI_ERROR);
  const Palette* palette = SelectedPalette(dc);
  if (!gPlatform.machine.paletteDevice || dc->kind == DcKind::Memory || dc->backgroundPalette || palette->stock)
    return 0;
  UINT placed = 0;
  for (size_t i = 10; i <= 245 && i < palette->entries.size(); ++i, ++placed) {
    const PALETTEENTRY& e = palette->entries[i];
    gPlatform.machine.systemPalette[i] = PALETTEENTRY{e.peRed, e.peGreen, e.peBlue, 0};
  }
  return placed;
}

UINT WINAPI SetPaletteEntries(HPALETTE handle, UINT start, UINT count, const PALETTEENTRY* entries) {
  if (Enter(kSetPaletteEntries)) return 0;
  Palette* palette = FindPalette(handle);
  if (!palette || palette->stock || !entries) return Fail(ERROR_INVALID_PARAMETER, 0u);
  const UINT n = Clamp(start, count, palette->entries.size());
  std::copy_n(entries, n, palette->entries.begin() + start);
  return n;
}

UINT WINAPI GetPaletteEntries(HPALETTE handle, UINT start, UINT count, LPPALETTEENTRY entries) {
  if (Enter(kGetPaletteEntries)) return 0;
  const Palette* palette = FindPalette(handle);
  if (!palette) return Fail(ERROR_INVALID_HANDLE, 0u);
  if (!entries) return UINT(palette->entries.size());
  const UINT n = Clamp(start, count, palette->entries.size());
  std::copy_n(palette->entries.begin() + start, n, entries);
  return n;
}
