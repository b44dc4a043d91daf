/*
 * Walks the events once, in order and without making a call, to gather what a replay needs in
 * advance. Events that describe host memory feed a map of merged address intervals, which becomes
 * the padded regions at the end. Blocks are decoded along the way because later deltas, fills and
 * bitmaps name them by index. The first fault ends the walk and leaves usableEnd behind the last
 * event that had no call open.
 */
#include "plan.h"

#include <algorithm>
#include <map>

#include "slots.h"
#include "text.h"

namespace {

// Room past every region of host memory: a driver that reads more of a
// texture than the recorded one did stays inside the replay's memory.
constexpr uint64_t kRegionPad = 64 * 1024;
// Host memory closer than this is one region.
constexpr uint64_t kMergeGap = 64 * 1024;
constexpr uint64_t kMaxMirrorBytes = 1ull << 30;

// Keeps the spans disjoint and more than kMergeGap apart, so pads no larger than that gap cannot
// make regions overlap. With [0x10000, 0x10004) present, a start of 0x20004 still joins it, while
// 0x20005 opens a new span.
void AddInterval(std::map<uint64_t, uint64_t>* spans, uint64_t start, uint64_t end) {
  auto next = spans->upper_bound(start);
  if (next != spans->begin()) {
    auto previous = std::prev(next);
    if (previous->second + kMergeGap >= start) {
      start = previous->first;
      end = std::max(end, previous->second);
      spans->erase(previous);
    }
  }
  for (next = spans->lower_bound(start); next != spans->end() && next->first <= end + kMergeGap;) {
    end = std::max(end, next->second);
    next = spans->erase(next);
  }
  (*spans)[start] = end;
}

}  // namespace

// Rows are padded to whole 32-bit words: 5 pixels at depth 24 are 120 bits, so 16 bytes a row.
size_t BitmapBytes(const Event& e) { return (static_cast<size_t>(e.width) * e.depth + 31) / 32 * 4 * e.height; }

Plan MakePlan(const TraceStream& stream) {
  Plan plan;
  std::map<uint64_t, uint64_t> spans;
  EventReader reader(stream.events);
  Event e;
  bool inCall = false, showing = false;
  while (reader.Next(&e)) {
    if (plan.complete) {
      plan.fault = Format("events after the end event at byte %zu of the event stream", e.offset);
      break;
    }
    std::string fault;
    switch (e.tag) {
      case kEventInfo: plan.info.assign(reinterpret_cast<const char*>(e.bytes), e.size); break;
      case kEventReserve:
      // Widened before adding, so that an interval near the top of the 32-bit range does not wrap.
      case kEventWrite: AddInterval(&spans, e.address, uint64_t{e.address} + e.size); break;
      case kEventPointer:
      case kEventDriverBlock: AddInterval(&spans, e.address, uint64_t{e.address} + 4); break;
      case kEventPointers: AddInterval(&spans, e.address, uint64_t{e.address} + 4 * e.size); break;
      case kEventBlock: {
        std::vector<uint8_t> bytes;
        // A block's id is its index in plan.blocks, so it is pushed only once decoded and matched
        // to its hash, and can only build on earlier ones.
        if (!DecodeBlock(e, plan.blocks, &bytes))
          fault = "a block built on an unknown block or one of another size";
        else if (Hash64(bytes.data(), bytes.size(), bytes.size()) != e.hash)
          fault = "a block whose bytes do not match its hash";
        else
          plan.blocks.push_back(std::move(bytes));
        break;
      }
      case kEventFill:
        if (e.block >= plan.blocks.size())
          fault = "a fill from a block not yet defined";
        else
          AddInterval(&spans, e.address, uint64_t{e.address} + plan.blocks[e.block].size());
        break;
      case kEventBitmap:
        // Width 0 means no rows were recorded; the block is then not looked at, but the source
        // record still needs memory.
        if (e.width && (e.block >= plan.blocks.size() || plan.blocks[e.block].size() != BitmapBytes(e)))
          fault = "a bitmap whose rows are not the block it names";
        else
          AddInterval(&spans, e.address, uint64_t{e.address} + sizeof(BitmapSource));
        break;
      case kEventCall:
        inCall = true;
        showing = e.slot == kIdShowCamera;
        break;
      case kEventResult:
        inCall = false;
        plan.frames += showing;
        break;
      case kEventEnd: plan.complete = true; break;
      default: break;
    }
    if (!fault.empty()) {
      plan.fault = Format("%s at byte %zu of the event stream", fault.c_str(), e.offset);
      break;
    }
    // Replay goes up to the last whole call: one whose result is missing is not made.
    if (!inCall) plan.usableEnd = reader.Position();
  }
  // Event faults come before the chunk fault, since they lie in the part of the stream that did
  // unpack.
  if (plan.fault.empty() && !reader.AtEnd()) plan.fault = reader.error();
  if (plan.fault.empty()) plan.fault = stream.fault;
  uint64_t total = 0;
  for (const auto& [start, end] : spans) {
    plan.regions.push_back({static_cast<uint32_t>(start), end - start + kRegionPad});
    // The extra 4096 for each region counts towards the limit only, not in the region's size: a
    // lone pointer costs 4 + 65536 + 4096 = 69636.
    total += end - start + kRegionPad + 4096;
  }
  if (total > kMaxMirrorBytes) {
    plan.fault = "the trace describes more than 1 GB of host memory";
    plan.usableEnd = 0;
    plan.regions.clear();
  }
  return plan;
}
