// Our own declarations of the Win32 names the driver uses, for builds that
// are not Windows. Written from the functions' published contracts.
#pragma once

#include <cstdint>

typedef uint32_t DWORD;
typedef int32_t LONG;
typedef int BOOL;
typedef uint16_t WORD;
typedef uint8_t BYTE;
typedef unsigned int UINT;

#define WINAPI __attribute__((stdcall))

extern "C" {
DWORD WINAPI GetVersion();
}
