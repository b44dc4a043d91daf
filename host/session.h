// The host's calling order as readable steps: entry and bootstrap, probe,
// open with options, cameras, frames, close. A session owns the HostContext
// whose embedded DeviceRecord the driver fills; the driver keeps a pointer
// to it, so a session never moves while the driver is loaded.
//
// Every call that needs an earlier one checks it: out of order it answers
// false (or 0) and HostError() names the call that is missing. The same
// holds for cameras, materials and drawing (host/camera.h, host/material.h,
// host/draw.h).
#pragma once

#include <cstdint>

#include "host/loader.h"

struct Rgb8 {
  uint8_t red, green, blue;
};

// Open option codes.
constexpr uint32_t kOptionNone = 1;
constexpr uint32_t kOptionGamma = 2;           // nonzero: gamma 2.2
constexpr uint32_t kOptionForceDibBlit = 1000;
constexpr uint32_t kOptionPreferWinG = 1001;
constexpr uint32_t kOptionSkipDepthProbe = 1002;
constexpr uint32_t kOptionWinGOrientation = 1003;
constexpr uint32_t kOptionRequestDepth = 1004;  // 8 or 16
constexpr uint32_t kHostOptionAccepted = 0x80000000u;  // set by the driver on accepted options

// Output methods, as the driver numbers them.
constexpr int kHostOutputDibBlit = 1;
constexpr int kHostOutputDibSection = 2;
constexpr int kHostOutputWinG = 3;

struct OpenSettings {
  int requestDepth = 8;  // 8 makes a true-colour display render at 8 bits; 0 leaves it to the display
  bool gamma22 = false;
  bool forceDibBlit = false;
  bool preferWinG = false;
  int winGOrientation = 0;  // -1 top-down, 1 bottom-up, 0 as recommended
};

// The option records for these settings; answers how many (at most 8).
int OpenOptionsOf(const OpenSettings& settings, OpenOption options[8]);

struct HostCamera;

struct HostSession {
  HostContext context{};
  LoadedDriver driver{};
  BootstrapRoutine bootstrap = nullptr;
  bool bootstrapped = false;
  bool opened = false;
  bool gamma22 = false;         // as opened: the host's model of the device's colours needs it
  bool initialKnown = false;    // initialPalette read: before the host library first set entries
  Rgb8 initialPalette[236]{};   // entries 10..245 as open left them: the scene palette's baseline
  HostCamera* current = nullptr;  // the camera of the last FrameBegin: the one the drawing slots draw into
};

inline DeviceRecord* SessionDevice(HostSession* session) { return &session->context.device; }

// Calls the driver's entry with the device name, then the bootstrap it
// answers, which fills the context's device record. False when the driver is not loaded, the session
// is open, or the name matches no device.
bool SessionBootstrap(HostSession* session, LoadedDriver driver, const char* deviceName);
// Asks the driver's probe whether the device would render at 8 bits with
// these settings. False also before SessionBootstrap.
bool SessionProbe(HostSession* session, const OpenSettings& settings);
// Opens the device with these settings, which fills the record's slots.
// False before SessionBootstrap, when already open, or when the driver's
// open answers 0.
bool SessionOpen(HostSession* session, const OpenSettings& settings);
// Destroys the cameras still created, then closes the device. Safe on a
// session that never opened.
void SessionClose(HostSession* session);

// A 32-bit query; false when the driver refuses the code (or before
// SessionBootstrap).
bool SessionQuery(HostSession* session, int code, int32_t* value);
int SessionOutputMethod(HostSession* session);  // 1, 2 or 3
const char* OutputMethodName(int method);       // "dib", "section", "wing"
// Control 7: the depth buffer, and with it the depth-tested routines of set B.
bool SessionSetDepthBuffer(HostSession* session, bool on);

RgbRecord RgbRecordOf(Rgb8 colour);
// packColour; 0 before SessionOpen (HostError says so).
PackedColour SessionPackColour(HostSession* session, Rgb8 colour);
// The RampSlot that the packed colour carries (low 16 bits at 8 bits).
int SessionRampSlot(HostSession* session, Rgb8 colour);
// For the checks of the calls that need an open session: false, with
// HostError naming `call` and SessionOpen, when it is not.
bool SessionIsOpen(const HostSession* session, const char* call);
