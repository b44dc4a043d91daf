// Seeded loops run this many cases, or RAMP8_FUZZ_CASES of them; a case can
// be replayed alone with RAMP8_FUZZ_SEED.
#pragma once

#include <cstdint>
#include <cstdlib>

struct FuzzRun {
  uint32_t first = 0;
  uint32_t count;
  explicit FuzzRun(uint32_t defaultCases) : count(defaultCases) {
    if (const char* cases = std::getenv("RAMP8_FUZZ_CASES")) count = static_cast<uint32_t>(std::strtoul(cases, nullptr, 10));
    if (const char* seed = std::getenv("RAMP8_FUZZ_SEED")) {
      first = static_cast<uint32_t>(std::strtoul(seed, nullptr, 10));
      count = 1;
    }
  }
};
