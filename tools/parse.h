// Whole numbers on the tools' command lines.
#pragma once

#include <cerrno>
#include <cstdlib>

// Strict: digits only (no sign, no space), within low..high.
inline bool ParseWhole(const char* text, int low, int high, int* out) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text, &end, 10);
  if (errno || end == text || *end || *text == '+' || *text == ' ' || v < low || v > high) return false;
  *out = static_cast<int>(v);
  return true;
}
