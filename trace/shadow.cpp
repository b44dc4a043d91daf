/*
 * Keeps a per-byte copy of a 32-bit address space, with a state beside each byte, so that a span
 * of memory can be compared with what was last stored and its changes put down to one side or the
 * other. Lookups go through a two-level table whose tables and pages are carved from large
 * reserved regions and stay in place until the destructor releases the regions whole. Queries
 * treat a missing page as unseen and create nothing, while the writing methods make pages on
 * demand. Spans are cut at page borders, so callers may pass ones that straddle pages.
 */
#include "shadow.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// Every state byte of the span at least kHostBytes (2 or 3: bit 1 set), four at a time.
bool AllRecorded(const uint8_t* state, uint32_t size) {
  uint32_t i = 0;
  for (; i + 4 <= size; i += 4) {
    uint32_t word;
    std::memcpy(&word, state + i, 4);
    // Of the states 0 to 3 only 2 and 3 have bit 1 set, so one mask tests four bytes at once;
    // renumbering ShadowState would break this.
    if ((word & 0x02020202u) != 0x02020202u) return false;
  }
  for (; i < size; ++i)
    if (state[i] < kHostBytes) return false;
  return true;
}

// Runs fn(page, offset, length, done) over the pages of [address, address + size).
template <typename Fn>
bool EachPage(uint32_t address, uint32_t size, Fn fn) {
  uint32_t done = 0;
  while (done < size) {
    const uint32_t at = address + done;
    const uint32_t offset = at & 4095;
    // For address 0x1FF0 and size 0x20 the first piece has offset 4080 and length 16, the second
    // offset 0 and length 16. A zero size never calls fn and yields true.
    const uint32_t length = std::min<uint32_t>(size - done, 4096 - offset);
    if (!fn(at, offset, length, done)) return false;
    done += length;
  }
  return true;
}

}  // namespace

Shadow::~Shadow() {
  for (int i = 0; i < regionCount; ++i) {
#if defined(_WIN32)
    VirtualFree(regions[i], 0, MEM_RELEASE);
#else
    munmap(regions[i], kRegionBytes);
#endif
  }
}

void* Shadow::Take(size_t size) {
  // Blocks are never split across regions: what is left of the last region is abandoned when the
  // next block does not fit.
  if (regionCount == 0 || used + size > kRegionBytes) {
    if (regionCount == kMaxRegions) return nullptr;
    // Pages are given memory by the system only when first touched (on
    // Windows, committed as they are taken).
#if defined(_WIN32)
    void* region = VirtualAlloc(nullptr, kRegionBytes, MEM_RESERVE, PAGE_NOACCESS);
#else
    void* region = mmap(nullptr, kRegionBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                        -1, 0);
    if (region == MAP_FAILED) region = nullptr;
#endif
    if (!region) return nullptr;
    regions[regionCount++] = static_cast<uint8_t*>(region);
    used = 0;
  }
  void* block = regions[regionCount - 1] + used;
#if defined(_WIN32)
  // The region was only reserved, so touching the block before this commit would fault. On failure
  // used is unchanged and the space is not lost.
  if (!VirtualAlloc(block, size, MEM_COMMIT, PAGE_READWRITE)) return nullptr;
#endif
  used += size;
  return block;
}

ShadowPage* Shadow::Find(uint32_t address) const {
  // The address splits into 10, 10 and 12 bits: 0x00403025 is directory entry 1, table entry 3,
  // byte 0x25 of the page.
  ShadowPage** second = directory[address >> 22];
  return second ? second[(address >> 12) & 1023] : nullptr;
}

// Zero state bytes are unseen ones. Without memory for a page the recorder
// cannot go on, as without any other memory.
ShadowPage* Shadow::Page(uint32_t address) {
  ShadowPage**& second = directory[address >> 22];
  // The reference writes the new table straight into the directory. Take's zeroed memory matters
  // here: it makes the table's entries null.
  if (!second && !(second = static_cast<ShadowPage**>(Take(1024 * sizeof(ShadowPage*))))) throw std::bad_alloc();
  ShadowPage*& page = second[(address >> 12) & 1023];
  if (!page && !(page = static_cast<ShadowPage*>(Take(sizeof(ShadowPage))))) throw std::bad_alloc();
  return page;
}

uint8_t Shadow::StateAt(uint32_t address) const {
  const ShadowPage* page = Find(address);
  return page ? page->state[address & 4095] : uint8_t{kUnseen};
}

void Shadow::SetState(uint32_t address, uint8_t state) { Page(address)->state[address & 4095] = state; }

bool Shadow::Same(uint32_t address, const uint8_t* memory, uint32_t size) const {
  const uint32_t offset = address & 4095;
  if (offset + size <= 4096) {
    // Within one page, as nearly every field and record is.
    const ShadowPage* page = Find(address);
    // Equal bytes are not enough: a fresh page is all zeros and would match zeroed memory, so the
    // states must also show that the content was recorded.
    return page && std::memcmp(page->bytes + offset, memory, size) == 0 && AllRecorded(page->state + offset, size);
  }
  return EachPage(address, size, [&](uint32_t at, uint32_t offset, uint32_t length, uint32_t done) {
    const ShadowPage* page = Find(at);
    return page && std::memcmp(page->bytes + offset, memory + done, length) == 0 &&
           AllRecorded(page->state + offset, length);
  });
}

void Shadow::Store(uint32_t address, const uint8_t* memory, uint32_t size) {
  const uint32_t offset = address & 4095;
  if (offset + size <= 4096) {
    ShadowPage* page = Page(address);
    std::memcpy(page->bytes + offset, memory, size);
    std::memset(page->state + offset, kHostBytes, size);
    return;
  }
  EachPage(address, size, [&](uint32_t at, uint32_t offset, uint32_t length, uint32_t done) {
    ShadowPage* page = Page(at);
    std::memcpy(page->bytes + offset, memory + done, length);
    std::memset(page->state + offset, kHostBytes, length);
    return true;
  });
}

void Shadow::TakeDriverWrites(uint32_t address, const uint8_t* memory, uint32_t size) {
  EachPage(address, size, [&](uint32_t at, uint32_t offset, uint32_t length, uint32_t done) {
    ShadowPage* page = Page(at);
    // Unchanged bytes keep their state, so a driver write of the value already held goes
    // unnoticed.
    if (std::memcmp(page->bytes + offset, memory + done, length) == 0) return true;
    // Four bytes at a time past the unchanged ones.
    for (uint32_t i = 0; i < length;) {
      uint32_t was, now;
      if (i + 4 <= length) {
        std::memcpy(&was, page->bytes + offset + i, 4);
        std::memcpy(&now, memory + done + i, 4);
        if (was == now) {
          i += 4;
          continue;
        }
      }
      // When a word differs, only its first byte is settled before trying again one byte on. With
      // byte 2 of 8 changed, i goes 0, 1, 2, 3, then the equal word at 3 takes it to 7.
      if (page->bytes[offset + i] != memory[done + i]) {
        page->bytes[offset + i] = memory[done + i];
        page->state[offset + i] = kDriverBytes;
      }
      ++i;
    }
    return true;
  });
}

void Shadow::StoreAcrossCall(uint32_t address, const uint8_t* before, const uint8_t* after, uint32_t size) {
  EachPage(address, size, [&](uint32_t at, uint32_t offset, uint32_t length, uint32_t done) {
    ShadowPage* page = Page(at);
    std::memcpy(page->bytes + offset, after + done, length);
    uint8_t* state = page->state + offset;
    for (uint32_t i = 0; i < length;) {
      uint32_t was, now;
      if (i + 4 <= length) {
        std::memcpy(&was, before + done + i, 4);
        std::memcpy(&now, after + done + i, 4);
        if (was == now) {
          std::memset(state + i, kHostBytes, 4);
          i += 4;
          continue;
        }
      }
      // The comparison is with before, not with the shadow's old content, and every state is
      // overwritten: a byte once the driver's becomes the host's again if this call left it alone.
      state[i] = before[done + i] == after[done + i] ? kHostBytes : kDriverBytes;
      ++i;
    }
    return true;
  });
}

bool Shadow::AllDriver(uint32_t address, uint32_t size) const {
  return EachPage(address, size, [&](uint32_t at, uint32_t offset, uint32_t length, uint32_t) {
    const ShadowPage* page = Find(at);
    if (!page) return false;
    for (uint32_t i = 0; i < length; ++i)
      if (page->state[offset + i] != kDriverBytes) return false;
    return true;
  });
}
