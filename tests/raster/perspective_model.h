// A plain model of the perspective handlers: every step written out with
// run-time choices, no templates, no shortcuts (the edge slope is divided,
// the log index is looked up with its test, the step bases are integers),
// so the driver's families can be compared with it pixel for pixel. It draws
// into the current camera (the drawing target's rows, depth buffer and shade
// table, the dither rows) and reads the span tables the driver built.
//
// A Trace, when given, receives every pixel the spans consider with the
// coordinates it samples (before jitter).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "colour/colour.h"
#include "device/device.h"
#include "raster/perspective/tables.h"
#include "raster/perspective/x87.h"
#include "raster/raster.h"
#include "raster/setup.h"

namespace perspective_model {

// kFlat picks one shade row for the whole polygon; kSmooth steps a shade along the span and
// dithers it with the noise byte.
enum class Light { kUnlit, kFlat, kSmooth };

// screenDoor changes more than the opacity test: it also selects 24-bit x87 precision, the 256 x
// 256 texel layout, the signed row quotient, its own perspective test and the strict whole-entry
// depth test.
struct Kind {
  Light light;
  bool depth;
  bool jitter;
  bool screenDoor;
  bool noise() const { return jitter || screenDoor || light == Light::kSmooth; }
};

// Span fills this by position in an aggregate initialiser, so the order of the fields matters.
struct Sample {
  int x, y;
  uint32_t u, v;  // coordinates << 16, as sampled
  bool perspective;
  // The span: its length, this pixel's place in it, end weights and
  // coordinates (start end first), and the fraction j / n it samples.
  int n, k, j;
  // Weights are 16.16 and coordinates whole units. us to ve keep their full values while u and v
  // wrap every 65536 units, so the two compare only modulo that period.
  uint32_t ws, we, us, ue, vs, ve;
};
using Trace = std::function<void(const Sample&)>;

// Copies the bytes, because reading the float through an integer pointer would break the aliasing
// rules. Positive floats keep their order as integers, which Weights uses to find the largest
// product.
inline int32_t Bits(float f) {
  int32_t i;
  std::memcpy(&i, &f, 4);
  return i;
}

inline uint16_t ReadControl() {
  uint16_t w;
  asm volatile("fnstcw %0" : "=m"(w));
  return w;
}
// The memory clobber keeps the compiler from moving loads and stores across the change of control
// word.
inline void WriteControl(uint16_t w) { asm volatile("fldcw %0" : : "m"(w) : "memory"); }

// Weights of a, b, c (16.16); false when a cameraZ is not above 0.
inline bool Weights(const VertexRecord* const v[3], int32_t w[3]) {
  // Written as a negated comparison so that a NaN is refused along with zero and negative depths.
  for (int i = 0; i < 3; ++i) {
    const float z = v[i]->cameraZ;
    if (!(z > 0.0f)) return false;
  }
  int32_t p[3];
  for (int i = 0; i < 3; ++i) {
    // Each weight is the product of the other two depths, which is proportional to 1 / z without a
    // division. Depths 1, 2, 4 give products 8, 4, 2 and so weights 0x40000000, 0x20000000,
    // 0x10000000.
    const double product = double(v[(i + 1) % 3]->cameraZ) * double(v[(i + 2) % 3]->cameraZ);
    p[i] = Bits(static_cast<float>(product));
  }
  int largest = 0;
  for (int i = 1; i < 3; ++i)
    if (p[i] > p[largest]) largest = i;
  // The largest product's exponent becomes the common scale: its 24-bit mantissa shifted left by 7
  // stays below 2^31, and the others move right by their exponent difference. A difference of 32
  // or more would be an undefined shift, so it counts as 0. The floor of 0x10000 keeps the integer
  // part, the later divisor, at 1 or more.
  const int e = (p[largest] >> 23) & 255;
  for (int i = 0; i < 3; ++i) {
    const int shift = e - ((p[i] >> 23) & 255);
    const uint32_t m = (p[i] & 0x7FFFFF) | 0x800000;
    const int64_t weight = shift >= 32 ? 0 : int64_t(m >> shift) << 7;
    w[i] = weight < 0x10000 ? 0x10000 : int32_t(weight);
  }
  return true;
}

// 16.16 pixels per row, truncated toward zero. The product is widened first because dx * 65536 can
// exceed 32 bits.
inline int32_t Slope(int dx, int n) { return int32_t((int64_t(dx) * 65536) / n); }

// zSlope and the shade step before its 16-bit cut.
inline int32_t Increment(int32_t d, int n) {
  // The shift for two steps rounds down where the division truncates toward zero, so the cases are
  // not interchangeable: -3 over 2 gives -2, but -3 over 4 gives 0.
  if (n == 1) return d;
  if (n == 2) return d >> 1;
  return d / n;
}

// w is the 16.16 weight; uw and vw are the coordinates, shifted right by shift and multiplied by
// the weight's integer part. These step linearly down the edge, and Recover divides the weight out
// again on each row.
struct Edge {
  int32_t w, wStep, uw, uwStep, vw, vwStep, shift;
};

// w, u, v and z are copied at full width; s is the shade cut to 8.8.
struct Corner {
  int x, y;
  int32_t w, u, v, z, s;
};

inline Edge MakeEdge(const Corner& a, const Corner& b, int n) {
  Edge e;
  e.w = a.w;
  const int32_t dw = b.w - a.w;
  // Half the row count, with the sign of the difference, makes the truncating division round to
  // nearest: 7 over 4 rows gives (7 + 2) / 4 = 2, and -7 gives -2.
  const int32_t h = dw >= 0 ? n / 2 : -(n / 2);
  e.wStep = (dw + h) / n;
  // The shift is chosen so that coordinate times weight fits 32 bits. Coordinates below 2^16 give
  // index 0 and shift 1; those up to 2^24 give index 255 at most and shift 9. Either way 15 bits
  // remain to multiply a weight part of at most 15 bits. The OR lets the larger end decide for
  // both, as one edge has one shift.
  int index = (a.u | a.v | b.u | b.v) >> 16;
  if (index < 0) index = 0;
  if (index > 255) index = 255;
  int bits = 0;
  while ((index >> bits) != 0) ++bits;
  e.shift = bits + 1;
  const uint32_t wa = uint32_t(a.w) >> 16, wb = uint32_t(b.w) >> 16;
  e.uw = int32_t(uint32_t(a.u >> e.shift) * wa);
  e.vw = int32_t(uint32_t(a.v >> e.shift) * wa);
  // The end product is widened before the subtraction, since the difference of two 32-bit values
  // may need 33 bits.
  e.uwStep = int32_t((int64_t(int32_t(uint32_t(b.u >> e.shift) * wb)) - e.uw) / n);
  e.vwStep = int32_t((int64_t(int32_t(uint32_t(b.v >> e.shift) * wb)) - e.vw) / n);
  return e;
}

class Model {
 public:
  // The polygon may be null for a Model that only calls TraceSpan; DrawTriangle is what reads it.
  Model(Kind kind, const PolygonRecord* polygon, Trace trace = nullptr)
      : k_(kind), polygon_(polygon), trace_(std::move(trace)) {}

  void Draw(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c) {
    const uint16_t caller = ReadControl();
    // Set before DrawTriangle so that the weight products and the span terms round under the same
    // setting. DrawTriangle has several early returns, so the caller's word is saved and restored
    // out here.
    WriteControl(k_.screenDoor ? 0x007F : 0x037F);
    DrawTriangle(a, b, c);
    WriteControl(caller);
  }

  // One span of n pixels, left to right, into scratch rows: for measuring
  // the samples through the trace.
  void TraceSpan(int n, uint32_t ws, uint32_t we, uint32_t us, uint32_t ue, uint32_t vs, uint32_t ve) {
    std::vector<uint8_t> row(static_cast<size_t>(n)), texels(256 * 256, 1);
    std::vector<uint32_t> depth(static_cast<size_t>(n));
    row_ = row.data();
    depthRow_ = depth.data();
    texels_ = texels.data();
    shadeRow_ = texels.data();
    // Noise bytes end at 255, so a threshold of 256 lets every screen-door pixel through.
    threshold_ = 256;
    dir_ = 0;
    static const uint32_t zeros[16] = {};
    // A non-null noiseRow_ takes the place of the camera's dither rows in Span. Zeros with a zero
    // seed keep the noise at 0 along the whole span.
    noiseRow_ = zeros;
    const uint16_t caller = ReadControl();
    WriteControl(k_.screenDoor ? 0x007F : 0x037F);
    Span(n, 0, 0, ws, we, us, ue, vs, ve);
    WriteControl(caller);
  }

 private:
  void DrawTriangle(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c) {
    const VertexRecord* const in[3] = {a, b, c};
    int32_t w[3];
    if (!Weights(in, w)) return;
    // dir_ 0 walks spans left to right and 1 right to left; the z, shade and coordinate start
    // values then belong to the left or the right edge respectively.
    dir_ = DepthSlopeTest(a, b, c) == 0 ? 1 : 0;
    int top;
    // Ties matter: a wins any tie, and c wins one between b and c. A level upper edge therefore
    // shows up as r1 == 0 or r2 == 0 below.
    if (a->y <= b->y && a->y <= c->y) {
      top = 0;
    } else if (b->y < c->y) {
      top = 1;
    } else {
      top = 2;
    }
    Corner k[3];
    for (int i = 0; i < 3; ++i) {
      // Rotates the corners instead of sorting them, so the winding survives: k[1] lies on the
      // left edge and k[2] on the right edge of a triangle that draws.
      const int j = (top + i) % 3;
      const VertexRecord* v = in[j];
      k[i] = {v->x, v->y, w[j], v->u, v->v, v->screenZ, int32_t(uint16_t(v->shade >> 8))};
    }
    const int r1 = k[1].y - k[0].y, r2 = k[2].y - k[0].y;
    texels_ = polygon_->material->texture->texels;
    const DrawTarget& target = CurrentDrawTarget();
    row_ = target.frame.rows[k[0].y];
    y_ = k[0].y;
    depthRow_ = reinterpret_cast<uint32_t*>(target.depth.buffer + k[0].y * target.depth.pitch);
    shadeRow_ = target.tables.shadeTable + 256 * (polygon_->shade >> 16);
    seed_ = (dir_ == 0 ? target.frame.ditherRowY : target.frame.ditherRowY2)[k[0].y & 7];
    threshold_ = polygon_->material->opacity;

    if (r1 == 0) {
      // Level top with k[0] at its right end. Corners (12, 2), (2, 2), (6, 12) pass, as 12 > 2 and
      // r2 is 10; the opposite winding, or three corners on one row, draws nothing.
      if (!(k[0].x > k[1].x && r2 > 0)) return;
      SetEdges(k[1], k[2], r2, k[0], k[2], r2);
      leftX_ = k[1].x << 16;
      rightX_ = k[0].x << 16;
      const int d = k[0].x - k[1].x;
      // s is the corner the spans start from and o the far one, so the per-pixel gradients follow
      // the drawing direction.
      const Corner& s = dir_ == 0 ? k[1] : k[0];
      const Corner& o = dir_ == 0 ? k[0] : k[1];
      FlatGradients(s, o, k[2], r2, d);
      Rows(r2);
      return;
    }
    if (r2 == 0) {
      // Level top with k[2] at its right end and k[1] as the bottom corner. r1 is above 0 here,
      // because k[0] is topmost and r1 == 0 has returned.
      if (!(k[2].x > k[0].x)) return;
      SetEdges(k[0], k[1], r1, k[2], k[1], r1);
      leftX_ = k[0].x << 16;
      rightX_ = k[2].x << 16;
      const int d = k[2].x - k[0].x;
      const Corner& s = dir_ == 0 ? k[0] : k[2];
      const Corner& o = dir_ == 0 ? k[2] : k[0];
      FlatGradients(s, o, k[1], r1, d);
      Rows(r1);
      return;
    }
    SetEdges(k[0], k[1], r1, k[0], k[2], r2);
    // The edges leave one point, so they must open to the right; clockwise and zero-width
    // triangles stop here.
    if (!(rightStep_ > leftStep_)) return;
    leftX_ = rightX_ = k[0].x << 16;
    // Depth and shade.
    z_ = k[0].z;
    shade_ = k[0].s;
    // The subtractions are unsigned because screenZ may use all 32 bits and a signed difference
    // could overflow.
    const int32_t zl = Increment(int32_t(uint32_t(k[1].z) - uint32_t(k[0].z)), r1);
    const int32_t zr = Increment(int32_t(uint32_t(k[2].z) - uint32_t(k[0].z)), r2);
    zStep_ = dir_ == 0 ? zl : zr;
    zDx_ = int32_t(uint32_t(dir_ == 0 ? zr : zl) - uint32_t(zStep_));
    // zDx_ holds the z difference between the edges per row, and t is how much a row widens, with
    // 10 fraction bits. For slopes -1 and 1, t is 2048, so a difference of 0x100000 becomes 512 <<
    // 10 = 0x80000 per pixel. A t of 0 leaves the difference undivided.
    const int32_t t = (rightStep_ - leftStep_) >> 6;
    if (zDx_ != 0 && t != 0) zDx_ = int32_t(uint32_t(zDx_ / t) << 10);
    const int32_t sl = Increment(k[1].s - k[0].s, r1), sr = Increment(k[2].s - k[0].s, r2);
    shadeStep_ = int16_t(dir_ == 0 ? sl : sr);
    const int32_t g = dir_ == 0 ? sr : sl;
    const int32_t h = g - shadeStep_;
    shadeDx_ = h == 0 ? 0 : int16_t((int64_t(h) * 65536) / (rightStep_ - leftStep_));
    // The left edge bends at k[1]. Its x restarts from the exact corner, dropping the truncation
    // gathered so far, while z_ and shade_ run on. Their row steps change only if spans start on
    // this edge; the per-pixel gradients hold for the whole triangle.
    if (r1 < r2) {
      Rows(r1);
      left_ = MakeEdge(k[1], k[2], r2 - r1);
      leftStep_ = Slope(k[2].x - k[1].x, r2 - r1);
      leftX_ = k[1].x << 16;
      if (dir_ == 0) {
        zStep_ = Increment(int32_t(uint32_t(k[2].z) - uint32_t(k[1].z)), r2 - r1);
        shadeStep_ = int16_t(Increment(k[2].s - k[1].s, r2 - r1));
      }
      Rows(r2 - r1);
    } else {
      Rows(r2);
      if (r1 == r2) return;
      right_ = MakeEdge(k[2], k[1], r1 - r2);
      rightStep_ = Slope(k[1].x - k[2].x, r1 - r2);
      rightX_ = k[2].x << 16;
      if (dir_ == 1) {
        zStep_ = Increment(int32_t(uint32_t(k[1].z) - uint32_t(k[2].z)), r1 - r2);
        shadeStep_ = int16_t(Increment(k[1].s - k[2].s, r1 - r2));
      }
      Rows(r1 - r2);
    }
  }

  void SetEdges(const Corner& l0, const Corner& l1, int ln, const Corner& r0, const Corner& r1, int rn) {
    left_ = MakeEdge(l0, l1, ln);
    right_ = MakeEdge(r0, r1, rn);
    leftStep_ = Slope(l1.x - l0.x, ln);
    rightStep_ = Slope(r1.x - r0.x, rn);
  }

  void FlatGradients(const Corner& s, const Corner& o, const Corner& bottom, int rows, int d) {
    z_ = s.z;
    zStep_ = Increment(int32_t(uint32_t(bottom.z) - uint32_t(s.z)), rows);
    zDx_ = Increment(int32_t(uint32_t(o.z) - uint32_t(s.z)), d);
    shade_ = s.s;
    shadeStep_ = int16_t(Increment(bottom.s - s.s, rows));
    shadeDx_ = int16_t(Increment(o.s - s.s, d));
  }

  // u or v at an edge: weighted coordinate over the weight's integer part.
  uint32_t Recover(uint32_t weighted, uint32_t w, int shift) const {
    // With shift 1 and weight 16.0, u = 1000 is held as 500 * 16 = 8000; 8000 / 16 = 500, shifted
    // back to 1000. A weight that has dropped below 1.0 divides by 1.
    uint32_t d = w >> 16;
    if (d == 0) d = 1;
    if (k_.screenDoor) return uint32_t(int32_t(weighted) / int32_t(d)) << shift;
    uint32_t q = weighted / d;
    return (q & 0xFFFF) << shift;
  }

  void Rows(int lines) {
    for (int line = 0; line < lines; ++line) {
      // Everything steps before the row is drawn, so a row uses the edge values of its lower
      // boundary. With corners (10, 0), (0, 10), (20, 10), row 0 has x from 9 to 11 and covers
      // columns 9 and 10.
      shade_ += shadeStep_;
      z_ = int32_t(uint32_t(z_) + uint32_t(zStep_));
      for (Edge* e : {&right_, &left_}) {
        e->w += e->wStep;
        e->uw = int32_t(uint32_t(e->uw) + uint32_t(e->uwStep));
        e->vw = int32_t(uint32_t(e->vw) + uint32_t(e->vwStep));
      }
      const uint32_t rU = Recover(right_.uw, right_.w, right_.shift);
      const uint32_t rV = Recover(right_.vw, right_.w, right_.shift);
      const uint32_t lU = Recover(left_.uw, left_.w, left_.shift);
      const uint32_t lV = Recover(left_.vw, left_.w, left_.shift);
      leftX_ += leftStep_;
      rightX_ += rightStep_;
      const int xl = leftX_ >> 16, xr = rightX_ >> 16;
      const int n = xr - xl;
      if (n > 0) {
        const uint32_t ws = dir_ == 0 ? left_.w : right_.w, we = dir_ == 0 ? right_.w : left_.w;
        const uint32_t us = dir_ == 0 ? lU : rU, ue = dir_ == 0 ? rU : lU;
        const uint32_t vs = dir_ == 0 ? lV : rV, ve = dir_ == 0 ? rV : lV;
        // Right to left, the first pixel is xr - 1 but the noise column is xr. Rows without pixels
        // skip this call, yet the row pointers and the seed below still advance.
        Span(n, dir_ == 0 ? xl : xr - 1, dir_ == 0 ? xl : xr, ws, we, us, ue, vs, ve);
      }
      row_ += CurrentDrawTarget().frame.pitch;
      depthRow_ = reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(depthRow_) + CurrentDrawTarget().depth.pitch);
      ++y_;
      seed_ ^= seed_ >> 6;
    }
  }

  void Span(int n, int x0, int noiseColumn, uint32_t ws, uint32_t we, uint32_t us, uint32_t ue, uint32_t vs,
            uint32_t ve) {
    bool perspective;
    if (k_.screenDoor) {
      // Screen door: 0x400000 against 0x3FFFFF is perspective because bits 22 to 31 differ, while
      // 0x7FFFFF against 0x400000 is affine. The other kinds need the start weight to be larger by
      // at least 0x800000.
      perspective = !(int32_t(we - ws) > 0 || ((ws ^ we) & 0xFFC00000u) == 0);
    } else {
      perspective = int32_t(ws - we) >= 0x800000;
    }
    const bool x2 = dir_ == 1 && (k_.screenDoor || (k_.light == Light::kSmooth && k_.depth && perspective));
    const uint32_t* rowX = noiseRow_ ? noiseRow_ : x2 ? CurrentDrawTarget().frame.ditherRowX2 : CurrentDrawTarget().frame.ditherRowX;
    uint32_t noise = rowX[noiseColumn & 7] ^ (seed_ & 0xFF);
    span_ = {0, 0, 0, 0, perspective, n, 0, 0, ws, we, us, ue, vs, ve};
    uint32_t z = uint32_t(z_);
    int32_t shade = shade_;
    const int step = dir_ == 0 ? 1 : -1;

    uint32_t vAcc = vs << 16, uAcc = us << 16;
    int32_t vDx = 0, uDx = 0;
    bool vDown = false, uDown = false;
    uint32_t denom = 0, denomStep = 0, denomStep2 = 0;
    int64_t vBase = 0, uBase = 0;
    int index = 0;
    if (!perspective) {
      // Dividing with 8 fraction bits leaves the low 8 bits of the step 0; a change of 29000 units
      // over 40 pixels gives exactly 725 units per pixel.
      vDx = int32_t(uint32_t(int32_t((ve - vs) << 8) / n) << 8);
      uDx = int32_t(uint32_t(int32_t((ue - us) << 8) / n) << 8);
    } else {
      const int32_t dv = int32_t(ve - vs), du = int32_t(ue - us);
      vDown = dv < 0;
      // With A = n Ws and W = Ws - We, step j of u is |du| We A / D(j), where D(j) = (A - W j)(A -
      // W (j + 1)). P is D(0), |Q| the first decrease of D, and R = 2 W W the amount by which that
      // decrease shrinks per pixel. For weights 2 : 1 over 2 pixels, A = 4, P = 12, |Q| = 6 and
      // the numerator is 4 |du|: the steps are 4/12 and 4/6 of the change, which add up to all of
      // it.
      uDown = du < 0;
      // In x87 arithmetic at the precision Draw set, each step rounding.
      const long double W = int32_t(ws - we);
      const long double A = X87Multiply(static_cast<long double>(n), static_cast<long double>(ws));  // n Ws
      const long double B = X87Multiply(W, A);                                                      // dW n Ws
      const long double R = X87Multiply(X87Multiply(W, W), 2.0L);
      const float P = X87Single(X87Add(X87Multiply(A, A), -B));
      const float Q = X87Single(X87Add(R, X87Multiply(B, -2.0L)));
      const float Rf = X87Single(R);
      const long double G = X87Multiply(static_cast<long double>(we), A);
      // Zero has no logarithm, so an unchanging coordinate is given a difference of one unit and
      // counts as rising.
      const float Fv = X87Single(X87Multiply(dv == 0 ? 1.0L : std::fabs(static_cast<long double>(dv)), G));
      const float Fu = X87Single(X87Multiply(du == 0 ? 1.0L : std::fabs(static_cast<long double>(du)), G));
      auto exponent = [](float f) { return ((Bits(f) >> 23) & 255) - 127; };
      auto mantissa = [](float f) { return uint32_t(Bits(f) & 0x7FFFFF) | 0x800000u; };
      auto logOf = [&](float f) { return 256 * exponent(f) + Log2Table()[(mantissa(f) >> 15) & 255]; };
      const int eP = exponent(P);
      denom = mantissa(P) << 8;
      // Brings a term to the fixed-point scale of denom, whose bit 31 stands for P's leading bit.
      // Terms 32 or more octaves smaller, or larger than P by an octave, become 0.
      auto scale = [&](float f) -> uint32_t {
        const int k = eP - exponent(f);
        if (k > 31 || k < 0) return 0;
        return (mantissa(f) << 8) >> k;
      };
      denomStep = scale(std::fabs(Q));
      denomStep2 = scale(Rf);
      // Base plus index is the logarithm of D over the numerator, in 1/256 octaves plus an offset
      // of 2048. Dividing thus becomes one addition and one lookup in Exp2.
      vBase = 2048 - logOf(Fv) + 256 * (eP - 1);
      uBase = 2048 - logOf(Fu) + 256 * (eP - 1);
      index = 256 + Log2Table()[(denom >> 23) - 256];
    }

    int x = x0;
    for (int k = 0; k < n; ++k, x += step) {
      const uint32_t d = noise & 0xFF;
      bool sampleBefore = !k_.screenDoor || perspective;
      span_.k = k;
      // Affine screen-door spans sample first and step afterwards, so their first pixel shows the
      // start value; the other spans step first and their last pixel reaches j = n.
      span_.j = sampleBefore ? k + 1 : k;
      if (perspective) {
        const uint32_t sv = uint32_t(Exp2(vBase, index)), su = uint32_t(Exp2(uBase, index));
        vAcc = vDown ? vAcc - sv : vAcc + sv;
        uAcc = uDown ? uAcc - su : uAcc + su;
        denom -= denomStep;
        // The two tests differ only at a denominator of exactly 0: the opaque kinds double it and
        // lower the bases, the screen door leaves both alone.
        const bool renormalise = k_.screenDoor ? int32_t(denom) > 0 : (denom & 0x80000000u) == 0;
        if (renormalise) {
          // Doubling denom raises its logarithm by one octave, so both bases drop by 256 to keep
          // their sum with index. The two differences double too, to stay on denom's scale. This
          // happens once per pixel at most; a denom still without bit 31 reads index 0.
          denom <<= 1;
          denomStep <<= 1;
          denomStep2 <<= 1;
          vBase -= 256;
          uBase -= 256;
        }
        denomStep -= denomStep2;
        index = (denom & 0x80000000u) ? 256 + Log2Table()[(denom >> 23) - 256] : 0;
      } else if (sampleBefore) {
        vAcc += uint32_t(vDx);
        uAcc += uint32_t(uDx);
      }
      Pixel(x, vAcc, uAcc, d, z, shade, perspective);
      if (!perspective && !sampleBefore) {
        vAcc += uint32_t(vDx);
        uAcc += uint32_t(uDx);
      }
      noise ^= noise >> 6;
      z += uint32_t(zDx_);
      shade += shadeDx_;
    }
  }

  // Entries above 7935 read 0; a base below -8192 (out of contract) reads as
  // a base at -8192.
  static int32_t Exp2(int64_t base, int index) {
    if (base < kExp2First) base = kExp2First;
    const int64_t t = base + index;
    if (t > kExp2Last) return 0;
    // t can be negative here: the table is addressed from a point inside its block.
    return gSpanTables.exp2Table[t];
  }

  void Pixel(int x, uint32_t v, uint32_t u, uint32_t d, uint32_t z, int32_t shade, bool perspective) {
    // Reported ahead of the opacity, texel and depth tests, so the trace also receives pixels that
    // are not drawn.
    if (trace_) {
      Sample sample = span_;
      sample.x = x, sample.y = y_, sample.u = u, sample.v = v;
      trace_(sample);
    }
    if (k_.screenDoor && d >= threshold_) return;
    if (k_.jitter) {
      // The noise byte moves a sample by at most 255 units, under half of a 512-unit texel. The
      // XOR gives u and v different offsets from one byte, and affine spans without depth exchange
      // them.
      uint32_t dv = d, du = d ^ 0xAA;
      if (!perspective && !k_.depth) std::swap(dv, du);
      v += dv << 16;
      u += du << 16;
    }
    const uint8_t t = k_.screenDoor ? texels_[((v >> 24) << 8) | (u >> 24)] : texels_[(v >> 25) * 128 + (u >> 25)];
    // Texel 0 is a hole; leaving before the depth test keeps the stored depth as it was.
    if (t == 0) return;
    uint32_t& depth = depthRow_[x];
    if (k_.depth) {
      // A larger z wins. The screen door refuses a tie of whole entries; the others compare upper
      // halves and let ties draw, so the stored entry can even decrease in its low half.
      const bool pass = k_.screenDoor ? depth < z : (depth >> 16) <= ((z >> 16) & 0xFFFF);
      if (!pass) return;
      depth = z;
    }
    uint8_t colour = t;
    if (k_.light == Light::kFlat) colour = shadeRow_[t];
    if (k_.light == Light::kSmooth) {
      // The noise decides how the shade fraction rounds: shade 0x0380 gives row 3 for noise up to
      // 0x7F and row 4 from 0x80. The sum's high byte is read as signed, so values from 128 up
      // clamp to row 0, not 31.
      int r = int8_t(uint8_t((shade + int32_t(d)) >> 8));
      r = r < 0 ? 0 : r > 31 ? 31 : r;
      colour = CurrentDrawTarget().tables.shadeTable[r * 256 + t];
    }
    row_[x] = colour;
  }

  Kind k_;
  const PolygonRecord* polygon_;
  Trace trace_;
  int dir_ = 0;
  const uint8_t* texels_ = nullptr;
  const uint8_t* shadeRow_ = nullptr;
  uint8_t* row_ = nullptr;
  uint32_t* depthRow_ = nullptr;
  int y_ = 0;
  uint32_t seed_ = 0, threshold_ = 0;
  Edge left_{}, right_{};
  int32_t leftX_ = 0, rightX_ = 0, leftStep_ = 0, rightStep_ = 0;
  // z_ and shade_ are the values at the current row's first drawn pixel; the Step fields move them
  // down a row and the Dx fields one pixel in drawing direction.
  int32_t z_ = 0, zStep_ = 0, zDx_ = 0;
  int32_t shade_ = 0, shadeStep_ = 0, shadeDx_ = 0;
  const uint32_t* noiseRow_ = nullptr;
  Sample span_{};
};

}  // namespace perspective_model
