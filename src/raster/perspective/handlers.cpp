// Setup of the perspective handlers: the triangle skeleton with the weights,
// the drawing direction and the weighted edges, and per features the flat
// shade row, the depth gradients, the noise seed, the opacity and the smooth
// shade gradients; then the family driver per trapezoid.
#include "perspective.h"

#include <array>
#include <cstring>

#include "../handlers.h"
#include "../triangle.h"
#include "families.h"

namespace {

inline int32_t Bits(float f) {
  int32_t i;
  std::memcpy(&i, &f, sizeof i);
  return i;
}

// Single-precision product, rounded once (the x87 word is set to round to
// nearest, and a product of two floats is exact before that rounding).
inline int32_t ProductBits(float a, float b) {
  return Bits(X87Single(X87Multiply(a, b)));
}

inline int32_t WeightedCoordinate(int32_t c, int shift, int32_t w) {
  return static_cast<int32_t>(static_cast<uint32_t>(c >> shift) * (static_cast<uint32_t>(w) >> 16));
}

// What a perspective handler adds to the triangle skeleton: the weights and
// the drawing direction, each edge's weighted coordinates, and z and the 8.8
// shade as the interpolated values (depth and smooth families).
template <Features F>
struct PerspectiveSetup {
  static constexpr const char* kRoutine = "DrawPerspective";
  static constexpr bool kSignedCull = true;
  static constexpr int kShade = F.depth ? 1 : 0;
  static constexpr std::array<Interpolant, F.depth + F.smooth()> kInterpolants = [] {
    std::array<Interpolant, F.depth + F.smooth()> kinds{};
    if (F.depth) kinds[0] = Interpolant::kDepth;
    if (F.smooth()) kinds[kShade] = Interpolant::kShort;
    return kinds;
  }();

  PolygonRecord* polygon;

  // Spans start at their end of larger screenZ, where the weight is larger.
  bool Prepare(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c, int32_t* w,
               int* direction) const {
    if (!PerspectiveWeights(a, b, c, w)) return false;
    *direction = DepthSlopeTest(a, b, c) ? 0 : 1;
    return true;
  }

  void Load(const VertexRecord* v, int32_t* values) const {
    if constexpr (F.depth) values[0] = v->screenZ;
    if constexpr (F.smooth()) values[kShade] = SmoothVertexShade(v->shade);
  }

  // The weight steps round to nearest. The pre-shift is the bit length of
  // the largest integer part of the four coordinates plus one, so each
  // weighted coordinate stays within 31 bits and its quotient by the weight
  // within 16. Coordinates outside [0, 2^24) would index past the table:
  // the index is clamped.
  void Edge(SpanEdge& e, const Corner& from, const Corner& to, int rows) const {
    const VertexRecord& a = *from.record;
    const VertexRecord& b = *to.record;
    const int32_t dw = to.w - from.w;
    const int32_t half = rows >> 1;
    e.w = from.w;
    e.wStep = (dw + (dw >= 0 ? half : -half)) / rows;
    int top = (a.u | a.v | b.u | b.v) >> 16;
    top = top < 0 ? 0 : top > 255 ? 255 : top;
    e.uvShift = BitLengthTable[top] + 1;
    e.uw = WeightedCoordinate(a.u, e.uvShift, from.w);
    e.vw = WeightedCoordinate(a.v, e.uvShift, from.w);
    const int64_t du = static_cast<int64_t>(WeightedCoordinate(b.u, e.uvShift, to.w)) - e.uw;
    const int64_t dv = static_cast<int64_t>(WeightedCoordinate(b.v, e.uvShift, to.w)) - e.vw;
    e.uwStep = static_cast<int32_t>(du / rows);
    e.vwStep = static_cast<int32_t>(dv / rows);
  }

  void Start(SpanState& s, int topY, int direction, const int32_t* start, const int32_t* rowSteps,
             const int32_t* pixelSteps) const {
    const DrawTarget& target = gTarget;
    s.spanDirection = direction;
    s.texels = polygon->material->texture->texels;
    if constexpr (F.lighting == Lighting::kFlat) s.shadeRow = FlatShadeRow(polygon->shade);
    if constexpr (F.smooth()) s.shadeRow = target.tables.shadeTable;
    if constexpr (F.noise()) s.noiseSeed = (direction ? target.frame.ditherRowY2 : target.frame.ditherRowY)[topY & 7];
    if constexpr (F.screenDoor) s.opacityThreshold = polygon->material->opacity;
    if constexpr (F.depth) {
      StartDepthRows(s, topY);
      s.z = start[0];
      s.zStep = rowSteps[0];
      s.zDx = pixelSteps[0];
    }
    if constexpr (F.smooth()) {
      s.shade = start[kShade];
      s.shadeStep = rowSteps[kShade];
      s.shadeDx = pixelSteps[kShade];
    }
  }

  void StartEdge(SpanState& s, const int32_t* rowSteps) const {
    if constexpr (F.depth) s.zStep = rowSteps[0];
    if constexpr (F.smooth()) s.shadeStep = rowSteps[kShade];
  }

  void Run(SpanState& s) const { FamilyDriver<F>(&s); }

#if defined(RAMP8_CHECKED)
  bool CheckedInputs(const char* routine) const { return CheckedTexture(routine, polygon->material); }
#endif
};

// The x87 word holds for the whole triangle: the weights' products round by
// it, as the spans' setups do.
template <Features F>
inline void DrawPerspective(PolygonRecord* polygon, VertexRecord* a, VertexRecord* b, VertexRecord* c) {
  const X87ControlScope precision(X87WordFor(F));
  PerspectiveSetup<F> setup{polygon};
  DrawTriangle(setup, gSpan, a, b, c);
}

}  // namespace

// Perspective weights, 16.16: each vertex's weight is the product of the
// other two cameraZ values, normalised by exponent arithmetic so that the
// largest lies in [16384.0, 32768.0); a product 15 or more octaves below
// the largest gets 1.0. False when a cameraZ is not above 0 (zero,
// negative, NaN): such a triangle is outside the contract and draws nothing.
bool PerspectiveWeights(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c, int32_t* w) {
  for (const VertexRecord* v : {a, b, c}) {
    const int32_t z = Bits(v->cameraZ);
    if (z <= 0 || z > 0x7F800000) return false;
  }
  const int32_t p[3] = {ProductBits(b->cameraZ, c->cameraZ), ProductBits(a->cameraZ, c->cameraZ),
                        ProductBits(a->cameraZ, b->cameraZ)};
  int32_t largest = p[0];
  if (p[1] > largest) largest = p[1];
  if (p[2] > largest) largest = p[2];
  const int top = (largest >> 23) & 0xFF;
  for (int i = 0; i < 3; ++i) {
    const int below = top - ((p[i] >> 23) & 0xFF);
    const uint32_t mantissa = (static_cast<uint32_t>(p[i]) & 0x7FFFFFu) | 0x800000u;
    w[i] = below >= 15 ? 0x10000 : static_cast<int32_t>((mantissa >> below) << 7);
  }
  return true;
}

// Handler = DrawPerspective<its features>.
#define RAMP8_DEFINE_PERSPECTIVE(name, ...) \
  RAMP8_TRIANGLE_HANDLER(name) { DrawPerspective<features::name>(polygon, a, b, c); }
RAMP8_PERSPECTIVE_HANDLERS(RAMP8_DEFINE_PERSPECTIVE)
#undef RAMP8_DEFINE_PERSPECTIVE
