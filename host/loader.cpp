/*
 * Works out where the driver library lies, opens it and binds its single entry point. DriverPath
 * only chooses a name; LoadDriver opens whatever path it is handed, so the two run in that order.
 * After LoadDriver a LoadedDriver has both fields set or both null, and UnloadDriver brings it
 * back to null.
 */
#include "loader.h"

#include <cstdlib>

#include "host/error.h"
#include "host/library.h"

#if !defined(_WIN32)
#include <unistd.h>
#endif

namespace {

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
  return kDriverLibrary;
#else
  // The slash makes dlopen take this as a path from the working directory instead of searching the
  // system's library folders.
  return "./libramp8.so";
#endif
}

std::string DriverPathBesideProgram() {
  const std::string program = ProgramPath();
  return program.empty() ? std::string(DefaultDriverPath()) : FolderOf(program) + kDriverLibrary;
}

std::string DriverPath() {
  // An empty variable counts as unset. A given path is returned unchecked, so a wrong one fails in
  // LoadDriver rather than falling back.
  if (const char* given = std::getenv("RAMP8_DRIVER"); given && given[0]) return given;
  const std::string beside = DriverPathBesideProgram();
  if (Exists(beside)) return beside;
#if !defined(_WIN32)
  // An install: P/bin/tool and P/lib/libramp8.so.
  const std::string folder = FolderOf(ProgramPath());
  if (!folder.empty() && Exists(folder + "../lib/" + kDriverLibrary)) return folder + "../lib/" + kDriverLibrary;
#endif
  return beside;
}

bool LoadDriver(const char* path, LoadedDriver* driver) {
  driver->module = nullptr;
  driver->entry = nullptr;
  void* module = LibraryOpen(path);
  if (!module) return HostFail("LoadDriver: cannot load %s: %s", path, LibraryError().c_str());
  driver->module = module;
  driver->entry = reinterpret_cast<DriverEntry>(LibrarySymbol(module, "_zpdevdebug"));
  if (!driver->entry) {
    UnloadDriver(driver);
    return HostFail("LoadDriver: %s exports no _zpdevdebug: it is not a ramp8 driver", path);
  }
  return true;
}

void UnloadDriver(LoadedDriver* driver) {
  if (!driver->module) return;
  LibraryClose(driver->module);
  driver->module = nullptr;
  driver->entry = nullptr;
}
