#include "internal.h"

namespace {

struct OutputSlots {
  CreateCameraBufferSlot create;
  DestroyCameraBufferSlot destroy;
  ShowCameraSlot show;
  RefreshBackgroundSlot refresh;
};

// Indexed by OutputMethod - 1: DIB blit, DIB section, WinG. One destruction
// serves all three: the record tells a DC with its bitmap from a plain block.
constexpr OutputSlots kMethods[3] = {
    {DibCreateCameraBuffer, DestroyCameraBuffer, DibShowCamera, DibRefreshBackground},
    {SectionCreateCameraBuffer, DestroyCameraBuffer, SectionShowCamera, SectionRefreshBackground},
    {WinGCreateCameraBuffer, DestroyCameraBuffer, WinGShowCamera, WinGRefreshBackground},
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
