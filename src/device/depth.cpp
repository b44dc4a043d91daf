// The depth buffer shared by all cameras, its switch, and the two primitive
// slot sets: set A never tests depth, set B does while the buffer is on.
#include <cstdint>

#include "../entry/alloc.h"
#include "../entry/entry.h"
#include "../raster/raster.h"
#include "internal.h"

int SLOT EmptyPrimitive(PolygonRecord*, int) { return 0; }

namespace {

// The buffer and its sizes live in the drawing target, which the primitives
// read them from.
const DrawDepth& Depth() { return CurrentDrawTarget().depth; }

// Replaces the old buffer only once the new one exists, so a failure leaves
// depth-tested slots a buffer of the old size to run on.
int AllocateDepthBuffer(int width, int height) {
  int64_t pitch, bytes;
  if (!SizeProduct(4, width, &pitch) || !SizeProduct(pitch, height, &bytes)) return 0;
  auto* buffer = static_cast<uint8_t*>(DriverAlloc(static_cast<size_t>(bytes)));
  if (!buffer) return 0;
  DriverFree(Depth().buffer);
  SetDrawDepth(DrawDepth{buffer, static_cast<int32_t>(pitch), height});
  return 1;
}

int Larger(int a, int b) { return a > b ? a : b; }

}  // namespace

int DepthBufferFits(int width, int height) {
  int64_t pitch, bytes;
  return SizeProduct(4, Larger(width, Depth().pitch / 4), &pitch) &&
         SizeProduct(pitch, Larger(height, Depth().rows), &bytes);
}

int GrowDepthBuffer(int width, int height) {
  const int heldWidth = Depth().pitch / 4;
  // The sizes survive turning the buffer off, so a missing buffer holds nothing.
  if (Depth().buffer && width <= heldWidth && height <= Depth().rows) return 1;
  const bool had = Depth().buffer != nullptr;
  if (!AllocateDepthBuffer(Larger(width, heldWidth), Larger(height, Depth().rows))) return 0;
  // The switch was turned on before there was a buffer: set B can test now.
  if (!had && gDevice.depthBufferOn && CurrentHostContext()) InstallSlotSets(HostDevice());
  return 1;
}

int InstallPrimitiveSlots(DeviceRecord* device, int depthOn) {
  device->clearDepthRect = depthOn ? ClearDepthRect : ClearDepthNothing;
  if (gDevice.renderDepth == 1) return 1;
  if (gDevice.renderDepth != 8) return 0;
  const auto& setB = depthOn ? kDepthPrimitives : kPlainPrimitives;
  for (int i = 0; i < kPrimitiveSlots; ++i) {
    const int index = PrimitiveIndex(kPrimitiveOffsets[i]);
    device->setB[index] = setB[i];
    device->setA[index] = kPlainPrimitives[i];
  }
  return 1;
}

int InstallSlotSets(DeviceRecord* device) {
  return InstallPrimitiveSlots(device, gDevice.depthBufferOn && Depth().buffer);
}

int DepthControl(int value) {
  const int on = value != 0;
  if (on == (gDevice.depthBufferOn != 0)) return 1;
  DeviceRecord* device = HostDevice();
  if (on) {
    // Sized for the largest of the sizes the camera buffers were made with:
    // those are the buffers that can be begun and drawn into. Without any,
    // set B waits for the first createCameraBuffer.
    int width = 0, height = 0;
    for (const CameraEntry* entry = gDevice.cameras; entry; entry = entry->next) {
      width = Larger(width, entry->width);
      height = Larger(height, entry->height);
    }
    if (gDevice.cameras && !AllocateDepthBuffer(width, height)) return 0;
    gDevice.depthBufferOn = 1;
    InstallSlotSets(device);
    return 1;
  }
  InstallPrimitiveSlots(device, 0);
  DrawDepth off = Depth();
  DriverFree(off.buffer);
  off.buffer = nullptr;
  SetDrawDepth(off);
  gDevice.depthBufferOn = 0;
  return 1;
}
