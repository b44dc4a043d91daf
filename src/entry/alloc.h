// The driver's one allocation seam. Every heap block of the driver comes from
// DriverAlloc and goes back through DriverFree, so tests can make the Nth
// allocation fail, count live blocks, and place blocks at a chosen alignment.
#pragma once

#include <cstddef>
#include <cstdint>

void* DriverAlloc(size_t size);        // NULL on failure; contents undefined
void* DriverAllocZero(size_t size);    // NULL on failure; zero-filled
void DriverFree(void* block);          // NULL is ignored

// Sizes computed from host numbers. Every block the driver makes is indexed
// with signed 32-bit offsets (strides, row steps), so no block may pass
// 2^31 - 1 bytes; each step of a size is checked against that before any
// allocation, and a negative factor never makes a size.
constexpr int64_t kMaxBlockBytes = 0x7FFFFFFF;
inline bool SizeProduct(int64_t a, int64_t b, int64_t* out) {
  if (a < 0 || b < 0 || (a != 0 && b > kMaxBlockBytes / a)) return false;
  *out = a * b;
  return true;
}
inline bool SizeSum(int64_t a, int64_t b, int64_t* out) {
  if (a < 0 || b < 0 || a > kMaxBlockBytes - b) return false;
  *out = a + b;
  return true;
}

// Test hooks (not reachable from the host).
struct AllocHooks {
  long failAt;       // the failAt-th allocation from now fails (1 = the next); 0 = none
  long failEvery;    // with failAt: after the first failure, fail every later one too when nonzero
  int placement;     // -1: plain heap; 0..255: block address % 256 == placement
};
void AllocSetHooks(const AllocHooks& hooks);
void AllocResetHooks();
long AllocLiveBlocks();   // blocks allocated and not yet freed
long AllocCount();        // allocations attempted since the last reset
