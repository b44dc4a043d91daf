#include "setup.h"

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
