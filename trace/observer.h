// What a replay shows an observer: each call it makes, on each driver, just
// before and just after the driver runs it, with the frame the call draws
// into. The pixel history and the trace inspector are such observers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "entry/records.h"
#include "slots.h"

// The pixels of the camera a call draws into (or shows, or makes a buffer
// for), as this replay's driver holds them; empty while it has no buffer.
struct ObservedFrame {
  const CameraRecord* camera = nullptr;
  uint8_t* pixels = nullptr;  // row 0
  int32_t stride = 0;
  int width = 0, height = 0;
  bool empty() const { return pixels == nullptr; }
  uint8_t* at(int x, int y) const { return pixels + static_cast<ptrdiff_t>(y) * stride + x; }
};

struct ObservedCall {
  long index = 0;        // in the trace, as --dump numbers it
  long indexInFrame = 0;
  int frame = 0;
  int lane = 0;          // 0: the driver; 1: the one it is compared with
  int slot = 0;
  const uint32_t* args = nullptr;     // as made: pointers are this replay's
  const std::string* text = nullptr;  // slot and arguments as --dump prints them
  const void* const* routines = nullptr;  // what this driver put in each slot: a call can be drawn again
  bool depthTested = false;  // a set B primitive while the depth buffer is on
  ObservedFrame target;      // before the call in Before, after it in After
  // Memory of this replay's named as --dump names it (h3+0x1c).
  std::function<std::string(const void*)> name;
};

class CallObserver {
 public:
  virtual void Before(const ObservedCall& call) = 0;
  // May draw the call again, if it leaves the frame and the memory it
  // changes as they were.
  virtual void After(const ObservedCall& call) = 0;

 protected:
  ~CallObserver() = default;
};

// The box a drawing call's pixels lie in, by its vertices (with a margin for
// the rounding of edges) or its rectangle, inclusive; false for a call that
// names neither.
inline bool DrawnBox(const ObservedCall& call, int* left, int* top, int* right, int* bottom) {
  const uint32_t* a = call.args;
  if (kSlots[call.slot].primitive != PrimitiveKind::kNone) {
    const auto* polygon = reinterpret_cast<const PolygonRecord*>(static_cast<uintptr_t>(a[0]));
    constexpr int kMargin = 2;
    *left = *top = INT32_MAX;
    *right = *bottom = INT32_MIN;
    for (int i = 0; i < polygon->vertexCount; ++i) {
      const VertexRecord* v = polygon->vertices[i];
      *left = std::min<int>(*left, v->x - kMargin);
      *right = std::max<int>(*right, v->x + kMargin);
      *top = std::min<int>(*top, v->y - kMargin);
      *bottom = std::max<int>(*bottom, v->y + kMargin);
    }
    return polygon->vertexCount > 0;
  }
  const size_t offset = kSlots[call.slot].offset;
  const bool fill = offset == offsetof(DeviceRecord, fillRect);
  if (!fill && offset != offsetof(DeviceRecord, copyBackdropRect)) return false;
  const auto* r = reinterpret_cast<const RectRecord*>(static_cast<uintptr_t>(a[1]));
  const int64_t x = fill ? r->x : static_cast<int32_t>(a[2]);
  const int64_t y = fill ? r->y : static_cast<int32_t>(a[3]);
  *left = static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
  *top = static_cast<int>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
  *right = static_cast<int>(std::clamp<int64_t>(x + r->width - 1, INT32_MIN, INT32_MAX));
  *bottom = static_cast<int>(std::clamp<int64_t>(y + r->height - 1, INT32_MIN, INT32_MAX));
  return true;
}
