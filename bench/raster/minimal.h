// Minimal loops: the per-pixel work of each span family over full 640-pixel
// rows, with no triangle setup and no per-row computation beyond starting
// values, written plainly. They are what a handler could reach if setup and
// row stepping cost nothing. And a plain scanline rasterizer for small
// triangles, as anyone would write it.
#pragma once

#include <algorithm>
#include <cstdint>

#include "../report.h"
#include "raster/affine_spans.h"
#include "raster/perspective/families.h"
#include "screen.h"

namespace bench_raster {

// The fast spans: packed u/v step and mask, texel fetch, texel-0 test,
// optional shade lookup, optional 16-bit depth test and store.
template <Lighting kLight, bool kDepth>
void __attribute__((noipa)) MinimalFast(Screen& s, uint32_t uvStep, uint32_t uvDx, uint32_t zDx = 0x100) {
  const uint8_t* const texels = s.texels.data();
  const uint8_t* const shadeRow = s.ShadeTable() + 12 * 256;
  uint32_t uv = 0;
  for (int y = 0; y < kHeight; ++y) {
    uv = (uv + uvStep) & 0x7FFF7FFFu;
    uint8_t* out = s.rows[y];
    uint32_t* depth = &s.depth[static_cast<size_t>(y) * kWidth];
    uint32_t w = uv, z = 0x10000u * static_cast<uint32_t>(y + 1);
    for (int x = 0; x < kWidth; ++x) {
      const uint8_t t = texels[((w >> 17) & 0x3F80u) | ((w >> 8) & 0x7Fu)];
      if (t != 0 && (!kDepth || (depth[x] >> 16) <= (z >> 16))) {
        if (kDepth) depth[x] = z;
        out[x] = kLight == Lighting::kFlat ? shadeRow[t] : t;
      }
      w = (w + uvDx) & 0x7FFF7FFFu;
      if (kDepth) z += zDx;
    }
  }
}

// The noise spans: noise step, screen-door test, jittered or plain 256 x 256
// fetch, texel-0 and strict 32-bit depth tests, flat or smooth shading.
// Steps the loops read at run time, as the handlers do.
struct MinimalSteps {
  uint32_t zDx = 0x100;
  int32_t shadeDx = 3;
};

template <Lighting kLight, bool kJitter, bool kScreenDoor, bool kDepth>
void __attribute__((noipa)) MinimalNoise(Screen& s, uint32_t uvDx, MinimalSteps steps = {}) {
  const uint8_t* const texels = s.texels.data();
  const uint8_t* const shadeTable = s.ShadeTable();
  const uint8_t* const shadeRow = shadeTable + 12 * 256;
  const uint32_t threshold = 160;
  uint32_t seed = 0x0C033003u;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* out = s.rows[y];
    uint32_t* depth = &s.depth[static_cast<size_t>(y) * kWidth];
    uint32_t noise = 0x08022002u ^ (seed & 0xFF), w = static_cast<uint32_t>(y) << 23;
    uint32_t z = 0x10000u * static_cast<uint32_t>(y + 1);
    int32_t shade = 0x0800;
    for (int x = 0; x < kWidth; ++x) {
      const uint32_t d = noise & 0xFF;
      if (!kScreenDoor || d < threshold) {
        uint32_t address;
        if (kJitter) {
          const int32_t ju = static_cast<int8_t>(d);
          const int32_t jv = static_cast<int16_t>((ju < 0 ? 0xFF00u : 0u) | (d ^ 0xAAu));
          address = (static_cast<uint32_t>((static_cast<int32_t>(w) >> 16) + jv) & 0xFF00u) |
                    (((w + static_cast<uint32_t>(ju)) >> 8) & 0xFFu);
        } else {
          address = ((w >> 16) & 0xFF00u) | ((w >> 8) & 0xFFu);
        }
        const uint8_t t = texels[address];
        if ((!kDepth || depth[x] < z) && t != 0) {
          if (kDepth) depth[x] = z;
          if (kLight == Lighting::kUnlit) out[x] = t;
          if (kLight == Lighting::kFlat) out[x] = shadeRow[t];
          if (kLight == Lighting::kSmooth) out[x] = shadeTable[SmoothShadeOffsetPlain(shade + static_cast<int32_t>(d)) | t];
        }
      }
      noise ^= noise >> 6;
      w = (w + uvDx) & 0xFFFEFFFFu;
      if (kLight == Lighting::kSmooth) shade += steps.shadeDx;
      if (kDepth) z += steps.zDx;
    }
    seed ^= seed >> 6;
  }
}

// The perspective spans: two step-table reads and additions, the
// denominator's two differences, its renormalisation test and the log index,
// then the family's texel, noise, screen-door, depth and shading work. Every
// row starts from the same denominator; nothing is divided.
template <Features R>
void __attribute__((noipa)) MinimalPerspective(Screen& s, MinimalSteps steps = {}) {
  const uint8_t* const texels = s.texels.data();
  const uint8_t* const shadeTable = s.ShadeTable();
  const uint8_t* const shadeRow = shadeTable + 12 * 256;
  const int32_t* const exp2 = gSpanTables.exp2Table;
  const uint16_t* const stepIndex = gSpanTables.stepIndex;
  const uint32_t threshold = 160;
  uint32_t seed = 0x0C033003u;
  for (int y = 0; y < kHeight; ++y) {
    uint8_t* out = s.rows[y];
    uint32_t* depth = &s.depth[static_cast<size_t>(y) * kWidth];
    uint32_t v = static_cast<uint32_t>(y) << 22, u = 0, z = 0x10000u * static_cast<uint32_t>(y + 1);
    uint32_t denom = 0xC0000000u, step = 0x00400000u, step2 = 0x1000u;
    const int32_t* vSteps = exp2 + 1400;
    const int32_t* uSteps = exp2 + 1300;
    uint32_t noise = 0x08022002u ^ (seed & 0xFF);
    int32_t shade = 0x0800;
    for (int x = 0; x < kWidth; ++x) {
      const int index = stepIndex[denom >> 23];
      v += static_cast<uint32_t>(vSteps[index]);
      u += static_cast<uint32_t>(uSteps[index]);
      denom -= step;
      if (static_cast<int32_t>(denom) >= 0) {
        denom <<= 1;
        step <<= 1;
        step2 <<= 1;
        vSteps -= 256;
        uSteps -= 256;
      }
      step -= step2;
      const uint32_t d = noise & 0xFF;
      if (!R.screenDoor || d < threshold) {
        uint32_t sv = v, su = u;
        if (R.jitter()) {
          sv += d << 16;
          su += (d ^ 0xAA) << 16;
        }
        const uint8_t t = R.screenDoor ? texels[((sv >> 16) & 0xFF00u) | (su >> 24)]
                                       : texels[((sv >> 18) & 0x3F80u) | (su >> 25)];
        const bool depthPasses = !R.depth || (R.screenDoor ? depth[x] < z : (depth[x] >> 16) <= (z >> 16));
        if (t != 0 && depthPasses) {
          if (R.depth) depth[x] = z;
          if (R.lighting == Lighting::kUnlit) out[x] = t;
          if (R.lighting == Lighting::kFlat) out[x] = shadeRow[t];
          if (R.lighting == Lighting::kSmooth)
            out[x] = shadeTable[SmoothShadeOffsetPlain(shade + static_cast<int32_t>(d)) | t];
        }
      }
      if (R.noise()) noise ^= noise >> 6;
      if (R.lighting == Lighting::kSmooth) shade += steps.shadeDx;
      if (R.depth) z += steps.zDx;
    }
    if (R.noise()) seed ^= seed >> 6;
  }
}

// A plain scanline rasterizer for flat-lit textured triangles, as a
// straightforward C program does it: vertices sorted by y, edge slopes and
// u, v gradients by integer division once per triangle, then per row a span
// loop over packed u and v with the shade row and the texel-0 test.
inline void PlainTriangle(uint8_t* const* rows, const uint8_t* texels, const uint8_t* shadeRow,
                          const VertexRecord* a, const VertexRecord* b, const VertexRecord* c) {
  // Counter-clockwise on the screen (y down) only.
  if ((b->x - a->x) * (c->y - a->y) - (c->x - a->x) * (b->y - a->y) >= 0) return;
  const VertexRecord* v[3] = {a, b, c};
  std::sort(v, v + 3, [](const VertexRecord* p, const VertexRecord* q) { return p->y < q->y; });
  const int y0 = v[0]->y, y1 = v[1]->y, y2 = v[2]->y;
  if (y2 == y0) return;
  const int x0 = v[0]->x, x1 = v[1]->x, x2 = v[2]->x;
  // Twice the signed area of the sorted triangle: the gradients' divisor.
  const int area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
  if (area == 0) return;
  const int dudx = ((v[1]->u - v[0]->u) * (y2 - y0) - (v[2]->u - v[0]->u) * (y1 - y0)) / area;
  const int dvdx = ((v[1]->v - v[0]->v) * (y2 - y0) - (v[2]->v - v[0]->v) * (y1 - y0)) / area;
  const int longSlope = ((x2 - x0) << 16) / (y2 - y0);
  const int uLong = ((v[2]->u - v[0]->u) << 8) / (y2 - y0), vLong = ((v[2]->v - v[0]->v) << 8) / (y2 - y0);
  const uint32_t uvDx = (static_cast<uint32_t>(dvdx) << 16) | (static_cast<uint32_t>(dudx) & 0xFFFF);
  for (int half = 0; half < 2; ++half) {
    const int ya = half ? y1 : y0, yb = half ? y2 : y1;
    if (yb == ya) continue;
    const int xa = half ? x1 : x0;
    const int shortSlope = (((half ? x2 : x1) - xa) << 16) / (yb - ya);
    for (int y = ya; y < yb; ++y) {
      const int xl = (x0 << 16) + longSlope * (y - y0), xs = (xa << 16) + shortSlope * (y - ya);
      const int left = std::min(xl, xs) >> 16, right = std::max(xl, xs) >> 16;
      const int u = (v[0]->u << 8) + uLong * (y - y0), vv = (v[0]->v << 8) + vLong * (y - y0);
      uint32_t uv = ((static_cast<uint32_t>(vv >> 8) << 16) | (static_cast<uint32_t>(u >> 8) & 0xFFFF));
      uint8_t* out = rows[y];
      for (int x = left; x < right; ++x) {
        const uint8_t t = texels[((uv >> 17) & 0x3F80u) | ((uv >> 8) & 0x7Fu)];
        if (t != 0) out[x] = shadeRow[t];
        uv = (uv + uvDx) & 0x7FFF7FFFu;
      }
    }
  }
}

// A minimal loop doing a handler family's per-pixel work over full rows.
using MinimalLoop = void (*)(Screen&);

// A handler over a batch, timed in turn with its family's minimal loop over
// the whole frame. Screen-door handlers count the pixels they consider.
inline void HandlerAgainstMinimal(benchmark::State& state, TriangleHandler handler, Batch (*make)(),
                                  MinimalLoop minimal, ReportRow row) {
  Screen& s = TheScreen();
  Batch batch = make();
  const int area = PixelsOf(batch, AffineUnlit);
  DepthPasses z;
  const auto [handlerRate, minimalRate] = AlternatingRates(
      state, [&] { batch.Draw(handler, z.Next()); }, area,
      [&] {
        std::fill(s.depth.begin(), s.depth.end(), 0);
        minimal(s);
      },
      double(kWidth) * kHeight);
  Report(state, row, handlerRate, minimalRate);
}

}  // namespace bench_raster
