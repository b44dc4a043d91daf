// A driver that differs from ours in one pixel: it loads a private copy of
// the driver beside it (a copy, so that it is an instance of its own next to
// the driver itself in one process; made in the temporary folder on Windows,
// removed once loaded elsewhere), passes everything through, and flips the
// lowest bit of one pixel of one frame just before that frame is shown. The
// replay's tests compare it with the real driver and expect --compare to name
// that frame and pixel.
//
//   RAMP8_PLANT  "frame,x,y" (read at every entry call; default "2,123,45")
#include <cstdio>
#include <cstdlib>
#include <string>

#include "entry/records.h"
#include "host/library.h"

#if defined(_WIN32)
#define RAMP8_PLANTED_EXPORT
#else
#define RAMP8_PLANTED_EXPORT __attribute__((visibility("default")))
#endif

extern "C" RAMP8_PLANTED_EXPORT ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list, HostContext* context);

namespace {

struct PlantState {
  int frame = 2, x = 123, y = 45;
  int shown = 0;
  void* module = nullptr;
  std::string copy;  // the driver's private copy
  DriverEntry entry = nullptr;
  BootstrapRoutine bootstrap = nullptr;
  OpenSlot open = nullptr;
  ShowCameraSlot show = nullptr;
};
PlantState gPlant;

bool CopyFile(const std::string& from, const std::string& to) {
  FILE* in = std::fopen(from.c_str(), "rb");
  FILE* out = in ? std::fopen(to.c_str(), "wb") : nullptr;
  bool copied = in && out;
  char buffer[1 << 16];
  size_t n;
  while (copied && (n = std::fread(buffer, 1, sizeof buffer, in)) > 0) copied = std::fwrite(buffer, 1, n, out) == n;
  if (in) std::fclose(in);
  if (out && std::fclose(out) != 0) copied = false;
  return copied;
}

#if defined(_WIN32)
// The copy lives in the temporary folder, not beside the driver, and cannot
// go while it is loaded: a process that exits without unloading us leaves it
// behind for the next one to remove (a copy still loaded elsewhere refuses).
void SweepStaleCopies(const std::string& folder) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((folder + "ramp8_planted_driver_*.dll").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do DeleteFileA((folder + found.cFileName).c_str());
  while (FindNextFileA(search, &found));
  FindClose(search);
}
#else
void UnloadCopy();
#endif

bool LoadCopy() {
  if (gPlant.entry) return true;
  const std::string own = LibraryPathOf(reinterpret_cast<const void*>(&_zpdevdebug));
  const std::string folder = FolderOf(own);
#if defined(_WIN32)
  char temp[MAX_PATH + 1];
  const DWORD length = GetTempPathA(sizeof temp, temp);
  const std::string scratch = length > 0 && length < sizeof temp ? std::string(temp, length) : folder;
  SweepStaleCopies(scratch);
  gPlant.copy = scratch + "ramp8_planted_driver_" + std::to_string(GetCurrentProcessId()) + ".dll";
#else
  gPlant.copy = folder + "libramp8_planted_driver_" + std::to_string(getpid()) + ".so";
#endif
  if (!CopyFile(folder + kDriverLibrary, gPlant.copy)) return false;
  gPlant.module = LibraryOpen(gPlant.copy.c_str());
  gPlant.entry = gPlant.module ? reinterpret_cast<DriverEntry>(LibrarySymbol(gPlant.module, "_zpdevdebug")) : nullptr;
#if !defined(_WIN32)
  std::remove(gPlant.copy.c_str());  // loaded: the file is no longer needed
  if (gPlant.module) std::atexit(UnloadCopy);
#endif
  return gPlant.entry != nullptr;
}

int SLOT PlantedShow(CameraRecord* camera, RectRecord* rect, HostHdc window) {
  RasterRecord* raster = camera->raster;
  if (gPlant.shown++ == gPlant.frame && raster && raster->pixels && gPlant.x < camera->width &&
      gPlant.y < camera->height)
    raster->pixels[static_cast<ptrdiff_t>(gPlant.y) * raster->stride + gPlant.x] ^= 1;
  return gPlant.show(camera, rect, window);
}

int SLOT PlantedOpen(DeviceRecord* device, int ignored, int optionCount, OpenOption* options) {
  const int opened = gPlant.open(device, ignored, optionCount, options);
  if (opened) {
    gPlant.show = device->showCamera;
    device->showCamera = PlantedShow;
  }
  return opened;
}

int SLOT PlantedBootstrap(DeviceRecord* device) {
  const int answer = gPlant.bootstrap(device);
  gPlant.open = device->open;
  device->open = PlantedOpen;
  return answer;
}

#if !defined(_WIN32)
// Registered when the copy is loaded: runs at exit or unload, before this
// library's state is destroyed.
void UnloadCopy() {
  if (gPlant.module) LibraryClose(gPlant.module);
  gPlant.module = nullptr;
}
#endif

}  // namespace

#if defined(_WIN32)
// Unloaded by the host (not at exit): the copy goes too.
extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_DETACH && !reserved && gPlant.module) {
    LibraryClose(gPlant.module);
    DeleteFileA(gPlant.copy.c_str());
  }
  return TRUE;
}
#endif

extern "C" RAMP8_PLANTED_EXPORT ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list, HostContext* context) {
  if (const char* plant = std::getenv("RAMP8_PLANT"))
    std::sscanf(plant, "%d,%d,%d", &gPlant.frame, &gPlant.x, &gPlant.y);
  if (!LoadCopy()) return nullptr;
  gPlant.bootstrap = gPlant.entry(name, list, context);
  return gPlant.bootstrap ? PlantedBootstrap : nullptr;
}
