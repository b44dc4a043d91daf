// The host memory of a replay: each region of the plan rebuilt in this
// process (at the host's alignment within a page), the pixel blocks the
// driver made, and the translation of a recorded pointer into either.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "plan.h"
#include "walks.h"

struct Mirror {
  const Plan* plan = nullptr;
  std::vector<std::unique_ptr<uint8_t[]>> memory;
  std::vector<uint8_t*> base;                          // per region of the plan: where its start lies here
  std::vector<std::pair<uintptr_t, uintptr_t>> spans;  // every region here, sorted
  struct DriverMemory {
    uint8_t* low;
    uint32_t extent;
  };
  std::map<uint32_t, DriverMemory> driverBlocks;    // recorded low address -> this driver's
  std::vector<std::pair<void*, void*>> bitmaps;     // HDC and HBITMAP of the importBitmap sources of the next call
};

// The regions of the plan, zeroed.
void MirrorAllocate(Mirror* mirror, const Plan& plan);

// Where a recorded host address lies here, for size bytes; NULL when the
// trace never described it.
uint8_t* MirrorAt(const Mirror& mirror, uint32_t address, uint64_t size = 1);
// A recorded pointer value as this replay's: pixels of the driver's (the
// host copied a pointer to them), else host memory; NULL when the trace
// never described it.
uint8_t* PointerAt(const Mirror& mirror, uint32_t value);
// Whether size bytes at p lie in the rebuilt memory or in the driver's pixels.
bool MirrorHolds(const Mirror& mirror, const void* p, uint64_t size);

// An event that writes host memory (writes, pointers, fills, bitmaps) or
// announces the driver's (its blocks made and freed); the others change
// nothing here.
void MirrorApply(Mirror* mirror, const Event& e);
// Deletes the bitmaps made for a call, once it is made.
void MirrorDropBitmaps(Mirror* mirror);

// The replay's check of a walk: every record and block the call reads lies
// in memory the trace described (or in the driver's own pixels).
class CheckVisitor final : public Visitor {
 public:
  explicit CheckVisitor(const Mirror& mirror) : mirror_(mirror) {}
  std::string problem;

  bool Record(const void* record, const Layout& layout) override;
  bool Pointers(const void* first, int count) override;
  bool Region(const void* start, uint32_t size, Use) override;
  bool Bitmap(const BitmapSource*) override { return true; }

 private:
  const Mirror& mirror_;
};
