// A stand-in window for showCamera: a memory device context holding a
// 32-bit top-down DIB section, read back with GetDIBits. The same code runs
// on Windows (and Wine) and on the Linux stand-in of GDI.
#pragma once

#include <cstdint>
#include <vector>

#include "entry/records.h"

struct HostWindow {
  void* dc;        // HDC
  void* bitmap;    // HBITMAP, the DIB section
  void* previous;  // HGDIOBJ the DC held before
  int width, height;
};

bool WindowCreate(HostWindow* window, int width, int height);
void WindowDestroy(HostWindow* window);
inline HostHdc WindowDC(const HostWindow* window) { return window->dc; }
// The window's pixels as 3-byte RGB rows, top row first.
bool WindowReadRgb(HostWindow* window, std::vector<uint8_t>* rgb);
