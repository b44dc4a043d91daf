// Little-endian bytes and LEB128 varints: a growing writer, and a reader that
// checks every length against what is left, because a trace is untrusted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

inline uint32_t ZigZag(int32_t v) { return (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31); }
inline int32_t UnZigZag(uint32_t v) { return static_cast<int32_t>((v >> 1) ^ (0u - (v & 1))); }

struct ByteWriter {
  std::vector<uint8_t> bytes;

  void U8(uint8_t v) { bytes.push_back(v); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void U64(uint64_t v) {
    U32(static_cast<uint32_t>(v));
    U32(static_cast<uint32_t>(v >> 32));
  }
  void Var(uint32_t v) {
    while (v >= 0x80) {
      bytes.push_back(static_cast<uint8_t>(v | 0x80));
      v >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(v));
  }
  void Signed(int32_t v) { Var(ZigZag(v)); }
  void Raw(const void* data, size_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
};

// Every read answers false once the input is exhausted or malformed; the
// reader then stays failed, so a parser can check once after a group of reads.
struct ByteReader {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t at = 0;
  bool failed = false;

  ByteReader() = default;
  ByteReader(const uint8_t* d, size_t n) : data(d), size(n) {}

  size_t Left() const { return failed ? 0 : size - at; }
  bool Fail() {
    failed = true;
    return false;
  }
  // A failed read leaves 0 in its output.
  bool U8(uint8_t* v) {
    *v = 0;
    if (Left() < 1) return Fail();
    *v = data[at++];
    return true;
  }
  bool U32(uint32_t* v) {
    *v = 0;
    if (Left() < 4) return Fail();
    for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(data[at + i]) << (8 * i);
    at += 4;
    return true;
  }
  bool U64(uint64_t* v) {
    *v = 0;
    uint32_t lo, hi;
    if (!U32(&lo) || !U32(&hi)) return false;
    *v = (static_cast<uint64_t>(hi) << 32) | lo;
    return true;
  }
  bool Var(uint32_t* v) {
    *v = 0;
    for (int shift = 0; shift < 35; shift += 7) {
      uint8_t b;
      if (!U8(&b)) return false;
      if (shift == 28 && b > 0x0F) return Fail();  // more than 32 bits
      *v |= static_cast<uint32_t>(b & 0x7F) << shift;
      if (!(b & 0x80)) return true;
    }
    return Fail();
  }
  bool Signed(int32_t* v) {
    uint32_t u;
    *v = 0;
    if (!Var(&u)) return false;
    *v = UnZigZag(u);
    return true;
  }
  // A view of the next n bytes, without copying.
  bool Span(size_t n, const uint8_t** p) {
    if (Left() < n) return Fail();
    *p = data + at;
    at += n;
    return true;
  }
  bool Raw(void* out, size_t n) {
    const uint8_t* p;
    if (!Span(n, &p)) return false;
    std::memcpy(out, p, n);
    return true;
  }
};
