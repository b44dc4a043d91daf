// Device contexts, the display's capabilities, object selection and deletion.
#include <cstring>

#include "machine.h"

using namespace platform;

namespace platform {

// The new DC starts on the shared stock bitmap and palette, so SelectObject has a previous bitmap
// to hand back from the first call on. The stock bitmap's selectedIn is left alone, since many DCs
// may hold it at once.
HDC NewMemoryDc() {
  HDC handle = static_cast<HDC>(NewHandle());
  Dc& dc = gPlatform.dcs[reinterpret_cast<uintptr_t>(handle)];
  dc.kind = DcKind::Memory;
  dc.bitmap = gPlatform.stockBitmap;
  dc.palette = gPlatform.stockPalette;
  return handle;
}

}  // namespace platform

namespace {


// Looks up with FindBitmap, not LiveBitmap, because a bitmap waiting for deletion must still be
// found here to be erased. After this call the handle may name nothing.
void Deselect(HBITMAP handle) {
  Bitmap* bitmap = FindBitmap(handle);
  if (!bitmap || bitmap->stock) return;
  bitmap->selectedIn = nullptr;
  if (bitmap->deletePending) gPlatform.bitmaps.erase(reinterpret_cast<uintptr_t>(handle));
}

// What Wine's display answers, with the palette bit on a palette display.
constexpr int kRasterCaps = 0xBE99;

}  // namespace

// Every successful call adds a separate Screen entry under a new handle, which stays in the map
// until ReleaseDC erases it.
HDC WINAPI GetDC(HWND window) {
  if (Enter(kGetDC)) return nullptr;
  // Windows here are DCs of their own (platform_control.h); only the screen has a window handle.
  if (window) return Fail<HDC>(ERROR_INVALID_HANDLE, nullptr);
  HDC handle = static_cast<HDC>(NewHandle());
  Dc& dc = gPlatform.dcs[reinterpret_cast<uintptr_t>(handle)];
  dc.kind = DcKind::Screen;
  dc.palette = gPlatform.stockPalette;
  return handle;
}

// The window argument is ignored. An unknown or non-screen handle answers 0 and leaves the last
// error as it was.
int WINAPI ReleaseDC(HWND, HDC handle) {
  if (Enter(kReleaseDC)) return 0;
  Dc* dc = FindDc(handle);
  if (!dc || dc->kind != DcKind::Screen) return 0;
  gPlatform.dcs.erase(reinterpret_cast<uintptr_t>(handle));
  return 1;
}

int WINAPI GetSystemMetrics(int index) {
  if (Enter(kGetSystemMetrics)) return 0;
  const Machine& m = gPlatform.machine;
  switch (index) {
    case SM_CXSCREEN: return m.screenWidth;
    case SM_CYSCREEN: return m.screenHeight;
    case SM_CXFULLSCREEN: return m.fullScreenWidth;
    case SM_CYFULLSCREEN: return m.fullScreenHeight;
    default: return 0;
  }
}

// The handle is only checked for existence; the answers come from the machine, so every kind of DC
// gets the same ones.
int WINAPI GetDeviceCaps(HDC handle, int index) {
  if (Enter(kGetDeviceCaps)) return 0;
  if (!FindDc(handle)) return Fail(ERROR_INVALID_HANDLE, 0);
  const Machine& m = gPlatform.machine;
  switch (index) {
    case BITSPIXEL: return m.displayDepth;
    case PLANES: return 1;
    // RC_PALETTE is 0x0100, a bit clear in kRasterCaps, so a palette display answers 0xBF99 and
    // others 0xBE99.
    case RASTERCAPS: return kRasterCaps | (m.paletteDevice ? RC_PALETTE : 0);
    case SIZEPALETTE: return m.paletteDevice ? 256 : 0;
    case NUMRESERVED: return 20;
    case NUMCOLORS: return m.paletteDevice ? 20 : -1;
    case HORZRES: return m.screenWidth;
    case VERTRES: return m.screenHeight;
    default: return 0;
  }
}

// A null handle is accepted. A given one is only validated; nothing is taken from its DC.
HDC WINAPI CreateCompatibleDC(HDC handle) {
  if (Enter(kCreateCompatibleDC)) return nullptr;
  if (handle && !FindDc(handle)) return Fail<HDC>(ERROR_INVALID_HANDLE, nullptr);
  return NewMemoryDc();
}

BOOL WINAPI DeleteDC(HDC handle) {
  if (Enter(kDeleteDC)) return FALSE;
  Dc* dc = FindDc(handle);
  if (!dc) return Fail(ERROR_INVALID_HANDLE, FALSE);
  if (dc->kind != DcKind::Memory) return Fail(ERROR_INVALID_PARAMETER, FALSE);
  // Must precede the erase, which destroys the Dc holding this handle. Without it the bitmap would
  // stay marked as selected in a dead DC, and a pending deletion would never finish.
  Deselect(dc->bitmap);
  gPlatform.dcs.erase(reinterpret_cast<uintptr_t>(handle));
  return TRUE;
}

// Only bitmaps are selected this way here (palettes go through SelectPalette).
HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object) {
  if (Enter(kSelectObject)) return nullptr;
  Dc* dc = FindDc(handle);
  Bitmap* bitmap = LiveBitmap(object);
  if (!dc || !bitmap) return Fail<HGDIOBJ>(ERROR_INVALID_HANDLE, nullptr);
  if (dc->kind != DcKind::Memory) return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
  HBITMAP wanted = static_cast<HBITMAP>(object);
  // Reselecting the current bitmap succeeds here; the next check would refuse it as already
  // selected.
  if (wanted == dc->bitmap) return object;
  if (!bitmap->stock && bitmap->selectedIn) return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
  // A device bitmap must match the display (or be monochrome); DIB sections go anywhere.
  const int depth = bitmap->layout.bitCount;
  // On a 32-bit display an 8-bit device bitmap is refused, while an 8-bit DIB section or a 1-bit
  // bitmap passes.
  if (!bitmap->dib && depth != 1 && depth != gPlatform.machine.displayDepth)
    return Fail<HGDIOBJ>(ERROR_INVALID_PARAMETER, nullptr);
  HBITMAP previous = dc->bitmap;
  dc->bitmap = wanted;
  if (!bitmap->stock) bitmap->selectedIn = handle;
  // If the previous bitmap was deleted while selected, this erases it, and the handle returned
  // can't be selected again.
  Deselect(previous);
  return previous;
}

// Stock objects survive; a selected bitmap goes when its DC lets go of it;
// a palette still selected somewhere leaves the default palette there.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
  if (Enter(kDeleteObject)) return FALSE;
  const uintptr_t key = reinterpret_cast<uintptr_t>(object);
  // A second delete of a bitmap still waiting to go finds nothing live and ends in
  // ERROR_INVALID_HANDLE.
  if (Bitmap* bitmap = LiveBitmap(object)) {
    if (bitmap->stock) return TRUE;
    if (bitmap->selectedIn) {
      bitmap->deletePending = true;
    } else {
      gPlatform.bitmaps.erase(key);
    }
    return TRUE;
  }
  if (Palette* palette = FindPalette(object)) {
    if (palette->stock) return TRUE;
    // Unlike a bitmap, a palette may be in several DCs and keeps no record of them, so all are
    // searched before it is erased.
    for (auto& [dcHandle, dc] : gPlatform.dcs)
      if (dc.palette == object) dc.palette = gPlatform.stockPalette;
    gPlatform.palettes.erase(key);
    return TRUE;
  }
  if (gPlatform.brushes.erase(key)) return TRUE;
  return Fail(ERROR_INVALID_HANDLE, FALSE);
}

int WINAPI GetObjectA(HANDLE object, int size, LPVOID buffer) {
  if (Enter(kGetObjectA)) return 0;
  if (const Bitmap* bitmap = LiveBitmap(object)) {
    // A null buffer asks for the size needed; size is then ignored.
    if (!buffer) return sizeof(BITMAP);
    if (size < int(sizeof(BITMAP))) return Fail(ERROR_INVALID_PARAMETER, 0);
    BITMAP info{};
    info.bmWidth = bitmap->width;
    info.bmHeight = bitmap->height;
    info.bmWidthBytes = bitmap->rowBytes;
    info.bmPlanes = 1;
    info.bmBitsPixel = WORD(bitmap->layout.bitCount);
    // Points into the bitmap's own storage, so it is good only while the bitmap exists.
    info.bmBits = bitmap->dib ? const_cast<uint8_t*>(bitmap->memory.data()) : nullptr;
    std::memcpy(buffer, &info, sizeof info);
    return sizeof(BITMAP);
  }
  if (const Palette* palette = FindPalette(object)) {
    if (!buffer) return sizeof(WORD);
    if (size < int(sizeof(WORD))) return Fail(ERROR_INVALID_PARAMETER, 0);
    const WORD count = WORD(palette->entries.size());
    std::memcpy(buffer, &count, sizeof count);
    return sizeof(WORD);
  }
  return Fail(ERROR_INVALID_HANDLE, 0);
}

BOOL WINAPI GdiFlush(void) { return Enter(kGdiFlush) ? FALSE : TRUE; }
