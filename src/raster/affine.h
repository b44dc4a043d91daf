// The affine textured setups: what each affine handler adds to the triangle
// skeleton (triangle.h). The handlers (affine.cpp) draw through the span
// state and their family's span routine; the polygon slots' lean triangles
// (polygon.cpp) run the same setup on a span state of their own with the
// row walk inlined.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "affine_spans.h"
#include "features.h"
#include "triangle.h"

// u and v packed v high, u low; each increment is cut to 16 bits.
inline uint32_t PackUv(int32_t u, int32_t v) {
  return (static_cast<uint32_t>(v) << 16) | (static_cast<uint32_t>(u) & 0xFFFFu);
}

// Interpolants: u, v, then z (depth) and the 8.8 shade (smooth). kInline:
// Run walks the rows here instead of calling the span routine.
template <Features F, bool kInline = false>
struct AffineSetup : AffineShape {
  static_assert(!F.perspective());
  static constexpr int kZ = 2;
  static constexpr int kShade = F.depth ? 3 : 2;
  static constexpr std::size_t kCount = 2 + F.depth + F.smooth();
  static constexpr std::array<Interpolant, kCount> kInterpolants = [] {
    std::array<Interpolant, kCount> kinds{Interpolant::kTexel, Interpolant::kTexel};
    if (F.depth) kinds[kZ] = Interpolant::kDepth;
    if (F.smooth()) kinds[kShade] = Interpolant::kShort;
    return kinds;
  }();

  PolygonRecord* polygon;
  explicit AffineSetup(PolygonRecord* p) : polygon(p) {}

  void Load(const VertexRecord* v, int32_t* values) const {
    values[0] = v->u;
    values[1] = v->v;
    if constexpr (F.depth) values[kZ] = v->screenZ;
    if constexpr (F.smooth()) values[kShade] = SmoothVertexShade(v->shade);
  }

  void Start(SpanState& s, int topY, int, const int32_t* start, const int32_t* rowSteps,
             const int32_t* pixelSteps) const {
    const MaterialRecord* material = polygon->material;
    s.texels = material->texture->texels;
    if constexpr (F.lighting == Lighting::kFlat) s.shadeRow = FlatShadeRow(polygon->shade);
    if constexpr (F.smooth()) {
      s.shadeRow = gTarget.tables.shadeTable;
      s.shade = start[kShade];
      s.shadeStep = rowSteps[kShade];
      s.shadeDx = pixelSteps[kShade];
    }
    s.uv = PackUv(start[0], start[1]);
    s.uvStep = PackUv(rowSteps[0], rowSteps[1]);
    s.uvDx = PackUv(pixelSteps[0], pixelSteps[1]);
    if constexpr (F.depth) {
      StartDepthRows(s, topY);
      s.z = start[kZ];
      s.zStep = rowSteps[kZ];
      s.zDx = pixelSteps[kZ];
    }
    if constexpr (F.noise()) s.noiseSeed = gTarget.frame.ditherRowY[topY & 7];
    if constexpr (F.screenDoor) s.opacityThreshold = material->opacity;
  }

  void StartEdge(SpanState& s, const int32_t* rowSteps) const {
    s.uvStep = PackUv(rowSteps[0], rowSteps[1]);
    if constexpr (F.depth) s.zStep = rowSteps[kZ];
    if constexpr (F.smooth()) s.shadeStep = rowSteps[kShade];
  }

  void Run(SpanState& s) const {
    if constexpr (kInline) {
      if constexpr (F.noise()) {
        NoiseRows<F>(s);
      } else {
        FastRows<F>(s);
      }
    } else if constexpr (F.noise()) {
      NoiseSpan<F>(&s);
    } else {
      FastSpan<F>(&s);
    }
  }

#if defined(RAMP8_CHECKED)
  bool CheckedInputs(const char* routine) const { return CheckedTexture(routine, polygon->material); }
#endif
};
