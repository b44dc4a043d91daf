// KERNEL32: the version word, errors, and run-time loading, which knows one
// library: "wing32.dll", whose functions live in this library (wing32.cpp).
#include <strings.h>

#include <cstring>

#include "machine.h"

using namespace platform;

namespace {

// Any value of 32 or more that no other handle takes.
HMODULE const kWinGModule = reinterpret_cast<HMODULE>(0x10000000);

// Windows appends ".dll" to a name without an extension and ignores case.
bool NamesWinG(const char* name) {
  return strcasecmp(name, "wing32.dll") == 0 || strcasecmp(name, "wing32") == 0;
}

}  // namespace

DWORD WINAPI GetVersion(void) {
  Enter(kGetVersion);
  return gPlatform.machine.version;
}

DWORD WINAPI GetLastError(void) {
  Enter(kGetLastError);
  return gPlatform.lastError;
}

void WINAPI SetLastError(DWORD error) {
  Enter(kSetLastError);
  gPlatform.lastError = error;
}

UINT WINAPI SetErrorMode(UINT mode) {
  Enter(kSetErrorMode);
  const UINT previous = gPlatform.errorMode;
  gPlatform.errorMode = mode;
  return previous;
}

HMODULE WINAPI LoadLibraryA(LPCSTR fileName) {
  if (Enter(kLoadLibraryA)) return nullptr;
  if (!fileName) return Fail<HMODULE>(ERROR_INVALID_PARAMETER, nullptr);
  if (!NamesWinG(fileName) || !gPlatform.machine.winGPresent) {
    if (!(gPlatform.errorMode & SEM_NOOPENFILEERRORBOX)) ++gPlatform.errorDialogs;
    return Fail<HMODULE>(ERROR_MOD_NOT_FOUND, nullptr);
  }
  ++gPlatform.winGLoads;
  return kWinGModule;
}

FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR procName) {
  if (Enter(kGetProcAddress)) return nullptr;
  if (module != kWinGModule || gPlatform.winGLoads == 0) return Fail<FARPROC>(ERROR_INVALID_HANDLE, nullptr);
  // A name whose address is below 64K is an ordinal; wing32 here exports by name only.
  if (reinterpret_cast<uintptr_t>(procName) < 0x10000) return Fail<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
  for (int i = 0; i < kWinGFunctionCount; ++i)
    if (strcmp(procName, kWinGNames[i]) == 0 && !gPlatform.machine.winGMissing[i]) return WinGFunction(i);
  return Fail<FARPROC>(ERROR_PROC_NOT_FOUND, nullptr);
}

BOOL WINAPI FreeLibrary(HMODULE module) {
  if (Enter(kFreeLibrary)) return FALSE;
  if (module != kWinGModule || gPlatform.winGLoads == 0) return Fail(ERROR_INVALID_HANDLE, FALSE);
  --gPlatform.winGLoads;
  return TRUE;
}
