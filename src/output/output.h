// The three ways a finished frame reaches the window, what they need to know
// of the display, the driver's logical palette on a palette display, and the
// WinG binding. What the Windows front end may call; the OutputBuffer the
// driver hangs on every camera buffer it creates and the method slots are
// private (internal.h).
#pragma once

#include <cstdint>

#include "../colour/colour.h"
#include "../entry/records.h"

enum OutputMethod { kOutputNone = 0, kOutputDibBlit = 1, kOutputDibSection = 2, kOutputWinG = 3 };

// Installs createCameraBuffer, destroyCameraBuffer, showCamera and
// refreshBackground of the method (not kOutputNone).
void InstallOutputSlots(DeviceRecord* device, int method);

// Control 1000: the size the camera's frames are stretched to at every show,
// -1 for none. 0 for a camera whose buffer the driver did not make.
int SetStretchSize(const CameraRecord* camera, int width, int height);

// The display as open finds it: whether it has a palette (RASTERCAPS), and
// the force-background flag of every SelectPalette on the window (control
// 1001; 0 at every open).
void SetPaletteDevice(int paletteDevice);
int PaletteDevice();
void SetPaletteBackground(int background);
int PaletteBackground();
// Option 1003: the WinG bitmap's orientation, -1 top-down, 1 bottom-up, 0
// as WinG recommends.
void SetWinGOrientation(int orientation);
int WinGOrientation();

// The logical palette frames are shown through on a palette display: the
// driver palette, its own entries never collapsing onto system colours.
// Creation answers 0 when GDI cannot make it; deletion forgets it.
int CreateDriverPalette();
void DeleteDriverPalette();
void* DriverPaletteHandle();  // the HPALETTE, or NULL
// Entries start .. start + count - 1 of the logical palette from colours; true
// on a display without one, false when GDI refuses.
bool SetDriverPaletteEntries(int start, int count, const DriverPalette& colours);

// wing32.dll, loaded at run time: 1 when WinG is usable; a module already
// held is reused.
int LoadWinG();
void UnloadWinG();

// Test hook: the display settings of a fresh process. The logical palette
// and WinG are given back first.
void ResetOutput();
