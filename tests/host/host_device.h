// An opened device for the host's integration tests: the built library
// beside the test program, loaded, bootstrapped and opened as a host does,
// with helpers to read back what a camera's buffer shows.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "host/camera.h"
#include "host/loader.h"
#include "host/session.h"

struct OpenedDevice {
  HostSession session{};
  LoadedDriver driver{};

  bool Open(const OpenSettings& settings = {}) {
    if (!LoadDriver(DriverPathBesideProgram().c_str(), &driver)) return false;
    // The whole calling order: entry, bootstrap, probe (8 bits asked for, so
    // it must answer yes), open.
    return SessionBootstrap(&session, driver, "MSWindows") && SessionProbe(&session, settings) &&
           SessionOpen(&session, settings);
  }
  ~OpenedDevice() {
    SessionClose(&session);
    UnloadDriver(&driver);
  }

  // The colour a palette index shows.
  std::array<uint8_t, 3> Colour(uint8_t index) {
    uint8_t entry[4];
    SessionDevice(&session)->getPaletteEntries(index, 1, entry);
    return {entry[0], entry[1], entry[2]};
  }
};

inline uint8_t PixelAt(const HostCamera& camera, int x, int y) {
  return camera.raster.pixels[static_cast<ptrdiff_t>(y) * camera.raster.stride + x];
}
