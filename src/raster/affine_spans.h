// Row routines of the affine textured handlers. Two families, each one
// template whose features switch code in and out:
//
//   FastSpan<F>    no noise: fast sampling, unlit or flat, opaque; 128 x 128 texels
//   NoiseSpan<F>   the others: 256 x 256 texels, noise per pixel
//
// Each is a span routine on the span state (FastSpan, NoiseSpan) and the
// row walk it runs (FastRows, NoiseRows), which the lean triangles inline on
// a span state of their own.
//
// Shared conventions. Every row first steps the edges and the edge-carried
// values (so a trapezoid's first row already uses one step), then covers
// columns leftX >> 16 .. (rightX >> 16) - 1; the first pixel uses the values
// at the left edge as they stand. uv packs v (bits 31..16) and u (15..0),
// 8 fraction bits each; texel 0 writes neither pixel nor depth. Depth entries
// are unsigned 32-bit words at 4 * x, larger is nearer. On return the edges'
// x, uv, z, shade, rowPtr, depthRowPtr and noiseSeed have advanced past the
// rows drawn and lineCount is 0.
#pragma once

#include <array>
#include <cstdint>

#include "checked.h"
#include "features.h"
#include "state.h"

// What the row walks step from row to row, in locals while they run: on
// i386 the span state's address would not stay in a register, and every
// field stepped in place would reload it.
// Only the fields the features use are read and written.
template <Features F>
struct RowWalk {
  int32_t leftX, rightX;
  uint32_t uv;
  uint32_t z = 0;
  int32_t shade = 0;
  uint32_t seed = 0;
  uint8_t* row;
  uint8_t* depthRow = nullptr;

  explicit RowWalk(const SpanState& s) : leftX(s.left.x), rightX(s.right.x), uv(s.uv), row(s.rowPtr) {
    if constexpr (F.depth) z = static_cast<uint32_t>(s.z), depthRow = s.depthRowPtr;
    if constexpr (F.smooth()) shade = s.shade;
    if constexpr (F.noise()) seed = s.noiseSeed;
  }
  void Store(SpanState& s) const {
    s.left.x = leftX;
    s.right.x = rightX;
    s.uv = uv;
    s.rowPtr = row;
    s.lineCount = 0;
    if constexpr (F.depth) s.z = static_cast<int32_t>(z), s.depthRowPtr = depthRow;
    if constexpr (F.smooth()) s.shade = shade;
    if constexpr (F.noise()) s.noiseSeed = seed;
  }
};

// Fast spans. Mask 0x7FFF7FFF after every packed step: both halves wrap at
// 128 texels and the carry out of u never reaches v. Row and column bounds
// use unsigned shifts. Depth keeps the 16-bit rule on the entry's upper
// half: it draws when (entry >> 16) <= (z >> 16), ties included, and then
// stores the whole z.
template <Features F>
[[gnu::always_inline]] inline void FastRows(SpanState& s) {
  static_assert(!F.perspective() && !F.noise(), "the fast spans draw no noise");
  static_assert(F.texels() == TexelLayout{128, 256}, "the fast spans read 128 x 128 texels at 256 units");
  constexpr bool kDepth = F.depth;
  const uint8_t* const texels = s.texels;
  const uint8_t* shadeRow = nullptr;
  if constexpr (F.lighting == Lighting::kFlat) shadeRow = s.shadeRow;
  const uint32_t uvStep = s.uvStep, uvDx = s.uvDx;
  uint32_t zStep = 0, zDx = 0;
  if constexpr (kDepth) zStep = static_cast<uint32_t>(s.zStep), zDx = static_cast<uint32_t>(s.zDx);
  RowWalk<F> walk(s);

  for (int lines = s.lineCount; lines > 0; --lines) {
    walk.leftX += s.left.step;
    walk.rightX += s.right.step;
    walk.uv = (walk.uv + uvStep) & 0x7FFF7FFFu;
    if constexpr (kDepth) walk.z += zStep;
    const uint32_t first = static_cast<uint32_t>(walk.leftX) >> 16;
    int count = static_cast<int>((static_cast<uint32_t>(walk.rightX) >> 16) - first);
    if (count > 0 && RAMP8_CHECK(CheckedSpan("FastSpan", walk.row, walk.depthRow, static_cast<int>(first),
                                             static_cast<int>(first) + count, kDepth))) {
      uint8_t* out = walk.row + first;
      [[maybe_unused]] uint32_t* depth = nullptr;
      if constexpr (kDepth) depth = reinterpret_cast<uint32_t*>(walk.depthRow) + first;
      uint32_t w = walk.uv, pixelZ = walk.z;
      do {
        // Row (w >> 24) & 0x7F times 128 plus column (w >> 8) & 0x7F.
        const uint8_t texel = texels[((w >> 17) & 0x3F80u) | ((w >> 8) & 0x7Fu)];
        if constexpr (kDepth) {
          if (PassesUpperHalf(*depth, pixelZ) && texel != 0) {
            *out = F.lighting == Lighting::kFlat ? shadeRow[texel] : texel;
            *depth = pixelZ;
          }
          ++depth;
          pixelZ += zDx;
        } else if (texel != 0) {
          *out = F.lighting == Lighting::kFlat ? shadeRow[texel] : texel;
        }
        ++out;
        w = (w + uvDx) & 0x7FFF7FFFu;
      } while (--count);
    }
    walk.row += s.pitch;
    if constexpr (kDepth) walk.depthRow += s.depthPitch;
  }
  walk.Store(s);
}

template <Features F>
void FastSpan(SpanState* state) {
  FastRows<F>(*state);
}

// Shade table row for a smooth-lit pixel: bits 8..15 of shade + noise, taken
// as signed and clamped to 0..31, so a running shade a little below 0 picks
// row 0 rather than wrapping to the brightest row, and no read leaves the
// table. SmoothShadeOffset reads it from a table of the 256 bytes' offsets
// (row * 256); SmoothShadeOffsetPlain computes it.
constexpr int SmoothShadeOffsetPlain(int32_t shade) {
  int row = static_cast<int8_t>(static_cast<uint8_t>(shade >> 8));
  row = row < 0 ? 0 : row;
  row = row > 31 ? 31 : row;
  return row << 8;
}

inline constexpr std::array<uint16_t, 256> kSmoothRowOffsets = [] {
  std::array<uint16_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint16_t>(SmoothShadeOffsetPlain(i << 8));
  return t;
}();

inline int SmoothShadeOffset(int32_t shade) { return kSmoothRowOffsets[(shade >> 8) & 0xFF]; }

// Noise spans. Each row's noise starts at ditherRowX[(leftX >> 16) & 7] XOR
// the seed's low byte and steps noise ^= noise >> 6 after every pixel, drawn
// or not; the seed steps the same way once per row, empty rows included.
// Packed steps clear bit 16 (u wraps at 256 texels, v with the word).
// A pixel is taken in this order: screen door (noise byte < opacity), depth
// (entry < z, strictly), texel 0. Jitter moves the sample by the noise byte
// j: column by j as a signed byte (-0.5 .. +0.5 texel), row by the signed
// 16-bit value with high byte 0xFF for negative j and low byte j ^ 0xAA.
// Smooth lighting reads ShadeTable (shadeRow holds its start) at the row of
// shade + noise byte; shade is 8.8.
template <Features F>
[[gnu::always_inline]] inline void NoiseRows(SpanState& s) {
  static_assert(!F.perspective() && F.noise(), "the noise spans draw noise");
  static_assert(F.texels() == TexelLayout{256, 256}, "the noise spans read 256 x 256 texels at 256 units");
  static_assert(!(F.jitter() && (F.screenDoor || F.smooth())), "no such handler");
  constexpr bool kDepth = F.depth;
  const uint8_t* const texels = s.texels;
  const uint8_t* shadeRow = nullptr;
  if constexpr (F.lighting != Lighting::kUnlit) shadeRow = s.shadeRow;
  const uint32_t* const ditherRowX = gTarget.frame.ditherRowX;
  uint32_t threshold = 0;
  if constexpr (F.screenDoor) threshold = static_cast<uint32_t>(s.opacityThreshold);
  const uint32_t uvStep = s.uvStep, uvDx = s.uvDx;
  uint32_t zStep = 0, zDx = 0;
  if constexpr (kDepth) zStep = static_cast<uint32_t>(s.zStep), zDx = static_cast<uint32_t>(s.zDx);
  int32_t shadeStep = 0, shadeDx = 0;
  if constexpr (F.smooth()) shadeStep = s.shadeStep, shadeDx = s.shadeDx;
  RowWalk<F> walk(s);

  for (int lines = s.lineCount; lines > 0; --lines) {
    walk.leftX += s.left.step;
    walk.rightX += s.right.step;
    walk.uv = (walk.uv + uvStep) & 0xFFFEFFFFu;
    if constexpr (F.smooth()) walk.shade += shadeStep;
    if constexpr (kDepth) walk.z += zStep;
    const int first = walk.leftX >> 16;
    int end = walk.rightX >> 16;
    if (!RAMP8_CHECK(CheckedSpan("NoiseSpan", walk.row, walk.depthRow, first, end, kDepth))) end = first;
    uint32_t noise = ditherRowX[first & 7] ^ (walk.seed & 0xFFu);
    uint32_t w = walk.uv, pixelZ = walk.z;
    int32_t pixelShade = walk.shade;
    uint8_t* const row = walk.row;
    uint32_t* const depth = reinterpret_cast<uint32_t*>(walk.depthRow);
    for (int x = first; x < end; ++x) {
      const uint32_t d = noise & 0xFFu;
      if (!F.screenDoor || d < threshold) {
        uint32_t address;
        if constexpr (F.jitter()) {
          const int32_t ju = static_cast<int8_t>(d);
          const int32_t jv = static_cast<int16_t>((ju < 0 ? 0xFF00u : 0u) | (d ^ 0xAAu));
          address = (static_cast<uint32_t>((static_cast<int32_t>(w) >> 16) + jv) & 0xFF00u) |
                    (((w + static_cast<uint32_t>(ju)) >> 8) & 0xFFu);
        } else {
          address = ((w >> 16) & 0xFF00u) | ((w >> 8) & 0xFFu);
        }
        const uint8_t texel = texels[address];
        if ((!kDepth || depth[x] < pixelZ) && texel != 0) {
          if constexpr (kDepth) depth[x] = pixelZ;
          if constexpr (F.lighting == Lighting::kUnlit) {
            row[x] = texel;
          } else if constexpr (F.lighting == Lighting::kFlat) {
            row[x] = shadeRow[texel];
          } else {
            row[x] = shadeRow[SmoothShadeOffset(pixelShade + static_cast<int32_t>(d)) | texel];
          }
        }
      }
      noise ^= noise >> 6;
      w = (w + uvDx) & 0xFFFEFFFFu;
      if constexpr (F.smooth()) pixelShade += shadeDx;
      if constexpr (kDepth) pixelZ += zDx;
    }
    walk.row += s.pitch;
    if constexpr (kDepth) walk.depthRow += s.depthPitch;
    walk.seed ^= walk.seed >> 6;
  }
  walk.Store(s);
}

template <Features F>
void NoiseSpan(SpanState* state) {
  NoiseRows<F>(*state);
}
