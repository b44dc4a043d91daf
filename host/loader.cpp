#include "loader.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "entry/entry.h"

const char* DefaultDriverPath() {
#if defined(_WIN32)
  return "ramp8.dll";
#else
  return "./libramp8.so";
#endif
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
  if (!driver->entry) {
    UnloadDriver(driver);
    return false;
  }
  return true;
}

LoadedDriver LinkedDriver() { return LoadedDriver{nullptr, _zpdevdebug}; }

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
