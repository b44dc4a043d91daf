/*
 * Keeps a per-byte picture of the 32-bit host memory and answers whether given bytes are already
 * recorded and unchanged. Range operations are cut at page borders, by EachPage or by a one-page
 * shortcut, and then work on a page's content and its states side by side. Reading operations look
 * pages up with Find and leave missing ones missing, while writing ones go through Page, which
 * creates them. TakeDriverWrites finds the driver's bytes by comparing memory with the content
 * held here, so what the trace wrote has to be stored before it runs.
 */
#include "shadow.h"

#include <algorithm>
#include <cstring>

namespace {

// Every state byte of the span at least kHostBytes (2 or 3: bit 1 set), four at a time.
bool AllRecorded(const uint8_t* state, uint32_t size) {
  uint32_t i = 0;
  for (; i + 4 <= size; i += 4) {
    uint32_t word;
    std::memcpy(&word, state + i, 4);
    // Tests bit 1 of four states at once: 2 and 3 pass, 0 and 1 fail. States 2, 3, 2, 1 leave a
    // zero in the last masked byte, so the span is refused.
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
    // A piece ends at the page border or the end of the span: 0x30 bytes from 0x1FF0 give 0x10
    // bytes at 0x1FF0, then 0x20 at 0x2000. A size of 0 runs fn not once and answers true.
    const uint32_t length = std::min<uint32_t>(size - done, 4096 - offset);
    if (!fn(at, offset, length, done)) return false;
    done += length;
  }
  return true;
}

}  // namespace

ShadowPage* Shadow::Find(uint32_t address) const {
  // The top ten bits pick the second table, the next ten the page: 0x00403004 is table 1, page 3,
  // byte 4.
  const auto& second = directory[address >> 22];
  return second ? second[(address >> 12) & 1023].get() : nullptr;
}

ShadowPage* Shadow::Page(uint32_t address) {
  auto& second = directory[address >> 22];
  if (!second) second = std::make_unique<std::unique_ptr<ShadowPage>[]>(1024);
  auto& page = second[(address >> 12) & 1023];
  if (!page) page = std::make_unique<ShadowPage>();  // value-initialised: unseen zeros
  return page.get();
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
    // Equal content is not enough: an unseen byte holds zero here and would match a zero in
    // memory, so the states must agree too.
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
    // An unchanged piece keeps its states, so bytes the driver wrote in an earlier call stay the
    // driver's.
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
      if (page->bytes[offset + i] != memory[done + i]) {
        page->bytes[offset + i] = memory[done + i];
        page->state[offset + i] = kDriverBytes;
      }
      // One byte only, so the next word compared may start unaligned; memcpy makes that legal.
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
          // Unchanged bytes become the trace's even if their state was the driver's before, since
          // the trace filled them ahead of the call.
          std::memset(state + i, kHostBytes, 4);
          i += 4;
          continue;
        }
      }
      state[i] = before[done + i] == after[done + i] ? kHostBytes : kDriverBytes;
      ++i;
    }
    return true;
  });
}

// A page never made counts as not the driver's; an empty span answers true.
bool Shadow::AllDriver(uint32_t address, uint32_t size) const {
  return EachPage(address, size, [&](uint32_t at, uint32_t offset, uint32_t length, uint32_t) {
    const ShadowPage* page = Find(at);
    if (!page) return false;
    for (uint32_t i = 0; i < length; ++i)
      if (page->state[offset + i] != kDriverBytes) return false;
    return true;
  });
}
