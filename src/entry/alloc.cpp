/*
 * Hands out the driver's heap blocks and takes them back, keeping counts and optional failure and
 * alignment settings in one unlocked global state. An allocation first passes the failure test,
 * then comes from plain malloc or from the placed path, and is counted as live if it succeeded.
 * Freeing looks the address up among the placed blocks before treating it as plain.
 */
#include "alloc.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Placed blocks are carved out of a larger malloc block; the few a test makes
// are remembered here so DriverFree can hand back the original pointer.
constexpr int kMaxPlaced = 64;

struct AllocState {
  AllocHooks hooks{0, 0, -1};
  long attempts = 0;
  long live = 0;
  bool failing = false;
  void* placedUser[kMaxPlaced];
  void* placedRaw[kMaxPlaced];
};

// Static storage zeroes the two pointer arrays, and a null placedUser entry marks a free slot.
AllocState gAlloc;

bool ShouldFail() {
  ++gAlloc.attempts;
  // Past the first failure, failEvery alone decides.
  if (gAlloc.failing) return gAlloc.hooks.failEvery != 0;
  if (gAlloc.hooks.failAt != 0 && gAlloc.attempts == gAlloc.hooks.failAt) {
    gAlloc.failing = true;
    return true;
  }
  return false;
}

void* PlacedAlloc(size_t size, int placement) {
  int slot = 0;
  while (slot < kMaxPlaced && gAlloc.placedUser[slot]) ++slot;
  if (slot == kMaxPlaced) return nullptr;
  uint8_t* raw = static_cast<uint8_t*>(std::malloc(size + 512));
  if (!raw) return nullptr;
  // Rounds up to a multiple of 256, then adds the placement: raw 0x1010 with placement 0x20 gives
  // 0x1100, then 0x1120. At most 510 bytes are skipped, within the 512 added.
  uintptr_t base = (reinterpret_cast<uintptr_t>(raw) + 255) & ~uintptr_t{255};
  uint8_t* user = reinterpret_cast<uint8_t*>(base + static_cast<unsigned>(placement));
  gAlloc.placedUser[slot] = user;
  gAlloc.placedRaw[slot] = raw;
  return user;
}

}  // namespace

void* DriverAlloc(size_t size) {
  if (ShouldFail()) return nullptr;
  void* block = gAlloc.hooks.placement >= 0 ? PlacedAlloc(size, gAlloc.hooks.placement)
                                            : std::malloc(size ? size : 1);
  if (block) ++gAlloc.live;
  return block;
}

void* DriverAllocZero(size_t size) {
  void* block = DriverAlloc(size);
  if (block) std::memset(block, 0, size);
  return block;
}

void DriverFree(void* block) {
  if (!block) return;
  --gAlloc.live;
  for (int i = 0; i < kMaxPlaced; ++i) {
    if (gAlloc.placedUser[i] == block) {
      std::free(gAlloc.placedRaw[i]);
      gAlloc.placedUser[i] = nullptr;
      return;
    }
  }
  std::free(block);
}

void AllocSetHooks(const AllocHooks& hooks) {
  gAlloc.hooks = hooks;
  gAlloc.attempts = 0;
  // The live count is kept, since earlier blocks are still outstanding.
  gAlloc.failing = false;
}

void AllocResetHooks() { AllocSetHooks(AllocHooks{0, 0, -1}); }

long AllocLiveBlocks() { return gAlloc.live; }
long AllocCount() { return gAlloc.attempts; }
