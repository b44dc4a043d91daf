#include "mirror.h"

#include <windows.h>  // GDI bitmaps behind importBitmap (the stand-in's on Linux)

#include <algorithm>
#include <cstring>

#include "text.h"

void MirrorAllocate(Mirror* mirror, const Plan& plan) {
  mirror->plan = &plan;
  for (const Region& r : plan.regions) {
    // Keep the host's alignment within a page.
    auto memory = std::make_unique<uint8_t[]>(r.size + 4096);  // zeroed
    const uintptr_t raw = reinterpret_cast<uintptr_t>(memory.get());
    uint8_t* start = reinterpret_cast<uint8_t*>(((raw + 4095) & ~uintptr_t{4095}) + (r.start & 4095));
    if (start + r.size > memory.get() + r.size + 4096) start -= 4096;
    mirror->base.push_back(start);
    mirror->spans.push_back({reinterpret_cast<uintptr_t>(start), reinterpret_cast<uintptr_t>(start) + r.size});
    mirror->memory.push_back(std::move(memory));
  }
  std::sort(mirror->spans.begin(), mirror->spans.end());
}

uint8_t* MirrorAt(const Mirror& mirror, uint32_t address, uint64_t size) {
  const std::vector<Region>& regions = mirror.plan->regions;
  auto it = std::upper_bound(regions.begin(), regions.end(), address,
                             [](uint32_t a, const Region& r) { return a < r.start; });
  if (it == regions.begin()) return nullptr;
  --it;
  if (uint64_t{address} - it->start + size > it->size) return nullptr;
  return mirror.base[static_cast<size_t>(it - regions.begin())] + (address - it->start);
}

// The driver's blocks come first: a region of host memory may take in the
// gaps between recorded records, and a driver block may lie in one.
uint8_t* PointerAt(const Mirror& mirror, uint32_t value) {
  if (value == 0) return nullptr;
  auto it = mirror.driverBlocks.upper_bound(value);
  if (it != mirror.driverBlocks.begin()) {
    --it;
    const uint32_t offset = value - it->first;
    if (offset <= it->second.extent) return it->second.low + offset;
  }
  return MirrorAt(mirror, value);
}

bool MirrorHolds(const Mirror& mirror, const void* p, uint64_t size) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  auto it = std::upper_bound(mirror.spans.begin(), mirror.spans.end(), std::make_pair(at, UINTPTR_MAX));
  if (it != mirror.spans.begin() && at + size <= std::prev(it)->second) return true;
  for (const auto& [recorded, block] : mirror.driverBlocks) {
    const auto low = reinterpret_cast<uintptr_t>(block.low);
    if (at >= low && at + size <= low + block.extent) return true;
  }
  return false;
}

void MirrorApply(Mirror* mirror, const Event& e) {
  Mirror& m = *mirror;
  const Plan& plan = *m.plan;
  switch (e.tag) {
    case kEventWrite:
      if (uint8_t* to = MirrorAt(m, e.address, e.size)) std::memcpy(to, e.bytes, e.size);
      break;
    case kEventPointer: {
      const uint32_t value = WordOf(PointerAt(m, e.value));
      if (uint8_t* to = MirrorAt(m, e.address, 4)) std::memcpy(to, &value, 4);
      break;
    }
    case kEventPointers: {
      uint8_t* to = MirrorAt(m, e.address, 4 * e.size);
      for (uint32_t i = 0; to && i < e.size; ++i) {
        const uint32_t value = WordOf(PointerAt(m, e.values[i]));
        std::memcpy(to + 4 * i, &value, 4);
      }
      break;
    }
    case kEventFill: {
      const std::vector<uint8_t>& block = plan.blocks[e.block];
      if (uint8_t* to = MirrorAt(m, e.address, block.size())) std::memcpy(to, block.data(), block.size());
      break;
    }
    case kEventBitmap: {
      BitmapSource source{nullptr, nullptr};
      if (e.width) {
        std::vector<uint8_t> info(sizeof(BITMAPINFOHEADER) + 4 * e.colours, 0);
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biWidth = static_cast<LONG>(e.width);
        header->biHeight = static_cast<LONG>(e.height);
        header->biPlanes = 1;
        header->biBitCount = static_cast<WORD>(e.depth);
        std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), e.bytes, 4 * e.colours);
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = dc ? CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &bits,
                                               nullptr, 0)
                            : nullptr;
        if (bitmap && bits) {
          const std::vector<uint8_t>& rows = plan.blocks[e.block];
          std::memcpy(bits, rows.data(), rows.size());
          source = {dc, bitmap};
          m.bitmaps.push_back({dc, bitmap});
        } else if (dc) {
          DeleteDC(dc);
        }
      }
      if (uint8_t* to = MirrorAt(m, e.address, sizeof source)) std::memcpy(to, &source, sizeof source);
      break;
    }
    case kEventDriverBlock: {
      uint8_t* field = MirrorAt(m, e.address, 4);
      uint32_t value = 0;
      if (field) std::memcpy(&value, field, 4);
      if (value) m.driverBlocks[e.value - e.low] = {PointerOf<uint8_t>(value) - e.low, e.extent};
      break;
    }
    case kEventFree:
      for (auto it = m.driverBlocks.begin(); it != m.driverBlocks.end(); ++it) {
        if (e.value >= it->first && e.value - it->first < it->second.extent) {
          m.driverBlocks.erase(it);
          break;
        }
      }
      break;
    default: break;
  }
}

void MirrorDropBitmaps(Mirror* mirror) {
  for (auto& [dc, bitmap] : mirror->bitmaps) {
    DeleteObject(static_cast<HBITMAP>(bitmap));
    DeleteDC(static_cast<HDC>(dc));
  }
  mirror->bitmaps.clear();
}

namespace {

// Records and pointer lists hold 32-bit fields: a misaligned one is no
// host's (and reading it would be undefined).
bool Aligned(const void* p) { return (reinterpret_cast<uintptr_t>(p) & 3) == 0; }

}  // namespace

bool CheckVisitor::Record(const void* record, const Layout& layout) {
  if (record && Aligned(record) && MirrorHolds(mirror_, record, layout.size)) return true;
  problem = Format("a %s record the trace does not hold", layout.name);
  return false;
}

bool CheckVisitor::Pointers(const void* first, int count) {
  if (count == 0 || (first && Aligned(first) && MirrorHolds(mirror_, first, 4ull * count))) return true;
  problem = "a polygon's vertex list the trace does not hold";
  return false;
}

bool CheckVisitor::Region(const void* start, uint32_t size, Use) {
  if (size == 0 || (start && MirrorHolds(mirror_, start, size))) return true;
  problem = Format("%u bytes the trace does not hold", size);
  return false;
}
