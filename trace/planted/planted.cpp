// A driver that differs from ours in one pixel: built from the same objects,
// it flips the lowest bit of one pixel of one frame just before that frame
// is shown. The replay's tests compare it with the real driver and expect
// --compare to name that frame and pixel.
//
//   RAMP8_PLANT  "frame,x,y" (read at every entry call; default "2,123,45")
#include <cstdio>
#include <cstdlib>

// The driver's own entry, under another name: ours below takes its place.
#define _zpdevdebug ramp8_planted_driver_entry
#include "entry/entry.cpp"
#undef _zpdevdebug

#if defined(_WIN32)
#define RAMP8_PLANTED_EXPORT
#else
#define RAMP8_PLANTED_EXPORT __attribute__((visibility("default")))
#endif

namespace {

struct PlantState {
  int frame = 2, x = 123, y = 45;
  int shown = 0;
  BootstrapRoutine bootstrap = nullptr;
  OpenSlot open = nullptr;
  ShowCameraSlot show = nullptr;
};
PlantState gPlant;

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

}  // namespace

extern "C" RAMP8_PLANTED_EXPORT ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list, HostContext* context) {
  if (const char* plant = std::getenv("RAMP8_PLANT"))
    std::sscanf(plant, "%d,%d,%d", &gPlant.frame, &gPlant.x, &gPlant.y);
  gPlant.bootstrap = ramp8_planted_driver_entry(name, list, context);
  return gPlant.bootstrap ? PlantedBootstrap : nullptr;
}
