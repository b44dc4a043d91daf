// What the tools' command lines share: how a refused option is reported, and
// the test that keeps "--png --frames 3" from taking "--frames" for a name.
#pragma once

#include <cstdio>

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
