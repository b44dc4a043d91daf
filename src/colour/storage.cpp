// The per-depth tables. Rows of the shade table and blocks of the ramp map are
// reached by replacing the low byte of an address, so each table starts on a
// 256-byte boundary strictly inside a block 256 bytes larger than the table.
#include <cstdint>

#include "../entry/alloc.h"
#include "internal.h"

namespace {

constexpr int kShadeTable8 = kShadeRows * 256;  // palette entry x shade -> entry
constexpr int kShadeTable16 = kShadeRows * 32;  // 5-bit component x light level
constexpr int kAlignSlack = 256;

// The first 256-byte boundary above the block's start, even when the block
// itself is aligned.
uint8_t* AlignedInside(uint8_t* block) {
  return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(block) & ~uintptr_t{0xFF}) + 256);
}

void FreeShadeTable() {
  DriverFree(gColour.shadeTableBlock);
  gColour.shadeTableBlock = nullptr;
  gColour.shadeTable = nullptr;
  gColour.shadeColumns = 0;
}

void FreeRampMap() {
  DriverFree(gColour.rampMapBlock);
  gColour.rampMapBlock = nullptr;
  gColour.rampMap = nullptr;
}

// Failure leaves the field cleared; the block already held by the other table stays.
bool AllocateAligned(int size, uint8_t** block, uint8_t** table) {
  *block = static_cast<uint8_t*>(DriverAlloc(size + kAlignSlack));
  *table = *block ? AlignedInside(*block) : nullptr;
  return *block != nullptr;
}

}  // namespace

int AllocateColourTables(int depth) {
  // A second installation without a release in between must not leak the
  // first one's blocks.
  FreeShadeTable();
  switch (depth) {
    case 8:
      FreeRampMap();
      if (!AllocateAligned(kShadeTable8, &gColour.shadeTableBlock, &gColour.shadeTable)) return 0;
      gColour.shadeColumns = 256;
      return AllocateAligned(kRampSlots, &gColour.rampMapBlock, &gColour.rampMap);
    case 15:
    case 16:  // no ramp map: rampMap stays as it was
      if (!AllocateAligned(kShadeTable16, &gColour.shadeTableBlock, &gColour.shadeTable)) return 0;
      gColour.shadeColumns = 32;
      return 1;
    case 1:
    case 2:
      return 1;
    default:
      return 0;
  }
}

void FreeColourTables() {
  FreeShadeTable();
  FreeRampMap();
}

const uint8_t* RampMap() { return gColour.rampMap; }
const uint8_t* ShadeTable() { return gColour.shadeTable; }
const uint8_t* GreyRampBlock() { return gColour.greyBlock; }
