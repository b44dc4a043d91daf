// A real top-level window (Windows, and Wine): a registered class, a window
// whose client area is the given size, its message loop, and the client
// area read back from the screen. The Linux stand-in has no windows of this
// kind; there ScreenWindowCreate answers false.
#pragma once

#include <cstdint>
#include <vector>

#include "entry/records.h"

struct ScreenWindow {
  void* window;  // HWND
  void* dc;      // HDC of the client area, held from create to destroy
  int width, height;
  bool closed;   // the user closed it
};

bool ScreenWindowCreate(ScreenWindow* window, const char* title, int width, int height);
void ScreenWindowDestroy(ScreenWindow* window);
inline HostHdc ScreenWindowDC(const ScreenWindow* window) { return window->dc; }
// Handles the messages waiting; false once the window was closed.
bool ScreenWindowPump(ScreenWindow* window);
void ScreenWindowSetTitle(ScreenWindow* window, const char* title);
// The client area as the screen shows it, 3-byte RGB rows top first, read
// from the screen's DC after everything drawn so far has reached it.
bool ScreenWindowReadRgb(ScreenWindow* window, std::vector<uint8_t>* rgb);
// Bits per pixel of the screen (8 on a palette display).
int ScreenBitsPerPixel();

// The system palette of a palette display, 4 bytes an entry (red, green,
// blue, 0); false elsewhere.
bool ScreenSystemPalette(uint8_t entries[256 * 4]);

// What a screen of this depth shows for a colour: 16 bits keep 5:6:5 and
// widen by repeating the top bits; deeper screens and palette displays show
// the colour itself.
void ScreenColour(int bitsPerPixel, const uint8_t rgb[3], uint8_t shown[3]);

// Pixels of `shown` (width x height RGB) that differ from the camera's frame
// as GDI puts it in a window of that size: each window pixel shows the
// buffer pixel under its centre (the window may only be larger), in its
// palette colour as a screen of the given depth shows it.
// With first given, the first differing pixel's position and the two
// colours go there: x, y, shown r, g, b, expected r, g, b.
int FrameDifferences(const std::vector<uint8_t>& shown, int width, int height, const CameraRecord& camera,
                     const uint8_t palette[256 * 4], int bitsPerPixel, int first[8] = nullptr);
