// The recorder's picture of the host memory a replay will hold: for every
// byte the trace has described, its content as the last call left it and
// whether the trace wrote it (host) or the driver did since. Pages of 4 KB,
// found through a two-level table of the 32-bit address space.
//
// The pages and tables live in address space the shadow reserves for
// itself, not on the host's heap: how many there are follows the host's
// addresses (which pages its records straddle), and blocks made and freed
// among the host's at such times would move the host's own blocks from run
// to run, and with them what the trace says.
#pragma once

#include <cstddef>
#include <cstdint>

enum ShadowState : uint8_t {
  kUnseen = 0,
  kReserved = 1,  // announced to the replay, content not recorded
  kHostBytes = 2,
  kDriverBytes = 3,
};

struct ShadowPage {
  uint8_t bytes[4096];
  uint8_t state[4096];
};

struct Shadow {
  Shadow() = default;
  Shadow(const Shadow&) = delete;
  Shadow& operator=(const Shadow&) = delete;
  ~Shadow();

  ShadowPage** directory[1024] = {};
  // Reserved regions, taken from front to back; zero-filled by the system.
  static constexpr size_t kRegionBytes = 64u << 20;
  static constexpr int kMaxRegions = 48;
  uint8_t* regions[kMaxRegions] = {};
  int regionCount = 0;
  size_t used = 0;  // of the last region
  // Zeroed memory of the shadow's own; NULL when no more can be reserved.
  void* Take(size_t size);

  ShadowPage* Find(uint32_t address) const;  // NULL when nothing there was seen
  ShadowPage* Page(uint32_t address);        // made when missing

  uint8_t StateAt(uint32_t address) const;
  void SetState(uint32_t address, uint8_t state);
  // True when every byte is recorded (host or driver) and equal to memory.
  bool Same(uint32_t address, const uint8_t* memory, uint32_t size) const;
  // The trace now holds these bytes.
  void Store(uint32_t address, const uint8_t* memory, uint32_t size);
  // After a call: bytes that changed are the driver's.
  void TakeDriverWrites(uint32_t address, const uint8_t* memory, uint32_t size);
  // Store and TakeDriverWrites in one pass, for bytes the trace filled before
  // the call (before) and the driver may have changed since (after).
  void StoreAcrossCall(uint32_t address, const uint8_t* before, const uint8_t* after, uint32_t size);
  // Bytes whose state is driver's.
  bool AllDriver(uint32_t address, uint32_t size) const;
};
