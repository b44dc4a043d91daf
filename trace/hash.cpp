#include "hash.h"

#include <cstring>

namespace {

constexpr uint32_t kPrime1 = 0x9E3779B1u, kPrime2 = 0x85EBCA77u, kPrime3 = 0xC2B2AE3Du;

inline uint32_t Rotl(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline uint32_t Round(uint32_t h, uint32_t k) { return Rotl(h + k * kPrime2, 13) * kPrime1; }

}  // namespace

uint64_t Hash64(const void* data, size_t size, uint64_t seed) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint32_t a = static_cast<uint32_t>(seed) ^ kPrime1, b = static_cast<uint32_t>(seed >> 32) ^ kPrime3;
  uint32_t c = a + kPrime2, d = b - kPrime1;
  size_t n = size;
  for (; n >= 16; n -= 16, p += 16) {
    a = Round(a, Load32(p));
    b = Round(b, Load32(p + 4));
    c = Round(c, Load32(p + 8));
    d = Round(d, Load32(p + 12));
  }
  for (; n >= 4; n -= 4, p += 4) {
    a = Round(a ^ d, Load32(p));
    d = Rotl(d, 7) + a;
  }
  for (; n > 0; --n, ++p) b = Rotl(b ^ (*p * kPrime3), 11) * kPrime1;
  uint32_t lo = a ^ Rotl(c, 7) ^ static_cast<uint32_t>(size), hi = b ^ Rotl(d, 17) ^ static_cast<uint32_t>(size >> 16);
  // Avalanche both halves, each mixed with the other.
  for (int i = 0; i < 2; ++i) {
    lo ^= lo >> 15;
    lo *= kPrime2;
    hi ^= lo >> 13;
    hi *= kPrime3;
    lo ^= hi >> 16;
  }
  return (static_cast<uint64_t>(hi) << 32) | lo;
}
