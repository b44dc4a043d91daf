// What the machine offers the method choice: Win32s or not, and whether
// "wing32.dll" loads. Wine's version settings and DLL overrides change both,
// so expectations are tables over the four environments.
#pragma once

#include <windows.h>

#include <cstdint>
#include <ostream>
#include <vector>

namespace environment {

struct Environment {
  bool win32s;
  bool winG;
  int Index() const { return (win32s ? 2 : 0) + (winG ? 0 : 1); }
};

inline Environment Current() {
  const DWORD v = GetVersion();
  const bool win32s = (v & 0x80000000u) && (v & 0xFF) == 3 && ((v >> 8) & 0xFF) < 95;
  const UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE wing = LoadLibraryA("wing32.dll");
  SetErrorMode(previous);
  if (wing) FreeLibrary(wing);
  return {win32s, wing != nullptr};
}

// Output methods: 1 DIB blit, 2 DIB section, 3 WinG.
struct MethodCase {
  const char* name;
  const char* device;
  std::vector<std::pair<uint32_t, int32_t>> options;
  int method[4];  // by Environment::Index: WinG / none, then Win32s with WinG / none
};

inline void PrintTo(const MethodCase& c, std::ostream* os) { *os << c.name; }

inline std::vector<MethodCase> MethodCases() {
  return {
      {"Gdi", "MSWindows", {{1004, 8}}, {2, 2, 3, 1}},
      {"WinG", "MSWindowsWinG", {{1004, 8}}, {3, 2, 3, 1}},
      {"GdiPreferringWinG", "MSWindows", {{1004, 8}, {1001, 1}}, {3, 2, 3, 1}},
      {"WinGForcedDib", "MSWindowsWinG", {{1004, 8}, {1000, 1}}, {1, 1, 1, 1}},
      {"ForcedDibAnyDisplay", "MSWindows", {{1000, 1}}, {1, 1, 1, 1}},
  };
}

}  // namespace environment
