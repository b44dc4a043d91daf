#include "slots.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <vector>

namespace {

// The driver-read fields of each record (the driver's own fields, such as
// the row table or the output buffer, are left out: the host never writes them).
constexpr Field kContextFields[] = {{8, 12, false}};
constexpr Field kCameraFields[] = {{100, 32, false}, {136, 12, false}, {156, 8, false}, {164, 4, true},
                                   {268, 4, true},   {276, 4, false},  {544, 4, false}};
constexpr Field kRasterFields[] = {{8, 4, true}, {12, 16, false}, {36, 4, true}, {48, 4, false}};
constexpr Field kRectFields[] = {{0, 16, false}};
constexpr Field kRgbFields[] = {{0, 12, false}};
constexpr Field kMatrixFields[] = {{8, 12, false}, {24, 12, false}, {40, 12, false}, {56, 12, false}};
constexpr Field kPolygonFields[] = {{8, 4, true}, {12, 4, false}, {66, 1, false}};
constexpr Field kPolygonShadedFields[] = {{8, 4, true}, {12, 4, false}, {66, 1, false}};
constexpr Field kMaterialFields[] = {{12, 1, false}, {16, 4, false}, {32, 1, false}};
constexpr Field kMaterialTexturedFields[] = {{12, 1, false}, {16, 4, false}, {32, 1, false}, {36, 4, true}};
constexpr Field kTextureFields[] = {{12, 4, true}};
// Everything the drawing slots read: cameraZ, the screen values, outcodes,
// shade and texture coordinates.
constexpr Field kVertexFields[] = {{20, 16, false}, {48, 1, false}, {64, 4, false}, {76, 8, false}};
constexpr Field kStretchFields[] = {{0, 8, false}, {8, 4, true}};

}  // namespace

// The driver writes cameras (the background index), rasters (the buffer it
// makes, the flags) and the polygons of the vertex-shade lines (their
// shade); vertices only through transformVertices, whose array is a region
// of its own.
#define RAMP8_LAYOUT(name, extent, written)                                                         \
  const Layout kLayout##name = {#name, extent, k##name##Fields, static_cast<int>(std::size(k##name##Fields)), \
                                written}
RAMP8_LAYOUT(Context, sizeof(HostContext), false);
RAMP8_LAYOUT(Camera, sizeof(CameraRecord), true);
RAMP8_LAYOUT(Raster, sizeof(RasterRecord), true);
RAMP8_LAYOUT(Rect, sizeof(RectRecord), false);
RAMP8_LAYOUT(Rgb, sizeof(RgbRecord), false);
RAMP8_LAYOUT(Matrix, sizeof(MatrixRecord), false);
RAMP8_LAYOUT(Polygon, offsetof(PolygonRecord, vertices), false);
RAMP8_LAYOUT(PolygonShaded, offsetof(PolygonRecord, vertices), true);
RAMP8_LAYOUT(Material, sizeof(MaterialRecord), false);
RAMP8_LAYOUT(MaterialTextured, sizeof(MaterialRecord), false);
RAMP8_LAYOUT(Texture, sizeof(TextureRecord), false);
RAMP8_LAYOUT(Vertex, 84, false);
RAMP8_LAYOUT(Stretch, 12, false);
#undef RAMP8_LAYOUT

// Records the walk only needs to lie in recorded memory.
const Layout kLayoutDevice = {"Device", sizeof(DeviceRecord), nullptr, 0, false};
const Layout kLayoutBitmapSource = {"BitmapSource", sizeof(BitmapSource), nullptr, 0, false};

namespace {

template <typename T>
T* Pointer(uint32_t word) {
  return reinterpret_cast<T*>(static_cast<uintptr_t>(word));
}

bool WalkCameraAndRaster(Visitor& v, const CameraRecord* camera) {
  return v.Record(camera, kLayoutCamera) && v.Record(camera->raster, kLayoutRaster);
}

// An image's pixel block: rows of stride bytes from its lowest address.
bool WalkImage(Visitor& v, const RasterRecord* image, int32_t height, Use use) {
  uint32_t bytes;
  if (!image->pixels || !ImageBytes(image->stride, height, &bytes)) return false;
  return bytes == 0 || v.Region(ImageLowest(image->pixels, image->stride, height), bytes, use);
}

bool WalkNothing(Visitor&, WalkState&, const uint32_t*) { return true; }

bool WalkEntry(Visitor& v, WalkState&, const uint32_t* a) {
  auto* context = Pointer<HostContext>(a[2]);
  if (!v.Record(context, kLayoutContext)) return false;
  // The whole context: the device record inside it is the driver's to fill.
  if (!v.Region(context, sizeof(HostContext), Use::kWrite)) return false;
  return !a[1] || v.Region(Pointer<char>(a[1]), 24, Use::kWrite);
}

bool WalkBootstrap(Visitor& v, WalkState&, const uint32_t* a) { return v.Record(Pointer<void>(a[1]), kLayoutDevice); }

bool WalkCreateCamera(Visitor& v, WalkState&, const uint32_t* a) {
  auto* camera = Pointer<CameraRecord>(a[0]);
  if (!WalkCameraAndRaster(v, camera)) return false;
  // A host-owned buffer: the pixels the driver will draw into are the host's.
  return camera->ownsBuffer || WalkImage(v, camera->raster, camera->raster->height, Use::kRead);
}

bool WalkCamera(Visitor& v, WalkState&, const uint32_t* a) {
  return WalkCameraAndRaster(v, Pointer<CameraRecord>(a[0]));
}

bool WalkBeginCamera(Visitor& v, WalkState& state, const uint32_t* a) {
  auto* camera = Pointer<CameraRecord>(a[0]);
  if (!WalkCameraAndRaster(v, camera)) return false;
  state.handlerMask = (~camera->projection & 2) | 5;
  // A row table rebuilt over the host's pixels: drawing goes there next.
  const RasterRecord* raster = camera->raster;
  return camera->ownsBuffer || !(raster->flags & kRasterRebuildRows) ||
         WalkImage(v, raster, raster->height, Use::kRead);
}

bool WalkFillRect(Visitor& v, WalkState&, const uint32_t* a) {
  return v.Record(Pointer<CameraRecord>(a[0]), kLayoutCamera) && v.Record(Pointer<RectRecord>(a[1]), kLayoutRect);
}

bool WalkCopyBackdrop(Visitor& v, WalkState&, const uint32_t* a) {
  auto* camera = Pointer<CameraRecord>(a[0]);
  if (!v.Record(camera, kLayoutCamera) || !v.Record(Pointer<RectRecord>(a[1]), kLayoutRect)) return false;
  const RasterRecord* backdrop = camera->backdrop;
  if (!backdrop) return true;  // the driver does nothing without one
  return v.Record(backdrop, kLayoutRaster) && (!backdrop->pixels || WalkImage(v, backdrop, backdrop->height, Use::kRead));
}

bool WalkShow(Visitor& v, WalkState&, const uint32_t* a) {
  return WalkCameraAndRaster(v, Pointer<CameraRecord>(a[0])) && v.Record(Pointer<RectRecord>(a[1]), kLayoutRect);
}

bool WalkRect(Visitor& v, WalkState&, const uint32_t* a) { return v.Record(Pointer<RectRecord>(a[0]), kLayoutRect); }

bool WalkConvertImage(Visitor& v, WalkState&, const uint32_t* a) {
  auto* source = Pointer<RasterRecord>(a[0]);
  if (!v.Record(source, kLayoutRaster) || !v.Record(Pointer<RasterRecord>(a[1]), kLayoutRaster)) return false;
  // An empty image is converted without reading pixels or palette.
  if (source->width <= 0 || source->height <= 0) return true;
  if (source->stride != 0 && !WalkImage(v, source, source->height, Use::kRead)) return false;
  return source->depth != 8 || v.Region(source->palette, 768, Use::kRead);
}

bool WalkImportBitmap(Visitor& v, WalkState&, const uint32_t* a) {
  auto* source = Pointer<BitmapSource>(a[0]);
  auto* image = Pointer<RasterRecord>(a[2]);
  if (!v.Record(source, kLayoutBitmapSource) || !v.Bitmap(source) || !v.Record(image, kLayoutRaster)) return false;
  // The driver writes the colours the bitmap has, no more: the rest is the host's.
  return !image->palette || v.Region(image->palette, 768, Use::kReadWrite);
}

bool WalkCopyCameraToRaster(Visitor& v, WalkState&, const uint32_t* a) {
  auto* camera = Pointer<CameraRecord>(a[0]);
  auto* dest = Pointer<RasterRecord>(a[1]);
  if (!WalkCameraAndRaster(v, camera) || !v.Record(dest, kLayoutRaster)) return false;
  if (!camera->raster->pixels || !dest->pixels) return true;  // answers NULL, copies nothing
  return WalkImage(v, camera->raster, camera->height, Use::kRead) && WalkImage(v, dest, camera->height, Use::kWrite);
}

// Offsets within a set: set B's are set A's plus 256.
constexpr int InSetA(int offset) { return offset >= 320 ? offset - 256 : offset; }
constexpr bool SlotIsTextured(int offset) { return InSetA(offset) >= 144; }

template <int kOffset>
bool WalkPrimitive(Visitor& v, WalkState& state, const uint32_t* a) {
  auto* polygon = Pointer<PolygonRecord>(a[0]);
  constexpr bool shaded = InSetA(kOffset) == 84 || InSetA(kOffset) == 100;  // they store vertex 0's shade
  if (!v.Record(polygon, shaded ? kLayoutPolygonShaded : kLayoutPolygon)) return false;
  const int n = polygon->vertexCount;
  VertexRecord* const* corners = polygon->vertices;
  if (!v.Pointers(corners, n)) return false;
  constexpr bool textured = SlotIsTextured(kOffset);
  const MaterialRecord* material = polygon->material;
  if (!v.Record(material, textured ? kLayoutMaterialTextured : kLayoutMaterial)) return false;
  if (textured) {
    const TextureRecord* texture = material->texture;
    if (!v.Record(texture, kLayoutTexture) ||
        !v.Region(texture->texels, TexelBytes(kOffset, material->styleFlags, state.handlerMask), Use::kRead))
      return false;
  }
  for (int i = 0; i < n; ++i)
    if (!v.Record(corners[i], kLayoutVertex)) return false;
  return true;
}

bool WalkPackColour(Visitor& v, WalkState&, const uint32_t* a) { return v.Record(Pointer<RgbRecord>(a[0]), kLayoutRgb); }

bool WalkUnpackColour(Visitor& v, WalkState&, const uint32_t* a) {
  // Left as it was at depths the driver does not unpack.
  return v.Region(Pointer<RgbRecord>(a[1]), sizeof(RgbRecord), Use::kReadWrite);
}

bool WalkQuery(Visitor& v, WalkState&, const uint32_t* a) {
  const auto size = static_cast<int32_t>(a[2]);
  if (!a[1] || size <= 0) return true;
  return v.Region(Pointer<void>(a[1]), static_cast<uint32_t>(std::min(size, 4)), Use::kWrite);
}

bool WalkControl(Visitor& v, WalkState&, const uint32_t* a) {
  const int code = static_cast<int32_t>(a[0]);
  const auto size = static_cast<int32_t>(a[3]);
  auto* data = Pointer<uint32_t>(a[2]);
  // The depth buffer is sized over the camera buffers the driver made, not
  // over the host's list.
  if (code == 7) return true;
  if (!data || size <= 0) return true;
  if (code == 1000 && size == 12) {
    // The stretch size names a camera: its buffer is the driver's.
    if (!v.Record(data, kLayoutStretch)) return false;
    auto* camera = Pointer<CameraRecord>(data[2]);
    return !camera || WalkCameraAndRaster(v, camera);
  }
  return v.Region(data, static_cast<uint32_t>(std::min(size, kMaxControlData)), Use::kReadWrite);
}

bool WalkImage1(Visitor& v, WalkState&, const uint32_t* a) { return v.Record(Pointer<RasterRecord>(a[0]), kLayoutRaster); }

bool WalkSetPalette(Visitor& v, WalkState&, const uint32_t* a) {
  const auto count = static_cast<int32_t>(a[1]);
  if (count <= 0 || count > 256) return true;
  return v.Region(Pointer<uint8_t>(a[2]), 4 * static_cast<uint32_t>(count), Use::kRead);
}

bool WalkGetPalette(Visitor& v, WalkState&, const uint32_t* a) {
  const auto start = static_cast<int32_t>(a[0]), count = static_cast<int32_t>(a[1]);
  if (start < 0 || count < 1 || count > 256 - start) return true;
  return v.Region(Pointer<uint8_t>(a[2]), 4 * static_cast<uint32_t>(count), Use::kWrite);
}

bool WalkNearest(Visitor& v, WalkState&, const uint32_t* a) { return v.Region(Pointer<uint8_t>(a[0]), 3, Use::kRead); }

bool WalkOptions(Visitor& v, const uint32_t count, const uint32_t options) {
  const auto n = static_cast<int32_t>(count);
  if (n <= 0) return true;
  if (n > kMaxOptions) return false;
  // The driver marks the options it takes.
  return v.Region(Pointer<OpenOption>(options), 8 * static_cast<uint32_t>(n), Use::kReadWrite);
}

bool WalkOpen(Visitor& v, WalkState&, const uint32_t* a) {
  return v.Record(Pointer<void>(a[0]), kLayoutDevice) && WalkOptions(v, a[2], a[3]);
}

bool WalkProbe(Visitor& v, WalkState&, const uint32_t* a) { return WalkOptions(v, a[2], a[3]); }

bool WalkTransform(Visitor& v, WalkState&, const uint32_t* a) {
  const auto count = static_cast<int32_t>(a[1]);
  if (count < 0 || count > kMaxVertices) return false;
  if (count > 0 && !v.Region(Pointer<VertexRecord>(a[0]), 92 * static_cast<uint32_t>(count), Use::kReadWrite))
    return false;
  return v.Record(Pointer<MatrixRecord>(a[2]), kLayoutMatrix) && v.Record(Pointer<CameraRecord>(a[3]), kLayoutCamera);
}

// --- digests ------------------------------------------------------------------

void DigestRasterShape(Digest& d, const RasterRecord* r) {
  const int32_t shape[5] = {r->width, r->height, r->depth, r->stride, r->flags};
  d.Add(shape, sizeof shape);
}

void DigestImagePixels(Digest& d, const RasterRecord* r) {
  uint32_t bytes;
  if (r->pixels && ImageBytes(r->stride, r->height, &bytes) && bytes)
    d.Add(ImageLowest(r->pixels, r->stride, r->height), bytes);
}

void DigestEntry(Digest& d, const uint32_t* a, uint32_t) {
  const char* list = Pointer<char>(a[1]);
  if (list) d.Add(list, strnlen(list, 24));
}

void DigestCreateCamera(Digest& d, const uint32_t* a, uint32_t) {
  DigestRasterShape(d, Pointer<CameraRecord>(a[0])->raster);
}

void DigestBeginCamera(Digest& d, const uint32_t* a, uint32_t) { d.AddWord(Pointer<CameraRecord>(a[0])->raster->flags); }

void DigestConvert(Digest& d, const uint32_t* a, uint32_t answer) {
  const auto* dest = Pointer<RasterRecord>(a[1]);
  DigestRasterShape(d, dest);
  if (answer) DigestImagePixels(d, dest);
}

void DigestImport(Digest& d, const uint32_t* a, uint32_t answer) {
  const auto* image = Pointer<RasterRecord>(a[2]);
  DigestRasterShape(d, image);
  if (!answer) return;
  DigestImagePixels(d, image);
  if (image->palette) d.Add(image->palette, 768);
}

void DigestCopyCamera(Digest& d, const uint32_t* a, uint32_t answer) {
  const auto* camera = Pointer<CameraRecord>(a[0]);
  const auto* dest = Pointer<RasterRecord>(a[1]);
  if (!answer || camera->width <= 0) return;
  for (int y = 0; y < camera->height; ++y) d.Add(dest->pixels + static_cast<ptrdiff_t>(y) * dest->stride, camera->width);
}

void DigestPolygonShade(Digest& d, const uint32_t* a, uint32_t) { d.AddWord(Pointer<PolygonRecord>(a[0])->shade); }

void DigestUnpack(Digest& d, const uint32_t* a, uint32_t) { d.Add(Pointer<RgbRecord>(a[1]), sizeof(RgbRecord)); }

void DigestQuery(Digest& d, const uint32_t* a, uint32_t answer) {
  if (answer != 1 || !a[1] || static_cast<int32_t>(a[2]) < 4) return;
  const auto code = static_cast<int32_t>(a[0]);
  uint32_t value;
  std::memcpy(&value, Pointer<void>(a[1]), 4);
  if (code == 4) return;  // a palette handle
  if (code == 12) {
    // A pointer to a constant string: its text is the answer.
    const char* text = Pointer<char>(value);
    if (text) d.Add(text, strnlen(text, 64));
    return;
  }
  d.AddWord(value);
}

void DigestControl(Digest& d, const uint32_t* a, uint32_t) {
  const auto code = static_cast<int32_t>(a[0]);
  const auto size = static_cast<int32_t>(a[3]);
  if (!a[2] || size <= 0 || code == 7) return;
  // The stretch size's third word is a camera address: not an output.
  const int bytes = code == 1000 ? std::min(size, 8) : std::min(size, kMaxControlData);
  d.Add(Pointer<void>(a[2]), static_cast<size_t>(bytes));
}

// The red, green and blue of count 4-byte entries, in one piece.
void DigestColours(Digest& d, const uint8_t* entries, uint32_t count) {
  uint8_t rgb[256 * 3];
  for (uint32_t i = 0; i < count; ++i) std::memcpy(rgb + 3 * i, entries + 4 * i, 3);
  d.Add(rgb, 3 * count);
}

void DigestGetPalette(Digest& d, const uint32_t* a, uint32_t answer) {
  if (answer) DigestColours(d, Pointer<uint8_t>(a[2]), a[1]);
}

void DigestRefresh(Digest& d, const uint32_t* a, uint32_t) { d.AddWord(Pointer<CameraRecord>(a[0])->backgroundIndex); }

void DigestOptions(Digest& d, uint32_t count, uint32_t options) {
  const auto n = static_cast<int32_t>(count);
  const auto* o = Pointer<OpenOption>(options);
  for (int i = 0; i < n && i < kMaxOptions; ++i) d.AddWord(o[i].code);
}

void DigestOpen(Digest& d, const uint32_t* a, uint32_t) { DigestOptions(d, a[2], a[3]); }

void DigestTransform(Digest& d, const uint32_t* a, uint32_t) {
  const auto* v = Pointer<VertexRecord>(a[0]);
  const auto count = static_cast<int32_t>(a[1]);
  // cameraX .. screenZ and the outcodes of every vertex, in one piece.
  std::vector<uint8_t> outputs(25 * static_cast<size_t>(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    std::memcpy(&outputs[25 * i], reinterpret_cast<const uint8_t*>(&v[i]) + 12, 24);
    outputs[25 * i + 24] = v[i].clipFlags;
  }
  d.Add(outputs.data(), outputs.size());
}

constexpr Arg I = Arg::kInt, P = Arg::kPointer, W = Arg::kWindow;

#define RAMP8_PRIMITIVE(set, offset, name, digest)                                                      \
  {set "." name, offset, 2, {P, I}, {"polygon", "flag"}, Answer::kValue, true, WalkPrimitive<offset>, digest}

#define RAMP8_PRIMITIVE_SET(set, base)                                              \
  RAMP8_PRIMITIVE(set, base + 64, "dots", nullptr),                                 \
  RAMP8_PRIMITIVE(set, base + 68, "dotsVertexShade", nullptr),                      \
  RAMP8_PRIMITIVE(set, base + 80, "outline", nullptr),                              \
  RAMP8_PRIMITIVE(set, base + 84, "outlineVertexShade", DigestPolygonShade),        \
  RAMP8_PRIMITIVE(set, base + 96, "polyline", nullptr),                             \
  RAMP8_PRIMITIVE(set, base + 100, "polylineVertexShade", DigestPolygonShade),      \
  RAMP8_PRIMITIVE(set, base + 112, "fill", nullptr),                                \
  RAMP8_PRIMITIVE(set, base + 116, "fillSmooth", nullptr),                          \
  RAMP8_PRIMITIVE(set, base + 120, "fillScreenDoor", nullptr),                      \
  RAMP8_PRIMITIVE(set, base + 124, "fillScreenDoorSmooth", nullptr),                \
  RAMP8_PRIMITIVE(set, base + 144, "textured", nullptr),                            \
  RAMP8_PRIMITIVE(set, base + 148, "texturedSmooth", nullptr),                      \
  RAMP8_PRIMITIVE(set, base + 152, "texturedScreenDoor", nullptr),                  \
  RAMP8_PRIMITIVE(set, base + 156, "texturedScreenDoorSmooth", nullptr)

}  // namespace

// clang-format off
constexpr SlotInfo kSlots[kSlotCount] = {
  {"_zpdevdebug", -1, 3, {P, P, P}, {"name", "list", "context"}, Answer::kNonNull, false, WalkEntry, DigestEntry},
  {"bootstrap", -1, 2, {I, P}, {"entry", "device"}, Answer::kValue, false, WalkBootstrap, nullptr},
  {"createCameraBuffer", 24, 3, {P, I, I}, {"camera", "width", "height"}, Answer::kValue, false, WalkCreateCamera, DigestCreateCamera},
  {"destroyCameraBuffer", 28, 1, {P}, {"camera"}, Answer::kNone, false, WalkCamera, nullptr},
  {"beginCamera", 32, 2, {P, I}, {"camera", "ignored"}, Answer::kIgnored, false, WalkBeginCamera, DigestBeginCamera},
  {"fillRect", 36, 2, {P, P}, {"camera", "rect"}, Answer::kIgnored, true, WalkFillRect, nullptr},
  {"copyBackdropRect", 40, 4, {P, P, I, I}, {"camera", "source", "x", "y"}, Answer::kNone, true, WalkCopyBackdrop, nullptr},
  {"clearDepthRect", 44, 1, {P}, {"rect"}, Answer::kNone, true, WalkRect, nullptr},
  {"convertImage", 52, 3, {P, P, I}, {"source", "destination", "flags"}, Answer::kDestination, false, WalkConvertImage, DigestConvert},
  {"importBitmap", 56, 3, {P, I, P}, {"source", "flags", "image"}, Answer::kValue, false, WalkImportBitmap, DigestImport},
  {"copyCameraToRaster", 60, 2, {P, P}, {"camera", "destination"}, Answer::kDestination, false, WalkCopyCameraToRaster, DigestCopyCamera},
  RAMP8_PRIMITIVE_SET("setA", 0),
  RAMP8_PRIMITIVE_SET("setB", 256),
  {"idleNotify", 576, 1, {I}, {"value"}, Answer::kNone, false, WalkNothing, nullptr},
  {"showCamera", 580, 3, {P, P, W}, {"camera", "rect", "window"}, Answer::kValue, false, WalkShow, nullptr},
  {"closeBase", 584, 0, {}, {}, Answer::kNone, false, WalkNothing, nullptr},
  {"packColour", 588, 1, {P}, {"rgb"}, Answer::kValue, false, WalkPackColour, nullptr},
  {"unpackColour", 592, 2, {I, P}, {"packed", "out"}, Answer::kNone, false, WalkUnpackColour, DigestUnpack},
  {"shiftAddColour", 596, 2, {I, I}, {"a", "b"}, Answer::kValue, false, WalkNothing, nullptr},
  {"query", 600, 3, {I, P, I}, {"code", "out", "outSize"}, Answer::kValue, false, WalkQuery, DigestQuery},
  {"control", 604, 4, {I, I, P, I}, {"code", "value", "data", "dataSize"}, Answer::kValue, false, WalkControl, DigestControl},
  {"releaseImagePixels", 608, 1, {P}, {"image"}, Answer::kNone, false, WalkImage1, nullptr},
  {"setPaletteEntries", 612, 3, {I, I, P}, {"start", "count", "entries"}, Answer::kValue, false, WalkSetPalette, nullptr},
  {"getPaletteEntries", 616, 3, {I, I, P}, {"start", "count", "entries"}, Answer::kValue, false, WalkGetPalette, DigestGetPalette},
  {"refreshBackground", 620, 1, {P}, {"camera"}, Answer::kNone, false, WalkCamera, DigestRefresh},
  {"nearestColour", 624, 1, {P}, {"rgb"}, Answer::kValue, false, WalkNearest, nullptr},
  {"open", 628, 4, {P, I, I, P}, {"device", "ignored", "optionCount", "options"}, Answer::kValue, false, WalkOpen, DigestOpen},
  {"probe", 632, 4, {I, I, I, P}, {"ignored", "ignored", "optionCount", "options"}, Answer::kValue, false, WalkProbe, DigestOpen},
  {"close", 636, 1, {I}, {"ignored"}, Answer::kValue, false, WalkNothing, nullptr},
  {"transformVertices", 640, 5, {P, I, P, P, I}, {"first", "count", "matrix", "camera", "mode"}, Answer::kNone, true, WalkTransform, DigestTransform},
};
// clang-format on
#undef RAMP8_PRIMITIVE_SET
#undef RAMP8_PRIMITIVE

static_assert(kSlotCount == sizeof kSlots / sizeof kSlots[0]);
constexpr bool ArgCountsAgree() {
  for (int s = 0; s < kSlotCount; ++s)
    if (kSlots[s].argCount != kSlotArgCounts[s]) return false;
  return true;
}
static_assert(ArgCountsAgree());
static_assert(kSlots[kSlotShowCamera].offset == 580 && kSlots[kSlotUnpackColour].offset == 592);
static_assert(kSlots[kSlotQuery].offset == 600 && kSlots[kSlotControl].offset == 604);
static_assert(kSlots[kSlotGetPaletteEntries].offset == 616 && kSlots[kSlotNearestColour].offset == 624);
static_assert(kSlots[kSlotOpen].offset == 628 && kSlots[kSlotClose].offset == 636);
static_assert(kSlots[kSlotTransformVertices].offset == 640 && kSlots[2 + 9 + 14].offset == 320);

bool WalkCall(Visitor& visitor, WalkState& state, int slot, const uint32_t* args) {
  // Palette rebuilds read the ramp base colour: any call but a drawing one may rebuild.
  if (slot != kSlotEntry && !kSlots[slot].drawing && state.context && !visitor.Record(state.context, kLayoutContext))
    return false;
  return kSlots[slot].walk(visitor, state, args);
}

int SlotAtOffset(int offset) {
  for (int s = 2; s < kSlotCount; ++s)
    if (kSlots[s].offset == offset) return s;
  return -1;
}

uint32_t NormalizedAnswer(int slot, const uint32_t* args, uint32_t answer) {
  switch (kSlots[slot].answer) {
    case Answer::kValue: return answer;
    case Answer::kDestination: return answer == 0 ? 0 : answer == args[1] ? 1 : 2;
    case Answer::kNonNull: return answer != 0;
    default: return 0;
  }
}

uint32_t CallSlot(const void* routine, int argCount, const uint32_t* a) {
  typedef uint32_t(SLOT * F0)();
  typedef uint32_t(SLOT * F1)(uint32_t);
  typedef uint32_t(SLOT * F2)(uint32_t, uint32_t);
  typedef uint32_t(SLOT * F3)(uint32_t, uint32_t, uint32_t);
  typedef uint32_t(SLOT * F4)(uint32_t, uint32_t, uint32_t, uint32_t);
  typedef uint32_t(SLOT * F5)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
  switch (argCount) {
    case 0: return reinterpret_cast<F0>(routine)();
    case 1: return reinterpret_cast<F1>(routine)(a[0]);
    case 2: return reinterpret_cast<F2>(routine)(a[0], a[1]);
    case 3: return reinterpret_cast<F3>(routine)(a[0], a[1], a[2]);
    case 4: return reinterpret_cast<F4>(routine)(a[0], a[1], a[2], a[3]);
    default: return reinterpret_cast<F5>(routine)(a[0], a[1], a[2], a[3], a[4]);
  }
}

RectRecord ShownRect(const CameraRecord* camera, const RectRecord* rect) {
  const int64_t x0 = std::max(rect->x, 0), y0 = std::max(rect->y, 0);
  const int64_t x1 = std::min<int64_t>(int64_t{rect->x} + std::max(rect->width, 0), camera->width);
  const int64_t y1 = std::min<int64_t>(int64_t{rect->y} + std::max(rect->height, 0), camera->height);
  if (x1 <= x0 || y1 <= y0) return {0, 0, 0, 0};
  return {static_cast<int32_t>(x0), static_cast<int32_t>(y0), static_cast<int32_t>(x1 - x0),
          static_cast<int32_t>(y1 - y0)};
}

uint32_t FrameDigest(const CameraRecord* camera, const RectRecord* rect, const uint8_t* palette) {
  Digest d;
  const RectRecord shown = ShownRect(camera, rect);
  d.Add(&shown, sizeof shown);
  const RasterRecord* raster = camera->raster;
  if (raster && raster->pixels && shown.width > 0 && raster->depth == 8)
    for (int y = shown.y; y < shown.y + shown.height; ++y)
      d.Add(raster->pixels + static_cast<ptrdiff_t>(y) * raster->stride + shown.x, shown.width);
  DigestColours(d, palette, 256);
  return d.Value();
}

bool DriverBlockMade(int slot, const uint32_t* a, uint32_t answer, DriverBlock* block) {
  RasterRecord* r;
  switch (kSlots[slot].offset) {
    case 24: {
      auto* camera = Pointer<CameraRecord>(a[0]);
      if (answer != 1 || !camera->ownsBuffer) return false;
      r = camera->raster;
      break;
    }
    case 52: r = answer ? Pointer<RasterRecord>(a[1]) : nullptr; break;
    case 56: r = answer ? Pointer<RasterRecord>(a[2]) : nullptr; break;
    default: return false;
  }
  uint32_t bytes;
  if (!r || !r->pixels || !ImageBytes(r->stride, r->height, &bytes) || !bytes) return false;
  block->field = &r->pixels;
  block->low = static_cast<uint32_t>(r->pixels - ImageLowest(r->pixels, r->stride, r->height));
  block->extent = bytes;
  return true;
}

const void* DriverBlockFreed(int slot, const uint32_t* a) {
  switch (kSlots[slot].offset) {
    case 28: {
      const auto* camera = Pointer<CameraRecord>(a[0]);
      return camera && camera->ownsBuffer && camera->raster ? camera->raster->pixels : nullptr;
    }
    case 608: {
      const auto* image = Pointer<RasterRecord>(a[0]);
      return image ? image->pixels : nullptr;
    }
    default: return nullptr;
  }
}

uint32_t TexelBytes(int offset, int style, int handlerMask) {
  const int kind = (InSetA(offset) - 144) / 4;  // 0 flat, 1 smooth, 2 screen door, 3 both
  const bool smoothGroup = kind & 1, screenDoor = kind & 2;
  const int s = style & handlerMask & 7;
  const bool lit = s & 1, perspective = s & 2, jitter = (s & 4) && !(lit && smoothGroup);
  // The screen-door spans and the jittered and smooth-lit affine spans read
  // 256 x 256 texels; the fast affine and the perspective spans 128 x 128.
  const bool wide = screenDoor || (!perspective && (jitter || (lit && smoothGroup)));
  return wide ? 256 * 256 : 128 * 128;
}

bool ImageBytes(int32_t stride, int32_t height, uint32_t* bytes) {
  *bytes = 0;
  if (height <= 0 || stride == 0) return true;
  const uint64_t n = static_cast<uint64_t>(stride < 0 ? -static_cast<int64_t>(stride) : stride) *
                     static_cast<uint64_t>(height);
  if (n > kMaxRegionBytes) return false;
  *bytes = static_cast<uint32_t>(n);
  return true;
}
