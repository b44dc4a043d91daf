// The Windows front end: device open and probe, the Windows-level query and
// control, palette slots, bitmap import and close. Its state is one block.
#pragma once

#include <cstdint>

#include "../entry/records.h"

enum PlatformKind { kPlatformUnsupported = 0, kPlatformNT = 1, kPlatform95 = 2, kPlatformWin32s = 3 };
enum OutputMethod { kOutputNone = 0, kOutputDibBlit = 1, kOutputDibSection = 2, kOutputWinG = 3 };

struct WindowsState {
  void* hPalette;          // HPALETTE of the logical palette, or NULL
  int platformKind;
  int outputMethod;
  int paletteDevice;       // the display has a palette (RASTERCAPS 0x100)
  int eightBitRender;
  int displayDepth;
  int renderDepth;
  int gammaOption;         // option 2
  int skipDepthProbe;      // option 1002
  int winGOrientation;     // option 1003: -1, 0 or 1
  int paletteBackground;   // control 1001
  int forceDibBlit;        // option 1000
  int preferWinG;          // option 1001, or the "MSWindowsWinG" device
  int requestedDepth;      // option 1004 / control 1002; never reset by open
  QuerySlot savedQuery;    // the base handlers behind the Windows ones
  ControlSlot savedControl;
  BeginCameraSlot savedBeginCamera;
};
extern WindowsState gWindows;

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
