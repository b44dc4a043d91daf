// The recorder's picture of the host memory a replay will hold: for every
// byte the trace has described, its content as the last call left it and
// whether the trace wrote it (host) or the driver did since. Pages of 4 KB,
// found through a two-level table of the 32-bit address space.
#pragma once

#include <cstdint>
#include <memory>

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
  std::unique_ptr<std::unique_ptr<ShadowPage>[]> directory[1024];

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
