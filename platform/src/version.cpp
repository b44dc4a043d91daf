/*
 * Gives GetVersion one fixed answer, which no platform state changes.
 */
#include <windows.h>

DWORD WINAPI GetVersion() { return 0x1DB10106; }
