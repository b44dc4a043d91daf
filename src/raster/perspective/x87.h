// The x87 arithmetic of the perspective setups. Products and sums go through
// these helpers, in inline assembly, so that each rounds by the control word
// the family set (the compiler would otherwise fold or narrow some of them
// into exact integer or SSE operations, which ignore it).
#pragma once

#include <cstdint>

// Control words: exceptions masked, round to nearest, 64-bit mantissas (the
// opaque families) or 24-bit (the screen-door ones).
constexpr uint16_t kX87Extended = 0x037F;
constexpr uint16_t kX87Single = 0x007F;

// Sets a control word for a scope and gives the caller's back on exit, so
// results are the same whatever precision and rounding the host runs with.
class X87ControlScope {
 public:
  explicit X87ControlScope(uint16_t word) : want_(word) {
    asm volatile("fnstcw %0" : "=m"(caller_) : : "memory");
    if (caller_ != want_) asm volatile("fldcw %0" : : "m"(want_) : "memory");
  }
  ~X87ControlScope() {
    if (caller_ != want_) asm volatile("fldcw %0" : : "m"(caller_) : "memory");
  }
  X87ControlScope(const X87ControlScope&) = delete;
  X87ControlScope& operator=(const X87ControlScope&) = delete;

 private:
  uint16_t caller_;
  uint16_t want_;
};

inline long double X87Multiply(long double a, long double b) {
  long double r;
  asm volatile("fmulp" : "=t"(r) : "0"(a), "u"(b) : "st(1)");
  return r;
}

inline long double X87Add(long double a, long double b) {
  long double r;
  asm volatile("faddp" : "=t"(r) : "0"(a), "u"(b) : "st(1)");
  return r;
}

// To single precision by the control word's rounding.
inline float X87Single(long double a) {
  float r;
  asm volatile("fstps %0" : "=m"(r) : "t"(a) : "st");
  return r;
}
