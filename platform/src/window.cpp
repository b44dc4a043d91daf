// Windows for tests and tools: a 32-bit RGB surface behind its own DC,
// readable pixel by pixel and writable as PNG.
#include <vector>

// Private to this library: only the PNG writer is used.
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "machine.h"
#include "platform_control.h"

using namespace platform;

namespace {

// The pointer is borrowed from the Dc and ends with the window. Memory and screen DCs give null,
// so the functions below refuse them.
Bitmap* WindowSurface(HDC handle) {
  Dc* dc = FindDc(handle);
  return dc && dc->kind == DcKind::Window ? dc->window.get() : nullptr;
}

}  // namespace

HDC PlatformCreateWindow(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  HDC handle = static_cast<HDC>(NewHandle());
  Dc& dc = gPlatform.dcs[reinterpret_cast<uintptr_t>(handle)];
  dc.kind = DcKind::Window;
  dc.palette = gPlatform.stockPalette;
  dc.window = std::make_unique<Bitmap>();
  Bitmap& surface = *dc.window;
  surface.width = width;
  surface.height = height;
  surface.rowBytes = width * 4;
  surface.layout.bitCount = 32;
  surface.layout.masks[0] = 0xFF0000;
  surface.layout.masks[1] = 0x00FF00;
  surface.layout.masks[2] = 0x0000FF;
  surface.memory.assign(size_t(width) * height * 4, 0);
  return handle;
}

// Shows the caller's own pixels as a window. Nothing is copied or freed here, so the memory must
// outlive the window. The pitch is in bytes and may include padding: a width of 320 needs at least
// 1280.
HDC PlatformCreateWindowOn(void* pixels, int width, int height, int pitch, const uint32_t masks[3]) {
  if (!pixels || pitch < width * 4 || !masks[0] || !masks[1] || !masks[2]) return nullptr;
  // The 1 x 1 window only supplies a registered DC and surface; its size, masks and storage are
  // replaced below.
  HDC handle = PlatformCreateWindow(1, 1);
  if (!handle) return nullptr;
  Bitmap& surface = *FindDc(handle)->window;
  surface.width = width;
  surface.height = height;
  surface.rowBytes = pitch;
  for (int c = 0; c < 3; ++c) surface.layout.masks[c] = masks[c];
  surface.memory.clear();
  // SurfaceOf prefers external over memory, so this pointer redirects both reading and drawing.
  surface.external = static_cast<uint8_t*>(pixels);
  return handle;
}

bool PlatformDestroyWindow(HDC window) {
  if (!WindowSurface(window)) return false;
  // Erasing the Dc also frees the surface it owns, but not external pixels.
  gPlatform.dcs.erase(reinterpret_cast<uintptr_t>(window));
  return true;
}

// CLR_INVALID outside the window.
uint32_t PlatformWindowPixel(HDC window, int x, int y) {
  Bitmap* surface = WindowSurface(window);
  if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return CLR_INVALID;
  const Surface view = SurfaceOf(*surface);
  return ReadPixel(view, view.Row(y), x);
}

// On failure the two outputs stay untouched.
bool PlatformWindowSize(HDC window, int* width, int* height) {
  Bitmap* surface = WindowSurface(window);
  if (!surface) return false;
  *width = surface->width;
  *height = surface->height;
  return true;
}

bool PlatformWriteWindowPng(HDC window, const char* path) {
  Bitmap* surface = WindowSurface(window);
  if (!surface || !path) return false;
  const Surface view = SurfaceOf(*surface);
  std::vector<uint8_t> rgb;
  rgb.reserve(size_t(surface->width) * surface->height * 3);
  for (int y = 0; y < surface->height; ++y) {
    for (int x = 0; x < surface->width; ++x) {
      // ReadPixel applies the surface's masks, so windows with another channel order are written
      // correctly too. A result of 0x123456 becomes the bytes 0x12, 0x34, 0x56, the order the PNG
      // writer expects.
      const uint32_t c = ReadPixel(view, view.Row(y), x);
      rgb.insert(rgb.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
  }
  return stbi_write_png(path, surface->width, surface->height, 3, rgb.data(), surface->width * 3) != 0;
}
