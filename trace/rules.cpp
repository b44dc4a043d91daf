/*
 * Judges each device call before it is made and remembers afterwards what the call changed.
 * ContractProblem picks the rule for a slot id, from kRules or, for primitive slots,
 * CheckPrimitive, and returns an empty string or the reason for refusal. TrackCall then updates
 * the HostModel from the driver's answer: live cameras, the camera begun, the depth buffer's size
 * and the images made. The checks read that model, so calls must be tracked in the order they are
 * made; a skipped TrackCall leaves later checks measuring against old sizes.
 */
#include "rules.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

#include "slots.h"
#include "text.h"

namespace {

// An empty string means the call may be made; anything else is the reason it may not. The model is
// const here, so a refused call leaves no mark on it.
typedef std::string (*Check)(const HostModel& model, const uint32_t* args);
// Runs with the driver's answer, because several calls change the model only when they succeeded.
typedef void (*Track)(HostModel* model, const uint32_t* args, uint32_t answer);

// A destroyed camera keeps its entry with live set to false, so finding it is not enough. A null
// camera is simply not found.
bool Live(const HostModel& model, const CameraRecord* camera) {
  auto it = model.cameras.find(camera);
  return it != model.cameras.end() && it->second.live;
}

// The rectangle [x, x + width) x [y, y + height) lies in a width x height area.
bool Inside(int32_t x, int32_t y, int32_t width, int32_t height, int areaWidth, int areaHeight) {
  // Taking x from the area, not adding it to the width, avoids overflow: x = 10 and width =
  // 2147483647 in an area 320 wide compares the width with 310 and fails. An x beyond the area
  // makes the right side negative, which any positive width exceeds; the callers let empty
  // rectangles through before they ask.
  return x >= 0 && y >= 0 && width <= areaWidth - x && height <= areaHeight - y;
}

// Strict is for dots, which need a pixel of their own: in a camera 320 wide, x = 320 fails for a
// dot but passes as the edge of a fill or the end of a line.
bool InBounds(const VertexRecord* v, int width, int height, bool strict) {
  return v->x >= 0 && v->y >= 0 && (strict ? v->x < width && v->y < height : v->x <= width && v->y <= height);
}

// --- before a call ---------------------------------------------------------------

std::string CheckCameraSize(const HostModel&, const uint32_t* a) {
  // The words are read as signed, so 0xFFFFFFFF becomes -1 and is refused as negative.
  const auto width = static_cast<int32_t>(a[1]), height = static_cast<int32_t>(a[2]);
  if (width <= 0 || height <= 0 || width > kMaxCameraSide || height > kMaxCameraSide)
    return Format("a camera buffer of %d x %d", width, height);
  return {};
}

std::string CheckBegin(const HostModel& model, const uint32_t* a) {
  const auto* camera = PointerOf<CameraRecord>(a[0]);
  if (!Live(model, camera)) return "beginCamera of a camera without a buffer";
  const ModelCamera& c = model.cameras.at(camera);
  // The row count comes from the raster, not the camera, so it is held against the height the
  // buffer was created with.
  if ((camera->raster->flags & kRasterRebuildRows) && camera->raster->height > c.height)
    return "a row table rebuilt for more rows than the buffer has";
  // Only rows in the host's own memory are measured here. The drawn width is the smaller of camera
  // and buffer: a camera of 400 on a buffer of 320 fits a stride of 320. The stride may be
  // negative, so its size counts, widened first because the magnitude of the lowest int32 does not
  // fit an int32.
  if (!camera->ownsBuffer && std::min(camera->width, c.width) > std::llabs(int64_t{camera->raster->stride}))
    return "drawing rows wider than the host's pixel rows";
  return {};
}

std::string CheckFillRect(const HostModel& model, const uint32_t* a) {
  const auto* r = PointerOf<RectRecord>(a[1]);
  // An empty rectangle passes wherever it lies; the others are held to the size TrackBegun stored.
  if (r->width <= 0 || r->height <= 0) return {};
  if (!Inside(r->x, r->y, r->width, r->height, model.currentWidth, model.currentHeight))
    return "fillRect outside the camera";
  return {};
}

std::string CheckBackdrop(const HostModel& model, const uint32_t* a) {
  const auto* camera = PointerOf<CameraRecord>(a[0]);
  const auto* r = PointerOf<RectRecord>(a[1]);
  const auto x = static_cast<int32_t>(a[2]), y = static_cast<int32_t>(a[3]);
  const RasterRecord* b = camera->backdrop;
  if (!b || !b->pixels || r->width <= 0 || r->height <= 0) return {};
  if (!Inside(x, y, r->width, r->height, model.currentWidth, model.currentHeight))
    return "copyBackdropRect outside the camera";
  // Above 8 bits a pixel takes two bytes, so a 16-bit backdrop 320 wide needs a stride of at least
  // 640. The rectangle must fit twice: at (x, y) in the camera and at its own position in the
  // backdrop.
  const int64_t pixel = b->depth > 8 ? 2 : 1;
  if (!Inside(r->x, r->y, r->width, r->height, b->width, b->height) ||
      b->width * pixel > std::llabs(int64_t{b->stride}))
    return "copyBackdropRect outside the backdrop";
  return {};
}

std::string CheckClearDepth(const HostModel& model, const uint32_t* a) {
  const auto* r = PointerOf<RectRecord>(a[0]);
  // With the depth switch off or no buffer made there are no sizes to measure against, and the
  // call passes.
  if (r->width <= 0 || r->height <= 0 || !model.depthOn || !model.depthMade) return {};
  if (!Inside(r->x, r->y, r->width, r->height, model.depthWidth, model.depthHeight))
    return "clearDepthRect outside the depth buffer";
  return {};
}

std::string CheckConvert(const HostModel&, const uint32_t* a) {
  const auto* s = PointerOf<RasterRecord>(a[0]);
  if (s->width < 0 || s->height < 0 || s->width > 65536 || s->height > 65536) return "an image of a negative or huge size";
  // Depth 8 counts one byte a pixel and every other depth three: 100 pixels need 100 or 300 bytes
  // a row.
  const int64_t need = int64_t{s->width} * (s->depth == 8 ? 1 : 3);
  if (s->height > 0 && s->width > 0 && need > std::abs(int64_t{s->stride})) return "an image whose rows exceed its stride";
  return {};
}

std::string CheckImport(const HostModel&, const uint32_t* a) {
  const auto* image = PointerOf<RasterRecord>(a[2]);
  // Either sign is enough: a depth other than 0 is refused even when the pixels are null.
  if (image->pixels || image->depth) return "importBitmap into an image that already has pixels";
  return {};
}

std::string CheckCopyCamera(const HostModel& model, const uint32_t* a) {
  const auto* camera = PointerOf<CameraRecord>(a[0]);
  const auto* dest = PointerOf<RasterRecord>(a[1]);
  // With pixels missing on either side the sizes are not looked at and the call passes.
  if (!camera->raster->pixels || !dest->pixels) return {};
  auto it = model.cameras.find(camera);
  if (it == model.cameras.end() || !it->second.live || camera->width > it->second.width ||
      camera->height > it->second.height || camera->width > std::llabs(int64_t{dest->stride}))
    return "copyCameraToRaster beyond a buffer";
  return {};
}

std::string CheckLiveCamera(const HostModel& model, const uint32_t* a) {
  return Live(model, PointerOf<CameraRecord>(a[0])) ? std::string() : "a camera without a buffer";
}

// The depth switch and the colour-depth controls work before open too.
std::string CheckControl(const HostModel& model, const uint32_t* a) {
  // The control row is marked any time, so ContractProblem does not ask for an open device; this
  // check does so itself, code by code.
  const auto code = static_cast<int32_t>(a[0]);
  return model.opened || code == 7 || code == 1001 || code == 1002 ? std::string() : "control before open";
}

std::string CheckRelease(const HostModel& model, const uint32_t* a) {
  const auto* image = PointerOf<RasterRecord>(a[0]);
  // Null pixels pass. Other pixels must be in the set TrackImage fills, and since TrackCall
  // removes freed ones, a second release of the same pixels is refused.
  return !image->pixels || model.images.count(image->pixels) ? std::string()
                                                             : "releaseImagePixels of pixels the driver did not make";
}

// A primitive slot, by what its row in the contract says it draws: inside
// the camera (and the depth buffer, for set B), and the values it looks
// tables up by inside them. The material's RampSlot picks a ramp, a shade
// of 0 to 31 (16.16) a row; the smooth fills and textured spans keep their
// shades inside by themselves.
std::string CheckPrimitive(const HostModel& model, const DeviceSlot& slot, const uint32_t* a, int handlerMask) {
  const auto* polygon = PointerOf<PolygonRecord>(a[0]);
  const int n = polygon->vertexCount;
  VertexRecord* const* v = polygon->vertices;
  const int w = model.currentWidth, h = model.currentHeight;
  // The whole camera is compared with the depth buffer, not this primitive's vertices, so even a
  // small polygon is refused when the camera is larger in either direction.
  if (slot.Has(SlotFeature::kSetB) && model.depthOn && model.depthMade &&
      (w > model.depthWidth || h > model.depthHeight))
    return "depth-tested drawing beyond the depth buffer";
  const MaterialRecord* material = polygon->material;
  // Shades are 16.16, so the fraction counts: 31.5 is 2064384 and passes, 32.0 is 2097152 and
  // fails.
  const auto shadeInRange = [](int32_t shade) { return shade >= 0 && shade < (kShadeRows << 16); };
  const PrimitiveKind kind = slot.primitive;
  const bool textured = kind == PrimitiveKind::kTextured;
  const bool vertexShades = slot.Has(SlotFeature::kVertexShaded);
  bool polygonShade = !vertexShades && !slot.Has(SlotFeature::kSmooth);
  if (textured) {
    // For textured slots the slot's features alone do not settle the shading: the material's style
    // flags, cut down by handlerMask, decide too. The polygon's shade is checked only when the
    // result is lit and not smooth.
    const TexturedStyle t = TexturedStyleOf(slot.features, material->styleFlags & handlerMask);
    polygonShade = t.lit && !t.smooth;
  }
  if (!textured && (material->colour & 0xFFFF) >= kRampSlots) return "a material colour that is no RampSlot";
  if (polygonShade && !shadeInRange(polygon->shade)) return "a polygon shade outside 0 to 31";
  // The vertex-shaded dots read the shade of each dot they draw (all but the
  // last vertex, unclipped); the outline and polyline take vertex 0's.
  const bool dots = kind == PrimitiveKind::kDots;
  for (int i = 0; vertexShades && i < (dots ? n - 1 : std::min(n, 1)); ++i)
    if (!(dots && (v[i]->clipFlags & kOutcodeBits)) && !shadeInRange(v[i]->shade))
      return Format("vertex %d's shade outside 0 to 31", i);
  switch (kind) {
    case PrimitiveKind::kFill:
    case PrimitiveKind::kTextured:
      if (n < 3) return "a polygon of fewer than 3 vertices";
      for (int i = 0; i < n; ++i)
        if (!InBounds(v[i], w, h, false)) return Format("vertex %d outside the camera", i);
      return {};
    case PrimitiveKind::kDots:
      // The last vertex is not drawn as a dot, so it may lie anywhere, as may vertices with an
      // outcode bit set.
      for (int i = 0; i + 1 < n; ++i)
        if (!(v[i]->clipFlags & kOutcodeBits) && !InBounds(v[i], w, h, true))
          return Format("dot %d outside the camera", i);
      return {};
    default: {
      // Lines: every segment the slot draws has both ends inside.
      const bool closed = kind == PrimitiveKind::kOutline;
      // An outline starts at vertex 0 to include the closing segment from the last vertex; a
      // polyline starts at 1. Four vertices give four segments or three.
      for (int i = closed ? 0 : 1; i < n; ++i) {
        const VertexRecord* p = v[i];
        const VertexRecord* q = v[i == 0 ? n - 1 : i - 1];
        // A segment is skipped only when both ends share an outcode bit. Ends with different bits
        // still count as drawn, and then both must be inside.
        const bool drawn = (p->clipFlags & q->clipFlags & kOutcodeBits) == 0;
        if (drawn && (!InBounds(p, w, h, false) || !InBounds(q, w, h, false)))
          return Format("a segment to vertex %d outside the camera", i);
      }
      return {};
    }
  }
}

// --- after a call ------------------------------------------------------------------

void TrackCreated(HostModel* m, const uint32_t* a, uint32_t answer) {
  const auto* camera = PointerOf<CameraRecord>(a[0]);
  const int width = static_cast<int>(a[1]), height = static_cast<int>(a[2]);
  if (answer == 1) {
    m->cameras[camera] = {width, height, true};
    // The depth buffer only grows here, each side by itself: 320 x 200 followed by a camera of 200
    // x 300 gives 320 x 300.
    if (!m->depthMade || width > m->depthWidth || height > m->depthHeight) {
      m->depthWidth = std::max(m->depthWidth, width);
      m->depthHeight = std::max(m->depthHeight, height);
      m->depthMade = true;
    }
  } else if (auto it = m->cameras.find(camera); it != m->cameras.end() && !camera->rowTable) {
    // A failed creation may have destroyed the camera's earlier buffer.
    it->second.live = false;
    // Without this, drawing would go on being judged against a camera that has lost its buffer.
    if (m->current == camera) m->current = nullptr;
  }
}

void TrackDestroyed(HostModel* m, const uint32_t* a, uint32_t) {
  auto it = m->cameras.find(PointerOf<CameraRecord>(a[0]));
  if (it != m->cameras.end()) it->second.live = false;
  if (m->current == PointerOf<CameraRecord>(a[0])) m->current = nullptr;
}

void TrackBegun(HostModel* m, const uint32_t* a, uint32_t) {
  const auto* camera = PointerOf<CameraRecord>(a[0]);
  auto it = m->cameras.find(camera);
  m->current = camera;
  // The smaller of the camera's present size and its buffer's is the drawing area: a 640 x 480
  // camera on a 320 x 200 buffer draws in 320 x 200. An unknown camera gets 0, so nothing fits.
  m->currentWidth = it == m->cameras.end() ? 0 : std::min(camera->width, it->second.width);
  m->currentHeight = it == m->cameras.end() ? 0 : std::min(camera->height, it->second.height);
}

// What this driver made, not what the trace says it made: the replay
// releases these if the trace does not.
template <int kImage>
void TrackImage(HostModel* m, const uint32_t* a, uint32_t answer) {
  // kImage is the argument that holds the destination image. Its pixels are read after the call,
  // once the driver has filled them in.
  if (const RasterRecord* image = PointerOf<RasterRecord>(a[kImage]); answer && image->pixels)
    m->images.insert(image->pixels);
}

void TrackControl(HostModel* m, const uint32_t* a, uint32_t answer) {
  if (static_cast<int32_t>(a[0]) != 7 || answer != 1) return;
  const bool on = a[1] != 0;
  // Switching on measures the live cameras afresh, replacing the old sizes instead of growing
  // them. Switching on again while already on changes nothing, and with no live camera the making
  // waits for TrackCreated.
  if (on && !m->depthOn) {
    int width = 0, height = 0;
    bool any = false;
    for (const auto& [camera, c] : m->cameras) {
      if (!c.live) continue;
      width = std::max(width, c.width);
      height = std::max(height, c.height);
      any = true;
    }
    if (any) {
      m->depthWidth = width;
      m->depthHeight = height;
      m->depthMade = true;
    }
  }
  if (!on) m->depthMade = false;
  m->depthOn = on;
}

// Open releases the buffer and resets its sizes; a failed one leaves
// nothing open.
void TrackOpen(HostModel* m, const uint32_t*, uint32_t answer) {
  // depthOn is left alone, so a depth switch set before open still holds; the next camera created
  // makes the buffer.
  m->opened = answer == 1;
  m->depthMade = false;
  m->depthWidth = m->depthHeight = 0;
}

void TrackClose(HostModel* m, const uint32_t*, uint32_t) {
  m->opened = false;
  m->current = nullptr;
  m->depthMade = false;
}

// --- the table -----------------------------------------------------------------------

// The rules of a slot that draws no primitive, in the contract's order.
// Every slot but those marked any time needs the device open, and a drawing
// slot (the contract's kDrawing) a live camera begun, before its own check.
struct Rules {
  // Place of the slot in DeviceRecord, by which the order of the rows is checked at compile time.
  size_t offset;
  // Skips both the open test and the test for a begun camera; the row's own check still runs.
  bool anyTime;
  // Null when the slot has no rule of its own beyond the common ones.
  Check check;
  Track track;
};

#define RAMP8_AT(field) offsetof(DeviceRecord, field)
// clang-format off
constexpr Rules kRules[] = {
  {RAMP8_AT(createCameraBuffer), false, CheckCameraSize, TrackCreated},
  {RAMP8_AT(destroyCameraBuffer), false, nullptr, TrackDestroyed},
  {RAMP8_AT(beginCamera), false, CheckBegin, TrackBegun},
  {RAMP8_AT(fillRect), false, CheckFillRect, nullptr},
  {RAMP8_AT(copyBackdropRect), false, CheckBackdrop, nullptr},
  {RAMP8_AT(clearDepthRect), false, CheckClearDepth, nullptr},
  {RAMP8_AT(convertImage), false, CheckConvert, TrackImage<1>},
  {RAMP8_AT(importBitmap), false, CheckImport, TrackImage<2>},
  {RAMP8_AT(copyCameraToRaster), false, CheckCopyCamera, nullptr},
  {RAMP8_AT(idleNotify), true, nullptr, nullptr},
  {RAMP8_AT(showCamera), false, CheckLiveCamera, nullptr},
  {RAMP8_AT(closeBase), true, nullptr, nullptr},  // does nothing once the bootstrap has run
  {RAMP8_AT(packColour), false, nullptr, nullptr},
  {RAMP8_AT(unpackColour), false, nullptr, nullptr},
  {RAMP8_AT(shiftAddColour), true, nullptr, nullptr},
  {RAMP8_AT(query), true, nullptr, nullptr},
  {RAMP8_AT(control), true, CheckControl, TrackControl},
  {RAMP8_AT(releaseImagePixels), false, CheckRelease, nullptr},
  {RAMP8_AT(setPaletteEntries), false, nullptr, nullptr},
  {RAMP8_AT(getPaletteEntries), false, nullptr, nullptr},
  {RAMP8_AT(refreshBackground), false, CheckLiveCamera, nullptr},
  {RAMP8_AT(nearestColour), false, nullptr, nullptr},
  {RAMP8_AT(open), true, nullptr, TrackOpen},
  {RAMP8_AT(probe), true, nullptr, nullptr},
  {RAMP8_AT(close), false, nullptr, TrackClose},
  {RAMP8_AT(transformVertices), false, nullptr, nullptr},
};
// clang-format on
#undef RAMP8_AT

// kRules by id; NULL for the entry, the bootstrap and the primitive slots.
struct RuleIndex {
  const Rules* of[kIdCount] = {};
};
// RecordSlotRow finds rows by position, so a row out of order would give a slot another slot's
// rules; this stops the build instead.
static_assert(RowsFollowTheContract(kRules), "one row a slot that draws no primitive, in the contract's order");
constexpr RuleIndex MakeRuleIndex() {
  RuleIndex index;
  // Ids run two ahead of kDeviceSlots, after the entry and the bootstrap. Primitive slots have no
  // row and stay null, which ContractProblem takes as the sign to call CheckPrimitive.
  for (int i = 0; i < kDeviceSlotCount; ++i)
    if (kDeviceSlots[i].primitive == PrimitiveKind::kNone) index.of[2 + i] = &kRules[RecordSlotRow(i)];
  return index;
}
constexpr RuleIndex kRuleOf = MakeRuleIndex();

}  // namespace

// The order matters: the entry and the bootstrap leave first because their null rules would be
// taken for a primitive's, and the open and camera tests come before the slot's own check, which
// may rely on the current sizes.
std::string ContractProblem(const HostModel& model, int id, const uint32_t* a, int handlerMask) {
  if (id == kIdEntry || id == kIdBootstrap) return {};
  const Rules* rules = kRuleOf.of[id];
  if (rules && rules->anyTime) return rules->check ? rules->check(model, a) : std::string();
  if (!model.opened) return "a slot called while the device is not open";
  if (kSlots[id].Has(SlotFeature::kDrawing) && !Live(model, model.current)) return "drawing with no camera begun";
  if (!rules) return CheckPrimitive(model, kDeviceSlots[id - 2], a, handlerMask);
  return rules->check ? rules->check(model, a) : std::string();
}

// Call it once the driver has answered. Freed pixels must leave the set, or the replay's wind-down
// would release them a second time.
void TrackCall(HostModel* model, int id, const uint32_t* args, uint32_t answer, const void* freed) {
  if (const Rules* rules = id >= 2 ? kRuleOf.of[id] : nullptr; rules && rules->track) rules->track(model, args, answer);
  if (freed) model->images.erase(static_cast<const uint8_t*>(freed));
}
