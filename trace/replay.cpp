#include "replay.h"

#include <windows.h>  // GDI bitmaps behind importBitmap (the stand-in's on Linux)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "colour/colour.h"
#include "host/image.h"
#include "host/loader.h"
#include "host/window.h"
#include "names.h"
#include "observer.h"
#include "reader.h"
#include "slots.h"
#include "text.h"

namespace {

// Room past every region of host memory: a driver that reads more of a
// texture than the recorded one did stays inside the replay's memory.
constexpr uint64_t kRegionPad = 64 * 1024;
// Host memory closer than this is one region.
constexpr uint64_t kMergeGap = 64 * 1024;
constexpr uint64_t kMaxMirrorBytes = 1ull << 30;
constexpr int kMaxCameraSide = 8192;

template <typename T>
T* At(uint32_t word) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}
uint32_t Word(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// --- the plan: what the whole trace needs, found before any call is made ----

struct Region {
  uint32_t start;
  uint64_t size;  // including the pad
};

struct Plan {
  std::vector<Region> regions;  // sorted by start
  std::vector<std::vector<uint8_t>> blocks;
  std::string info;
  bool complete = false;
  int frames = 0;          // shown frames of the whole calls
  std::string fault;       // why the stream stops early, or empty
  size_t usableEnd = 0;    // events before this offset are whole
};

void AddInterval(std::map<uint64_t, uint64_t>* spans, uint64_t start, uint64_t end) {
  auto next = spans->upper_bound(start);
  if (next != spans->begin()) {
    auto previous = std::prev(next);
    if (previous->second + kMergeGap >= start) {
      start = previous->first;
      end = std::max(end, previous->second);
      spans->erase(previous);
    }
  }
  for (next = spans->lower_bound(start); next != spans->end() && next->first <= end + kMergeGap;) {
    end = std::max(end, next->second);
    next = spans->erase(next);
  }
  (*spans)[start] = end;
}

size_t BitmapBytes(const Event& e) { return (static_cast<size_t>(e.width) * e.depth + 31) / 32 * 4 * e.height; }

bool MakePlan(const TraceStream& stream, Plan* plan) {
  std::map<uint64_t, uint64_t> spans;
  EventReader reader(stream.events);
  Event e;
  bool inCall = false, showing = false;
  while (reader.Next(&e)) {
    if (plan->complete) {
      plan->fault = Format("events after the end event at byte %zu of the event stream", e.offset);
      break;
    }
    std::string fault;
    switch (e.tag) {
      case kEventInfo: plan->info.assign(reinterpret_cast<const char*>(e.bytes), e.size); break;
      case kEventReserve:
      case kEventWrite: AddInterval(&spans, e.address, uint64_t{e.address} + e.size); break;
      case kEventPointer:
      case kEventDriverBlock: AddInterval(&spans, e.address, uint64_t{e.address} + 4); break;
      case kEventPointers: AddInterval(&spans, e.address, uint64_t{e.address} + 4 * e.size); break;
      case kEventBlock: {
        std::vector<uint8_t> bytes;
        if (!DecodeBlock(e, plan->blocks, &bytes))
          fault = "a block built on an unknown block or one of another size";
        else if (Hash64(bytes.data(), bytes.size(), bytes.size()) != e.hash)
          fault = "a block whose bytes do not match its hash";
        else
          plan->blocks.push_back(std::move(bytes));
        break;
      }
      case kEventFill:
        if (e.block >= plan->blocks.size())
          fault = "a fill from a block not yet defined";
        else
          AddInterval(&spans, e.address, uint64_t{e.address} + plan->blocks[e.block].size());
        break;
      case kEventBitmap:
        if (e.width && (e.block >= plan->blocks.size() || plan->blocks[e.block].size() != BitmapBytes(e)))
          fault = "a bitmap whose rows are not the block it names";
        else
          AddInterval(&spans, e.address, uint64_t{e.address} + sizeof(BitmapSource));
        break;
      case kEventCall:
        inCall = true;
        showing = e.slot == kSlotShowCamera;
        break;
      case kEventResult:
        inCall = false;
        plan->frames += showing;
        break;
      case kEventEnd: plan->complete = true; break;
      default: break;
    }
    if (!fault.empty()) {
      plan->fault = Format("%s at byte %zu of the event stream", fault.c_str(), e.offset);
      break;
    }
    // Replay goes up to the last whole call: one whose result is missing is not made.
    if (!inCall) plan->usableEnd = reader.Position();
  }
  if (plan->fault.empty() && !reader.AtEnd()) plan->fault = reader.error();
  if (plan->fault.empty()) plan->fault = stream.fault;
  uint64_t total = 0;
  for (const auto& [start, end] : spans) {
    plan->regions.push_back({static_cast<uint32_t>(start), end - start + kRegionPad});
    total += end - start + kRegionPad + 4096;
  }
  if (total > kMaxMirrorBytes) {
    plan->fault = "the trace describes more than 1 GB of host memory";
    plan->usableEnd = 0;
    plan->regions.clear();
  }
  return true;
}

// --- lanes: a driver, the host memory it is given, and its window ------------

struct LaneCamera {
  int width, height;  // as created
  bool live;
};

struct Lane {
  std::string path;
  LoadedDriver driver{};
  std::vector<std::unique_ptr<uint8_t[]>> memory;
  std::vector<uint8_t*> base;  // per region of the plan: where its start lies here
  std::vector<std::pair<uintptr_t, uintptr_t>> spans;  // every region here, sorted
  struct DriverMemory {
    uint8_t* low;
    uint32_t extent;
  };
  std::map<uint32_t, DriverMemory> driverBlocks;  // recorded low address -> this driver's
  const void* driverSlot[kSlotCount] = {};        // what this driver last put into each slot
  std::set<const uint8_t*> images;  // pixels this driver made for images and the replay has not released
  std::vector<BootstrapRoutine> bootstraps;       // per entry call
  WalkState walk;
  HostWindow window{};
  bool hasWindow = false;
  // What the host contract lets the next calls do.
  std::map<const CameraRecord*, LaneCamera> cameras;
  const CameraRecord* current = nullptr;
  int currentWidth = 0, currentHeight = 0;
  bool opened = false;
  // The driver's depth buffer, by the driver's rule: sizes reset at open; a
  // buffer made at camera creation whenever there is none (or it is too
  // small), over the sizes held; made again over the camera buffers the
  // driver made when the switch turns on; gone when it turns off and at
  // close, its sizes kept. The depth-tested routines and the clear are
  // installed only while the switch is on and a buffer exists.
  bool depthOn = true, depthMade = false;
  int depthWidth = 0, depthHeight = 0;
  const void* callbackDriver[kSlotCount] = {};  // the driver's routine behind a host's that plays
  std::vector<std::pair<HDC, HBITMAP>> bitmaps;  // importBitmap sources of the current call
};

uint8_t* MirrorAt(const Plan& plan, const Lane& lane, uint32_t address, uint64_t size = 1) {
  auto it = std::upper_bound(plan.regions.begin(), plan.regions.end(), address,
                             [](uint32_t a, const Region& r) { return a < r.start; });
  if (it == plan.regions.begin()) return nullptr;
  --it;
  if (uint64_t{address} - it->start + size > it->size) return nullptr;
  return lane.base[static_cast<size_t>(it - plan.regions.begin())] + (address - it->start);
}

// A recorded pointer value as this lane's: pixels of the driver's (the host
// copied a pointer to them), else host memory; NULL when the trace never
// described it. The driver's come first: a region of host memory may take in
// the gaps between recorded records, and a driver block may lie in one.
uint8_t* PointerAt(const Plan& plan, const Lane& lane, uint32_t value) {
  if (value == 0) return nullptr;
  auto it = lane.driverBlocks.upper_bound(value);
  if (it != lane.driverBlocks.begin()) {
    --it;
    const uint32_t offset = value - it->first;
    if (offset <= it->second.extent) return it->second.low + offset;
  }
  return MirrorAt(plan, lane, value);
}

bool LaneHolds(const Lane& lane, const void* p, uint64_t size) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  auto it = std::upper_bound(lane.spans.begin(), lane.spans.end(), std::make_pair(at, UINTPTR_MAX));
  if (it != lane.spans.begin() && at + size <= std::prev(it)->second) return true;
  for (const auto& [recorded, block] : lane.driverBlocks) {
    const auto low = reinterpret_cast<uintptr_t>(block.low);
    if (at >= low && at + size <= low + block.extent) return true;
  }
  return false;
}

// The replay's check of a walk: every record and block the call reads lies
// in memory the trace described (or in the driver's own pixels).
class CheckVisitor final : public Visitor {
 public:
  explicit CheckVisitor(const Lane& lane) : lane_(lane) {}
  std::string problem;

  // Records and pointer lists hold 32-bit fields: a misaligned one is no
  // host's (and reading it would be undefined).
  bool Record(const void* record, const Layout& layout) override {
    if (record && Aligned(record) && LaneHolds(lane_, record, layout.size)) return true;
    problem = Format("a %s record the trace does not hold", layout.name);
    return false;
  }
  bool Pointers(const void* first, int count) override {
    if (count == 0 || (first && Aligned(first) && LaneHolds(lane_, first, 4ull * count))) return true;
    problem = "a polygon's vertex list the trace does not hold";
    return false;
  }
  bool Region(const void* start, uint32_t size, Use) override {
    if (size == 0 || (start && LaneHolds(lane_, start, size))) return true;
    problem = Format("%u bytes the trace does not hold", size);
    return false;
  }
  bool Bitmap(const BitmapSource*) override { return true; }

 private:
  static bool Aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }
  const Lane& lane_;
};

// --- the host's own routines, played back from the recorded answers --------

struct NestedPlay {
  const std::vector<Event>* answers = nullptr;
  size_t next = 0;
  int extra = 0;  // calls beyond the recorded ones
  const Event* Take(int slot) {
    if (!answers) return nullptr;
    while (next < answers->size() && (*answers)[next].slot != slot) ++next;
    if (next == answers->size()) {
      ++extra;
      return nullptr;
    }
    return &(*answers)[next++];
  }
};
NestedPlay gNested;

void SLOT PlayUnpackColour(PackedColour, RgbRecord* out) {
  const Event* e = gNested.Take(kSlotUnpackColour);
  if (e && out) std::memcpy(out, e->bytes, sizeof(RgbRecord));
}

int SLOT PlayNearestColour(const uint8_t*) {
  const Event* e = gNested.Take(kSlotNearestColour);
  return e ? e->answer : 0;
}

const void* PlayerOf(int slot) {
  return slot == kSlotUnpackColour ? reinterpret_cast<const void*>(&PlayUnpackColour)
                                   : reinterpret_cast<const void*>(&PlayNearestColour);
}

// --- one call on one lane -----------------------------------------------------

struct Outcome {
  bool made = false;
  std::string refused;  // why the call was not made
  bool traceFault = false;  // the refusal is the trace's fault, not the driver's
  uint32_t args[5] = {};
  uint32_t answer = 0, normalized = 0;
  bool hasDigest = false;
  uint32_t digest = 0;
  int nestedMissing = 0;  // recorded host-routine calls the driver did not make, or made beyond
};

const void** LaneSlot(Lane& lane, int slot) {
  auto* device = reinterpret_cast<uint8_t*>(const_cast<HostContext*>(lane.walk.context)) + offsetof(HostContext, device);
  return reinterpret_cast<const void**>(device + kSlots[slot].offset);
}

// The slot fields lie in host memory, which a damaged trace may have written:
// the driver is called only while every slot holds what it last put there
// itself (nothing, before it fills them), or the player of a host routine.
bool SlotsAreTheDrivers(Lane& lane) {
  for (int i = 0; i < kSlotCount; ++i) {
    if (kSlots[i].offset < 0) continue;
    const void* routine = *LaneSlot(lane, i);
    if (routine != lane.driverSlot[i] &&
        !((i == kSlotUnpackColour || i == kSlotNearestColour) && routine == PlayerOf(i)))
      return false;
  }
  return true;
}

bool InBounds(const VertexRecord* v, int width, int height, bool strict) {
  return v->x >= 0 && v->y >= 0 && (strict ? v->x < width && v->y < height : v->x <= width && v->y <= height);
}

// Breaches of the host contract that would make the driver write outside
// its buffers. Empty when the call may be made.
std::string ContractProblem(const Lane& lane, int slot, const uint32_t* a) {
  const int offset = kSlots[slot].offset;
  auto live = [&](const CameraRecord* c) {
    auto it = lane.cameras.find(c);
    return it != lane.cameras.end() && it->second.live;
  };
  switch (slot) {
    case kSlotEntry:
    case kSlotBootstrap:
    case kSlotQuery:
    case kSlotOpen:
    case kSlotOpen + 1:           // probe
    case kSlotShowCamera - 1:     // idleNotify
    case kSlotShowCamera + 1:     // closeBase: does nothing once the bootstrap has run
    case kSlotUnpackColour + 1:   // shiftAddColour
      return {};
    case kSlotControl: {
      const auto code = static_cast<int32_t>(a[0]);
      return lane.opened || code == 7 || code == 1001 || code == 1002 ? std::string() : "control before open";
    }
    default: break;
  }
  if (!lane.opened) return "a slot called while the device is not open";
  const bool drawing = IsPrimitiveSlot(slot) || offset == 36 || offset == 40 || offset == 44;
  if (drawing && !live(lane.current)) return "drawing with no camera begun";
  const int w = lane.currentWidth, h = lane.currentHeight;
  switch (offset) {
    case 24: {
      const auto width = static_cast<int32_t>(a[1]), height = static_cast<int32_t>(a[2]);
      if (width <= 0 || height <= 0 || width > kMaxCameraSide || height > kMaxCameraSide)
        return Format("a camera buffer of %d x %d", width, height);
      return {};
    }
    case 32: {
      const auto* camera = At<CameraRecord>(a[0]);
      if (!live(camera)) return "beginCamera of a camera without a buffer";
      const LaneCamera& c = lane.cameras.at(camera);
      if ((camera->raster->flags & kRasterRebuildRows) && camera->raster->height > c.height)
        return "a row table rebuilt for more rows than the buffer has";
      if (!camera->ownsBuffer && std::min(camera->width, c.width) > std::llabs(int64_t{camera->raster->stride}))
        return "drawing rows wider than the host's pixel rows";
      return {};
    }
    case 36: {
      const auto* r = At<RectRecord>(a[1]);
      if (r->width <= 0 || r->height <= 0) return {};
      if (r->x < 0 || r->y < 0 || r->width > w - r->x || r->height > h - r->y) return "fillRect outside the camera";
      return {};
    }
    case 40: {
      const auto* camera = At<CameraRecord>(a[0]);
      const auto* r = At<RectRecord>(a[1]);
      const auto x = static_cast<int32_t>(a[2]), y = static_cast<int32_t>(a[3]);
      const RasterRecord* b = camera->backdrop;
      if (!b || !b->pixels || r->width <= 0 || r->height <= 0) return {};
      if (x < 0 || y < 0 || r->width > w - x || r->height > h - y) return "copyBackdropRect outside the camera";
      const int64_t pixel = b->depth > 8 ? 2 : 1;
      if (r->x < 0 || r->y < 0 || r->width > b->width - r->x || r->height > b->height - r->y ||
          b->width * pixel > std::llabs(int64_t{b->stride}))
        return "copyBackdropRect outside the backdrop";
      return {};
    }
    case 44: {
      const auto* r = At<RectRecord>(a[0]);
      if (r->width <= 0 || r->height <= 0 || !lane.depthOn || !lane.depthMade) return {};
      if (r->x < 0 || r->y < 0 || r->width > lane.depthWidth - r->x || r->height > lane.depthHeight - r->y)
        return "clearDepthRect outside the depth buffer";
      return {};
    }
    case 52: {
      const auto* s = At<RasterRecord>(a[0]);
      if (s->width < 0 || s->height < 0 || s->width > 65536 || s->height > 65536) return "an image of a negative or huge size";
      const int64_t need = int64_t{s->width} * (s->depth == 8 ? 1 : 3);
      if (s->height > 0 && s->width > 0 && need > std::abs(int64_t{s->stride})) return "an image whose rows exceed its stride";
      return {};
    }
    case 56: {
      const auto* image = At<RasterRecord>(a[2]);
      if (image->pixels || image->depth) return "importBitmap into an image that already has pixels";
      return {};
    }
    case 60: {
      const auto* camera = At<CameraRecord>(a[0]);
      const auto* dest = At<RasterRecord>(a[1]);
      if (!camera->raster->pixels || !dest->pixels) return {};
      auto it = lane.cameras.find(camera);
      if (it == lane.cameras.end() || !it->second.live || camera->width > it->second.width ||
          camera->height > it->second.height || camera->width > std::llabs(int64_t{dest->stride}))
        return "copyCameraToRaster beyond a buffer";
      return {};
    }
    case 580:
    case 620:
      return live(At<CameraRecord>(a[0])) ? std::string() : "a camera without a buffer";
    case 608: {
      const auto* image = At<RasterRecord>(a[0]);
      return !image->pixels || lane.images.count(image->pixels) ? std::string()
                                                                 : "releaseImagePixels of pixels the driver did not make";
    }
    default: break;
  }
  if (!IsPrimitiveSlot(slot)) return {};
  const auto* polygon = At<PolygonRecord>(a[0]);
  const int n = polygon->vertexCount;
  VertexRecord* const* v = polygon->vertices;
  const int local = offset >= 320 ? offset - 256 : offset;
  if (offset >= 320 && lane.depthOn && lane.depthMade && (w > lane.depthWidth || h > lane.depthHeight))
    return "depth-tested drawing beyond the depth buffer";
  // The tables the slots index: the material's RampSlot picks a ramp, a
  // shade of 0 to 31 (16.16) a row; the smooth fills and textured spans keep
  // their shades inside by themselves.
  const MaterialRecord* material = polygon->material;
  const auto shadeInRange = [](int32_t shade) { return shade >= 0 && shade < (32 << 16); };
  const bool textured = local >= 144;
  const bool vertexShades = local == 68 || local == 84 || local == 100;
  const bool polygonShade = textured ? (local == 144 || local == 152) && (material->styleFlags & lane.walk.handlerMask & 1)
                                     : !vertexShades && local != 116 && local != 124;
  if (!textured && (material->colour & 0xFFFF) >= kRampSlots) return "a material colour that is no RampSlot";
  if (polygonShade && !shadeInRange(polygon->shade)) return "a polygon shade outside 0 to 31";
  // The vertex-shaded dots read the shade of each dot they draw (all but the
  // last vertex, unclipped); the outline and polyline take vertex 0's.
  for (int i = 0; vertexShades && i < (local == 68 ? n - 1 : std::min(n, 1)); ++i)
    if (!(local == 68 && (v[i]->clipFlags & 0x3F)) && !shadeInRange(v[i]->shade))
      return Format("vertex %d's shade outside 0 to 31", i);
  if (local >= 112) {
    if (n < 3) return "a polygon of fewer than 3 vertices";
    for (int i = 0; i < n; ++i)
      if (!InBounds(v[i], w, h, false)) return Format("vertex %d outside the camera", i);
    return {};
  }
  if (local <= 68) {
    for (int i = 0; i + 1 < n; ++i)
      if (!(v[i]->clipFlags & 0x3F) && !InBounds(v[i], w, h, true)) return Format("dot %d outside the camera", i);
    return {};
  }
  // Lines: every segment the slot draws has both ends inside.
  const bool closed = local <= 84;
  for (int i = closed ? 0 : 1; i < n; ++i) {
    const VertexRecord* p = v[i];
    const VertexRecord* q = v[i == 0 ? n - 1 : i - 1];
    if ((p->clipFlags & q->clipFlags & 0x3F) == 0 && (!InBounds(p, w, h, false) || !InBounds(q, w, h, false)))
      return Format("a segment to vertex %d outside the camera", i);
  }
  return {};
}

bool EnsureWindow(Lane& lane, const CameraRecord* camera) {
  const auto side = [](int32_t origin, int32_t size) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{origin} + size, 1, kMaxCameraSide));
  };
  const int width = side(camera->viewportX, camera->width), height = side(camera->viewportY, camera->height);
  if (lane.hasWindow && lane.window.width >= width && lane.window.height >= height) return true;
  const int w = std::max(width, lane.hasWindow ? lane.window.width : 0);
  const int h = std::max(height, lane.hasWindow ? lane.window.height : 0);
  if (lane.hasWindow) WindowDestroy(&lane.window);
  lane.hasWindow = WindowCreate(&lane.window, w, h);
  return lane.hasWindow;
}

void ReadPalette(Lane& lane, uint8_t* palette) {
  std::memset(palette, 0, 1024);
  const void* get = lane.driverSlot[kSlotGetPaletteEntries];
  const uint32_t query[3] = {0, 256, Word(palette)};
  if (get) CallSlot(get, 3, query);
}

// After a call: what it changed of the contract state.
void TrackLane(Lane& lane, int slot, const uint32_t* a, uint32_t answer) {
  switch (kSlots[slot].offset) {
    case -1:
      if (slot == kSlotEntry) {
        lane.bootstraps.push_back(reinterpret_cast<BootstrapRoutine>(static_cast<uintptr_t>(answer)));
        lane.walk.context = At<HostContext>(a[2]);
      }
      break;
    case 24: {
      const auto* camera = At<CameraRecord>(a[0]);
      const int width = static_cast<int>(a[1]), height = static_cast<int>(a[2]);
      if (answer == 1) {
        lane.cameras[camera] = {width, height, true};
        if (!lane.depthMade || width > lane.depthWidth || height > lane.depthHeight) {
          lane.depthWidth = std::max(lane.depthWidth, width);
          lane.depthHeight = std::max(lane.depthHeight, height);
          lane.depthMade = true;
        }
      } else if (auto it = lane.cameras.find(camera); it != lane.cameras.end() && !camera->rowTable) {
        // A failed creation may have destroyed the camera's earlier buffer.
        it->second.live = false;
        if (lane.current == camera) lane.current = nullptr;
      }
      break;
    }
    case 52:
    case 56:
      // What this driver made, not what the trace says it made: the replay
      // releases these if the trace does not.
      if (const RasterRecord* image = At<RasterRecord>(a[kSlots[slot].offset == 52 ? 1 : 2]); answer && image->pixels)
        lane.images.insert(image->pixels);
      break;
    case 28: {
      auto it = lane.cameras.find(At<CameraRecord>(a[0]));
      if (it != lane.cameras.end()) it->second.live = false;
      if (lane.current == At<CameraRecord>(a[0])) lane.current = nullptr;
      break;
    }
    case 32: {
      const auto* camera = At<CameraRecord>(a[0]);
      auto it = lane.cameras.find(camera);
      lane.current = camera;
      lane.currentWidth = it == lane.cameras.end() ? 0 : std::min(camera->width, it->second.width);
      lane.currentHeight = it == lane.cameras.end() ? 0 : std::min(camera->height, it->second.height);
      break;
    }
    case 604:
      if (static_cast<int32_t>(a[0]) == 7 && answer == 1) {
        const bool on = a[1] != 0;
        if (on && !lane.depthOn) {
          int width = 0, height = 0;
          bool any = false;
          for (const auto& [camera, c] : lane.cameras) {
            if (!c.live) continue;
            width = std::max(width, c.width);
            height = std::max(height, c.height);
            any = true;
          }
          if (any) {
            lane.depthWidth = width;
            lane.depthHeight = height;
            lane.depthMade = true;
          }
        }
        if (!on) lane.depthMade = false;
        lane.depthOn = on;
      }
      break;
    case 628:
      // Open releases the buffer and resets its sizes; a failed one leaves
      // nothing open.
      lane.opened = answer == 1;
      lane.depthMade = false;
      lane.depthWidth = lane.depthHeight = 0;
      break;
    case 636:
      lane.opened = false;
      lane.current = nullptr;
      lane.depthMade = false;
      break;
    default: break;
  }
}

// The camera a call draws into: the one it names, else the current one.
ObservedFrame FrameOf(const Lane& lane, int slot, const uint32_t* a) {
  const bool named = kSlots[slot].argCount > 0 && std::strcmp(kSlots[slot].argNames[0], "camera") == 0;
  const CameraRecord* camera = named ? At<CameraRecord>(a[0]) : lane.current;
  auto it = lane.cameras.find(camera);
  ObservedFrame frame;
  if (it == lane.cameras.end() || !it->second.live || !camera->raster || !camera->raster->pixels ||
      camera->raster->depth != 8)
    return frame;
  frame.camera = camera;
  frame.pixels = camera->raster->pixels;
  frame.stride = camera->raster->stride;
  frame.width = std::max(0, std::min(camera->width, it->second.width));
  frame.height = std::max(0, std::min(camera->height, it->second.height));
  return frame;
}

Outcome RunLane(const Plan& plan, Lane& lane, const ReplayOptions& options, const Event& call, const std::string& name,
                const std::vector<Event>& nested, ObservedCall* seen) {
  Outcome out;
  const int slot = call.slot;
  const SlotInfo& info = kSlots[slot];
  uint32_t* a = out.args;
  for (int i = 0; i < info.argCount; ++i) {
    if (info.args[i] != Arg::kPointer) {
      a[i] = call.args[i];
      continue;
    }
    if (slot == kSlotEntry && i == 0) continue;
    uint8_t* p = PointerAt(plan, lane, call.args[i]);
    if (call.args[i] && !p) {
      out.refused = Format("its %s points at memory the trace does not hold", info.argNames[i]);
      out.traceFault = true;
      return out;
    }
    a[i] = Word(p);
  }
  if (slot == kSlotEntry) a[0] = call.hasName ? Word(name.c_str()) : 0;
  CheckVisitor check(lane);
  if (slot != kSlotEntry && !lane.walk.context) {
    out.refused = "a call before the entry";
    out.traceFault = true;
    return out;
  }
  WalkState walk = lane.walk;
  if (slot == kSlotEntry) walk.context = At<HostContext>(a[2]);
  if (!WalkCall(check, walk, slot, a)) {
    out.refused = "it reads " + check.problem;
    out.traceFault = true;
    return out;
  }
  if (!options.unchecked) {
    const std::string problem = ContractProblem(lane, slot, a);
    if (!problem.empty()) {
      out.refused = problem;
      out.traceFault = true;
      return out;
    }
  }
  const void* routine = nullptr;
  if (slot == kSlotBootstrap) {
    routine = call.args[0] < lane.bootstraps.size() ? reinterpret_cast<const void*>(lane.bootstraps[call.args[0]])
                                                    : nullptr;
  } else if (slot != kSlotEntry) {
    routine = *LaneSlot(lane, slot);
  }
  if (slot != kSlotEntry && !routine) {
    out.refused = slot == kSlotBootstrap ? "the entry gave no bootstrap" : "the driver did not fill this slot";
    return out;
  }
  // The driver may call through any slot (the host's routines among them).
  if (slot != kSlotEntry && !SlotsAreTheDrivers(lane)) {
    out.refused = "a slot that the trace, not the driver, filled";
    out.traceFault = true;
    return out;
  }
  if (info.args[2] == Arg::kWindow) {
    if (!EnsureWindow(lane, At<CameraRecord>(a[0]))) {
      out.refused = "no window to show into";
      return out;
    }
    a[2] = Word(WindowDC(&lane.window));
  }
  // A new context starts with slots the driver has not filled yet.
  if (walk.context != lane.walk.context) std::fill(std::begin(lane.driverSlot), std::end(lane.driverSlot), nullptr);
  lane.walk = walk;
  // What the driver puts into slots, seen around each call but the drawing
  // ones (which write none, as the shim knows too).
  const bool drawing = info.drawing;
  const void* slotsBefore[kSlotCount];
  for (int i = 0; !drawing && i < kSlotCount; ++i) slotsBefore[i] = kSlots[i].offset >= 0 ? *LaneSlot(lane, i) : nullptr;
  const uint8_t* released = kSlots[slot].offset == 608 ? At<RasterRecord>(a[0])->pixels : nullptr;
  if (seen) {
    seen->args = a;
    seen->routines = lane.driverSlot;
    seen->depthTested = IsPrimitiveSlot(slot) && info.offset >= 320 && lane.depthOn && lane.depthMade;
    seen->target = FrameOf(lane, slot, a);
    options.observer->Before(*seen);
  }
  gNested = {&nested, 0, 0};
  if (slot == kSlotEntry)
    out.answer = Word(reinterpret_cast<const void*>(lane.driver.entry(At<char>(a[0]), At<char>(a[1]), At<HostContext>(a[2]))));
  else if (slot == kSlotBootstrap)
    out.answer = CallSlot(routine, 1, a + 1);
  else
    out.answer = CallSlot(routine, info.argCount, a);
  out.nestedMissing = gNested.extra + static_cast<int>(nested.size() - std::min(nested.size(), gNested.next));
  gNested = {};
  out.made = true;
  for (int i = 0; !drawing && i < kSlotCount; ++i)
    if (kSlots[i].offset >= 0 && *LaneSlot(lane, i) != slotsBefore[i]) lane.driverSlot[i] = *LaneSlot(lane, i);
  out.normalized = NormalizedAnswer(slot, a, out.answer);
  out.hasDigest = ResultHasDigest(slot);
  if (slot == kSlotShowCamera) {
    uint8_t palette[1024];
    ReadPalette(lane, palette);
    out.digest = FrameDigest(At<CameraRecord>(a[0]), At<RectRecord>(a[1]), palette);
  } else if (info.digest) {
    Digest d;
    info.digest(d, a, out.answer);
    out.digest = d.Value();
  }
  TrackLane(lane, slot, a, out.answer);
  if (released) lane.images.erase(released);
  if (seen) {
    seen->target = FrameOf(lane, slot, a);
    options.observer->After(*seen);
  }
  return out;
}

// --- reporting -----------------------------------------------------------------

// Where two lanes' frames differ: the first pixel, then the palette.
bool FrameDifference(Lane& a, Lane& b, const uint32_t* argsA, const uint32_t* argsB, std::string* text, int* x, int* y) {
  const auto* ca = At<CameraRecord>(argsA[0]);
  const auto* cb = At<CameraRecord>(argsB[0]);
  uint8_t pa[1024], pb[1024];
  ReadPalette(a, pa);
  ReadPalette(b, pb);
  const RectRecord ra = ShownRect(ca, At<RectRecord>(argsA[1]));
  const RectRecord rb = ShownRect(cb, At<RectRecord>(argsB[1]));
  if (std::memcmp(&ra, &rb, sizeof ra) != 0) {
    *text = "the shown rectangles differ";
    return true;
  }
  const RasterRecord* fa = ca->raster;
  const RasterRecord* fb = cb->raster;
  if (fa && fb && fa->pixels && fb->pixels) {
    for (int row = ra.y; row < ra.y + ra.height; ++row) {
      const uint8_t* la = fa->pixels + static_cast<ptrdiff_t>(row) * fa->stride;
      const uint8_t* lb = fb->pixels + static_cast<ptrdiff_t>(row) * fb->stride;
      for (int col = ra.x; col < ra.x + ra.width; ++col) {
        if (la[col] == lb[col]) continue;
        const uint8_t* ea = pa + 4 * la[col];
        const uint8_t* eb = pb + 4 * lb[col];
        *text = Format("pixel (%d, %d) is palette entry %d (%d, %d, %d) with the first driver and %d (%d, %d, %d) with "
                       "the second",
                       col, row, la[col], ea[0], ea[1], ea[2], lb[col], eb[0], eb[1], eb[2]);
        *x = col;
        *y = row;
        return true;
      }
    }
  }
  for (int i = 0; i < 256; ++i) {
    if (std::memcmp(pa + 4 * i, pb + 4 * i, 3) == 0) continue;
    *text = Format("palette entry %d is (%d, %d, %d) with the first driver and (%d, %d, %d) with the second", i,
                   pa[4 * i], pa[4 * i + 1], pa[4 * i + 2], pb[4 * i], pb[4 * i + 1], pb[4 * i + 2]);
    return true;
  }
  return false;
}

std::string VertexDifference(const uint32_t* argsA, const uint32_t* argsB) {
  const auto* va = At<VertexRecord>(argsA[0]);
  const auto* vb = At<VertexRecord>(argsB[0]);
  const auto count = static_cast<int32_t>(argsA[1]);
  static constexpr struct {
    const char* name;
    int offset, size;
  } kOutputs[] = {{"cameraX", 12, 4}, {"cameraY", 16, 4}, {"cameraZ", 20, 4}, {"screenX", 24, 4},
                  {"screenY", 28, 4}, {"screenZ", 32, 4}, {"clipFlags", 48, 1}};
  for (int i = 0; i < count; ++i) {
    for (const auto& field : kOutputs) {
      uint32_t x = 0, y = 0;
      std::memcpy(&x, reinterpret_cast<const uint8_t*>(&va[i]) + field.offset, field.size);
      std::memcpy(&y, reinterpret_cast<const uint8_t*>(&vb[i]) + field.offset, field.size);
      if (x != y)
        return Format("vertex %d of %d: %s is 0x%08x with the first driver and 0x%08x with the second", i, count,
                      field.name, x, y);
    }
  }
  return "the transformed vertices differ";
}

class Replayer {
 public:
  Replayer(const ReplayOptions& options, ReplayReport* report) : options_(options), report_(*report) {}
  void Run();

 private:
  void Say(const std::string& line) { report_.lines.push_back(line); }
  bool LoadLanes();
  void AllocateLane(Lane& lane);
  void Apply(const Event& e);
  bool MakeCall(const Event& call, const std::vector<Event>& nested, const Event& result);
  void WriteFrame(Lane& lane, int frame, const char* suffix);
  void WindDown();
  std::string NameOf(const Lane& lane, const void* p);

  const ReplayOptions& options_;
  ReplayReport& report_;
  Plan plan_;
  std::vector<std::unique_ptr<Lane>> lanes_;
  long call_ = 0;
  int frame_ = 0;
  long frameStart_ = 0;  // the first call of the frame
  std::string name_;
  TraceNames names_;  // as the dump names them
};

void Replayer::AllocateLane(Lane& lane) {
  for (const Region& r : plan_.regions) {
    // Keep the host's alignment within a page.
    auto memory = std::make_unique<uint8_t[]>(r.size + 4096);
    std::memset(memory.get(), 0, r.size + 4096);
    const uintptr_t raw = reinterpret_cast<uintptr_t>(memory.get());
    uint8_t* start = reinterpret_cast<uint8_t*>(((raw + 4095) & ~uintptr_t{4095}) + (r.start & 4095));
    if (start + r.size > memory.get() + r.size + 4096) start -= 4096;
    lane.base.push_back(start);
    lane.spans.push_back({reinterpret_cast<uintptr_t>(start), reinterpret_cast<uintptr_t>(start) + r.size});
    lane.memory.push_back(std::move(memory));
  }
  std::sort(lane.spans.begin(), lane.spans.end());
}

bool Replayer::LoadLanes() {
  std::vector<std::string> paths = {options_.driver};
  if (!options_.compare.empty()) paths.push_back(options_.compare);
  for (const std::string& path : paths) {
    auto lane = std::make_unique<Lane>();
    lane->path = path;
    if (!LoadDriver(path.c_str(), &lane->driver)) {
      Say("cannot load the driver " + path);
      return false;
    }
    for (const auto& other : lanes_) {
      if (other->driver.entry == lane->driver.entry) {
        Say(path + " is the library already loaded as " + other->path +
            ": copy it under another name to compare a build with itself");
        UnloadDriver(&lane->driver);
        return false;
      }
    }
    AllocateLane(*lane);
    lanes_.push_back(std::move(lane));
  }
  return true;
}

void Replayer::Apply(const Event& e) {
  for (auto& lanePointer : lanes_) {
    Lane& lane = *lanePointer;
    switch (e.tag) {
      case kEventWrite:
        if (uint8_t* to = MirrorAt(plan_, lane, e.address, e.size)) std::memcpy(to, e.bytes, e.size);
        break;
      case kEventPointer: {
        const uint32_t value = Word(PointerAt(plan_, lane, e.value));
        if (uint8_t* to = MirrorAt(plan_, lane, e.address, 4)) std::memcpy(to, &value, 4);
        break;
      }
      case kEventPointers: {
        uint8_t* to = MirrorAt(plan_, lane, e.address, 4 * e.size);
        for (uint32_t i = 0; to && i < e.size; ++i) {
          const uint32_t value = Word(PointerAt(plan_, lane, e.values[i]));
          std::memcpy(to + 4 * i, &value, 4);
        }
        break;
      }
      case kEventFill: {
        const std::vector<uint8_t>& block = plan_.blocks[e.block];
        if (uint8_t* to = MirrorAt(plan_, lane, e.address, block.size())) std::memcpy(to, block.data(), block.size());
        break;
      }
      case kEventBitmap: {
        BitmapSource source{nullptr, nullptr};
        if (e.width) {
          std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 4 * e.colours, 0);
          auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
          header->biSize = sizeof(BITMAPINFOHEADER);
          header->biWidth = static_cast<LONG>(e.width);
          header->biHeight = static_cast<LONG>(e.height);
          header->biPlanes = 1;
          header->biBitCount = static_cast<WORD>(e.depth);
          std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), e.bytes, 4 * e.colours);
          void* bits = nullptr;
          HDC dc = CreateCompatibleDC(nullptr);
          HBITMAP bitmap = dc ? CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits,
                                                 nullptr, 0)
                              : nullptr;
          if (bitmap && bits) {
            const std::vector<uint8_t>& rows = plan_.blocks[e.block];
            std::memcpy(bits, rows.data(), rows.size());
            source = {dc, bitmap};
            lane.bitmaps.push_back({dc, bitmap});
          } else if (dc) {
            DeleteDC(dc);
          }
        }
        if (uint8_t* to = MirrorAt(plan_, lane, e.address, sizeof source)) std::memcpy(to, &source, sizeof source);
        break;
      }
      case kEventHostSlot: {
        const int slot = SlotAtOffset(e.offsetInDevice);
        if (!lane.walk.context) break;
        const void** field = LaneSlot(lane, slot);
        if (e.installed) {
          if (*field != PlayerOf(slot)) lane.callbackDriver[slot] = *field;
          *field = PlayerOf(slot);
        } else if (*field == PlayerOf(slot)) {
          *field = lane.callbackDriver[slot];
        }
        break;
      }
      case kEventDriverBlock: {
        uint8_t* field = MirrorAt(plan_, lane, e.address, 4);
        uint32_t value = 0;
        if (field) std::memcpy(&value, field, 4);
        if (value) lane.driverBlocks[e.value - e.low] = {At<uint8_t>(value) - e.low, e.extent};
        break;
      }
      case kEventFree:
        for (auto it = lane.driverBlocks.begin(); it != lane.driverBlocks.end(); ++it) {
          if (e.value >= it->first && e.value - it->first < it->second.extent) {
            lane.driverBlocks.erase(it);
            break;
          }
        }
        break;
      default: break;
    }
  }
}

void Replayer::WriteFrame(Lane& lane, int frame, const char* suffix) {
  if (options_.pngFolder.empty() || report_.writeFailed || !lane.hasWindow) return;
  std::vector<uint8_t> rgb;
  const std::string path = options_.pngFolder + Format("/frame%04d%s.png", frame, suffix);
  if (!WindowReadRgb(&lane.window, &rgb) ||
      !WritePngRgb(path.c_str(), lane.window.width, lane.window.height, rgb.data())) {
    Say("writing " + path + " failed; no further frames are written");
    report_.writeFailed = true;
  }
}

// Memory of a lane's named as the dump names it, by the recorded address it
// stands for; "?" for memory the trace did not name.
std::string Replayer::NameOf(const Lane& lane, const void* p) {
  if (!p) return "NULL";
  const auto at = reinterpret_cast<uintptr_t>(p);
  std::string name;
  for (const auto& [recorded, block] : lane.driverBlocks) {
    const auto low = reinterpret_cast<uintptr_t>(block.low);
    if (at >= low && at <= low + block.extent) name = names_.Known(recorded + static_cast<uint32_t>(at - low));
  }
  for (size_t i = 0; name.empty() && i < plan_.regions.size(); ++i) {
    const auto base = reinterpret_cast<uintptr_t>(lane.base[i]);
    if (at >= base && at - base < plan_.regions[i].size)
      name = names_.Known(plan_.regions[i].start + static_cast<uint32_t>(at - base));
  }
  return name.empty() ? "?" : name;
}

bool Replayer::MakeCall(const Event& call, const std::vector<Event>& nested, const Event& result) {
  const int slot = call.slot;
  const int frame = frame_;
  const std::string described = DescribeCall(call, name_, &names_);
  const std::string what = Format("call %ld (frame %d) ", call_, frame) + described;
  std::vector<Outcome> outcomes;
  for (auto& lane : lanes_) {
    ObservedCall seen;
    if (options_.observer) {
      seen.index = call_;
      seen.indexInFrame = call_ - frameStart_;
      seen.frame = frame;
      seen.lane = static_cast<int>(outcomes.size());
      seen.slot = slot;
      seen.text = &described;
      seen.name = [this, &lane](const void* p) { return NameOf(*lane, p); };
    }
    outcomes.push_back(RunLane(plan_, *lane, options_, call, name_, nested, options_.observer ? &seen : nullptr));
    const Outcome& o = outcomes.back();
    for (auto& [dc, bitmap] : lane->bitmaps) {
      DeleteObject(bitmap);
      DeleteDC(dc);
    }
    lane->bitmaps.clear();
    if (!o.made && o.traceFault) {
      Say(what + " is not replayed: " + o.refused + (options_.unchecked ? "" : " (see --unchecked)"));
      report_.stopped = true;
      return false;
    }
  }
  ++call_;
  ++report_.calls;
  const bool show = slot == kSlotShowCamera;
  if (show) {
    ++frame_;
    frameStart_ = call_;
  }
  const bool inRange = frame >= options_.firstFrame && frame <= options_.lastFrame;

  // The first driver against the recording.
  const Outcome& first = outcomes[0];
  const uint32_t recorded = NormalizedAnswer(slot, call.args, static_cast<uint32_t>(result.answer));
  std::string unlike;
  if (!first.made)
    unlike = first.refused;
  else if (first.normalized != recorded)
    unlike = Format("answers %d, recorded %d", static_cast<int32_t>(first.normalized), static_cast<int32_t>(recorded));
  else if (first.hasDigest && first.digest != result.digest)
    unlike = show ? "shows another frame than the recorded one" : "leaves other outputs than the recorded ones";
  else if (first.nestedMissing)
    unlike = "calls the host's own routine another number of times than recorded";
  if (!unlike.empty()) {
    if (report_.mismatches < options_.maxReports) Say(what + " " + unlike);
    ++report_.mismatches;
  }

  if (show && inRange) {
    WriteFrame(*lanes_[0], frame, "");
    if (lanes_.size() > 1) WriteFrame(*lanes_[1], frame, "-2");
  }

  // The two drivers against each other.
  if (lanes_.size() > 1) {
    const Outcome& second = outcomes[1];
    std::string difference;
    int x = -1, y = -1;
    if (first.made != second.made)
      difference = first.made ? "the second driver " + second.refused : "the first driver " + first.refused;
    else if (first.made && first.normalized != second.normalized)
      difference = Format("answer %d with the first driver and %d with the second", static_cast<int32_t>(first.normalized),
                          static_cast<int32_t>(second.normalized));
    else if (first.made && show)
      FrameDifference(*lanes_[0], *lanes_[1], first.args, second.args, &difference, &x, &y);
    else if (first.made && first.hasDigest && first.digest != second.digest)
      difference = slot == kSlotTransformVertices ? VertexDifference(first.args, second.args)
                                                  : "the outputs differ between the drivers";
    if (!difference.empty() && !report_.driversDiffer) {
      report_.driversDiffer = true;
      report_.differenceCall = call_ - 1;
      report_.differenceFrame = frame;
      report_.differenceX = x;
      report_.differenceY = y;
      Say("first difference between the drivers: " + what + ": " + difference);
      if (options_.stopAtDifference) return false;
    }
  }
  return !(show && frame >= options_.lastFrame);
}

// A host's shutdown for a replay that stops early: images released,
// buffers destroyed, device closed, each through the routine the driver put
// into its slot.
void Replayer::WindDown() {
  for (auto& lanePointer : lanes_) {
    Lane& lane = *lanePointer;
    if (!lane.walk.context) continue;
    // Only while the device is open: after the host's own close they are
    // the host's leak, as recorded.
    if (const void* release = lane.opened ? lane.driverSlot[SlotAtOffset(608)] : nullptr) {
      for (const uint8_t* pixels : lane.images) {
        RasterRecord image{};
        image.pixels = const_cast<uint8_t*>(pixels);
        const uint32_t a[1] = {Word(&image)};
        CallSlot(release, 1, a);
      }
    }
    lane.images.clear();
    for (auto& [camera, state] : lane.cameras) {
      if (!state.live) continue;
      const void* destroy = lane.driverSlot[SlotAtOffset(28)];
      const uint32_t a[1] = {Word(camera)};
      if (destroy) CallSlot(destroy, 1, a);
      state.live = false;
    }
    if (lane.opened) {
      const void* close = lane.driverSlot[kSlotClose];
      const uint32_t a[1] = {0};
      if (close) CallSlot(close, 1, a);
      lane.opened = false;
    }
  }
}

// Replaying through the tracing shim (in the driver's place) is no session
// to record: the shim is told so while the replay runs.
class TracingOff {
 public:
  TracingOff() {
    const char* was = std::getenv(kName);
    had_ = was != nullptr;
    if (had_) saved_ = was;
    Set("off");
  }
  ~TracingOff() { Set(had_ ? saved_.c_str() : nullptr); }

 private:
  static constexpr const char* kName = "RAMP8_TRACE";
  static void Set(const char* value) {
#if defined(_WIN32)
    _putenv_s(kName, value ? value : "");
#else
    if (value)
      setenv(kName, value, 1);
    else
      unsetenv(kName);
#endif
  }
  bool had_;
  std::string saved_;
};

void Replayer::Run() {
  const TracingOff tracingOff;
  TraceStream stream;
  std::string error;
  if (!LoadTrace(options_.trace, &stream, &error)) {
    Say(error);
    return;
  }
  MakePlan(stream, &plan_);
  // Frames asked for that the trace does not show are said, not skipped.
  const bool framesAsked = options_.firstFrame > 0 || options_.lastFrame < INT_MAX;
  if (framesAsked && options_.firstFrame >= plan_.frames) {
    report_.framesPastTheEnd = true;
    Say(plan_.frames ? Format("no frame %d: the trace shows frames 0 to %d", options_.firstFrame, plan_.frames - 1)
                     : Format("no frame %d: the trace shows none", options_.firstFrame));
    return;
  }
  if (!LoadLanes()) {
    for (auto& lane : lanes_) UnloadDriver(&lane->driver);
    return;
  }
  report_.loaded = true;
  if (!plan_.info.empty()) Say("trace recorded by " + plan_.info);
  if (!options_.pngFolder.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(options_.pngFolder, ignored);
  }

  EventReader reader(stream.events);
  Event e;
  bool going = true;
  while (going && reader.Position() < plan_.usableEnd && reader.Next(&e)) {
    names_.See(e);
    if (e.tag == kEventCall) {
      if (e.slot == kSlotEntry) name_.assign(reinterpret_cast<const char*>(e.bytes), e.size);
      const Event call = e;
      std::vector<Event> nested;
      while (reader.Next(&e) && e.tag == kEventNested) nested.push_back(e);
      going = e.tag == kEventResult && MakeCall(call, nested, e);
      continue;
    }
    Apply(e);
  }
  report_.frames = frame_;
  report_.complete = plan_.complete;
  WindDown();
  for (auto& lane : lanes_) {
    if (lane->hasWindow) WindowDestroy(&lane->window);
    UnloadDriver(&lane->driver);
  }

  if (report_.mismatches > options_.maxReports)
    Say(Format("... and %ld more differences from the recording", report_.mismatches - options_.maxReports));
  if (!plan_.fault.empty() && going) {
    Say("the trace stops early: " + plan_.fault);
    report_.stopped = true;
  } else if (!report_.complete && going) {
    // A host that crashed in a call leaves the call without its answer.
    if (reader.Next(&e) && e.tag == kEventCall)
      Say(Format("the trace has no end event: the recording was cut short in call %ld (frame %d) ", call_, frame_) +
          DescribeCall(e, name_, &names_) + ", which has no answer (its host may have crashed in it)");
    else
      Say("the trace has no end event: the recording was cut short (its host may have crashed)");
  }
  // After a failed write (said where it happened) the count alone; a replay
  // stopped at a difference between the drivers did not see the rest.
  const char* verdict = ": differences from the recording";
  if (report_.writeFailed)
    verdict = "";
  else if (report_.driversDiffer)
    verdict = options_.stopAtDifference ? ": stopped at the first difference between the drivers"
                                        : ": the drivers differ";
  else if (report_.mismatches == 0 && !report_.stopped)
    verdict = ": answers and frames as recorded";
  Say(Format("%ld calls, %d frames replayed through %s%s", report_.calls, report_.frames, options_.driver.c_str(),
             verdict));
  if (lanes_.size() > 1 && !report_.driversDiffer && !report_.stopped && !report_.writeFailed)
    Say("the two drivers answered alike and showed the same frames");
}

}  // namespace

ReplayReport Replay(const ReplayOptions& options) {
  ReplayReport report;
  Replayer(options, &report).Run();
  return report;
}

bool DumpTrace(const std::string& path, std::vector<std::string>* lines) {
  TraceStream stream;
  std::string error;
  if (!LoadTrace(path, &stream, &error)) {
    lines->push_back(error);
    return false;
  }
  EventReader reader(stream.events);
  Event e, pendingCall{};
  long call = 0;
  int frame = 0;
  std::string name, pending;
  TraceNames names;
  long blocks = 0, blockBytes = 0;
  bool answered = true;
  while (reader.Next(&e)) {
    names.See(e);
    switch (e.tag) {
      case kEventInfo: lines->push_back("# recorded by " + std::string(reinterpret_cast<const char*>(e.bytes), e.size)); break;
      case kEventBlock:
        ++blocks;
        blockBytes += e.size;
        break;
      case kEventCall:
        if (e.slot == kSlotEntry) name.assign(reinterpret_cast<const char*>(e.bytes), e.size);
        pending = Format("%ld f%d ", call++, frame) + DescribeCall(e, name, &names);
        pendingCall = e;
        answered = false;
        break;
      case kEventNested: pending += Format(" [host %s answered %d]", kSlots[e.slot].name, e.answer); break;
      case kEventResult:
        answered = true;
        pending += DescribeAnswer(pendingCall, e.answer, &names);
        if (pendingCall.slot == kSlotShowCamera)
          pending += Format(" frame %d %08x", frame++, e.digest);
        else if (e.hasDigest)
          pending += Format(" outputs %08x", e.digest);
        lines->push_back(pending);
        break;
      case kEventHostSlot:
        lines->push_back(Format("# the host %s its own %s", e.installed ? "installs" : "removes",
                                kSlots[SlotAtOffset(e.offsetInDevice)].name));
        break;
      case kEventEnd: lines->push_back("# end of the recording"); break;
      default: break;
    }
  }
  if (!answered) lines->push_back(pending + " (no answer: the recording ends in this call)");
  if (!reader.AtEnd()) lines->push_back("# " + reader.error());
  if (!stream.fault.empty()) lines->push_back("# " + stream.fault);
  // The sizes of the events and the file vary with the recording host's
  // addresses: not part of the dump.
  lines->push_back(Format("# %ld calls, %d frames, %ld blocks of %ld bytes", call, frame, blocks, blockBytes));
  return reader.AtEnd() && stream.fault.empty();
}
