#include "hash.h"

#include <cstring>

namespace {

constexpr uint32_t kPrime1 = 0x9E3779B1u, kPrime2 = 0x85EBCA77u, kPrime3 = 0xC2B2AE3Du;

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// One step of a lane: two words and the lane's state multiplied into 64 bits
// (one instruction on a 32-bit machine), so that every step depends on all
// before it and in order; the words go in as they are too, so that a factor
// of 0 loses neither.
inline uint64_t Step(uint64_t h, uint32_t a, uint32_t b, uint32_t sa, uint32_t sb) {
  const uint64_t product =
      static_cast<uint64_t>(a ^ static_cast<uint32_t>(h) ^ sa) * (b ^ static_cast<uint32_t>(h >> 32) ^ sb);
  return product ^ (h << 23 | h >> 41) ^ (static_cast<uint64_t>(a) << 32 | b);
}

}  // namespace

uint64_t Hash64(const void* data, size_t size, uint64_t seed) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  uint64_t h0 = seed ^ 0x9E3779B97F4A7C15ull, h1 = seed + 0xC2B2AE3D27D4EB4Full;
  size_t n = size;
  for (; n >= 16; n -= 16, p += 16) {
    h0 = Step(h0, Load32(p), Load32(p + 4), kPrime1, kPrime2);
    h1 = Step(h1, Load32(p + 8), Load32(p + 12), kPrime3, kPrime1);
  }
  uint8_t tail[16] = {};
  std::memcpy(tail, p, n);
  h0 = Step(h0, Load32(tail), Load32(tail + 4), kPrime2, kPrime3);
  h1 = Step(h1, Load32(tail + 8), Load32(tail + 12), kPrime1, kPrime3);
  // Avalanche: the two lanes and the length into every bit.
  uint64_t h = h0 ^ (h1 * 0x9E3779B97F4A7C15ull) ^ size;
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDull;
  h ^= h >> 33;
  h *= 0xC4CEB9FE1A85EC53ull;
  h ^= h >> 33;
  return h;
}
