// The exported entry, the device catalogue and the bootstrap routines.
#pragma once

#include "records.h"

#if defined(_WIN32)
#define RAMP8_EXPORT
#else
#define RAMP8_EXPORT __attribute__((visibility("default")))
#endif

struct EntryState {
  HostContext* hostContext;  // stored by every call of the entry; kept for the process
};
extern EntryState gEntry;

inline DeviceRecord* HostDevice() { return &gEntry.hostContext->device; }

extern "C" RAMP8_EXPORT ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list,
                                                            HostContext* context);

int SLOT BootstrapGdi(DeviceRecord* device);
int SLOT BootstrapWinG(DeviceRecord* device);
