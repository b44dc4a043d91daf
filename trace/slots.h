// Every routine a trace records: the exported entry, the bootstrap and the
// slots of the DeviceRecord. A slot's offset, arguments, answer and features
// are the contract's (entry/contract.h); the trace adds, per slot, the walk
// of the host memory a call touches (walks.h), the digest of its outputs
// (digests.h) and the pixel blocks it hands the driver or takes back.
#pragma once

#include <array>
#include <cstdint>

#include "digests.h"
#include "entry/contract.h"
#include "walks.h"

// Slot ids in a trace: the entry, the bootstrap, then the DeviceRecord's
// slots in the contract's order (their offsets').
constexpr int kIdEntry = 0;
constexpr int kIdBootstrap = 1;
constexpr int kIdCount = 2 + kDeviceSlotCount;
// The id of the slot at a DeviceRecord offset, or -1.
constexpr int IdOf(int offset) {
  const int i = DeviceSlotIndex(offset);
  return i < 0 ? -1 : 2 + i;
}
constexpr int kIdShowCamera = IdOf(offsetof(DeviceRecord, showCamera));
constexpr int kIdQuery = IdOf(offsetof(DeviceRecord, query));
constexpr int kIdUnpackColour = IdOf(offsetof(DeviceRecord, unpackColour));
constexpr int kIdGetPaletteEntries = IdOf(offsetof(DeviceRecord, getPaletteEntries));
constexpr int kIdNearestColour = IdOf(offsetof(DeviceRecord, nearestColour));
constexpr int kIdClose = IdOf(offsetof(DeviceRecord, close));
constexpr int kIdTransformVertices = IdOf(offsetof(DeviceRecord, transformVertices));

// Pixel memory a call leaves the driver's: the pointer field that holds it and
// the span around the pointer (low bytes below it, extent in all).
struct DriverBlock {
  uint8_t** field;
  uint32_t low;
  uint32_t extent;
};

struct SlotInfo {
  const char* name;
  int16_t offset;  // in DeviceRecord; -1 for the entry and the bootstrap
  uint8_t argCount;
  ArgKind args[5];
  const char* argNames[5];
  AnswerKind answer;
  PrimitiveKind primitive;
  uint16_t features;  // SlotFeature bits
  // Visits the memory the call reads or writes, before the call.
  WalkRoutine walk;
  // Folds the outputs into a digest after the call; NULL: the call has no
  // outputs (showCamera's are its frame, FrameDigest).
  DigestRoutine digest;
  // After a call: the block it made, if any; NULL: it makes none.
  bool (*made)(const uint32_t* args, uint32_t answer, DriverBlock* block);
  // Before a call: the block it will free (its pointer value), or NULL.
  const void* (*freed)(const uint32_t* args);

  constexpr bool Has(uint16_t feature) const { return (features & feature) != 0; }
};

extern const std::array<SlotInfo, kIdCount> kSlots;

// The argument count of an id at compile time (the bootstrap's first
// argument is the entry call that handed it out, which the routine does not
// take).
constexpr int ArgCountOf(int id) {
  return id == kIdEntry ? 3 : id == kIdBootstrap ? 2 : kDeviceSlots[id - 2].argCount;
}

// The trace's tables of what it adds to the slots that draw no primitive
// have one row a slot, in the contract's order: the row of the contract's
// slot at index, and whether a table keeps to that.
constexpr int RecordSlotRow(int index) {
  int row = 0;
  for (int i = 0; i < index; ++i) row += kDeviceSlots[i].primitive == PrimitiveKind::kNone;
  return row;
}
template <typename Row, size_t kRows>
constexpr bool RowsFollowTheContract(const Row (&rows)[kRows]) {
  size_t k = 0;
  for (const DeviceSlot& s : kDeviceSlots)
    if (s.primitive == PrimitiveKind::kNone && (k >= kRows || rows[k++].offset != s.offset)) return false;
  return k == kRows;
}

// A slot the driver calls back through the record, where a host may put a
// routine of its own (any id).
inline bool IsCallbackId(int id) { return id >= 2 && id < kIdCount && kSlots[id].Has(SlotFeature::kCallback); }

// Walks everything a call reads: the context's colour fields, then the slot's own.
bool WalkCall(Visitor& visitor, WalkState& state, int id, const uint32_t* args);

// The answer as the comparison sees it.
uint32_t NormalizedAnswer(int id, const uint32_t* args, uint32_t answer);

// Calls a callee-cleans routine of argCount 32-bit arguments. Void routines
// leave eax undefined; their answers are never compared.
uint32_t CallSlot(const void* routine, int argCount, const uint32_t* args);
// The driver's 256 palette entries (4 bytes each) through its
// getPaletteEntries routine; zeros when there is none yet.
void ReadDriverPalette(const void* getPaletteEntries, uint8_t entries[1024]);
