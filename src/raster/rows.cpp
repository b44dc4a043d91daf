// The row fill with a 32-bit pattern whose bytes repeat every two: the
// untextured fills' long runs and the device's 16-bit background fills.
#include <emmintrin.h>

#include <cstdint>

#include "raster.h"

namespace {

typedef uint32_t __attribute__((may_alias)) AliasedWord;

// Head and tail bytes take the pattern byte their address would get from an
// aligned word store, so a 16-bit pattern stays in phase from any even start.
inline void FillBytes(uint8_t* p, uint8_t* end, uint32_t pattern) {
  for (; p < end; ++p) *p = static_cast<uint8_t>(pattern >> (8 * (reinterpret_cast<uintptr_t>(p) & 3)));
}

inline uint8_t* AlignUp(uint8_t* p, uintptr_t to) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + to - 1) & ~(to - 1));
}

inline void FillWords(uint8_t* p, int words, uint32_t pattern) {
  AliasedWord* word = reinterpret_cast<AliasedWord*>(p);
  for (; words > 0; --words) *word++ = pattern;
}

}  // namespace

void FillRowPlain(uint8_t* start, int length, uint32_t pattern) {
  uint8_t* end = start + length;
  uint8_t* body = AlignUp(start, 4);
  if (body > end) body = end;
  FillBytes(start, body, pattern);
  const int words = static_cast<int>(end - body) >> 2;
  FillWords(body, words, pattern);
  FillBytes(body + 4 * words, end, pattern);
}

// As FillRowPlain, with the 16-byte aligned middle of long rows in wide stores.
void FillRow(uint8_t* start, int length, uint32_t pattern) {
  if (length < 64) {
    FillRowPlain(start, length, pattern);
    return;
  }
  uint8_t* end = start + length;
  uint8_t* p = AlignUp(start, 16);
  if (p != start) {
    uint8_t* word = AlignUp(start, 4);
    FillBytes(start, word, pattern);
    FillWords(word, static_cast<int>(p - word) >> 2, pattern);
  }
  const __m128i wide = _mm_set1_epi32(static_cast<int>(pattern));
  for (; p + 64 <= end; p += 64) {
    _mm_store_si128(reinterpret_cast<__m128i*>(p), wide);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 16), wide);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 32), wide);
    _mm_store_si128(reinterpret_cast<__m128i*>(p + 48), wide);
  }
  for (; p + 16 <= end; p += 16) _mm_store_si128(reinterpret_cast<__m128i*>(p), wide);
  const int words = static_cast<int>(end - p) >> 2;
  FillWords(p, words, pattern);
  FillBytes(p + 4 * words, end, pattern);
}
