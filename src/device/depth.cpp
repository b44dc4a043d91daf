// The depth buffer shared by all cameras, its switch, and the two primitive
// slot sets: set A never tests depth, set B does while the buffer is on.
#include <cstdint>

#include "../entry/alloc.h"
#include "../entry/entry.h"
#include "../raster/raster.h"
#include "device.h"

int SLOT EmptyPrimitive(PolygonRecord*, int) { return 0; }

namespace {

// Replaces the old buffer only once the new one exists, so a failure leaves
// depth-tested slots a buffer of the old size to run on.
int AllocateDepthBuffer(int width, int height) {
  const uint64_t bytes = 4ull * static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
  if (width < 0 || height < 0 || width > INT32_MAX / 4 || bytes > SIZE_MAX / 2) return 0;
  auto* buffer = static_cast<uint8_t*>(DriverAlloc(static_cast<size_t>(bytes)));
  if (!buffer) return 0;
  DriverFree(gDevice.depthBuffer);
  gDevice.depthBuffer = buffer;
  gDevice.depthPitch = 4 * width;
  gDevice.depthRows = height;
  return 1;
}

}  // namespace

int GrowDepthBuffer(int width, int height) {
  const int heldWidth = gDevice.depthPitch / 4;
  // The sizes survive turning the buffer off, so a missing buffer holds nothing.
  if (gDevice.depthBuffer && width <= heldWidth && height <= gDevice.depthRows) return 1;
  return AllocateDepthBuffer(width > heldWidth ? width : heldWidth,
                             height > gDevice.depthRows ? height : gDevice.depthRows);
}

int InstallPrimitiveSlots(DeviceRecord* device, int depthOn) {
  device->clearDepthRect = depthOn ? ClearDepthRect : ClearDepthNothing;
  if (gDevice.renderDepth == 1) return 1;
  if (gDevice.renderDepth != 8) return 0;
  const PrimitiveSlot* setB = depthOn ? kDepthPrimitives : kPlainPrimitives;
  for (int i = 0; i < 14; ++i) {
    const int index = PrimitiveIndex(kPrimitiveOffsets[i]);
    device->setB[index] = setB[i];
    device->setA[index] = kPlainPrimitives[i];
  }
  return 1;
}

int DepthControl(int value) {
  const int on = value != 0;
  if (on == (gDevice.depthBufferOn != 0)) return 1;
  DeviceRecord* device = HostDevice();
  if (on) {
    int width = 0, height = 0;
    bool any = false;
    for (CameraRecord* camera = gEntry.hostContext->cameraList; camera; camera = camera->next) {
      any = true;
      if (!camera->raster) continue;
      if (camera->raster->width > width) width = camera->raster->width;
      if (camera->raster->height > height) height = camera->raster->height;
    }
    if (any && !AllocateDepthBuffer(width, height)) return 0;
    InstallPrimitiveSlots(device, 1);
    gDevice.depthBufferOn = 1;
    return 1;
  }
  InstallPrimitiveSlots(device, 0);
  DriverFree(gDevice.depthBuffer);
  gDevice.depthBuffer = nullptr;
  gDevice.depthBufferOn = 0;
  return 1;
}
