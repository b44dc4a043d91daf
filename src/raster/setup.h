// The arithmetic of triangle setup that every handler and untextured fill
// shares: FixedDivide, the depth slope test, the edge slope and interpolant
// rules, and the fan walk. The triangle skeleton itself: triangle.h.
#pragma once

#include <cstdint>

#include "checked.h"
#include "state.h"

// The cases FixedDivide answers without dividing, or false.
inline bool FixedDivideSpecial(int32_t a, int32_t b, int32_t* q) {
  if (a == 0) return *q = 0, true;
  if (b == 0) return *q = a, true;
  const uint32_t absA = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  const uint32_t absB = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  if ((absA >> 15) >= absB) return *q = (a < 0) == (b < 0) ? INT32_MAX : INT32_MIN, true;
  return false;
}

// a / b in 16.16. Quotients that cannot fit saturate by the signs; the
// saturation test is on |a| >> 15 so |a / b| < 2^31 is all that divides, and
// one 64-by-32-bit idiv (which truncates toward zero, as C does) gives it
// without the library's 64-bit division.
inline int32_t FixedDivide(int32_t a, int32_t b) {
  int32_t q;
  if (FixedDivideSpecial(a, b, &q)) return q;
  uint32_t low = static_cast<uint32_t>(a) << 16;
  int32_t high = a >> 16;
  asm("idivl %2" : "+a"(low), "+d"(high) : "rm"(b) : "cc");
  return static_cast<int32_t>(low);
}

int32_t FixedDividePlain(int32_t a, int32_t b);  // the same in 64-bit C arithmetic, for tests
int DepthSlopeTest(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c);

// 32-bit two's complement difference, as the rows were stepped on the
// original 32-bit target: depth words may use the whole unsigned range.
inline int32_t WrapDifference(int32_t to, int32_t from) {
  return static_cast<int32_t>(static_cast<uint32_t>(to) - static_cast<uint32_t>(from));
}

// Slope of an edge dx over dy > 0 rows, 16.16, truncated toward zero. Short
// edges come from the shifts or the DivisionTable (the target's tables must
// be loaded); all paths give (dx << 16) / dy exactly.
inline int32_t EdgeSlope(int dx, int dy) {
  if (dy == 1) return static_cast<int32_t>(static_cast<uint32_t>(dx) << 16);
  if (dy == 2) return static_cast<int32_t>(static_cast<uint32_t>(dx) << 15);
  if (dy <= 31 && dx >= -31 && dx <= 31) return gTarget.tables.divisionRow0[dx * 32 + dy];
  return static_cast<int32_t>((static_cast<int64_t>(dx) * 65536) / dy);
}

// The increment of an interpolant whose end values differ by d over n >= 1
// rows (or pixels) is divide(d) for the divide WithDivisor chooses: n = 2 is
// an arithmetic shift, so -3 over 2 is -2, not -1; the result depends on it.
// For several values over one count, the copy, the shift or the division is
// chosen once, and body(divide) runs with it.
template <typename Body>
[[gnu::always_inline]] inline void WithDivisor(int n, Body&& body) {
  if (n == 1) {
    body([](int32_t d) { return d; });
  } else if (n == 2) {
    body([](int32_t d) { return d >> 1; });
  } else {
    body([n](int32_t d) { return d / n; });
  }
}

// How a family interpolates one value. Row increments follow EdgeIncrement
// (Narrowed to 16 bits for kShort); the kinds differ in the general case's
// per-pixel increment, from e = g - h (g along T to G, h along T to F) and
// the edge-slope difference k = rightStep - leftStep > 0:
//   kTexel  FixedDivide(e, k)                                      (u, v)
//   kDepth  0 when e = 0; else (e / (k >> 6)) << 10, e when k >> 6 = 0 (z)
//   kShort  (e * 65536) / k truncated, then to 16 bits; 0 when e = 0   (shades)
enum class Interpolant : uint8_t { kTexel, kDepth, kShort };

// An EdgeIncrement result as the kind keeps it.
template <Interpolant kKind>
inline int32_t Narrowed(int32_t increment) {
  return kKind == Interpolant::kShort ? static_cast<int16_t>(increment) : increment;
}

// One value's increment over n rows (tests check the rule through these).
inline int32_t EdgeIncrement(int32_t d, int n) {
  int32_t increment = 0;
  WithDivisor(n, [&](auto divide) { increment = divide(d); });
  return increment;
}
inline int32_t ShortIncrement(int32_t d, int n) { return Narrowed<Interpolant::kShort>(EdgeIncrement(d, n)); }

template <Interpolant kKind>
inline int32_t GeneralPixelIncrement(int32_t g, int32_t h, int32_t slopeDifference) {
  const int32_t e = WrapDifference(g, h);
  if (e == 0) return 0;
  if constexpr (kKind == Interpolant::kTexel) {
    return FixedDivide(e, slopeDifference);
  } else if constexpr (kKind == Interpolant::kDepth) {
    const int32_t s = slopeDifference >> 6;
    if (s == 0) return e;
    return static_cast<int32_t>(static_cast<uint32_t>(e / s) << 10);
  } else {
    return static_cast<int16_t>((static_cast<int64_t>(e) * 65536) / slopeDifference);
  }
}

// Depth rows of the current depth buffer from row y down.
inline void StartDepthRows(SpanState& s, int y) {
  s.depthRowPtr = gTarget.depth.buffer + y * gTarget.depth.pitch;
  s.depthPitch = gTarget.depth.pitch;
}

// The fan of a convex polygon around vertex 0, from the last triangle to the
// first; reverse flips every triangle's winding. Fewer than 3 vertices draw
// nothing.
template <typename Triangle>
inline void WalkFan(PolygonRecord* polygon, int reverse, Triangle&& triangle) {
  VertexRecord** v = polygon->vertices;
  for (int k = polygon->vertexCount - 2; k >= 1; --k) {
    if (reverse) {
      triangle(v[0], v[k + 1], v[k]);
    } else {
      triangle(v[0], v[k], v[k + 1]);
    }
  }
}
