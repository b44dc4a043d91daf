/*
 * Takes a driver through bootstrap, optional probe, open and close, and wraps the device's query,
 * control and colour calls. The bootstrapped and opened flags hold the order: each step tests them
 * before it touches the device record, and a step out of turn ends in HostFail with the name of
 * the call to make first. Closing clears only the opened flag, so the same session can be opened
 * again without another bootstrap.
 */
#include "session.h"

#include <cstring>

#include "host/camera.h"
#include "host/error.h"

// Writes only settings that differ from the driver's own choice, at most five records. Default
// settings give one: the depth request with value 8.
int OpenOptionsOf(const OpenSettings& settings, OpenOption options[8]) {
  int n = 0;
  if (settings.requestDepth != 0) options[n++] = {kOptionRequestDepth, settings.requestDepth};
  if (settings.gamma22) options[n++] = {kOptionGamma, 1};
  if (settings.forceDibBlit) options[n++] = {kOptionForceDibBlit, 1};
  if (settings.preferWinG) options[n++] = {kOptionPreferWinG, 1};
  if (settings.winGOrientation != 0) options[n++] = {kOptionWinGOrientation, settings.winGOrientation};
  return n;
}

// A null session counts as not open, so callers may pass one through.
bool SessionIsOpen(const HostSession* session, const char* call) {
  if (session && session->opened) return true;
  return HostFail("%s: the session is not open: call SessionOpen first", call);
}

namespace {

bool Bootstrapped(const HostSession* session, const char* call) {
  if (session && session->bootstrapped) return true;
  return HostFail("%s: the session has no device yet: call SessionBootstrap first", call);
}

}  // namespace

bool SessionBootstrap(HostSession* session, LoadedDriver driver, const char* deviceName) {
  if (session->opened) return HostFail("SessionBootstrap: the session is open: call SessionClose first");
  if (!driver.entry) return HostFail("SessionBootstrap: no driver: call LoadDriver first (and check its answer)");
  // Clearing drops the camera list and the device record, which is why an open session is refused
  // above. It must come before the entry call, which receives this context.
  std::memset(&session->context, 0, sizeof session->context);
  session->driver = driver;
  session->bootstrapped = false;
  session->opened = false;
  session->gamma22 = false;
  session->current = nullptr;
  session->bootstrap = driver.entry(deviceName, nullptr, &session->context);
  if (!session->bootstrap)
    return HostFail("SessionBootstrap: the driver has no device named \"%s\" (it has MSWindows and MSWindowsWinG)",
                    deviceName ? deviceName : "(null)");
  if (session->bootstrap(SessionDevice(session)) != 1) return HostFail("SessionBootstrap: the bootstrap answered 0");
  // Set only once both driver calls have succeeded, so after a failure the later steps still
  // refuse to run.
  session->bootstrapped = true;
  return true;
}

bool SessionProbe(HostSession* session, const OpenSettings& settings) {
  if (!Bootstrapped(session, "SessionProbe")) return false;
  OpenOption options[8];
  const int n = OpenOptionsOf(settings, options);
  if (SessionDevice(session)->probe(0, 0, n, options) == 1) return true;
  return HostFail("SessionProbe: the device would not render at 8 bits with these settings");
}

bool SessionOpen(HostSession* session, const OpenSettings& settings) {
  if (!Bootstrapped(session, "SessionOpen")) return false;
  if (session->opened) return HostFail("SessionOpen: the session is open already");
  OpenOption options[8];
  const int n = OpenOptionsOf(settings, options);
  DeviceRecord* device = SessionDevice(session);
  if (device->open(device, 0, n, options) != 1)
    return HostFail("SessionOpen: the driver's open answered 0 (SessionProbe tells whether these settings "
                    "render at 8 bits)");
  session->opened = true;
  session->gamma22 = settings.gamma22;
  session->current = nullptr;
  // Each open makes the stored baseline palette stale, so it has to be read again.
  session->initialKnown = false;
  return true;
}

void SessionClose(HostSession* session) {
  if (!session->opened) return;
  // Cameras the host forgot: their buffers are the driver's, and close
  // leaves no driver to release them later. The list holds the records of
  // HostCameras only, each one its camera's first member.
  while (CameraRecord* record = session->context.cameraList) {
    // Each pass looks at the head of the list, so it must take that record off or the loop would
    // not end. A camera not marked created is unlinked here by hand; for the others the loop
    // relies on CameraDestroy to unlink them.
    HostCamera* camera = reinterpret_cast<HostCamera*>(record);
    if (!camera->created) {
      session->context.cameraList = record->next;
      continue;
    }
    CameraDestroy(camera);
  }
  SessionDevice(session)->close(0);
  session->opened = false;
  session->current = nullptr;
}

bool SessionQuery(HostSession* session, int code, int32_t* value) {
  if (!Bootstrapped(session, "SessionQuery")) return false;
  if (SessionDevice(session)->query(code, value, sizeof *value) == 1) return true;
  return HostFail("SessionQuery: the driver refused query %d", code);
}

int SessionOutputMethod(HostSession* session) {
  // The zeros matter: the answers of SessionQuery are ignored, so without a bootstrap both stay 0
  // and the result is the DIB section. If both are set, the DIB blit wins.
  int32_t dib = 0, wing = 0;
  SessionQuery(session, 1000, &dib);
  SessionQuery(session, 1002, &wing);
  if (dib) return kHostOutputDibBlit;
  if (wing) return kHostOutputWinG;
  return kHostOutputDibSection;
}

const char* OutputMethodName(int method) {
  switch (method) {
    case kHostOutputDibBlit: return "dib";
    case kHostOutputWinG: return "wing";
    default: return "section";
  }
}

bool SessionSetDepthBuffer(HostSession* session, bool on) {
  if (!Bootstrapped(session, "SessionSetDepthBuffer")) return false;
  if (SessionDevice(session)->control(7, on ? 1 : 0, nullptr, 0) == 1) return true;
  return HostFail("SessionSetDepthBuffer: the driver refused control 7");
}

RgbRecord RgbRecordOf(Rgb8 colour) {
  // 0..255 to 0..0xFFFF, so that 255 is full intensity.
  return {colour.red * 257, colour.green * 257, colour.blue * 257};
}

PackedColour SessionPackColour(HostSession* session, Rgb8 colour) {
  if (!SessionIsOpen(session, "SessionPackColour")) return 0;
  RgbRecord rgb = RgbRecordOf(colour);
  return SessionDevice(session)->packColour(&rgb);
}

// A session that is not open also gives 0, so only the error text tells that from a real slot 0.
int SessionRampSlot(HostSession* session, Rgb8 colour) {
  return static_cast<int>(SessionPackColour(session, colour) & 0xFFFF);
}
