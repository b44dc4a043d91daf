#include "lz.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kHeadBits = 15;
constexpr int kWays = 2;  // the last two places each hash was seen

inline uint32_t HeadOf(const uint8_t* p) {
  uint32_t a, b;
  std::memcpy(&a, p, 4);
  std::memcpy(&b, p + 2, 4);
  return ((a * 0x9E3779B1u) ^ (b * 0x85EBCA77u)) >> (32 - kHeadBits);
}

// How many bytes from a and b agree, up to limit: four at a time.
inline size_t CommonLength(const uint8_t* a, const uint8_t* b, size_t limit) {
  size_t n = 0;
  for (; n + 4 <= limit; n += 4) {
    uint32_t x, y;
    std::memcpy(&x, a + n, 4);
    std::memcpy(&y, b + n, 4);
    if (x != y) return n + static_cast<size_t>(__builtin_ctz(x ^ y)) / 8;  // little-endian
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}

}  // namespace

void LzPacker::Pack(const uint8_t* raw, size_t n, ByteWriter* out) {
  if (heads.empty()) heads.assign((size_t{1} << kHeadBits) * kWays, 0);
  const size_t start = window.size();
  window.insert(window.end(), raw, raw + n);
  const size_t end = window.size();
  const uint8_t* w = window.data();
  auto insert = [&](size_t at) {
    uint32_t* way = &heads[HeadOf(w + at) * kWays];
    std::memmove(way + 1, way, (kWays - 1) * sizeof *way);
    way[0] = base + static_cast<uint32_t>(at) + 1;
  };
  // The longest copy for the bytes at `at` among the places its hash was seen.
  auto longest = [&](size_t at, uint32_t* distance) {
    const uint32_t* way = &heads[HeadOf(w + at) * kWays];
    const uint32_t here = base + static_cast<uint32_t>(at);
    const size_t limit = end - at;
    size_t best = 0;
    for (int k = 0; k < kWays; ++k) {
      const uint32_t seen = way[k];
      if (seen == 0 || seen - 1 < base || here - (seen - 1) > kLzWindow) continue;
      const size_t length = CommonLength(w + (seen - 1 - base), w + at, limit);
      if (length > best) {
        best = length;
        *distance = here - (seen - 1);
      }
    }
    return best;
  };
  size_t literal = start, i = start;
  while (i + kLzMinCopy <= end) {
    uint32_t distance = 0;
    const size_t length = longest(i, &distance);
    insert(i);
    if (length < kLzMinCopy) {
      ++i;
      continue;
    }
    // Lazily: a longer copy one byte on is worth a literal (long copies are
    // taken as they are: looking again costs more than it finds).
    uint32_t next;
    if (length < 64 && i + 1 + kLzMinCopy <= end && longest(i + 1, &next) > length + 1) {
      ++i;
      continue;
    }
    out->Var(static_cast<uint32_t>(i - literal));
    out->Raw(w + literal, i - literal);
    out->Var(static_cast<uint32_t>(length));
    out->Var(distance);
    // Inside a long copy every 16th place is enough to find it again.
    for (size_t k = i + 1; k < i + length && k + kLzMinCopy <= end; k += k - i < 32 ? 1 : 16) insert(k);
    i += length;
    literal = i;
  }
  out->Var(static_cast<uint32_t>(end - literal));
  out->Raw(w + literal, end - literal);
  out->Var(0);
  // Keep between one and two windows of history.
  if (window.size() > 2 * size_t{kLzWindow}) {
    const size_t drop = window.size() - kLzWindow;
    window.erase(window.begin(), window.begin() + static_cast<ptrdiff_t>(drop));
    base += static_cast<uint32_t>(drop);
  }
}

bool LzUnpack(ByteReader in, size_t rawSize, std::vector<uint8_t>* stream) {
  const size_t target = stream->size() + rawSize;
  if (stream->capacity() < target) stream->reserve(std::max(target, 2 * stream->capacity()));
  while (in.Left() > 0) {
    uint32_t literals, length;
    const uint8_t* p;
    if (!in.Var(&literals) || literals > target - stream->size() || !in.Span(literals, &p)) return false;
    stream->insert(stream->end(), p, p + literals);
    if (!in.Var(&length)) return false;
    if (length == 0) continue;
    uint32_t distance;
    if (!in.Var(&distance) || distance == 0 || distance > stream->size() || length > target - stream->size())
      return false;
    // Byte by byte: a copy may overlap the bytes it produces.
    size_t from = stream->size() - distance;
    for (uint32_t k = 0; k < length; ++k) stream->push_back((*stream)[from + k]);
  }
  return stream->size() == target;
}
