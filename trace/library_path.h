// Where a library sits: the shim and the planted driver load the driver
// from beside themselves.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

// The file of the library holding `own`, one of its functions; empty when
// the system cannot say.
inline std::string LibraryPathOf(const void* own) {
#if defined(_WIN32)
  HMODULE self = nullptr;
  char path[4096];
  if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          static_cast<LPCSTR>(own), &self))
    return std::string();
  const DWORD n = GetModuleFileNameA(self, path, sizeof path);
  return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
#else
  Dl_info info;
  return dladdr(own, &info) && info.dli_fname ? info.dli_fname : std::string();
#endif
}

// Where the file name in a path starts (after its folder and separator).
inline size_t NameStart(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? 0 : cut + 1;
}
