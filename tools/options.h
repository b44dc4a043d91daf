// What the tools' command lines share: how a refused option is reported, and
// the test that keeps "--png --frames 3" from taking "--frames" for a name.
#pragma once

#include <cstdio>

// "TOOL: OPTION VALUE: ALLOWED" and where the options are listed; exit status 2.
inline int OptionProblem(const char* tool, const char* option, const char* value, const char* allowed) {
  std::fprintf(stderr, "%s: %s %s: %s\n(%s --help lists the options)\n", tool, option, value, allowed, tool);
  return 2;
}

// A file or folder name: not empty, and not the next option.
inline bool NamesAPath(const char* value) { return value[0] && !(value[0] == '-' && value[1] == '-'); }
