// Setup of the perspective handlers: one triangle skeleton whose family rules
// switch in the flat shade row, the depth gradients, the noise seed, the
// opacity and the smooth shade gradients, then a family driver per trapezoid.
#include "perspective.h"

#include <cstring>

#include "../handlers.h"
#include "../setup.h"
#include "families.h"

namespace {

// A vertex after ordering: position, weight, coordinates, depth, 8.8 shade.
struct Corner {
  int x, y;
  int32_t w, u, v, z, s;
};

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

// The fields of one edge from a to b over rows >= 1 rows.
struct Edge {
  int32_t xStep, w, wStep, uw, uwStep, vw, vwStep, shift;
};

inline int32_t WeightedCoordinate(int32_t c, int shift, int32_t w) {
  return static_cast<int32_t>(static_cast<uint32_t>(c >> shift) * (static_cast<uint32_t>(w) >> 16));
}

Edge SetupEdge(const Corner& a, const Corner& b, int rows) {
  Edge e;
  e.xStep = EdgeSlope(b.x - a.x, rows);
  // The weight steps round to nearest.
  const int32_t dw = b.w - a.w;
  const int32_t half = rows >> 1;
  e.w = a.w;
  e.wStep = (dw + (dw >= 0 ? half : -half)) / rows;
  // Pre-shift by the bit length of the largest integer part of the four
  // coordinates plus one, so each weighted coordinate stays within 31 bits
  // and its quotient by the weight within 16. Coordinates outside [0, 2^24)
  // would index past the table: the index is clamped.
  int top = (a.u | a.v | b.u | b.v) >> 16;
  top = top < 0 ? 0 : top > 255 ? 255 : top;
  e.shift = BitLengthTable[top] + 1;
  e.uw = WeightedCoordinate(a.u, e.shift, a.w);
  e.vw = WeightedCoordinate(a.v, e.shift, a.w);
  const int64_t du = static_cast<int64_t>(WeightedCoordinate(b.u, e.shift, b.w)) - e.uw;
  const int64_t dv = static_cast<int64_t>(WeightedCoordinate(b.v, e.shift, b.w)) - e.vw;
  e.uwStep = static_cast<int32_t>(du / rows);
  e.vwStep = static_cast<int32_t>(dv / rows);
  return e;
}

void SetLeft(const Edge& e) {
  SpanState& s = gSpan;
  s.leftStep = e.xStep;
  s.leftW = e.w;
  s.leftWStep = e.wStep;
  s.leftUW = e.uw;
  s.leftUWStep = e.uwStep;
  s.leftVW = e.vw;
  s.leftVWStep = e.vwStep;
  s.leftUVShift = e.shift;
}

void SetRight(const Edge& e) {
  SpanState& s = gSpan;
  s.rightStep = e.xStep;
  s.rightW = e.w;
  s.rightWStep = e.wStep;
  s.rightUW = e.uw;
  s.rightUWStep = e.uwStep;
  s.rightVW = e.vw;
  s.rightVWStep = e.vwStep;
  s.rightUVShift = e.shift;
}

// Start value, per-row step along the start edge and per-pixel step along
// the drawing direction of one interpolant (depth or shade).
struct Gradient {
  int32_t start, rowStep, pixelStep;
};

template <int32_t Corner::*kValue>
Gradient FlatTopGradient(Interpolant kind, const Corner& upperLeft, const Corner& upperRight,
                         const Corner& bottom, int rows, int direction) {
  const Corner& start = direction ? upperRight : upperLeft;
  const Corner& other = direction ? upperLeft : upperRight;
  return {start.*kValue, RowIncrement(kind, WrapDifference(bottom.*kValue, start.*kValue), rows),
          RowIncrement(kind, WrapDifference(other.*kValue, start.*kValue), upperRight.x - upperLeft.x)};
}

template <int32_t Corner::*kValue>
Gradient GeneralGradient(Interpolant kind, const Corner& t, const Corner& f, const Corner& g, int r1, int r2,
                         int direction, int32_t slopeDifference) {
  const Corner& startEnd = direction ? g : f;
  const Corner& otherEnd = direction ? f : g;
  const int startRows = direction ? r2 : r1, otherRows = direction ? r1 : r2;
  const int32_t rowStep = RowIncrement(kind, WrapDifference(startEnd.*kValue, t.*kValue), startRows);
  const int32_t other = EdgeIncrement(WrapDifference(otherEnd.*kValue, t.*kValue), otherRows);
  return {t.*kValue, rowStep, GeneralPixelIncrement(kind, other, rowStep, slopeDifference)};
}

template <FamilyRules R>
inline void StoreGradients(const Gradient& z, const Gradient& shade) {
  if constexpr (R.depth) {
    gSpan.z = z.start;
    gSpan.zStep = z.rowStep;
    gSpan.zDx = z.pixelStep;
  }
  if constexpr (R.lighting == Lighting::kSmooth) {
    gSpan.shade = shade.start;
    gSpan.shadeStep = shade.rowStep;
    gSpan.shadeDx = shade.pixelStep;
  }
}

// The perspective triangle: weights, direction, top vertex and slots, then
// one or two trapezoids through the family driver.
template <FamilyRules R, FamilyDriver kDriver>
void DrawPerspective(PolygonRecord* polygon, VertexRecord* a, VertexRecord* b, VertexRecord* c) {
  constexpr bool kSmooth = R.lighting == Lighting::kSmooth;
  const X87ControlScope precision(X87WordFor(R));
  int32_t w[3];
  if (!PerspectiveWeights(a, b, c, w)) return;
  // Spans start at their end of larger screenZ, where the weight is larger.
  const int direction = DepthSlopeTest(a, b, c) ? 0 : 1;

  VertexRecord* const v[3] = {a, b, c};
  const int top = (a->y <= b->y && a->y <= c->y) ? 0 : (b->y < c->y ? 1 : 2);
  Corner k[3];
  for (int i = 0; i < 3; ++i) {
    const VertexRecord* x = v[(top + i) % 3];
    k[i] = {x->x, x->y, w[(top + i) % 3], x->u, x->v, x->screenZ, SmoothVertexShade(x->shade)};
  }
  const Corner &t = k[0], &f = k[1], &g = k[2];
  const int r1 = f.y - t.y, r2 = g.y - t.y;

  // Cull by the shape: a flat top needs its upper vertices right to left,
  // a flat bottom left to right, the general case a positive slope difference.
  int32_t leftStep = 0, rightStep = 0;
  if (r1 == 0) {
    if (t.x <= f.x || r2 <= 0) return;
  } else if (r2 == 0) {
    if (g.x <= t.x) return;
  } else {
    leftStep = EdgeSlope(f.x - t.x, r1);
    rightStep = EdgeSlope(g.x - t.x, r2);
    if (rightStep <= leftStep) return;
  }
  if (!RAMP8_CHECK(CheckedRowTable(__func__, t.y, t.x) && CheckedTexture(__func__, polygon->material))) return;

  SpanState& s = gSpan;
  s.spanDirection = direction;
  s.texels = polygon->material->texture->texels;
  const DrawTarget& target = gTarget;
  s.pitch = target.frame.pitch;
  s.rowPtr = target.frame.rows[t.y];
  if constexpr (R.lighting == Lighting::kFlat) s.shadeRow = FlatShadeRow(polygon->shade);
  if constexpr (kSmooth) s.shadeRow = target.tables.shadeTable;
  if constexpr (R.depth) StartDepthRows(t.y);
  if constexpr (R.noise) s.noiseSeed = (direction ? target.frame.ditherRowY2 : target.frame.ditherRowY)[t.y & 7];
  if constexpr (R.screenDoor) s.opacityThreshold = polygon->material->opacity;

  if (r1 == 0 || r2 == 0) {
    const bool flatTop = r1 == 0;
    const Corner& upperLeft = flatTop ? f : t;
    const Corner& upperRight = flatTop ? t : g;
    const Corner& bottom = flatTop ? g : f;
    const int rows = flatTop ? r2 : r1;
    SetLeft(SetupEdge(upperLeft, bottom, rows));
    SetRight(SetupEdge(upperRight, bottom, rows));
    s.leftX = upperLeft.x << 16;
    s.rightX = upperRight.x << 16;
    Gradient z{}, shade{};
    if constexpr (R.depth)
      z = FlatTopGradient<&Corner::z>(Interpolant::kDepth, upperLeft, upperRight, bottom, rows, direction);
    if constexpr (kSmooth)
      shade = FlatTopGradient<&Corner::s>(Interpolant::kShort, upperLeft, upperRight, bottom, rows, direction);
    StoreGradients<R>(z, shade);
    s.lineCount = rows;
    kDriver(&s);
    return;
  }

  SetLeft(SetupEdge(t, f, r1));
  SetRight(SetupEdge(t, g, r2));
  s.leftX = s.rightX = t.x << 16;
  const int32_t slopeDifference = rightStep - leftStep;
  Gradient z{}, shade{};
  if constexpr (R.depth)
    z = GeneralGradient<&Corner::z>(Interpolant::kDepth, t, f, g, r1, r2, direction, slopeDifference);
  if constexpr (kSmooth)
    shade = GeneralGradient<&Corner::s>(Interpolant::kShort, t, f, g, r1, r2, direction, slopeDifference);
  StoreGradients<R>(z, shade);

  // The second trapezoid sets up again the edge that ended, from its lower
  // vertex; z and the shade carry on, their row step changing only when that
  // edge is the start edge.
  const bool leftEnds = r1 < r2;
  s.lineCount = leftEnds ? r1 : r2;
  kDriver(&s);
  if (r1 == r2) return;
  const Corner& from = leftEnds ? f : g;
  const Corner& to = leftEnds ? g : f;
  const int rows = leftEnds ? r2 - r1 : r1 - r2;
  const Edge edge = SetupEdge(from, to, rows);
  if (leftEnds) {
    SetLeft(edge);
    s.leftX = from.x << 16;
  } else {
    SetRight(edge);
    s.rightX = from.x << 16;
  }
  if (direction == (leftEnds ? 0 : 1)) {
    if constexpr (R.depth) s.zStep = EdgeIncrement(WrapDifference(to.z, from.z), rows);
    if constexpr (kSmooth) s.shadeStep = ShortIncrement(to.s - from.s, rows);
  }
  s.lineCount = rows;
  kDriver(&s);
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

// Handler = DrawPerspective<family rules, family driver>.
#define RAMP8_DEFINE_PERSPECTIVE(name, Family) \
  RAMP8_TRIANGLE_HANDLER(name) { DrawPerspective<k##Family, Family##Driver>(polygon, a, b, c); }
RAMP8_PERSPECTIVE_HANDLERS(RAMP8_DEFINE_PERSPECTIVE)
#undef RAMP8_DEFINE_PERSPECTIVE
