// Loading and unloading wing32.dll.
#include "wing_binding.h"

#include <cstdint>

#include "output.h"

WinGBinding gWinG;

namespace {

template <typename Function>
bool Resolve(HMODULE module, const char* name, Function* out) {
  FARPROC address = GetProcAddress(module, name);
  *out = reinterpret_cast<Function>(reinterpret_cast<void*>(address));
  return address != nullptr;
}

// Resolution stops at the first name that is missing.
bool ResolveAll(HMODULE module, WinGBinding* b) {
#define RAMP8_WING_RESOLVE(field, name) Resolve(module, #name, &b->field) &&
  return RAMP8_WING_FUNCTIONS(RAMP8_WING_RESOLVE) true;
#undef RAMP8_WING_RESOLVE
}

}  // namespace

int LoadWinG() {
  if (gWinG.module) return 1;
  // A missing library must not put up a dialog.
  UINT previous = SetErrorMode(SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryA("wing32.dll");
  SetErrorMode(previous);
  // Handles below 32 are the old error codes.
  if (reinterpret_cast<uintptr_t>(module) < 32) return 0;
  WinGBinding binding{.module = module};
  if (!ResolveAll(module, &binding)) {
    FreeLibrary(module);
    return 0;
  }
  gWinG = binding;
  return 1;
}

void UnloadWinG() {
  if (!gWinG.module) return;
  FreeLibrary(gWinG.module);
  gWinG = WinGBinding{};
}
