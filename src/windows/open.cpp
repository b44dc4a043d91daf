// Device open and probe: the platform, the host's options, the render depth
// and output method, the palette, then the base table and the slots.
#include <windows.h>

#include <bit>

#include "../colour/colour.h"
#include "../device/device.h"
#include "../output/output.h"
#include "../raster/raster.h"
#include "internal.h"

namespace {

constexpr float kGamma22 = 2.2f;
static_assert(std::bit_cast<uint32_t>(kGamma22) == 0x400CCCCDu && std::bit_cast<uint32_t>(1.0f) == 0x3F800000u);

// The driver marks every option it accepted.
constexpr uint32_t kAcceptedOption = 0x80000000u;

void SLOT IdleNothing(int) {}

// What an earlier open made, for a host that opens again without closing. A
// WinG module already held (a probe loads it) is kept: LoadWinG reuses it.
void ReleaseEarlierOpen() {
  FreeSpanTables();
  DeleteDriverPalette();
  ReleaseBaseTable();
}

void SetOpenDefaults(int preferWinG) {
  WindowsState& w = gWindows;
  w.platformKind = kPlatformUnsupported;
  w.outputMethod = kOutputNone;
  w.eightBitRender = 1;
  w.displayDepth = 8;
  w.gammaOption = 0;
  w.skipDepthProbe = 0;
  w.forceDibBlit = 0;
  w.preferWinG = preferWinG;
  SetPaletteDevice(1);
  SetWinGOrientation(0);
  SetPaletteBackground(0);
}

int DetectPlatform() {
  gWindows.platformKind = PlatformKindOf(GetVersion());
  return gWindows.platformKind != kPlatformUnsupported;
}

// Marks every accepted option with bit 31 and matches codes without it, so
// the same array can be passed to probe and then to open.
void ApplyOptions(int count, OpenOption* options) {
  WindowsState& w = gWindows;
  for (int i = 0; i < count; ++i) {
    OpenOption& option = options[i];
    const int value = option.value;
    switch (option.code & ~kAcceptedOption) {
      case kOptionIgnored: break;
      case kOptionGamma: w.gammaOption = value; break;
      case kOptionForceDibBlit: w.forceDibBlit = 1; break;
      case kOptionPreferWinG: w.preferWinG = 1; break;
      case kOptionSkipDepthProbe: w.skipDepthProbe = value; break;
      case kOptionWinGOrientation: SetWinGOrientation((value > 0) - (value < 0)); break;
      case kOptionRequestedDepth:
        if (value != 8 && value != 16) continue;
        w.requestedDepth = value;
        break;
      default: continue;
    }
    option.code |= kAcceptedOption;
  }
}

// A display that reports 16 bits may be 5:5:5: white written into a 16-bit
// bitmap reads back 0xFFFF only when green has six bits.
int ProbeSixteenBitDepth(HDC screen) {
  HDC dc = CreateCompatibleDC(screen);
  if (!dc) return 16;
  HBITMAP bitmap = CreateBitmap(1, 1, 1, 16, nullptr);
  if (!bitmap) {
    DeleteDC(dc);
    return 16;
  }
  HGDIOBJ previous = SelectObject(dc, bitmap);
  int depth = 16;
  uint16_t pixel[2] = {};
  if (SetPixel(dc, 0, 0, 0xFFFFFF) != CLR_INVALID && GetBitmapBits(bitmap, 2, pixel) == 2)
    depth = pixel[0] == 0xFFFF ? 16 : 15;
  SelectObject(dc, previous);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return depth;
}

// The method goes to the state (the queries answer it); the render depth it
// implies is the caller's to install.
int UseMethod(int method, int renderDepth) {
  gWindows.outputMethod = method;
  return renderDepth;
}

int ChooseMethod() {
  WindowsState& w = gWindows;
  if (w.forceDibBlit) return UseMethod(kOutputDibBlit, 8);
  if (w.preferWinG) {
    if (LoadWinG()) return UseMethod(kOutputWinG, 8);
    w.preferWinG = 0;
  }
  if (w.platformKind == kPlatformWin32s) return UseMethod(LoadWinG() ? kOutputWinG : kOutputDibBlit, 8);
  return UseMethod(kOutputDibSection, w.displayDepth >= 16 ? 16 : 8);
}

// The render depth to open at, or 0 when none can be chosen. A requested
// depth stands for the display, which is then not examined.
int ChooseDepthAndMethod() {
  WindowsState& w = gWindows;
  w.outputMethod = kOutputNone;
  if (w.requestedDepth == 8 || w.requestedDepth == 16) {
    w.displayDepth = w.requestedDepth;
  } else if (w.requestedDepth != 0) {
    return 0;
  } else {
    HDC screen = GetDC(nullptr);
    if (!screen) return 0;
    w.displayDepth = GetDeviceCaps(screen, BITSPIXEL);
    if (w.displayDepth == 16 && !w.skipDepthProbe) w.displayDepth = ProbeSixteenBitDepth(screen);
    if (!(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE)) SetPaletteDevice(0);
    ReleaseDC(nullptr, screen);
  }
  return ChooseMethod();
}

bool CaptureSystemPalette() {
  HDC screen = GetDC(nullptr);
  if (!screen) return false;
  PALETTEENTRY entries[256] = {};
  const UINT read = GetSystemPaletteEntries(screen, 0, 256, entries);
  ReleaseDC(nullptr, screen);
  if (read == 0) return false;
  for (int i = 0; i < 256; ++i) SetPaletteEntry(i, entries[i].peRed, entries[i].peGreen, entries[i].peBlue);
  return true;
}

// A palette device whose system palette cannot be read (a true-colour display
// behind a requested depth) is loaded as a display without one, so the
// initial colours are there either way.
void LoadPaletteArrays() {
  if (!PaletteDevice() || !CaptureSystemPalette()) SetPalette(DriverPalette{});
  LoadInitialPalette();
}

void InstallWindowsSlots(DeviceRecord* device) {
  device->sizeLimitA = 256;
  device->sizeLimitB = 256;
  device->idleNotify = IdleNothing;
  device->closeBase = CloseBaseNothing;
  device->importBitmap = WindowsImportBitmap;
  device->setPaletteEntries = WindowsSetPaletteEntries;
  device->getPaletteEntries = WindowsGetPaletteEntries;
  gWindows.savedQuery = device->query;
  gWindows.savedControl = device->control;
  gWindows.savedBeginCamera = device->beginCamera;
  device->query = WindowsQuery;
  device->control = WindowsControl;
  device->beginCamera = BeginCamera;
  device->fillRect = FillRect;
  device->clearDepthRect = ClearDepthRect;
}

bool OpenSteps(DeviceRecord* device, int optionCount, OpenOption* options) {
  if (!BuildSpanTables() || !DetectPlatform()) return false;
  if (optionCount > 0) ApplyOptions(optionCount, options);
  const int renderDepth = ChooseDepthAndMethod();
  if (!renderDepth) return false;
  WindowsState& w = gWindows;
  w.eightBitRender = renderDepth <= 8;
  SetGamma(w.gammaOption ? kGamma22 : 1.0f);
  if (w.eightBitRender) LoadPaletteArrays();
  if (!InstallBaseTable(device, GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN),
                        renderDepth, 0))
    return false;
  if (PaletteDevice() && !CreateDriverPalette()) return false;
  InstallOutputSlots(device, w.outputMethod);
  InstallWindowsSlots(device);
  // Only 8-bit rendering has primitive slots: a 16-bit choice fails here.
  // Without a colour search there are no tables to draw with.
  return InstallSlotSets(device) && RebuildColourTables();
}

int Open(DeviceRecord* device, int optionCount, OpenOption* options, int preferWinG) {
  if (!device || (optionCount > 0 && !options)) return 0;
  ReleaseEarlierOpen();
  SetOpenDefaults(preferWinG);
  if (!OpenSteps(device, optionCount, options)) {
    // The host has no close to call after a failed open, and may give up and
    // unload the driver: what the attempt made goes now, as at close.
    WindowsClose(0);
    return 0;
  }
  device->open = nullptr;
  device->close = WindowsClose;
  return 1;
}

}  // namespace

int PlatformKindOf(uint32_t version) {
  const int major = version & 0xFF, minor = (version >> 8) & 0xFF;
  if (!(version & 0x80000000u)) return major == 3 && minor < 5 ? kPlatformUnsupported : kPlatformNT;
  // Windows 95 reports 3.95.
  return major == 3 && minor < 95 ? kPlatformWin32s : kPlatform95;
}

int SLOT OpenGdi(DeviceRecord* device, int, int optionCount, OpenOption* options) {
  return Open(device, optionCount, options, 0);
}

int SLOT OpenWinG(DeviceRecord* device, int, int optionCount, OpenOption* options) {
  return Open(device, optionCount, options, 1);
}

int SLOT WindowsProbe(int, int, int optionCount, OpenOption* options) {
  if (optionCount > 0 && !options) return 0;
  if (!DetectPlatform()) return 0;
  if (optionCount > 0) ApplyOptions(optionCount, options);
  return ChooseDepthAndMethod() == 8;
}
