// The walks of the slots (walks.h) and the record layouts they visit.
#include "walks.h"

#include <algorithm>
#include <iterator>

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

bool WalkCameraAndRaster(Visitor& v, const CameraRecord* camera) {
  return v.Record(camera, kLayoutCamera) && v.Record(camera->raster, kLayoutRaster);
}

// An image's pixel block: rows of stride bytes from its lowest address.
bool WalkPixels(Visitor& v, const RasterRecord* image, int32_t height, Use use) {
  uint32_t bytes;
  if (!image->pixels || !ImageBytes(image->stride, height, &bytes)) return false;
  return bytes == 0 || v.Region(ImageLowest(image->pixels, image->stride, height), bytes, use);
}

}  // namespace

bool WalkNothing(Visitor&, WalkState&, const uint32_t*) { return true; }

bool WalkEntry(Visitor& v, WalkState&, const uint32_t* a) {
  auto* context = PointerOf<HostContext>(a[2]);
  if (!v.Record(context, kLayoutContext)) return false;
  // The whole context: the device record inside it is the driver's to fill.
  if (!v.Region(context, sizeof(HostContext), Use::kWrite)) return false;
  return !a[1] || v.Region(PointerOf<char>(a[1]), 24, Use::kWrite);
}

bool WalkBootstrap(Visitor& v, WalkState&, const uint32_t* a) { return v.Record(PointerOf<void>(a[1]), kLayoutDevice); }

bool WalkCreateCamera(Visitor& v, WalkState&, const uint32_t* a) {
  auto* camera = PointerOf<CameraRecord>(a[0]);
  if (!WalkCameraAndRaster(v, camera)) return false;
  // A host-owned buffer: the pixels the driver will draw into are the host's.
  return camera->ownsBuffer || WalkPixels(v, camera->raster, camera->raster->height, Use::kRead);
}

bool WalkCamera(Visitor& v, WalkState&, const uint32_t* a) {
  return WalkCameraAndRaster(v, PointerOf<CameraRecord>(a[0]));
}

bool WalkBeginCamera(Visitor& v, WalkState& state, const uint32_t* a) {
  auto* camera = PointerOf<CameraRecord>(a[0]);
  if (!WalkCameraAndRaster(v, camera)) return false;
  state.handlerMask = HandlerMaskOf(camera->projection);
  // A row table rebuilt over the host's pixels: drawing goes there next.
  const RasterRecord* raster = camera->raster;
  return camera->ownsBuffer || !(raster->flags & kRasterRebuildRows) ||
         WalkPixels(v, raster, raster->height, Use::kRead);
}

bool WalkFillRect(Visitor& v, WalkState&, const uint32_t* a) {
  return v.Record(PointerOf<CameraRecord>(a[0]), kLayoutCamera) && v.Record(PointerOf<RectRecord>(a[1]), kLayoutRect);
}

bool WalkCopyBackdrop(Visitor& v, WalkState&, const uint32_t* a) {
  auto* camera = PointerOf<CameraRecord>(a[0]);
  if (!v.Record(camera, kLayoutCamera) || !v.Record(PointerOf<RectRecord>(a[1]), kLayoutRect)) return false;
  const RasterRecord* backdrop = camera->backdrop;
  if (!backdrop) return true;  // the driver does nothing without one
  return v.Record(backdrop, kLayoutRaster) && (!backdrop->pixels || WalkPixels(v, backdrop, backdrop->height, Use::kRead));
}

bool WalkShow(Visitor& v, WalkState&, const uint32_t* a) {
  return WalkCameraAndRaster(v, PointerOf<CameraRecord>(a[0])) && v.Record(PointerOf<RectRecord>(a[1]), kLayoutRect);
}

bool WalkRect(Visitor& v, WalkState&, const uint32_t* a) { return v.Record(PointerOf<RectRecord>(a[0]), kLayoutRect); }

bool WalkConvertImage(Visitor& v, WalkState&, const uint32_t* a) {
  auto* source = PointerOf<RasterRecord>(a[0]);
  if (!v.Record(source, kLayoutRaster) || !v.Record(PointerOf<RasterRecord>(a[1]), kLayoutRaster)) return false;
  // An empty image is converted without reading pixels or palette.
  if (source->width <= 0 || source->height <= 0) return true;
  if (source->stride != 0 && !WalkPixels(v, source, source->height, Use::kRead)) return false;
  return source->depth != 8 || v.Region(source->palette, 768, Use::kRead);
}

bool WalkImportBitmap(Visitor& v, WalkState&, const uint32_t* a) {
  auto* source = PointerOf<BitmapSource>(a[0]);
  auto* image = PointerOf<RasterRecord>(a[2]);
  if (!v.Record(source, kLayoutBitmapSource) || !v.Bitmap(source) || !v.Record(image, kLayoutRaster)) return false;
  // The driver writes the colours the bitmap has, no more: the rest is the host's.
  return !image->palette || v.Region(image->palette, 768, Use::kReadWrite);
}

bool WalkCopyCameraToRaster(Visitor& v, WalkState&, const uint32_t* a) {
  auto* camera = PointerOf<CameraRecord>(a[0]);
  auto* dest = PointerOf<RasterRecord>(a[1]);
  if (!WalkCameraAndRaster(v, camera) || !v.Record(dest, kLayoutRaster)) return false;
  if (!camera->raster->pixels || !dest->pixels) return true;  // answers NULL, copies nothing
  return WalkPixels(v, camera->raster, camera->height, Use::kRead) && WalkPixels(v, dest, camera->height, Use::kWrite);
}

bool WalkPrimitive(Visitor& v, WalkState& state, const DeviceSlot& slot, const uint32_t* a) {
  auto* polygon = PointerOf<PolygonRecord>(a[0]);
  if (!v.Record(polygon, LeavesPolygonShade(slot) ? kLayoutPolygonShaded : kLayoutPolygon)) return false;
  const int n = polygon->vertexCount;
  VertexRecord* const* corners = polygon->vertices;
  if (!v.Pointers(corners, n)) return false;
  const bool textured = slot.primitive == PrimitiveKind::kTextured;
  const MaterialRecord* material = polygon->material;
  if (!v.Record(material, textured ? kLayoutMaterialTextured : kLayoutMaterial)) return false;
  if (textured) {
    const TextureRecord* texture = material->texture;
    const TexelLayout layout = TexelLayoutFor(slot.offset, material->styleFlags, state.handlerMask);
    if (!v.Record(texture, kLayoutTexture) || !v.Region(texture->texels, layout.bytes(), Use::kRead)) return false;
  }
  for (int i = 0; i < n; ++i)
    if (!v.Record(corners[i], kLayoutVertex)) return false;
  return true;
}

bool WalkPackColour(Visitor& v, WalkState&, const uint32_t* a) { return v.Record(PointerOf<RgbRecord>(a[0]), kLayoutRgb); }

bool WalkUnpackColour(Visitor& v, WalkState&, const uint32_t* a) {
  // Left as it was at depths the driver does not unpack.
  return v.Region(PointerOf<RgbRecord>(a[1]), sizeof(RgbRecord), Use::kReadWrite);
}

bool WalkQuery(Visitor& v, WalkState&, const uint32_t* a) {
  const auto size = static_cast<int32_t>(a[2]);
  if (!a[1] || size <= 0) return true;
  return v.Region(PointerOf<void>(a[1]), static_cast<uint32_t>(std::min(size, 4)), Use::kWrite);
}

bool WalkControl(Visitor& v, WalkState&, const uint32_t* a) {
  const int code = static_cast<int32_t>(a[0]);
  const auto size = static_cast<int32_t>(a[3]);
  auto* data = PointerOf<uint32_t>(a[2]);
  // The depth buffer is sized over the camera buffers the driver made, not
  // over the host's list.
  if (code == 7) return true;
  if (!data || size <= 0) return true;
  if (code == 1000 && size == 12) {
    // The stretch size names a camera: its buffer is the driver's.
    if (!v.Record(data, kLayoutStretch)) return false;
    auto* camera = PointerOf<CameraRecord>(data[2]);
    return !camera || WalkCameraAndRaster(v, camera);
  }
  return v.Region(data, static_cast<uint32_t>(std::min(size, kMaxControlData)), Use::kReadWrite);
}

bool WalkReleaseImage(Visitor& v, WalkState&, const uint32_t* a) { return v.Record(PointerOf<RasterRecord>(a[0]), kLayoutRaster); }

bool WalkSetPalette(Visitor& v, WalkState&, const uint32_t* a) {
  const auto count = static_cast<int32_t>(a[1]);
  if (count <= 0 || count > 256) return true;
  return v.Region(PointerOf<uint8_t>(a[2]), 4 * static_cast<uint32_t>(count), Use::kRead);
}

bool WalkGetPalette(Visitor& v, WalkState&, const uint32_t* a) {
  const auto start = static_cast<int32_t>(a[0]), count = static_cast<int32_t>(a[1]);
  if (start < 0 || count < 1 || count > 256 - start) return true;
  return v.Region(PointerOf<uint8_t>(a[2]), 4 * static_cast<uint32_t>(count), Use::kWrite);
}

bool WalkNearest(Visitor& v, WalkState&, const uint32_t* a) { return v.Region(PointerOf<uint8_t>(a[0]), 3, Use::kRead); }

namespace {

bool WalkOptions(Visitor& v, const uint32_t count, const uint32_t options) {
  const auto n = static_cast<int32_t>(count);
  if (n <= 0) return true;
  if (n > kMaxOptions) return false;
  // The driver marks the options it takes.
  return v.Region(PointerOf<OpenOption>(options), 8 * static_cast<uint32_t>(n), Use::kReadWrite);
}

}  // namespace

bool WalkOpen(Visitor& v, WalkState&, const uint32_t* a) {
  return v.Record(PointerOf<void>(a[0]), kLayoutDevice) && WalkOptions(v, a[2], a[3]);
}

bool WalkProbe(Visitor& v, WalkState&, const uint32_t* a) { return WalkOptions(v, a[2], a[3]); }

bool WalkTransform(Visitor& v, WalkState&, const uint32_t* a) {
  const auto count = static_cast<int32_t>(a[1]);
  if (count < 0 || count > kMaxVertices) return false;
  if (count > 0 && !v.Region(PointerOf<VertexRecord>(a[0]), 92 * static_cast<uint32_t>(count), Use::kReadWrite))
    return false;
  return v.Record(PointerOf<MatrixRecord>(a[2]), kLayoutMatrix) && v.Record(PointerOf<CameraRecord>(a[3]), kLayoutCamera);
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
