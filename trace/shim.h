// The tracing shim's two rooms: shim.cpp wraps the slots and records each
// call; shim_start.cpp finds and loads the real driver, starts the
// recording from the environment, flushes it when the host crashes and
// finishes it when the shim goes. Their one state, private to the shim.
#pragma once

#include <cstdint>

#include "recorder.h"
#include "slots.h"

constexpr int kMaxBootstraps = 4;

struct ShimState {
  void* module = nullptr;
  DriverEntry entry = nullptr;
  bool loadTried = false;
  BootstrapRoutine bootstraps[kMaxBootstraps] = {};
  uint32_t bootstrapEntry[kMaxBootstraps] = {};  // the entry call that last handed each out
  uint32_t entryCalls = 0;
  HostContext* context = nullptr;
  // Per slot of the context's device record: what its wrapper calls, what
  // the record held when we last looked, and whether the host put its own
  // routine there (the driver's stays in driverRoutine).
  const void* target[kIdCount] = {};
  const void* left[kIdCount] = {};
  const void* driverRoutine[kIdCount] = {};
  bool hostRoutine[kIdCount] = {};
  DeviceRecord seen{};  // the whole record as we last left it: most calls change nothing in it
  int depth = 0;  // above 0 while a call is in the driver: calls then are the driver's own
  bool started = false;
  bool catchingCrashes = false;
  Recorder recorder;
};

extern ShimState gShim;

// The real driver, loaded once; false (said on stderr) when it cannot be.
bool LoadRealDriver();
// Reads the environment and opens the trace, once.
void StartRecording();
