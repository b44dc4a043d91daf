#include "output.h"

#include "../windows/front.h"

namespace {

struct OutputSlots {
  CreateCameraBufferSlot create;
  DestroyCameraBufferSlot destroy;
  ShowCameraSlot show;
  RefreshBackgroundSlot refresh;
};

// Indexed by OutputMethod - 1: DIB blit, DIB section, WinG. A WinG bitmap is
// released exactly as a DIB section is.
constexpr OutputSlots kMethods[3] = {
    {DibCreateCameraBuffer, DibDestroyCameraBuffer, DibShowCamera, DibRefreshBackground},
    {SectionCreateCameraBuffer, SectionDestroyCameraBuffer, SectionShowCamera, SectionRefreshBackground},
    {WinGCreateCameraBuffer, SectionDestroyCameraBuffer, WinGShowCamera, WinGRefreshBackground},
};

static_assert(kOutputDibBlit == 1 && kOutputDibSection == 2 && kOutputWinG == 3);

}  // namespace

void InstallOutputSlots(DeviceRecord* device, int method) {
  const OutputSlots& slots = kMethods[method - 1];
  device->createCameraBuffer = slots.create;
  device->destroyCameraBuffer = slots.destroy;
  device->showCamera = slots.show;
  device->refreshBackground = slots.refresh;
}
