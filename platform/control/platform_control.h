// Test control of the Win32 stand-in: what the machine looks like, failures
// on demand, counters of live GDI objects and calls, and windows to draw in.
// For tests, tools and the host stand-in only; the driver never sees it.
#pragma once

#include <windows.h>

#include <cstdint>

// Back to the defaults, which look like the machine Wine shows: Windows NT
// 6.1, a 32-bit true-colour display without a palette, full screen 1024 x
// 779, wing32 present and recommending bottom-up bitmaps. Every GDI object
// and window is destroyed, counters and failures cleared.
void PlatformReset();

void PlatformSetVersion(DWORD version);  // the GetVersion word
void PlatformSetDisplayDepth(int bitsPerPixel);
void PlatformSetPaletteDevice(bool palette);
// A 16-bit display that really is 5:5:5 (else 5:6:5).
void PlatformSetDisplay555(bool fiveFiveFive);
void PlatformSetFullScreenSize(int width, int height);
// The 256 entries of the system palette of a palette display.
void PlatformSetSystemPalette(const PALETTEENTRY entries[256]);
void PlatformGetSystemPalette(PALETTEENTRY entries[256]);

// wing32.dll: present or not, a function it lacks (false for an unknown
// name), and the orientation its WinGRecommendDIBFormat recommends.
void PlatformSetWinGPresent(bool present);
bool PlatformSetWinGMissing(const char* functionName);
void PlatformSetWinGTopDown(bool topDown);
int PlatformWinGLoadCount();  // loads not yet freed

// Makes the named function fail: every call from now on (nth 0), or only
// the nth call from now on. False for a name the stand-in does not know
// or a function that cannot fail (GetVersion, GetLastError, ...).
bool PlatformFailCall(const char* functionName, int nth = 0);
void PlatformClearFailures();
int PlatformCallCount(const char* functionName);  // -1 for an unknown name
// Every function of the stand-in by index, 0 to PlatformFunctionCount() - 1;
// canFail tells whether PlatformFailCall takes it.
int PlatformFunctionCount();
const char* PlatformFunctionName(int index, bool* canFail);
// Destination rows the pixel transfer of every blit and GetDIBits has
// stepped through since the reset: what a copy costs.
long long PlatformTransferRows();

struct PlatformObjectCounts {
  int memoryDCs;  // CreateCompatibleDC and WinGCreateDC, not yet deleted
  int screenDCs;  // GetDC, not yet released
  int bitmaps;    // includes bitmaps deleted while still selected
  int palettes;
  int brushes;
  int windows;
};
PlatformObjectCounts PlatformLiveObjects();  // stock objects not counted

UINT PlatformErrorMode();
// Times a missing library was loaded without SEM_NOOPENFILEERRORBOX, when
// Windows would have asked the user.
int PlatformErrorDialogs();

// A window: a 32-bit RGB surface, black at first, with its own DC.
HDC PlatformCreateWindow(int width, int height);
// A window drawn straight into memory the caller owns and keeps alive until
// the window is destroyed (a real window's surface): 32-bit pixels with the
// given red, green and blue masks, top row first, rows `pitch` bytes apart.
// NULL for a NULL pointer, a pitch below width * 4 or an empty mask.
HDC PlatformCreateWindowOn(void* pixels, int width, int height, int pitch, const uint32_t masks[3]);
bool PlatformDestroyWindow(HDC window);
uint32_t PlatformWindowPixel(HDC window, int x, int y);  // 0x00RRGGBB
bool PlatformWindowSize(HDC window, int* width, int* height);
bool PlatformWriteWindowPng(HDC window, const char* path);
