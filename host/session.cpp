/*
 * Turns host settings into calls through the driver's DeviceRecord and its integer answers into
 * bools, with 1 as success. SessionBootstrap has to run first, since it clears the context and
 * hands it to the driver, and the later steps call through the device record inside it. Open and
 * close share the opened flag. Probe and open build their options with the same function, so equal
 * settings put the same question to both.
 */
#include "session.h"

#include <cstring>

// With the default settings only {kOptionRequestDepth, 8} is written and the answer is 1; entries
// from the answer on are left alone.
int OpenOptionsOf(const OpenSettings& settings, OpenOption options[8]) {
  int n = 0;
  if (settings.requestDepth != 0) options[n++] = {kOptionRequestDepth, settings.requestDepth};
  if (settings.gamma22) options[n++] = {kOptionGamma, 1};
  if (settings.forceDibBlit) options[n++] = {kOptionForceDibBlit, 1};
  if (settings.preferWinG) options[n++] = {kOptionPreferWinG, 1};
  if (settings.winGOrientation != 0) options[n++] = {kOptionWinGOrientation, settings.winGOrientation};
  return n;
}

bool SessionBootstrap(HostSession* session, LoadedDriver driver, const char* deviceName) {
  std::memset(&session->context, 0, sizeof session->context);
  session->driver = driver;
  session->opened = false;
  session->gamma22 = false;
  session->bootstrap = driver.entry(deviceName, nullptr, &session->context);
  if (!session->bootstrap) return false;
  return session->bootstrap(SessionDevice(session)) == 1;
}

bool SessionProbe(HostSession* session, const OpenSettings& settings) {
  OpenOption options[8];
  const int n = OpenOptionsOf(settings, options);
  return SessionDevice(session)->probe(0, 0, n, options) == 1;
}

bool SessionOpen(HostSession* session, const OpenSettings& settings) {
  OpenOption options[8];
  const int n = OpenOptionsOf(settings, options);
  DeviceRecord* device = SessionDevice(session);
  session->opened = device->open(device, 0, n, options) == 1;
  session->gamma22 = settings.gamma22;
  return session->opened;
}

void SessionClose(HostSession* session) {
  // A failed open leaves the flag false, so the device's close is not called then, nor a second
  // time.
  if (!session->opened) return;
  SessionDevice(session)->close(0);
  session->opened = false;
}

bool SessionQuery(HostSession* session, int code, int32_t* value) {
  return SessionDevice(session)->query(code, value, sizeof *value) == 1;
}

int SessionOutputMethod(HostSession* session) {
  // Starting at 0 makes a refused query that writes nothing count as no.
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
  return SessionDevice(session)->control(7, on ? 1 : 0, nullptr, 0) == 1;
}

// 257 is 0x101, so the byte repeats: 0x80 becomes 0x8080.
RgbRecord RgbRecordOf(Rgb8 colour) {
  // 0..255 to 0..0xFFFF, so that 255 is full intensity.
  return {colour.red * 257, colour.green * 257, colour.blue * 257};
}

PackedColour SessionPackColour(HostSession* session, Rgb8 colour) {
  RgbRecord rgb = RgbRecordOf(colour);
  return SessionDevice(session)->packColour(&rgb);
}

int SessionRampSlot(HostSession* session, Rgb8 colour) {
  return static_cast<int>(SessionPackColour(session, colour) & 0xFFFF);
}
