// Loading a library at run time, one way for the host library's loader, the
// tracing shim, the planted driver and the tests: the file names of this
// build's libraries, where a program or library lies, and open, resolve and
// close with the system loader's own words for a failure. Header-only: the
// shim and the planted driver are libraries of their own and link no host
// library.
#pragma once

#include <string>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
inline constexpr const char* kDriverLibrary = "ramp8.dll";
inline constexpr const char* kTraceLibrary = "ramp8_trace.dll";
inline constexpr const char* kPlantedLibrary = "ramp8_planted.dll";
// The driver renamed, for the shim standing in its place.
inline constexpr const char* kRenamedDriverLibrary = "ramp8_real.dll";
#else
inline constexpr const char* kDriverLibrary = "libramp8.so";
inline constexpr const char* kTraceLibrary = "libramp8_trace.so";
inline constexpr const char* kPlantedLibrary = "libramp8_planted.so";
inline constexpr const char* kRenamedDriverLibrary = "libramp8_real.so";
#endif

// The library's handle, or NULL (LibraryError then says why).
inline void* LibraryOpen(const char* path) {
#if defined(_WIN32)
  return LoadLibraryA(path);
#else
  return dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
}

inline void* LibrarySymbol(void* library, const char* name) {
#if defined(_WIN32)
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
#else
  return dlsym(library, name);
#endif
}

inline void LibraryClose(void* library) {
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(library));
#else
  dlclose(library);
#endif
}

// The system loader's reason for its last failure, without a trailing
// newline or full stop.
inline std::string LibraryError() {
#if defined(_WIN32)
  const DWORD code = GetLastError();
  char text[512];
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                 sizeof text, nullptr);
  std::string said(text, n);
  while (!said.empty() && (said.back() == '\n' || said.back() == '\r' || said.back() == '.')) said.pop_back();
  return (said.empty() ? std::string("no reason given") : said) + " (error " + std::to_string(code) + ")";
#else
  const char* said = dlerror();
  return said ? said : "no reason given";
#endif
}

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

// The file of the running program; empty when the system cannot say.
inline std::string ProgramPath() {
  char path[4096];
#if defined(_WIN32)
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
#else
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
#endif
  return n > 0 && static_cast<size_t>(n) < sizeof path ? std::string(path, static_cast<size_t>(n)) : std::string();
}

// Where the file name in a path starts (after its folder and separator).
inline size_t NameStart(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? 0 : cut + 1;
}
// The folder of a path with its separator ("" for a bare name).
inline std::string FolderOf(const std::string& path) { return path.substr(0, NameStart(path)); }
