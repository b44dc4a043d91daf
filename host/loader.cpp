#include "loader.h"

#include <cstdlib>
#include <cstring>

#include "host/error.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

namespace {

#if defined(_WIN32)
constexpr char kSeparator = '\\';
constexpr const char* kLibrary = "ramp8.dll";
#else
constexpr char kSeparator = '/';
constexpr const char* kLibrary = "libramp8.so";
#endif

// The running program's folder with its separator, or "" when the system
// cannot say.
std::string ProgramFolder() {
  char path[4096];
#if defined(_WIN32)
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
#else
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
#endif
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return std::string();
  std::string folder(path, static_cast<size_t>(n));
  const size_t cut = folder.find_last_of(kSeparator);
  return cut == std::string::npos ? std::string() : folder.substr(0, cut + 1);
}

bool Exists(const std::string& path) {
#if defined(_WIN32)
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
#else
  return access(path.c_str(), F_OK) == 0;
#endif
}

}  // namespace

const char* DefaultDriverPath() {
#if defined(_WIN32)
  return "ramp8.dll";
#else
  return "./libramp8.so";
#endif
}

std::string DriverPathBesideProgram() {
  const std::string folder = ProgramFolder();
  return folder.empty() ? std::string(DefaultDriverPath()) : folder + kLibrary;
}

std::string DriverPath() {
  if (const char* given = std::getenv("RAMP8_DRIVER"); given && given[0]) return given;
  const std::string beside = DriverPathBesideProgram();
  if (Exists(beside)) return beside;
#if !defined(_WIN32)
  // An install: P/bin/tool and P/lib/libramp8.so.
  const std::string installed = ProgramFolder() + "../lib/" + kLibrary;
  if (!ProgramFolder().empty() && Exists(installed)) return installed;
#endif
  return beside;
}

bool LoadDriver(const char* path, LoadedDriver* driver) {
  driver->module = nullptr;
  driver->entry = nullptr;
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path);
  if (!module) {
    const DWORD code = GetLastError();
    char reason[200] = "";
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, reason,
                   sizeof reason, nullptr);
    for (char* end = reason + strlen(reason); end > reason && (end[-1] == '\n' || end[-1] == '\r');) *--end = 0;
    return HostFail("LoadDriver: cannot load %s: %s (error %lu)", path, reason[0] ? reason : "no reason given",
                    static_cast<unsigned long>(code));
  }
  driver->module = module;
  driver->entry = reinterpret_cast<DriverEntry>(reinterpret_cast<void*>(GetProcAddress(module, "_zpdevdebug")));
#else
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) return HostFail("LoadDriver: cannot load %s: %s", path, dlerror());
  driver->module = module;
  driver->entry = reinterpret_cast<DriverEntry>(dlsym(module, "_zpdevdebug"));
#endif
  if (!driver->entry) {
    UnloadDriver(driver);
    return HostFail("LoadDriver: %s exports no _zpdevdebug: it is not a ramp8 driver", path);
  }
  return true;
}

void UnloadDriver(LoadedDriver* driver) {
  if (!driver->module) return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(driver->module));
#else
  dlclose(driver->module);
#endif
  driver->module = nullptr;
  driver->entry = nullptr;
}
