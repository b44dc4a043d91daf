#include "../entry/alloc.h"
#include "../raster/raster.h"
#include "internal.h"

DeviceState gDevice;

int RenderDepth() { return gDevice.renderDepth; }
int DepthBufferOn() { return gDevice.depthBufferOn; }
const CameraEntry* CameraEntries() { return gDevice.cameras; }

// The camera records the entries name may be gone by now: only the blocks
// are freed.
void ResetDevice() {
  while (CameraEntry* entry = gDevice.cameras) {
    gDevice.cameras = entry->next;
    DriverFree(entry);
  }
  DriverFree(gDevice.divisionTableBlock);
  DriverFree(CurrentDrawTarget().depth.buffer);
  gDevice = DeviceState{};
  SetDrawFrame(DrawFrame{});
  SetDrawDepth(DrawDepth{});
  SetDrawTables(DrawTables{});
}
