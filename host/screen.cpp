/*
 * Checks what a window really shows against what an 8-bit camera frame should look like there.
 * ScreenWindowCreate opens a window and keeps its DC, ScreenWindowPump handles its messages, and
 * ScreenWindowReadRgb copies its client area back from the screen as RGB rows, top row first.
 * FrameDifferences takes such a copy, maps each window pixel back to a camera pixel, looks that up
 * in the palette and passes it through ScreenColour to get the colour to expect. Without Windows
 * the window calls fail or do nothing, while the comparison still works.
 */
#include "screen.h"

#if defined(_WIN32)
#include <windows.h>
#endif

#include <cstring>

namespace {

// The buffer pixel a window pixel shows when GDI enlarges `source` to
// `dest` along one axis: the one under its centre, a centre on a border
// taking the lower.
int SourceOf(int i, int dest, int source) {
  // With 2 source pixels over 3, i = 1 has its centre exactly on the border: (3 * 2 - 1) / 6 = 0,
  // the lower pixel. The -1 does this; without it the result would be 1. At equal sizes the result
  // is i itself.
  return static_cast<int>(((2 * int64_t(i) + 1) * source - 1) / (2 * int64_t(dest)));
}

}  // namespace

void ScreenColour(int bitsPerPixel, const uint8_t rgb[3], uint8_t shown[3]) {
  if (bitsPerPixel != 16) {
    std::memcpy(shown, rgb, 3);
    return;
  }
  // A 16-bit display keeps 5, 6 and 5 bits, and reading back fills the low bits from the top ones.
  // Red 200 becomes 200 | 6 = 206, green 200 becomes 200 | 3 = 203, and 255 stays 255.
  const int bits[3] = {5, 6, 5};
  for (int ch = 0; ch < 3; ++ch) {
    const int top = rgb[ch] >> (8 - bits[ch]) << (8 - bits[ch]);
    shown[ch] = static_cast<uint8_t>(top | top >> bits[ch]);
  }
}

int FrameDifferences(const std::vector<uint8_t>& shown, int width, int height, const CameraRecord& camera,
                     const uint8_t palette[256 * 4], int bitsPerPixel, int first[8]) {
  // A copy of the wrong size, or a window smaller than the camera, counts as wholly different;
  // first is then left unwritten.
  if (shown.size() != static_cast<size_t>(width) * height * 3 || width < camera.width || height < camera.height)
    return width * height;
  int differ = 0;
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = camera.rowTable[SourceOf(y, height, camera.height)];
    for (int x = 0; x < width; ++x) {
      uint8_t expected[3];
      ScreenColour(bitsPerPixel, &palette[4 * row[SourceOf(x, width, camera.width)]], expected);
      const uint8_t* pixel = &shown[(static_cast<size_t>(y) * width + x) * 3];
      if (std::memcmp(expected, pixel, 3) == 0) continue;
      // Only the earliest mismatch in row order is recorded: x, y, the shown colour, then the
      // expected one. The count goes up even when first is null.
      if (differ++ == 0 && first) {
        const int facts[8] = {x, y, pixel[0], pixel[1], pixel[2], expected[0], expected[1], expected[2]};
        std::memcpy(first, facts, sizeof facts);
      }
    }
  }
  return differ;
}

#if defined(_WIN32)

namespace {

constexpr const char* kClassName = "ramp8 window";

LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM w, LPARAM l) {
  switch (message) {
    case WM_CLOSE: {
      // The window is only marked closed, not destroyed, so its handle and DC stay usable until
      // ScreenWindowDestroy. The pointer is null until ScreenWindowCreate has stored it.
      auto* self = reinterpret_cast<ScreenWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
      if (self) self->closed = true;
      return 0;
    }
    case WM_PAINT: {
      // Frames are drawn by the loop; validating keeps WM_PAINT from repeating.
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      return 0;
    }
    case WM_ERASEBKGND: return 1;  // the next frame covers it
    default: return DefWindowProcA(window, message, w, l);
  }
}

bool RegisterOnce() {
  // A class name can be registered only once per process, so success is remembered; a failed
  // attempt is tried again on the next call.
  static bool registered = false;
  if (registered) return true;
  WNDCLASSA c;
  std::memset(&c, 0, sizeof c);
  // Each window gets a DC of its own, which suits holding one from creation to destruction.
  c.style = CS_OWNDC;
  c.lpfnWndProc = WindowProcedure;
  c.hInstance = GetModuleHandleA(nullptr);
  c.hCursor = LoadCursor(nullptr, IDC_ARROW);
  c.lpszClassName = kClassName;
  registered = RegisterClassA(&c) != 0;
  return registered;
}

}  // namespace

bool ScreenWindowCreate(ScreenWindow* window, const char* title, int width, int height) {
  std::memset(window, 0, sizeof *window);
  if (!RegisterOnce()) return false;
  const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
  RECT frame = {0, 0, width, height};
  // Grows the rectangle so that the client area, not the outer frame, measures width by height.
  // Left and top become negative, hence the subtractions below.
  AdjustWindowRect(&frame, style, FALSE);
  HWND hwnd = CreateWindowExA(0, kClassName, title, style, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
                              nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  if (!hwnd) return false;
  // The window procedure writes through this pointer, so the ScreenWindow must stay at the same
  // address until ScreenWindowDestroy.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  ShowWindow(hwnd, SW_SHOWNORMAL);
  UpdateWindow(hwnd);
  window->window = hwnd;
  window->dc = GetDC(hwnd);
  window->width = width;
  window->height = height;
  ScreenWindowPump(window);
  return window->dc != nullptr;
}

void ScreenWindowDestroy(ScreenWindow* window) {
  if (!window->window) return;
  HWND hwnd = static_cast<HWND>(window->window);
  if (window->dc) ReleaseDC(hwnd, static_cast<HDC>(window->dc));
  // Messages sent while the window is being destroyed then find no ScreenWindow to write to.
  // Zeroing the struct at the end makes a second call do nothing.
  SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
  DestroyWindow(hwnd);
  std::memset(window, 0, sizeof *window);
}

bool ScreenWindowPump(ScreenWindow* window) {
  MSG message;
  // The null window handle takes messages for every window of the calling thread, without waiting
  // when there are none. Once closed is set, each later call returns false too.
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return !window->closed;
}

void ScreenWindowSetTitle(ScreenWindow* window, const char* title) {
  SetWindowTextA(static_cast<HWND>(window->window), title);
}

int ScreenBitsPerPixel() {
  HDC screen = GetDC(nullptr);
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return bits;
}

bool ScreenSystemPalette(uint8_t entries[256 * 4]) {
  HDC screen = GetDC(nullptr);
  PALETTEENTRY system[256];
  // False on displays without a palette, leaving entries untouched. On success the layout is the
  // one FrameDifferences indexes: four bytes an entry, red first.
  const bool palette = (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) && GetSystemPaletteEntries(screen, 0, 256, system) == 256;
  ReleaseDC(nullptr, screen);
  if (!palette) return false;
  for (int i = 0; i < 256; ++i) {
    entries[4 * i] = system[i].peRed;
    entries[4 * i + 1] = system[i].peGreen;
    entries[4 * i + 2] = system[i].peBlue;
    entries[4 * i + 3] = 0;
  }
  return true;
}

bool ScreenWindowReadRgb(ScreenWindow* window, std::vector<uint8_t>* rgb) {
  // GDI may batch drawing calls; flushing gets them to the screen before it is read.
  GdiFlush();
  ScreenWindowPump(window);
  POINT origin = {0, 0};
  // The copy is taken from the screen itself, so it holds whatever is visible at the client area's
  // position, including another window lying over it.
  ClientToScreen(static_cast<HWND>(window->window), &origin);
  const int width = window->width, height = window->height;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  // On a palette display the copy reads screen indices through the memory
  // DC's palette: one that holds the system palette keeps every colour.
  HPALETTE systemPalette = nullptr, previousPalette = nullptr;
  if (GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE) {
    struct {
      WORD version, count;
      PALETTEENTRY entries[256];
    } logical = {0x300, 256, {}};
    GetSystemPaletteEntries(screen, 0, 256, logical.entries);
    systemPalette = CreatePalette(reinterpret_cast<LOGPALETTE*>(&logical));
    if (systemPalette) previousPalette = SelectPalette(memory, systemPalette, TRUE);
  }
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first, the order in which FrameDifferences walks the copy.
  // At 32 bits a pixel the rows have no padding, so p * 4 reaches every pixel.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool ok = false;
  if (bitmap) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY) != 0;
    // The bitmap's memory is read directly below, so the batched copy must have finished first.
    GdiFlush();
    if (ok) {
      const uint8_t* bgrx = static_cast<const uint8_t*>(bits);
      rgb->resize(static_cast<size_t>(width) * height * 3);
      for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p) {
        (*rgb)[p * 3 + 0] = bgrx[p * 4 + 2];
        (*rgb)[p * 3 + 1] = bgrx[p * 4 + 1];
        (*rgb)[p * 3 + 2] = bgrx[p * 4 + 0];
      }
    }
    // A bitmap still selected into a DC cannot be deleted, so the old one goes back first; the
    // palette below is swapped out for the same reason.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
  }
  if (systemPalette) {
    SelectPalette(memory, previousPalette, TRUE);
    DeleteObject(systemPalette);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return ok;
}

#else

bool ScreenWindowCreate(ScreenWindow* window, const char*, int, int) {
  std::memset(window, 0, sizeof *window);
  return false;
}
void ScreenWindowDestroy(ScreenWindow*) {}
// A loop that runs while the pump returns true ends at once here.
bool ScreenWindowPump(ScreenWindow*) { return false; }
void ScreenWindowSetTitle(ScreenWindow*, const char*) {}
bool ScreenWindowReadRgb(ScreenWindow*, std::vector<uint8_t>*) { return false; }
// Any depth but 16 makes ScreenColour pass colours through unchanged.
int ScreenBitsPerPixel() { return 32; }
bool ScreenSystemPalette(uint8_t*) { return false; }

#endif
