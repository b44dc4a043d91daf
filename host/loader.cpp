/*
 * Finds, loads and unloads the driver library on Windows and on systems with dlopen. A
 * LoadedDriver holds the module handle and the entry resolved from it, so the entry is valid only
 * until UnloadDriver.
 */
#include "loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <unistd.h>
#endif


const char* DefaultDriverPath() {
#if defined(_WIN32)
  return "ramp8.dll";
#else
  return "./libramp8.so";
#endif
}

std::string DriverPathBesideProgram() {
  char path[4096];
#if defined(_WIN32)
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  const char separator = '\\';
  const char* library = "ramp8.dll";
#else
  // readlink adds no terminator, so the string below is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  const char separator = '/';
  const char* library = "libramp8.so";
#endif
  // Zero or -1 means failure; on Windows a truncated path returns the full buffer size.
  if (n <= 0 || static_cast<size_t>(n) >= sizeof path) return DefaultDriverPath();
  std::string folder(path, static_cast<size_t>(n));
  const size_t cut = folder.find_last_of(separator);
  return cut == std::string::npos ? std::string(library) : folder.substr(0, cut + 1) + library;
}

bool LoadDriver(const char* path, LoadedDriver* driver) {
  driver->module = nullptr;
  driver->entry = nullptr;
#if defined(_WIN32)
  HMODULE module = LoadLibraryA(path);
  if (!module) return false;
  driver->module = module;
  driver->entry = reinterpret_cast<DriverEntry>(reinterpret_cast<void*>(GetProcAddress(module, "_zpdevdebug")));
#else
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) return false;
  driver->module = module;
  driver->entry = reinterpret_cast<DriverEntry>(dlsym(module, "_zpdevdebug"));
#endif
  // A library without the entry is unloaded again, so failure leaves both fields null.
  if (!driver->entry) {
    UnloadDriver(driver);
    return false;
  }
  return true;
}

void UnloadDriver(LoadedDriver* driver) {
  // A linked-in driver has no module; it passes through here with its entry intact.
  if (!driver->module) return;
#if defined(_WIN32)
  FreeLibrary(static_cast<HMODULE>(driver->module));
#else
  dlclose(driver->module);
#endif
  driver->module = nullptr;
  driver->entry = nullptr;
}
