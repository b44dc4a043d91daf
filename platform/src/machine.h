// The stand-in's private state: the machine it pretends to be, its GDI
// objects behind handles, and the call counters and injected failures the
// control header exposes. Everything lives in one State, gPlatform.
#pragma once

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace platform {

// Every function of the stand-in, with whether a test may make it fail.
#define PLATFORM_FUNCTIONS(X)                                                                                \
  X(GetVersion, false) X(GetLastError, false) X(SetLastError, false) X(SetErrorMode, false)                  \
  X(LoadLibraryA, true) X(GetProcAddress, true) X(FreeLibrary, true)                                         \
  X(GetDC, true) X(ReleaseDC, true) X(GetSystemMetrics, true) X(GetDeviceCaps, true)                         \
  X(CreateCompatibleDC, true) X(DeleteDC, true) X(SelectObject, true) X(DeleteObject, true)                  \
  X(GetObjectA, true) X(GdiFlush, true)                                                                      \
  X(GetSystemPaletteEntries, true) X(CreatePalette, true) X(SelectPalette, true) X(RealizePalette, true)     \
  X(SetPaletteEntries, true) X(GetPaletteEntries, true)                                                      \
  X(CreateBitmap, true) X(CreateCompatibleBitmap, true) X(CreateDIBSection, true) X(SetPixel, true)          \
  X(GetBitmapBits, true) X(GetDIBits, true) X(SetDIBColorTable, true)                                        \
  X(BitBlt, true) X(StretchBlt, true) X(SetDIBitsToDevice, true) X(StretchDIBits, true)                      \
  X(WinGCreateDC, true) X(WinGRecommendDIBFormat, true) X(WinGCreateBitmap, true)                            \
  X(WinGGetDIBPointer, true) X(WinGGetDIBColorTable, true) X(WinGSetDIBColorTable, true)                     \
  X(WinGCreateHalftonePalette, true) X(WinGCreateHalftoneBrush, true) X(WinGBitBlt, true)                    \
  X(WinGStretchBlt, true)

enum Function : int {
#define PLATFORM_ENUM(name, canFail) k##name,
  PLATFORM_FUNCTIONS(PLATFORM_ENUM)
#undef PLATFORM_ENUM
  kFunctionCount
};
constexpr int kFirstWinGFunction = kWinGCreateDC;
constexpr int kWinGFunctionCount = kFunctionCount - kFirstWinGFunction;
static_assert(kWinGFunctionCount == 10);

// How pixels of one bitmap are stored. Colours are 0x00RRGGBB throughout,
// which is also the word a 32-bit pixel reads as.
struct Layout {
  int bitCount = 0;           // 1, 4, 8, 16, 24 or 32
  uint32_t masks[3] = {};     // red, green, blue at 16 and 32 bits
  uint32_t colours[256] = {}; // the colour of each index at 8 bits or fewer
};

struct Bitmap {
  int width = 0;
  int height = 0;
  int rowBytes = 0;      // WORD-aligned for device bitmaps, DWORD-aligned for DIBs
  bool dib = false;      // a DIB section: its memory is the caller's to write
  bool topDown = true;   // device bitmaps are always top-down
  Layout layout;
  std::vector<uint8_t> memory;
  uint8_t* external = nullptr;  // windows on the caller's memory (a real window's surface): used instead of memory
  HDC selectedIn = nullptr;
  bool deletePending = false;  // deleted while selected: goes when deselected
  bool stock = false;
};

struct Palette {
  std::vector<PALETTEENTRY> entries;
  bool stock = false;
};

enum class DcKind { Screen, Memory, Window };

struct Dc {
  DcKind kind = DcKind::Memory;
  HBITMAP bitmap = nullptr;  // memory DCs: the selected bitmap
  HPALETTE palette = nullptr;
  bool backgroundPalette = false;
  std::unique_ptr<Bitmap> window;  // window DCs: the 32-bit surface they show
};

struct FailRule {
  bool armed = false;
  int nth = 0;   // 0: every call fails; n: only the nth call after arming
  int seen = 0;
};

struct Machine {
  DWORD version = 0x1DB10106;  // Windows NT 6.1
  int displayDepth = 32;
  bool paletteDevice = false;
  bool display555 = false;
  int screenWidth = 1024;
  int screenHeight = 768;
  int fullScreenWidth = 1024;  // what Wine's headless display answers
  int fullScreenHeight = 779;
  bool winGPresent = true;
  bool winGTopDown = false;    // Wine's wing32 recommends bottom-up
  bool winGMissing[kWinGFunctionCount] = {};
  PALETTEENTRY systemPalette[256] = {};
};

struct State {
  State();
  Machine machine;
  std::map<uintptr_t, Dc> dcs;
  std::map<uintptr_t, Bitmap> bitmaps;
  std::map<uintptr_t, Palette> palettes;
  std::map<uintptr_t, COLORREF> brushes;
  uintptr_t lastHandle = 0x10000;  // never reused, so stale handles stay invalid
  HBITMAP stockBitmap = nullptr;
  HPALETTE stockPalette = nullptr;
  DWORD lastError = 0;
  UINT errorMode = 0;
  int errorDialogs = 0;
  int winGLoads = 0;
  int calls[kFunctionCount] = {};
  long long transferRows = 0;
  FailRule fail[kFunctionCount];
};
extern State gPlatform;

void ResetState();

// Counts the call; true when the test asked this call to fail, with the
// last error set.
bool Enter(Function function);
// Sets the last error; answers the failure value given.
template <class T>
T Fail(DWORD error, T result) {
  gPlatform.lastError = error;
  return result;
}
int FunctionByName(const char* name);  // -1 when unknown

void* NewHandle();
template <class T>
T* Find(std::map<uintptr_t, T>& objects, const void* handle) {
  auto it = objects.find(reinterpret_cast<uintptr_t>(handle));
  return it == objects.end() ? nullptr : &it->second;
}
inline Dc* FindDc(HDC dc) { return Find(gPlatform.dcs, dc); }
inline Bitmap* FindBitmap(HGDIOBJ bitmap) { return Find(gPlatform.bitmaps, bitmap); }
inline Palette* FindPalette(HGDIOBJ palette) { return Find(gPlatform.palettes, palette); }
// A bitmap deleted while selected is gone for every new use.
inline Bitmap* LiveBitmap(HGDIOBJ handle) {
  Bitmap* bitmap = FindBitmap(handle);
  return bitmap && !bitmap->deletePending ? bitmap : nullptr;
}

// The 20 colours every palette display reserves, entries 0-9 and 246-255.
extern const PALETTEENTRY kStaticColours[20];
inline const PALETTEENTRY& StaticColour(int entry) { return kStaticColours[entry < 10 ? entry : entry - 236]; }

// --- pixels -----------------------------------------------------------------

inline uint32_t Rgb(int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); }
inline uint32_t RgbOfColorref(COLORREF c) { return Rgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
inline COLORREF ColorrefOfRgb(uint32_t rgb) { return RGB(rgb >> 16 & 255, rgb >> 8 & 255, rgb & 255); }
inline uint32_t RgbOfEntry(const PALETTEENTRY& e) { return Rgb(e.peRed, e.peGreen, e.peBlue); }
inline uint32_t RgbOfQuad(const RGBQUAD& q) { return Rgb(q.rgbRed, q.rgbGreen, q.rgbBlue); }

inline int RowBytesDword(int width, int bitCount) { return (width * bitCount + 31) / 32 * 4; }
inline int RowBytesWord(int width, int bitCount) { return (width * bitCount + 15) / 16 * 2; }

// A view of pixel memory in image coordinates (row 0 on top). A packed DIB
// handed to SetDIBitsToDevice may hold only some of its scans: scans count
// from the bottom row for bottom-up images, from the top row for top-down.
struct Surface {
  uint8_t* memory = nullptr;  // lowest address: scan firstScan
  int rowBytes = 0;
  int width = 0;
  int height = 0;
  bool topDown = true;
  int firstScan = 0;
  int scans = 0;
  const Layout* layout = nullptr;

  uint8_t* Row(int y) const {  // nullptr when the row is not held
    if (y < 0 || y >= height) return nullptr;
    const int scan = (topDown ? y : height - 1 - y) - firstScan;
    return scan >= 0 && scan < scans ? memory + scan * rowBytes : nullptr;
  }
};
Surface SurfaceOf(Bitmap& bitmap);
// The surface drawn on through a DC: its bitmap or window; NULL for the screen.
Bitmap* TargetOf(Dc& dc);

uint32_t ReadPixel(const Surface& surface, const uint8_t* row, int x);
void WritePixel(const Surface& surface, uint8_t* row, int x, uint32_t rgb);
int NearestIndex(const Layout& layout, uint32_t rgb);

// The colour table a device bitmap or a mismatched GetDIBits gets.
void DefaultColours(int bitCount, uint32_t* colours);
// Masks of a DIB: the header's bitfields, or the defaults of BI_RGB.
bool DibMasks(const BITMAPINFO* info, uint32_t masks[3]);
// Reads a packed DIB's header and colour table into a layout; DIB_PAL_COLORS
// resolves through `palette` (the default palette when NULL).
bool DibLayout(const BITMAPINFO* info, UINT usage, const Palette* palette, Layout* layout);
Palette* SelectedPalette(const Dc* dc);

// 64-bit, so that placing a rectangle given in ints never overflows.
struct Rect {
  int64_t x, y, width, height;
};
// Copies `from` of the source into `to` of the destination, stretching when
// the sizes differ. Pixels outside either surface are skipped.
void Transfer(const Surface& dest, Rect to, const Surface& source, Rect from);

// The blits behind BitBlt/StretchBlt and the WinG ones.
BOOL StretchBetween(HDC dest, Rect to, HDC source, Rect from);
HBITMAP NewDibSection(HDC dc, const BITMAPINFO* info, UINT usage, void** bits);
UINT SetSectionColours(HDC dc, UINT start, UINT count, const RGBQUAD* colours);
UINT GetSectionColours(HDC dc, UINT start, UINT count, RGBQUAD* colours);
HDC NewMemoryDc();
// wing32.cpp: the ten WinG names and functions, in the order callers resolve them.
extern const char* const kWinGNames[kWinGFunctionCount];
FARPROC WinGFunction(int index);
HPALETTE NewPalette(const PALETTEENTRY* entries, int count);

}  // namespace platform
