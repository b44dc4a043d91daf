// printf into a std::string, for the replay's reports and the pixel history.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

__attribute__((format(gnu_printf, 1, 2))) inline std::string Format(const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}
