// What the reliability tests share: polygons built from host records, host
// cameras whose frames sit inside guard rows and columns, a frame drawn
// through the public slots, and a seeded generator whose runs replay.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "colour/internal.h"
#include "entry/records.h"
#include "raster/raster.h"
#include "output/output_fixture.h"
#include "seeded.h"

namespace reliability {

// The configurations every output method opens in, on the machines each
// build can show.
using output_test::Configuration;
using output_test::ConfigurationName;
using output_test::Configurations;

// The sweeps' configurations: on the stand-in also a 16-bit display that is
// really 5:5:5, which open probes with a bitmap of its own before it
// renders at 8 bits.
inline std::vector<Configuration> SweepConfigurations() {
  std::vector<Configuration> all = Configurations();
#if !defined(_WIN32)
  all.push_back({"Section555Display", "MSWindows", {}, kOutputDibSection, 0, [] {
                   PlatformSetDisplayDepth(16);
                   PlatformSetDisplay555(true);
                 }});
#endif
  return all;
}

// Opened and closed through the linked entry with no block left; on the
// stand-in, with no GDI object left either.
#if defined(_WIN32)
using Base = driver_test::DriverTest;
#else
using Base = driver_test::MachineTest;
#endif

// A convex polygon of up to 8 vertices with its material and texture.
struct Shape {
  static constexpr int kMaxVertices = 8;
  alignas(4) uint8_t storage[sizeof(PolygonRecord) + (kMaxVertices - 1) * sizeof(VertexRecord*)] = {};
  VertexRecord vertices[kMaxVertices] = {};
  MaterialRecord material = {};
  TextureRecord texture = {};

  Shape(const Shape&) = delete;
  Shape& operator=(const Shape&) = delete;
  // Whole-pixel vertices, nearest depth, shade 16.
  Shape(std::initializer_list<std::pair<int, int>> points, const uint8_t* texels) {
    record()->material = &material;
    material.texture = &texture;
    texture.texels = const_cast<uint8_t*>(texels);
    int i = 0;
    for (auto [x, y] : points) {
      vertices[i].screenX = x << 16;
      vertices[i].screenY = y << 16;
      vertices[i].screenZ = 0x70000000;
      vertices[i].shade = 16 << 16;
      record()->vertices[i] = &vertices[i];
      ++i;
    }
    record()->vertexCount = static_cast<uint8_t>(i);
    record()->shade = 16 << 16;
  }
  PolygonRecord* record() { return reinterpret_cast<PolygonRecord*>(storage); }
};

// A camera record with its raster. Host-owned, its frame sits in rows of
// kGuard sentinel bytes on each side, with kGuardRows sentinel rows above and
// below, so a write outside the camera shows.
struct HostCamera {
  static constexpr int kGuard = 16;
  static constexpr int kGuardRows = 2;
  static constexpr uint8_t kSentinel = 0xE7;
  CameraRecord camera{};
  RasterRecord raster{};
  std::vector<uint8_t> memory;
  int pitch = 0;

  HostCamera(int width, int height, bool hostOwned) {
    camera.width = width;
    camera.height = height;
    camera.raster = &raster;
    camera.ownsBuffer = hostOwned ? 0 : 1;
    camera.projection = 1;
    if (!hostOwned) return;
    pitch = width + 2 * kGuard + 1;  // odd: rows on every alignment
    memory.assign(static_cast<size_t>(pitch) * (height + 2 * kGuardRows), kSentinel);
    raster.pixels = memory.data() + static_cast<size_t>(pitch) * kGuardRows + kGuard;
    raster.stride = pitch;
    raster.height = height;
    raster.depth = 8;
    // The raster's width is the host's to leave unset.
  }
  HostCamera(const HostCamera&) = delete;
  HostCamera& operator=(const HostCamera&) = delete;

  uint8_t Pixel(int x, int y) const { return camera.rowTable[y][x]; }

  bool GuardsIntact() const {
    if (memory.empty()) return true;
    const int rows = camera.height + 2 * kGuardRows;
    for (int y = 0; y < rows; ++y) {
      const bool inside = y >= kGuardRows && y < camera.height + kGuardRows;
      for (int x = 0; x < pitch; ++x) {
        if (inside && x >= kGuard && x < camera.width + kGuard) continue;
        if (memory[static_cast<size_t>(y) * pitch + x] != kSentinel) return false;
      }
    }
    return true;
  }
};

// The ramp map and shade table as they stand.
struct Tables {
  std::vector<uint8_t> rampMap, shadeTable;
  static Tables Now() {
    return {std::vector<uint8_t>(RampMap(), RampMap() + kRampSlots),
            std::vector<uint8_t>(ShadeTable(), ShadeTable() + 32 * 256)};
  }
  bool operator==(const Tables&) const = default;
};

inline int LinearDistance(int index, const int* query) {
  const uint8_t* c = gColour.linear[index];
  int d = 0;
  for (int ch = 0; ch < 3; ++ch) d += (c[ch] - query[ch]) * (c[ch] - query[ch]);
  return d;
}

// The tables against a clean rebuild of the same colours: an entry may
// differ only where both are as near to the entry's colour, a tie that an
// unsplit leaf of the colour tree breaks the other way. Empty when they
// agree, else where they first do not.
inline std::string TablesAgree(const Tables& clean) {
  const Tables now = Tables::Now();
  for (int slot = 0; slot < kRampSlots; ++slot) {
    if (now.rampMap[slot] == clean.rampMap[slot]) continue;
    const int ramp = slot >> 5;
    uint8_t triples[32 * 3];
    MakeRampShades(ramp, triples);
    const int shade = RampSlotOf(ramp, slot & 31) & 31;  // the slot of a shade is its own inverse
    const int query[3] = {triples[3 * shade], triples[3 * shade + 1], triples[3 * shade + 2]};
    if (LinearDistance(now.rampMap[slot], query) != LinearDistance(clean.rampMap[slot], query))
      return "ramp map slot " + std::to_string(slot);
  }
  int base[3];
  RampBaseBytes(base);
  for (int i = 0; i < 32 * 256; ++i) {
    if (now.shadeTable[i] == clean.shadeTable[i]) continue;
    int query[3];
    LitColour(gColour.linear[i & 255], ShadePosition(i >> 8), RampKnee(), base, query);
    if (LinearDistance(now.shadeTable[i], query) != LinearDistance(clean.shadeTable[i], query))
      return "shade table row " + std::to_string(i >> 8) + " entry " + std::to_string(i & 255);
  }
  return "";
}

constexpr int kGreyRamp = 4608;
constexpr int kRedRamp = 96;  // saturation band 3: a reversed ramp

// One frame through the slots: begin, background fill, depth clear, a
// depth-tested flat fill over the upper left half in grey and a plain one
// over the lower right in red, both at shade 16. Answers whether the frame
// shows the two ramp colours and nothing was written outside it.
inline bool DrawAndCheck(DeviceRecord& device, HostCamera& c) {
  CameraRecord& camera = c.camera;
  const int w = camera.width, h = camera.height;
  if (device.beginCamera(&camera, 0) != 1) return false;
  RectRecord whole{0, 0, w, h};
  camera.backgroundIndex = 3;
  if (device.fillRect(&camera, &whole) != 1) return false;
  device.clearDepthRect(&whole);
  Shape upper({{0, 0}, {0, h}, {w, 0}}, nullptr), lower({{w, 0}, {0, h}, {w, h}}, nullptr);
  upper.material.colour = kGreyRamp;
  lower.material.colour = kRedRamp;
  device.setB[PrimitiveIndex(112)](upper.record(), 0);
  device.setA[PrimitiveIndex(112)](lower.record(), 0);
  const uint8_t upperIndex = RampMap()[kGreyRamp + 16];
  const uint8_t lowerIndex = RampMap()[kRedRamp + 31 - 16];
  return upperIndex != lowerIndex && c.Pixel(0, 0) == upperIndex && c.Pixel(w - 1, h - 1) == lowerIndex &&
         c.GuardsIntact();
}

}  // namespace reliability
