// The exported entry, the device catalogue and the bootstrap routines.
#include "../entry/entry.h"
#include "internal.h"

namespace {

constexpr char kGdiName[] = "MSWindows";
constexpr char kWinGName[] = "MSWindowsWinG";

// Only ASCII lower case folds; bytes of 0x80 and above compare as they are.
unsigned char Fold(unsigned char c) { return (c >= 0x61 && c <= 0x7A) ? c - 0x20 : c; }

// The name may be any prefix of "MSWindows", the empty name included.
bool MatchesGdi(const char* name) {
  for (int i = 0;; ++i) {
    unsigned char c = static_cast<unsigned char>(name[i]);
    if (c == 0) return true;
    if (i == sizeof kGdiName - 1 || Fold(c) != Fold(static_cast<unsigned char>(kGdiName[i]))) return false;
  }
}

// The two agree up to the end of the shorter one, so longer names match too.
bool MatchesWinG(const char* name) {
  for (int i = 0; name[i] != 0 && i < static_cast<int>(sizeof kWinGName - 1); ++i)
    if (Fold(static_cast<unsigned char>(name[i])) != Fold(static_cast<unsigned char>(kWinGName[i])))
      return false;
  return true;
}

int Bootstrap(DeviceRecord* device, OpenSlot open) {
  device->closeBase = CloseBaseNothing;
  ForgetBaseHandlers();
  device->query = WindowsQuery;
  device->control = WindowsControl;
  device->open = open;
  device->probe = WindowsProbe;
  device->close = nullptr;
  return 1;
}

}  // namespace

int SLOT BootstrapGdi(DeviceRecord* device) { return Bootstrap(device, OpenGdi); }
int SLOT BootstrapWinG(DeviceRecord* device) { return Bootstrap(device, OpenWinG); }

extern "C" ENTRY BootstrapRoutine _zpdevdebug(const char* name, char* list, HostContext* context) {
  SetHostContext(context);
  if (!name) {
    if (!list) return BootstrapGdi;
    const char catalogue[] = "MSWindows;MSWindowsWinG";
    for (unsigned i = 0; i < sizeof catalogue; ++i) list[i] = catalogue[i];
    return nullptr;
  }
  if (MatchesGdi(name)) return BootstrapGdi;
  if (MatchesWinG(name)) return BootstrapWinG;
  return nullptr;
}
