// Setup of the affine textured handlers: the setup skeleton with packed u
// and v, z for the depth-tested handlers and the 8.8 shade for the smooth
// ones, then the row routine of the handler's family.
#include <array>

#include "affine_spans.h"
#include "handlers.h"
#include "setup.h"

namespace {

struct AffineKind {
  Lighting lighting;
  bool jitter;
  bool screenDoor;
  bool depth;
};

// u and v packed v high, u low; each increment is cut to 16 bits.
inline uint32_t PackUv(int32_t u, int32_t v) {
  return (static_cast<uint32_t>(v) << 16) | (static_cast<uint32_t>(u) & 0xFFFFu);
}

template <AffineKind K>
struct TexturedFamily {
  static constexpr bool kSmooth = K.lighting == Lighting::kSmooth;
  static constexpr bool kNoise = K.jitter || K.screenDoor || kSmooth;
  static constexpr int kZ = 2;
  static constexpr int kShade = K.depth ? 3 : 2;
  static constexpr std::size_t kCount = 2 + K.depth + kSmooth;

  static constexpr std::array<Interpolant, kCount> Interpolants() {
    std::array<Interpolant, kCount> kinds{Interpolant::kTexel, Interpolant::kTexel};
    if (K.depth) kinds[kZ] = Interpolant::kDepth;
    if (kSmooth) kinds[kShade] = Interpolant::kShort;
    return kinds;
  }
  static constexpr std::array<Interpolant, kCount> kInterpolants = Interpolants();

  static constexpr auto SelectSpan() {
    if constexpr (kNoise) {
      return &NoiseSpan<K.lighting, K.jitter, K.screenDoor, K.depth>;
    } else {
      return &FastSpan<K.lighting, K.depth>;
    }
  }
  static constexpr void (*kSpan)(SpanState*) = SelectSpan();

  PolygonRecord* polygon;

  void Load(const VertexRecord* v, int32_t* values) const {
    values[0] = v->u;
    values[1] = v->v;
    if constexpr (K.depth) values[kZ] = v->screenZ;
    if constexpr (kSmooth) values[kShade] = SmoothVertexShade(v->shade);
  }

  void Start(int topY, const int32_t* start, const int32_t* rowSteps, const int32_t* pixelSteps) const {
    SpanState& s = gSpan;
    const MaterialRecord* material = polygon->material;
    s.texels = material->texture->texels;
    if constexpr (K.lighting == Lighting::kFlat) s.shadeRow = FlatShadeRow(polygon->shade);
    if constexpr (kSmooth) {
      s.shadeRow = gTarget.tables.shadeTable;
      s.shade = start[kShade];
      s.shadeStep = rowSteps[kShade];
      s.shadeDx = pixelSteps[kShade];
    }
    s.uv = PackUv(start[0], start[1]);
    s.uvStep = PackUv(rowSteps[0], rowSteps[1]);
    s.uvDx = PackUv(pixelSteps[0], pixelSteps[1]);
    if constexpr (K.depth) {
      StartDepthRows(topY);
      s.z = start[kZ];
      s.zStep = rowSteps[kZ];
      s.zDx = pixelSteps[kZ];
    }
    if constexpr (kNoise) s.noiseSeed = gTarget.frame.ditherRowY[topY & 7];
    if constexpr (K.screenDoor) s.opacityThreshold = material->opacity;
  }

  void LeftEdge(const int32_t* rowSteps) const {
    gSpan.uvStep = PackUv(rowSteps[0], rowSteps[1]);
    if constexpr (K.depth) gSpan.zStep = rowSteps[kZ];
    if constexpr (kSmooth) gSpan.shadeStep = rowSteps[kShade];
  }

  void Run() const { kSpan(&gSpan); }
#if defined(RAMP8_CHECKED)
  bool CheckedInputs(const char* routine) const { return CheckedTexture(routine, polygon->material); }
#endif
};

template <AffineKind K>
inline void DrawTextured(PolygonRecord* polygon, VertexRecord* a, VertexRecord* b, VertexRecord* c) {
  TexturedFamily<K> family{polygon};
  DrawAffineTriangle(family, a, b, c);
}

}  // namespace

// Handler = DrawTextured<{lighting, jitter, screen door, depth}>.
#define RAMP8_DEFINE_AFFINE(name, jitter, lighting, screenDoor, depth) \
  RAMP8_TRIANGLE_HANDLER(name) { DrawTextured<AffineKind{lighting, jitter, screenDoor, depth}>(polygon, a, b, c); }
RAMP8_AFFINE_HANDLERS(RAMP8_DEFINE_AFFINE)
#undef RAMP8_DEFINE_AFFINE
