// Seeded random cases for every test program: one generator and one
// variable that replays a case.
//
// The generator hands out raw engine words only (the standard
// distributions differ between libraries, and a seed must replay the same
// case under Wine as natively). Its engine is std::mt19937 unless a test's
// recorded hashes were drawn from another: SplitMix64 (the upper half of
// each step), XorShift32 or Lcg32.
//
//   RAMP8_SEED=<case>       runs that case alone; the tests that can print
//                           what a case draws do
//   RAMP8_FUZZ_CASES=<n>    the fuzz loops run n cases (their default is small)
#pragma once

#include <cstdint>
#include <cstdlib>
#include <random>

struct SplitMix64 {
  uint64_t state;
  explicit SplitMix64(uint64_t seed) : state(seed) {}
  uint32_t operator()() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return static_cast<uint32_t>((z ^ (z >> 31)) >> 32);
  }
};

struct XorShift32 {
  uint32_t state;
  explicit XorShift32(uint32_t seed) : state(seed) {}
  uint32_t operator()() {
    state ^= state << 13, state ^= state >> 17, state ^= state << 5;
    return state;
  }
};

// seed * 1664525 + 1013904223, modulo 2^32.
using Lcg32 = std::linear_congruential_engine<uint32_t, 1664525u, 1013904223u, 0u>;

template <typename Engine = std::mt19937>
struct Seeded {
  Engine engine;
  template <typename Seed>
  explicit Seeded(Seed seed) : engine(seed) {}
  uint32_t Word() { return static_cast<uint32_t>(engine()); }
  int Below(int n) { return static_cast<int>(Word() % static_cast<uint32_t>(n)); }
  int Between(int low, int high) { return low + Below(high - low + 1); }
  float Unit() { return static_cast<float>(Word() >> 8) / 16777216.0f; }  // [0, 1) in steps of 2^-24
  float Uniform(float low, float high) { return low + (high - low) * Unit(); }
};
using Random = Seeded<>;

// The case RAMP8_SEED names, or -1 when it is not set.
inline long ReplayedSeed() {
  const char* seed = std::getenv("RAMP8_SEED");
  return seed && *seed ? std::strtol(seed, nullptr, 10) : -1;
}
inline bool Replaying() { return ReplayedSeed() >= 0; }

// A fuzz loop's cases: its default count, or RAMP8_FUZZ_CASES of them, or
// the one RAMP8_SEED names.
struct FuzzRun {
  uint32_t first = 0;
  uint32_t count;
  explicit FuzzRun(uint32_t defaultCases) : count(defaultCases) {
    if (const char* cases = std::getenv("RAMP8_FUZZ_CASES"))
      count = static_cast<uint32_t>(std::strtoul(cases, nullptr, 10));
    if (const long seed = ReplayedSeed(); seed >= 0) {
      first = static_cast<uint32_t>(seed);
      count = 1;
    }
  }
};
