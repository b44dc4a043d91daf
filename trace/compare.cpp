/*
 * Turns the outcomes of a replayed call into the words of a report. One function sets an outcome
 * against the recorded call and result, the other sets two drivers' outcomes against each other.
 * Both ask first whether the call was made, then look at the answer, then at the outputs, and they
 * report the first difference they meet; an empty string means none was found. Where a shown frame
 * or transformed vertices are compared between drivers, the helpers follow the pointers in each
 * outcome's own arguments, so that memory must still hold what the call left there.
 */
#include "compare.h"

#include <cstring>

#include "text.h"

namespace {

// Where two lanes' frames differ: the first pixel, then the palette.
bool FrameDifference(const Lane& a, const Lane& b, const uint32_t* argsA, const uint32_t* argsB, std::string* text,
                     int* x, int* y) {
  const auto* ca = PointerOf<CameraRecord>(argsA[0]);
  const auto* cb = PointerOf<CameraRecord>(argsB[0]);
  uint8_t pa[1024], pb[1024];
  ReadPalette(a, pa);
  ReadPalette(b, pb);
  const RectRecord ra = ShownRect(ca, PointerOf<RectRecord>(argsA[1]));
  const RectRecord rb = ShownRect(cb, PointerOf<RectRecord>(argsB[1]));
  // The pixel loop walks both frames with ra alone, so the rectangles have to agree first. A
  // rectangle that shows nothing is all zeros and makes the loop run no times.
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
        // Equal indices are passed over even if the palettes colour them differently; the palette
        // loop below finds that. Unequal indices count even if both entries hold the same colour.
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
  // Reached when the indices agree or a buffer is missing. There is no pixel to name, so x and y
  // keep the caller's values.
  for (int i = 0; i < 256; ++i) {
    if (std::memcmp(pa + 4 * i, pb + 4 * i, 3) == 0) continue;
    *text = Format("palette entry %d is (%d, %d, %d) with the first driver and (%d, %d, %d) with the second", i,
                   pa[4 * i], pa[4 * i + 1], pa[4 * i + 2], pb[4 * i], pb[4 * i + 1], pb[4 * i + 2]);
    return true;
  }
  return false;
}

std::string VertexDifference(const uint32_t* argsA, const uint32_t* argsB) {
  const auto* va = PointerOf<VertexRecord>(argsA[0]);
  const auto* vb = PointerOf<VertexRecord>(argsB[0]);
  const auto count = static_cast<int32_t>(argsA[1]);
  static constexpr struct {
    const char* name;
    int offset, size;
  } kOutputs[] = {{"cameraX", 12, 4}, {"cameraY", 16, 4}, {"cameraZ", 20, 4}, {"screenX", 24, 4},
                  {"screenY", 28, 4}, {"screenZ", 32, 4}, {"clipFlags", 48, 1}};
  for (int i = 0; i < count; ++i) {
    for (const auto& field : kOutputs) {
      // Both words start at zero because clipFlags fills only one byte of them. The fields are
      // compared as raw bits, whatever their type.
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

}  // namespace

std::string UnlikeTheRecording(const Outcome& o, const Event& call, const Event& result) {
  // The outcome holds a normalized answer, so the recorded one has to pass through the same
  // mapping before the two can be compared.
  const uint32_t recorded = NormalizedAnswer(call.slot, call.args, static_cast<uint32_t>(result.answer));
  if (!o.made) return o.refused;
  if (o.normalized != recorded)
    return Format("answers %d, recorded %d", static_cast<int32_t>(o.normalized), static_cast<int32_t>(recorded));
  if (o.hasDigest && o.digest != result.digest)
    return call.slot == kIdShowCamera ? "shows another frame than the recorded one"
                                      : "leaves other outputs than the recorded ones";
  if (o.nestedMissing) return "calls the host's own routine another number of times than recorded";
  return {};
}

std::string DriversDiffer(const Lane& first, const Outcome& a, const Lane& second, const Outcome& b, int id, int* x,
                          int* y) {
  std::string difference;
  // The refusal text is taken from the side that was not made. When neither call was made, every
  // branch is skipped and the two count as alike.
  if (a.made != b.made)
    difference = a.made ? "the second driver " + b.refused : "the first driver " + a.refused;
  else if (a.made && a.normalized != b.normalized)
    difference = Format("answer %d with the first driver and %d with the second", static_cast<int32_t>(a.normalized),
                        static_cast<int32_t>(b.normalized));
  else if (a.made && id == kIdShowCamera)
    FrameDifference(first, second, a.args, b.args, &difference, x, y);
  else if (a.made && a.hasDigest && a.digest != b.digest)
    difference =
        id == kIdTransformVertices ? VertexDifference(a.args, b.args) : "the outputs differ between the drivers";
  return difference;
}
