// What the tools' command lines share: how a refused option is reported, the
// test that keeps "--png --frames 3" from taking "--frames" for a name,
// --version, and standard output written with every write checked.
#pragma once

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#ifndef RAMP8_VERSION
#error "RAMP8_VERSION comes from the project's version in CMakeLists.txt"
#endif

// "TOOL: OPTION VALUE: ALLOWED" (without the parts that are empty) and where
// the options are listed; exit status 2.
inline int OptionProblem(const char* tool, const char* option, const char* value, const char* allowed) {
  const bool named = option[0] || value[0];
  std::fprintf(stderr, "%s: %s%s%s%s%s\n(%s --help lists the options)\n", tool, option,
               option[0] && value[0] ? " " : "", value, named ? ": " : "", allowed, tool);
  return 2;
}

// A file or folder name: not empty, and not the next option.
inline bool NamesAPath(const char* value) { return value[0] && !(value[0] == '-' && value[1] == '-'); }

// Standard output, checked: the first failed write's errno, kept until
// FinishOutput reports it.
struct ToolOutputState {
  int error;
};
inline ToolOutputState gToolOutput;

// printf to standard output.
__attribute__((format(printf, 1, 2))) inline void Say(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const int written = std::vfprintf(stdout, format, arguments);
  va_end(arguments);
  if (written < 0 && gToolOutput.error == 0) gToolOutput.error = errno ? errno : EIO;
}

// Flushes standard output; a write that failed, then or before, turns the
// exit status into 1 with the reason on stderr.
inline int FinishOutput(const char* tool, int status) {
  if (std::fflush(stdout) != 0 && gToolOutput.error == 0) gToolOutput.error = errno ? errno : EIO;
  if (gToolOutput.error == 0 && std::ferror(stdout)) gToolOutput.error = EIO;
  if (gToolOutput.error == 0) return status;
  std::fprintf(stderr, "%s: writing to standard output failed: %s\n", tool, std::strerror(gToolOutput.error));
  return 1;
}

// --version: "TOOL VERSION", the version of the tree the tool was built from.
inline int PrintVersion(const char* tool) {
  Say("%s %s\n", tool, RAMP8_VERSION);
  return FinishOutput(tool, 0);
}
