// Every routine a trace records: the exported entry, the bootstrap and the
// slots of the DeviceRecord, with their arguments, the host memory each call
// reads or writes, and what its answer and outputs are. The recorder walks a
// call to capture that memory and the replay walks the same call to check it,
// so what is recorded is what is checked.
#pragma once

#include <cstdint>

#include "entry/records.h"
#include "hash.h"

// Slot ids: the entry, the bootstrap, then the DeviceRecord's slots in the
// order of their offsets (set A, then set B, among them).
constexpr int kSlotEntry = 0;
constexpr int kSlotBootstrap = 1;
constexpr int kSlotCount = 2 + 9 + 28 + 17;

enum class Arg : uint8_t { kInt, kPointer, kWindow };  // kWindow: the host's HDC, replaced at replay

// How answers compare between a recording and a replay.
enum class Answer : uint8_t {
  kNone,         // void
  kValue,        // the value itself
  kIgnored,      // carries no meaning
  kDestination,  // argument 1 or NULL: compared as 0 (NULL), 1 (the argument) or 2 (anything else)
  kNonNull,      // a pointer or handle that differs between runs: compared as set or not
};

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

struct SlotInfo {
  const char* name;
  int16_t offset;  // in DeviceRecord; -1 for the entry and the bootstrap
  uint8_t argCount;
  Arg args[5];
  const char* argNames[5];
  Answer answer;
  bool drawing;  // a drawing call: large blocks are not checked again for changes within a frame
  // Visits the memory the call reads or writes, before the call.
  bool (*walk)(Visitor& visitor, WalkState& state, const uint32_t* args);
  // Folds the outputs into a digest after the call; NULL: the call has no outputs.
  void (*digest)(Digest& digest, const uint32_t* args, uint32_t answer);
};

extern const SlotInfo kSlots[kSlotCount];

// The argument counts again, for code that picks a signature at compile time.
constexpr uint8_t kSlotArgCounts[kSlotCount] = {3, 2, 3, 1, 2, 2, 4, 1, 3, 3, 2,
                                                2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                                1, 3, 0, 1, 2, 2, 3, 4, 1, 3, 3, 1, 1, 4, 4, 1, 5};

// Walks everything a call reads: the context's colour fields, then the slot's own.
bool WalkCall(Visitor& visitor, WalkState& state, int slot, const uint32_t* args);

// The slot id of a DeviceRecord offset, or -1.
int SlotAtOffset(int offset);
inline bool IsPrimitiveSlot(int slot) { return kSlots[slot].offset >= 64 && kSlots[slot].offset < 576; }
constexpr int kSlotShowCamera = 2 + 9 + 28 + 1;
constexpr int kSlotUnpackColour = kSlotShowCamera + 3;
constexpr int kSlotQuery = kSlotShowCamera + 5;
constexpr int kSlotControl = kSlotShowCamera + 6;
constexpr int kSlotGetPaletteEntries = kSlotShowCamera + 9;
constexpr int kSlotNearestColour = kSlotShowCamera + 11;
constexpr int kSlotOpen = kSlotShowCamera + 12;
constexpr int kSlotClose = kSlotShowCamera + 14;
constexpr int kSlotTransformVertices = kSlotShowCamera + 15;

// The answer as the comparison sees it.
uint32_t NormalizedAnswer(int slot, const uint32_t* args, uint32_t answer);

// Calls a callee-cleans routine of argCount 32-bit arguments. Void routines
// leave eax undefined; their answers are never compared.
uint32_t CallSlot(const void* routine, int argCount, const uint32_t* args);

// The frame a showCamera call put on the screen: the shown rectangle of the
// camera's buffer (clipped to the camera) and the palette, as 256 entries of
// 4 bytes of which the first three count.
uint32_t FrameDigest(const CameraRecord* camera, const RectRecord* rect, const uint8_t* palette);
// The rectangle FrameDigest reads, clipped to the camera; empty when nothing shows.
RectRecord ShownRect(const CameraRecord* camera, const RectRecord* rect);

// Pixel memory a call leaves the driver's: the pointer field that holds it and
// the span around the pointer (low bytes below it, extent in all).
struct DriverBlock {
  uint8_t** field;
  uint32_t low;
  uint32_t extent;
};
// After a call: the block it made, if any.
bool DriverBlockMade(int slot, const uint32_t* args, uint32_t answer, DriverBlock* block);
// Before a call: the block it will free (its pointer value), or NULL.
const void* DriverBlockFreed(int slot, const uint32_t* args);

// Texel bytes a textured slot's handler reads for a material style.
uint32_t TexelBytes(int offset, int style, int handlerMask);
// Bytes from the lowest address of an image of this stride and height (0 for
// an empty one); false when that is more than a trace may hold.
bool ImageBytes(int32_t stride, int32_t height, uint32_t* bytes);
inline uint8_t* ImageLowest(uint8_t* pixels, int32_t stride, int32_t height) {
  return stride < 0 && height > 0 ? pixels + static_cast<ptrdiff_t>(stride) * (height - 1) : pixels;
}

// Largest blocks and counts a trace may describe.
constexpr uint32_t kMaxRegionBytes = 256u << 20;
constexpr int kMaxOptions = 1024;
constexpr int kMaxVertices = 1 << 22;
constexpr int kMaxControlData = 64;
