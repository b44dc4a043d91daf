// The host context the exported entry was last given, which every
// subsystem may read, and the entry's own declaration. The entry, the device
// catalogue and the bootstrap routines are the Windows front end's
// (windows/catalogue.cpp); the host reaches them only through the export.
#pragma once

#include "records.h"

#if defined(_WIN32)
#define RAMP8_EXPORT
#else
#define RAMP8_EXPORT __attribute__((visibility("default")))
#endif

extern "C" RAMP8_EXPORT ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list,
                                                            HostContext* context);

// Stored by every call of the entry and kept for the process; NULL before.
void SetHostContext(HostContext* context);
HostContext* CurrentHostContext();
inline DeviceRecord* HostDevice() { return &CurrentHostContext()->device; }

// Test hook: no host context, as in a fresh process.
void ResetEntry();
