/*
 * Keeps a 32-bit DIB section selected into a memory DC as the drawing target and converts its
 * pixels to RGB on reading. WindowCreate zeroes the struct before anything can fail, so a null dc
 * tells WindowDestroy that there is nothing to release. The bitmap the DC first held is kept,
 * because both reading and destroying put it back.
 */
#include "window.h"

#include <windows.h>

#include <cstring>

namespace {

BITMAPINFO Header32(int width, int height) {
  BITMAPINFO info;
  std::memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

bool WindowCreate(HostWindow* window, int width, int height) {
  std::memset(window, 0, sizeof *window);
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return false;
  BITMAPINFO info = Header32(width, height);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) {
    DeleteDC(dc);
    return false;
  }
  window->dc = dc;
  window->bitmap = bitmap;
  window->previous = SelectObject(dc, bitmap);
  window->width = width;
  window->height = height;
  return true;
}

void WindowDestroy(HostWindow* window) {
  if (!window->dc) return;
  SelectObject(static_cast<HDC>(window->dc), static_cast<HGDIOBJ>(window->previous));
  // Deleted only after it has left the DC, since GDI does not delete a selected bitmap.
  DeleteObject(static_cast<HGDIOBJ>(window->bitmap));
  DeleteDC(static_cast<HDC>(window->dc));
  std::memset(window, 0, sizeof *window);
}

bool WindowReadRgb(HostWindow* window, std::vector<uint8_t>* rgb) {
  HDC dc = static_cast<HDC>(window->dc);
  HBITMAP bitmap = static_cast<HBITMAP>(window->bitmap);
  const int width = window->width, height = window->height;
  std::vector<uint8_t> bgrx(static_cast<size_t>(width) * height * 4);
  BITMAPINFO info = Header32(width, height);
  // GDI may batch drawing calls; the flush gets them into the pixels first.
  GdiFlush();
  // GetDIBits wants the bitmap out of every DC while it reads.
  SelectObject(dc, static_cast<HGDIOBJ>(window->previous));
  const int rows = GetDIBits(dc, bitmap, 0, height, bgrx.data(), &info, DIB_RGB_COLORS);
  // Selected again before the result is checked, so a failed read leaves the window drawable.
  SelectObject(dc, bitmap);
  if (rows != height) return false;
  rgb->resize(static_cast<size_t>(width) * height * 3);
  // Blue comes first in memory, so bytes 0 and 2 trade places and the fourth is dropped.
  for (size_t p = 0; p < static_cast<size_t>(width) * height; ++p) {
    (*rgb)[p * 3 + 0] = bgrx[p * 4 + 2];
    (*rgb)[p * 3 + 1] = bgrx[p * 4 + 1];
    (*rgb)[p * 3 + 2] = bgrx[p * 4 + 0];
  }
  return true;
}
