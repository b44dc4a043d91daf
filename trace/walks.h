// The host memory a call reads or writes beyond its arguments, walked before
// the call. The recorder walks a call to capture that memory and the replay
// walks the same call to check it, so what is recorded is what is checked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entry/contract.h"

// Host memory a call touches beyond fixed records.
enum class Use : uint8_t {
  kRead,       // content the driver only reads (texels, image pixels, palettes)
  kWrite,      // memory only the driver writes (answers, the device catalogue)
  kReadWrite,  // content the driver reads and changes (vertex arrays, options, control data)
};

struct Field {
  uint16_t offset;
  uint16_t size;
  bool pointer;  // a 32-bit address, translated at replay
};

// The fields of a record that the driver reads; size is the record's extent.
struct Layout {
  const char* name;
  uint16_t size;
  const Field* fields;
  int count;
  bool driverWrites;  // some call writes some of these fields (the recorder then looks after the call)
};

extern const Layout kLayoutContext, kLayoutDevice, kLayoutCamera,
    kLayoutRaster, kLayoutRect, kLayoutRgb, kLayoutMatrix, kLayoutPolygon, kLayoutPolygonShaded, kLayoutMaterial,
    kLayoutMaterialTextured, kLayoutTexture, kLayoutVertex, kLayoutBitmapSource, kLayoutStretch;

// What a walk meets. In the recorder the pointers are the host's and the
// visitor captures; in the replay they are a replay's own and the visitor
// checks that they lie in memory the trace recorded. A false answer stops the
// walk (NULL, or not recorded).
class Visitor {
 public:
  virtual bool Record(const void* record, const Layout& layout) = 0;
  virtual bool Pointers(const void* first, int count) = 0;  // count pointer fields, 4 bytes apart
  virtual bool Region(const void* start, uint32_t size, Use use) = 0;
  virtual bool Bitmap(const BitmapSource* source) = 0;       // the GDI bitmap behind importBitmap

 protected:
  ~Visitor() = default;
};

// What walks carry from call to call: the context, and the handler mask of
// the camera last begun (it picks how many texels a textured slot reads).
struct WalkState {
  const HostContext* context = nullptr;  // the context the entry was given
  int handlerMask = 7;
};

typedef bool (*WalkRoutine)(Visitor& visitor, WalkState& state, const uint32_t* args);

// The walks of the slots, by what they walk.
bool WalkNothing(Visitor&, WalkState&, const uint32_t*);
bool WalkEntry(Visitor&, WalkState&, const uint32_t*);
bool WalkBootstrap(Visitor&, WalkState&, const uint32_t*);
bool WalkCreateCamera(Visitor&, WalkState&, const uint32_t*);
bool WalkCamera(Visitor&, WalkState&, const uint32_t*);
bool WalkBeginCamera(Visitor&, WalkState&, const uint32_t*);
bool WalkFillRect(Visitor&, WalkState&, const uint32_t*);
bool WalkCopyBackdrop(Visitor&, WalkState&, const uint32_t*);
bool WalkRect(Visitor&, WalkState&, const uint32_t*);
bool WalkConvertImage(Visitor&, WalkState&, const uint32_t*);
bool WalkImportBitmap(Visitor&, WalkState&, const uint32_t*);
bool WalkCopyCameraToRaster(Visitor&, WalkState&, const uint32_t*);
bool WalkShow(Visitor&, WalkState&, const uint32_t*);
bool WalkPackColour(Visitor&, WalkState&, const uint32_t*);
bool WalkUnpackColour(Visitor&, WalkState&, const uint32_t*);
bool WalkQuery(Visitor&, WalkState&, const uint32_t*);
bool WalkControl(Visitor&, WalkState&, const uint32_t*);
bool WalkReleaseImage(Visitor&, WalkState&, const uint32_t*);
bool WalkSetPalette(Visitor&, WalkState&, const uint32_t*);
bool WalkGetPalette(Visitor&, WalkState&, const uint32_t*);
bool WalkNearest(Visitor&, WalkState&, const uint32_t*);
bool WalkOpen(Visitor&, WalkState&, const uint32_t*);
bool WalkProbe(Visitor&, WalkState&, const uint32_t*);
bool WalkTransform(Visitor&, WalkState&, const uint32_t*);
// Any primitive slot, by what its row in the contract says it draws.
bool WalkPrimitive(Visitor&, WalkState&, const DeviceSlot& slot, const uint32_t*);

// Bytes from the lowest address of an image of this stride and height (0 for
// an empty one); false when that is more than a trace may hold.
bool ImageBytes(int32_t stride, int32_t height, uint32_t* bytes);
inline uint8_t* ImageLowest(uint8_t* pixels, int32_t stride, int32_t height) {
  return stride < 0 && height > 0 ? pixels + static_cast<ptrdiff_t>(stride) * (height - 1) : pixels;
}

// A 32-bit argument or field as the pointer it holds, and back.
template <typename T>
T* PointerOf(uint32_t word) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}
inline uint32_t WordOf(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Largest blocks and counts a trace may describe.
constexpr uint32_t kMaxRegionBytes = 256u << 20;
constexpr int kMaxOptions = 1024;
constexpr int kMaxVertices = 1 << 22;
constexpr int kMaxControlData = 64;
