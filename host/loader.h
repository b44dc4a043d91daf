// Loading the driver the way a host library does: by file name at run time
// (host/linked.h has the driver linked in directly, for tests that look
// inside it).
#pragma once

#include "entry/records.h"

struct LoadedDriver {
  void* module;       // dlopen / LoadLibraryA handle; NULL when linked in
  DriverEntry entry;  // _zpdevdebug
};

#include <string>

// The default library name of this build: "libramp8.so" or "ramp8.dll".
const char* DefaultDriverPath();
// The library of this build in the folder of the running program, so a tool
// finds its driver from any working directory.
std::string DriverPathBesideProgram();
// The driver a program should load when it was given none: the variable
// RAMP8_DRIVER when set, else the library beside the program, else (Linux)
// the one an install puts in lib/ beside the program's bin/; when none of
// these exists, the path beside the program, so a failure names it.
std::string DriverPath();
// Loads the library and resolves _zpdevdebug; false when either fails, with
// the system loader's own reason in HostError().
bool LoadDriver(const char* path, LoadedDriver* driver);
void UnloadDriver(LoadedDriver* driver);
