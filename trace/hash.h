// Content hashes of the trace: 64 bits to name a block by its bytes, 32 bits
// for the digest of what a call answered. Both read 32-bit words in two lanes,
// so the i386 builds hash about a byte per cycle; the same bytes give the same
// value in every build.
#pragma once

#include <cstddef>
#include <cstdint>

uint64_t Hash64(const void* data, size_t size, uint64_t seed = 0);

// Folds pieces of output into one 32-bit digest; the same pieces in the same
// order give the same digest.
struct Digest {
  uint64_t state = 0x9E3779B97F4A7C15ull;
  void Add(const void* data, size_t size) { state = Hash64(data, size, state) * 0xFF51AFD7ED558CCDull + size; }
  void AddWord(uint32_t word) { Add(&word, sizeof word); }
  uint32_t Value() const { return static_cast<uint32_t>(state ^ (state >> 32)); }
};
