// The driver's one allocation seam. Every heap block of the driver comes from
// DriverAlloc and goes back through DriverFree, so tests can make the Nth
// allocation fail, count live blocks, and place blocks at a chosen alignment.
#pragma once

#include <cstddef>

void* DriverAlloc(size_t size);        // NULL on failure; contents undefined
void* DriverAllocZero(size_t size);    // NULL on failure; zero-filled
void DriverFree(void* block);          // NULL is ignored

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
