#include "setup.h"

// a / b in 16.16. Quotients that cannot fit saturate by the signs; the
// saturation test is on |a| >> 15 so |a / b| < 2^15 is all that divides.
int32_t FixedDivide(int32_t a, int32_t b) {
  if (a == 0) return 0;
  if (b == 0) return a;
  const uint32_t absA = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
  const uint32_t absB = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
  if ((absA >> 15) >= absB) return (a < 0) == (b < 0) ? INT32_MAX : INT32_MIN;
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
