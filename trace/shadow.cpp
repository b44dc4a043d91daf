#include "shadow.h"

#include <algorithm>
#include <cstring>

namespace {

// Runs fn(page, offset, length, done) over the pages of [address, address + size).
template <typename Fn>
bool EachPage(uint32_t address, uint32_t size, Fn fn) {
  uint32_t done = 0;
  while (done < size) {
    const uint32_t at = address + done;
    const uint32_t offset = at & 4095;
    const uint32_t length = std::min<uint32_t>(size - done, 4096 - offset);
    if (!fn(at, offset, length, done)) return false;
    done += length;
  }
  return true;
}

}  // namespace

ShadowPage* Shadow::Find(uint32_t address) const {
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
  return EachPage(address, size, [&](uint32_t at, uint32_t offset, uint32_t length, uint32_t done) {
    const ShadowPage* page = Find(at);
    if (!page || std::memcmp(page->bytes + offset, memory + done, length) != 0) return false;
    for (uint32_t i = 0; i < length; ++i)
      if (page->state[offset + i] < kHostBytes) return false;
    return true;
  });
}

void Shadow::Store(uint32_t address, const uint8_t* memory, uint32_t size) {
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
    if (std::memcmp(page->bytes + offset, memory + done, length) == 0) return true;
    for (uint32_t i = 0; i < length; ++i) {
      if (page->bytes[offset + i] == memory[done + i]) continue;
      page->bytes[offset + i] = memory[done + i];
      page->state[offset + i] = kDriverBytes;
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
