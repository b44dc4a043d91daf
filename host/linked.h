// The driver linked into the program instead of loaded: for tests that also
// look at the driver's own state. Inline, so the reference to the entry sits
// in the caller's object and the static driver library resolves it.
#pragma once

#include "entry/entry.h"
#include "host/loader.h"

inline LoadedDriver LinkedDriver() { return LoadedDriver{nullptr, _zpdevdebug}; }
