// The Windows front end, the top of the driver: the exported entry's device
// catalogue and bootstrap routines, device open and probe, the Windows-level
// query and control, the palette slots, bitmap import and close. Its state
// is private (internal.h).
#pragma once

#include <cstdint>

#include "../entry/records.h"

enum PlatformKind { kPlatformUnsupported = 0, kPlatformNT = 1, kPlatform95 = 2, kPlatformWin32s = 3 };

// Open option codes (bit 31 of an accepted option is set by the driver).
enum OpenOptionCode {
  kOptionIgnored = 1,           // accepted, no effect
  kOptionGamma = 2,             // nonzero: gamma 2.2
  kOptionForceDibBlit = 1000,
  kOptionPreferWinG = 1001,
  kOptionSkipDepthProbe = 1002,  // do not test a 16-bit display for 5:5:5
  kOptionWinGOrientation = 1003, // its sign
  kOptionRequestedDepth = 1004,  // 8 or 16
};

// Windows-level query codes; every other code goes to the base query.
enum WindowsQueryCode {
  kWindowsQueryPaletteDevice = 3,
  kWindowsQueryPalette = 4,          // the logical palette's handle
  kWindowsQueryPaletteSize = 5,
  kWindowsQueryFirstDriverEntry = 6,
  kWindowsQueryLastDriverEntry = 7,
  kWindowsQueryPlatformName = 12,
  kWindowsQueryDepthBuffer = 16,     // the depth switch
  kWindowsQueryDibBlit = 1000,
  kWindowsQueryDibBlitToo = 1001,    // answers as 1000
  kWindowsQueryWinG = 1002,
  kWindowsQueryPaletteBackground = 1003,
};

// Windows-level control codes; every other code goes to the base control.
enum WindowsControlCode {
  kWindowsControlDepthBuffer = 7,
  kWindowsControlStretchSize = 1000,
  kWindowsControlPaletteBackground = 1001,
  kWindowsControlRequestedDepth = 1002,
};

int SLOT BootstrapGdi(DeviceRecord* device);
int SLOT BootstrapWinG(DeviceRecord* device);

int SLOT WindowsQuery(int code, void* out, int outSize);
int SLOT WindowsControl(int code, int value, void* data, int dataSize);
int SLOT OpenGdi(DeviceRecord* device, int ignored, int optionCount, OpenOption* options);
int SLOT OpenWinG(DeviceRecord* device, int ignored, int optionCount, OpenOption* options);
int SLOT WindowsProbe(int ignored0, int ignored1, int optionCount, OpenOption* options);
int SLOT WindowsClose(int ignored);

int SLOT WindowsSetPaletteEntries(int start, int count, const uint8_t* entries);
int SLOT WindowsGetPaletteEntries(int start, int count, uint8_t* entries);
int SLOT WindowsImportBitmap(BitmapSource* source, int flags, RasterRecord* image);

// GetVersion's word to a PlatformKind: low byte major, next byte minor, bit 31
// clear on Windows NT.
int PlatformKindOf(uint32_t version);

// Test hook: the front end as a fresh process has it (no open, no requested
// depth, no base handlers remembered).
void ResetWindows();
