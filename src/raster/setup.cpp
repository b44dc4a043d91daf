#include "setup.h"

namespace {

// The cases FixedDivide answers without dividing, or false.
inline bool FixedDivideSpecial(int32_t a, int32_t b, int32_t* q) {
  if (a == 0) return *q = 0, true;
  if (b == 0) return *q = a, true;
  const uint32_t absA = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  const uint32_t absB = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  if ((absA >> 15) >= absB) return *q = (a < 0) == (b < 0) ? INT32_MAX : INT32_MIN, true;
  return false;
}

}  // namespace

// a / b in 16.16. Quotients that cannot fit saturate by the signs; the
// saturation test is on |a| >> 15 so |a / b| < 2^31 is all that divides, and
// one 64-by-32-bit idiv (which truncates toward zero, as C does) gives it
// without the library's 64-bit division.
int32_t FixedDivide(int32_t a, int32_t b) {
  int32_t q;
  if (FixedDivideSpecial(a, b, &q)) return q;
  uint32_t low = static_cast<uint32_t>(a) << 16;
  int32_t high = a >> 16;
  asm("idivl %2" : "+a"(low), "+d"(high) : "rm"(b) : "cc");
  return static_cast<int32_t>(low);
}

int32_t FixedDividePlain(int32_t a, int32_t b) {
  int32_t q;
  if (FixedDivideSpecial(a, b, &q)) return q;
  return static_cast<int32_t>((static_cast<int64_t>(a) * 65536) / b);
}

// Sign of (Yc - Yb)(Zb - Za) - (Zc - Zb)(Yb - Ya). The differences are 32-bit
// (they wrap like the words they come from); when the products' signs agree
// their difference fits 64 bits, so only that case multiplies.
int DepthSlopeTest(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c) {
  const int32_t pY = WrapDifference(c->screenY, b->screenY);
  const int32_t pZ = WrapDifference(b->screenZ, a->screenZ);
  const int32_t qZ = WrapDifference(c->screenZ, b->screenZ);
  const int32_t qY = WrapDifference(b->screenY, a->screenY);
  const bool pNegative = pY != 0 && pZ != 0 && (pY ^ pZ) < 0;
  const bool qNegative = qZ != 0 && qY != 0 && (qZ ^ qY) < 0;
  if (pNegative != qNegative) return pNegative ? 0 : 1;
  const int64_t p = static_cast<int64_t>(pY) * pZ;
  const int64_t q = static_cast<int64_t>(qZ) * qY;
  return p - q >= 0 ? 1 : 0;
}
