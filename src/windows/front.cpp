#include "front.h"

WindowsState gWindows;

// The open sequence is not built yet: open and probe refuse, and only the
// codes that need no open are answered.
int SLOT WindowsQuery(int code, void* out, int outSize) {
  if (outSize < 4 || !out) return 0;
  if (code == 12) {
    *static_cast<const char**>(out) = "Windows";
    return 1;
  }
  return gWindows.savedQuery ? gWindows.savedQuery(code, out, outSize) : 0;
}

int SLOT WindowsControl(int code, int value, void* data, int dataSize) {
  if (code == 1002) {
    if (value != 8 && value != 16) return 0;
    gWindows.requestedDepth = value;
    return 1;
  }
  return gWindows.savedControl ? gWindows.savedControl(code, value, data, dataSize) : 0;
}

int SLOT OpenGdi(DeviceRecord*, int, int, OpenOption*) { return 0; }
int SLOT OpenWinG(DeviceRecord*, int, int, OpenOption*) { return 0; }
int SLOT WindowsProbe(int, int, int, OpenOption*) { return 0; }
