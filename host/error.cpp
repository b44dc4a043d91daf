/*
 * Keeps the latest failure's text in one static buffer, which HostFail overwrites and HostError
 * hands out for reading.
 */
#include "error.h"

#include <cstdarg>
#include <cstdio>

namespace {

struct ErrorState {
  char text[256];
};
ErrorState gError;

}  // namespace

const char* HostError() { return gError.text; }

bool HostFail(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(gError.text, sizeof gError.text, format, arguments);
  va_end(arguments);
  return false;
}
