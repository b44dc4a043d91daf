// Untextured polygon fills: a material's ramp colour, flat or smooth, opaque
// or screen-door, with or without a depth test. One span template draws all
// eight forms; the triangles come from the triangle skeleton.
//
// Span formats:
//   leftX, rightX   16.16; a row covers (leftX >> 16) .. (rightX >> 16) - 1
//   shade           ramp position, 8.8, arithmetic modulo 2^16: the high
//                   byte is the entry in shadeRow's 256-byte RampMap block
//   z               16.16 as stored in the depth buffer's 32-bit entries
//   noise           per row ditherRowX[first column & 7] with its low byte
//                   XOR the seed's; the low byte is the pixel's noise, and
//                   noise ^= noise >> 6 after every pixel, drawn or not
// Depth: opaque fills keep the 16-bit rule on the entry's upper half (pass
// when entry >> 16 <= z >> 16), screen-door fills pass when entry < z; both
// then store the full z, so every family occludes every other.

#include <array>
#include <cstdint>

#include "checked.h"
#include "triangle.h"
#include "untextured.h"
#include "untextured_internal.h"

namespace {

// A material's 256-byte RampMap block. The grey ramp fills only 32 entries
// of its block, the last of the map; a ramp position that carries past
// entry 31 (or wraps below 0) would read past the map, so grey smooth fills
// read the block the colour tables keep whole instead.
const uint8_t* SmoothRampBlock(int32_t colour) {
  const DrawTables& tables = gTarget.tables;
  const int block = colour & 0xFF00;
  return block == tables.greyBlockOffset ? tables.greyBlock : tables.rampMap + block;
}

// Runs longer than 8 pixels go through the row fill (bytes up to a
// word boundary, then aligned stores); shorter ones are written bytewise.
inline void FillRun(uint8_t* p, int n, uint8_t colour) {
  if (n > 8) {
    FillRow(p, n, colour * 0x01010101u);
    return;
  }
  for (; n > 0; --n) *p++ = colour;
}

// Every field is read into a local first: the byte stores may alias the
// span state, which would otherwise be reloaded per pixel.
template <bool kSmooth, bool kScreenDoor, bool kDepth>
void FillSpan(SpanState* s) {
  constexpr bool kNoise = kSmooth || kScreenDoor;
  int32_t leftX = s->left.x, rightX = s->right.x;
  const int32_t leftStep = s->left.step, rightStep = s->right.step;
  uint8_t* row = s->rowPtr;
  const int32_t pitch = s->pitch;
  uint8_t* depthRow = s->depthRowPtr;
  const int32_t depthPitch = s->depthPitch;
  uint32_t seed = s->noiseSeed;
  const uint32_t* dither = gTarget.frame.ditherRowX;
  const uint32_t threshold = static_cast<uint32_t>(s->opacityThreshold);
  const uint8_t colour = static_cast<uint8_t>(s->solidColour);
  const uint8_t* block = s->shadeRow;
  uint32_t shade = static_cast<uint32_t>(s->shade);
  const uint32_t shadeStep = static_cast<uint32_t>(s->shadeStep), shadeDx = static_cast<uint32_t>(s->shadeDx);
  uint32_t z = static_cast<uint32_t>(s->z);
  const uint32_t zStep = static_cast<uint32_t>(s->zStep), zDx = static_cast<uint32_t>(s->zDx);

  for (int lines = s->lineCount; lines > 0; --lines) {
    leftX += leftStep;
    rightX += rightStep;
    if constexpr (kSmooth) shade += shadeStep;
    if constexpr (kDepth) z += zStep;
    const int32_t x0 = leftX >> 16;
    const int32_t n = (rightX >> 16) - x0;
    if (n > 0 && RAMP8_CHECK(CheckedSpan(__func__, row, depthRow, x0, x0 + n, kDepth))) {
      if constexpr (!kNoise && !kDepth) {
        FillRun(row + x0, n, colour);
      } else {
        // Both rows addressed from their ends by one index running up to 0:
        // one register fewer in a loop that needs all seven.
        uint8_t* const pixel = row + x0 + n;
        [[maybe_unused]] uint32_t* entry = nullptr;
        if constexpr (kDepth) entry = reinterpret_cast<uint32_t*>(depthRow) + x0 + n;
        uint32_t noise = 0;
        if constexpr (kNoise) noise = (dither[x0 & 7] & ~0xFFu) | ((dither[x0 & 7] ^ seed) & 0xFFu);
        uint32_t p = shade, pz = z;
        for (int32_t i = -n; i != 0; ++i) {
          const uint32_t noiseByte = noise & 0xFF;
          bool draw = true;
          if constexpr (kScreenDoor) draw = noiseByte < threshold;
          if constexpr (kDepth && kScreenDoor) draw = draw && entry[i] < pz;
          if constexpr (kDepth && !kScreenDoor) draw = PassesUpperHalf(entry[i], pz);
          if (draw) {
            if constexpr (kDepth) entry[i] = pz;
            if constexpr (kSmooth) {
              pixel[i] = block[((p + noiseByte) & 0xFFFF) >> 8];
            } else {
              pixel[i] = colour;
            }
          }
          if constexpr (kNoise) noise ^= noise >> 6;
          if constexpr (kSmooth) p += shadeDx;
          if constexpr (kDepth) pz += zDx;
        }
      }
    }
    row += pitch;
    if constexpr (kDepth) depthRow += depthPitch;
    if constexpr (kNoise) seed ^= seed >> 6;
  }
  s->left.x = leftX;
  s->right.x = rightX;
  s->rowPtr = row;
  s->depthRowPtr = depthRow;
  s->noiseSeed = seed;
  s->shade = static_cast<int32_t>(shade);
  s->z = static_cast<int32_t>(z);
  s->lineCount = 0;
}

// A fill as the triangle skeleton sees it: interpolants are the ramp
// position (smooth fills) and z (depth forms), in that order.
template <bool kSmooth, bool kScreenDoor, bool kDepth>
struct Fill : AffineShape {
  static constexpr std::array<Interpolant, int(kSmooth) + int(kDepth)> kInterpolants = [] {
    std::array<Interpolant, int(kSmooth) + int(kDepth)> kinds{};
    int i = 0;
    if (kSmooth) kinds[i++] = Interpolant::kShort;
    if (kDepth) kinds[i] = Interpolant::kDepth;
    return kinds;
  }();
  static constexpr int kShadeIndex = 0;
  static constexpr int kDepthIndex = kSmooth ? 1 : 0;

  int32_t colour;
  int32_t solidColour = 0;
  const uint8_t* block = nullptr;
  int32_t opacity = 0;

  explicit Fill(const PolygonRecord* polygon) : colour(polygon->material->colour) {
    if constexpr (kSmooth) {
      block = SmoothRampBlock(colour);
    } else {
      solidColour = RampColour(polygon->material, polygon->shade);
    }
    if constexpr (kScreenDoor) opacity = polygon->material->opacity;
  }

  void Load(const VertexRecord* v, int32_t* values) const {
    if constexpr (kSmooth) {
      values[kShadeIndex] = static_cast<uint16_t>(((colour & 0xE0) << 8) + (RampShade(colour, v->shade) >> 8));
    }
    if constexpr (kDepth) values[kDepthIndex] = v->screenZ;
  }

  void Start(SpanState& s, int topY, int, const int32_t* start, const int32_t* rowSteps,
             const int32_t* pixelSteps) const {
    s.solidColour = solidColour;
    if constexpr (kSmooth) {
      s.shadeRow = block;
      s.shade = start[kShadeIndex];
      s.shadeStep = rowSteps[kShadeIndex];
      s.shadeDx = pixelSteps[kShadeIndex];
    }
    if constexpr (kSmooth || kScreenDoor) s.noiseSeed = gTarget.frame.ditherRowY[topY & 7];
    if constexpr (kScreenDoor) s.opacityThreshold = opacity;
    if constexpr (kDepth) {
      StartDepthRows(s, topY);
      s.z = start[kDepthIndex];
      s.zStep = rowSteps[kDepthIndex];
      s.zDx = pixelSteps[kDepthIndex];
    }
  }

  void StartEdge(SpanState& s, const int32_t* rowSteps) const {
    if constexpr (kSmooth) s.shadeStep = rowSteps[kShadeIndex];
    if constexpr (kDepth) s.zStep = rowSteps[kDepthIndex];
  }

  void Run(SpanState& s) const { FillSpan<kSmooth, kScreenDoor, kDepth>(&s); }
#if defined(RAMP8_CHECKED)
  bool CheckedInputs(const char*) const { return true; }
#endif
};

template <bool kSmooth, bool kScreenDoor, bool kDepth>
int FillPolygon(PolygonRecord* polygon, int reverse) {
  if (!RAMP8_CHECK(CheckedCamera(__func__))) return 0;
  Fill<kSmooth, kScreenDoor, kDepth> fill(polygon);
  WalkFan(polygon, reverse, [&](const VertexRecord* a, const VertexRecord* b, const VertexRecord* c) {
    DrawTriangle(fill, gSpan, a, b, c);
  });
  return 0;
}

}  // namespace

int SLOT FillFlat(PolygonRecord* polygon, int reverse) { return FillPolygon<false, false, false>(polygon, reverse); }
int SLOT FillFlatDepth(PolygonRecord* polygon, int reverse) { return FillPolygon<false, false, true>(polygon, reverse); }
int SLOT FillSmooth(PolygonRecord* polygon, int reverse) { return FillPolygon<true, false, false>(polygon, reverse); }
int SLOT FillSmoothDepth(PolygonRecord* polygon, int reverse) { return FillPolygon<true, false, true>(polygon, reverse); }
int SLOT FillFlatScreenDoor(PolygonRecord* polygon, int reverse) { return FillPolygon<false, true, false>(polygon, reverse); }
int SLOT FillFlatScreenDoorDepth(PolygonRecord* polygon, int reverse) {
  return FillPolygon<false, true, true>(polygon, reverse);
}
int SLOT FillSmoothScreenDoor(PolygonRecord* polygon, int reverse) { return FillPolygon<true, true, false>(polygon, reverse); }
int SLOT FillSmoothScreenDoorDepth(PolygonRecord* polygon, int reverse) {
  return FillPolygon<true, true, true>(polygon, reverse);
}
