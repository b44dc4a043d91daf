// A small frame and depth buffer with guard bands around every row, a ramp
// map with a recognisable pattern, and builders for host records. Installs
// itself as the current camera through the device and colour state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "colour/colour.h"
#include "device/device.h"
#include "entry/records.h"

namespace untextured_test {

constexpr uint8_t kFrameGuard = 0xEE;
constexpr uint32_t kDepthGuard = 0xDEADBEEF;
constexpr uint8_t kRampTail = 0xA5;  // bytes after the 4640 ramp map entries

// Entry i of the test ramp map: never 0 (the background), never kRampTail.
inline uint8_t RampEntry(int i) { return static_cast<uint8_t>(i % 151 + 1); }

struct Canvas {
  static constexpr int kGuard = 8;      // bytes (frame) or entries (depth) each side
  static constexpr int kGuardRows = 2;  // above and below
  int width, height, pitch, depthWords;
  std::vector<uint8_t> frame;
  std::vector<uint8_t*> rows;
  std::vector<uint32_t> depth;
  std::vector<uint8_t> rampBlock;

  Canvas(int w, int h) : width(w), height(h), pitch(w + 2 * kGuard), depthWords(w + 2 * kGuard) {
    frame.assign(static_cast<size_t>(pitch) * (h + 2 * kGuardRows), kFrameGuard);
    depth.assign(static_cast<size_t>(depthWords) * (h + 2 * kGuardRows), kDepthGuard);
    // The row table covers the guard rows too, so a row index just outside
    // the camera lands in a guard band instead of wild memory.
    for (int y = -kGuardRows; y < h + kGuardRows; ++y) {
      rows.push_back(&frame[static_cast<size_t>(pitch) * (y + kGuardRows) + kGuard]);
    }
    Clear();
    rampBlock.assign(kRampSlots + 2 * 256, kRampTail);
    uint8_t* map = RampMap();
    for (int i = 0; i < kRampSlots; ++i) map[i] = RampEntry(i);
    Install();
  }

  uint8_t* RampMap() {
    uintptr_t p = reinterpret_cast<uintptr_t>(rampBlock.data());
    return rampBlock.data() + ((256 - (p & 255)) & 255);
  }

  void Install() {
    gDevice.currentRowTable = rows.data() + kGuardRows;
    gDevice.currentPitch = pitch;
    gDevice.cameraWidthFixed = width << 16;
    gDevice.cameraHeightFixed = height << 16;
    gDevice.depthBuffer = reinterpret_cast<uint8_t*>(&depth[static_cast<size_t>(depthWords) * kGuardRows + kGuard]);
    gDevice.depthPitch = depthWords * 4;
    gDevice.depthRows = height;
    gColour.rampMap = RampMap();
  }

  uint8_t* Row(int y) const { return rows[y + kGuardRows]; }
  uint8_t& Pixel(int x, int y) { return rows[y + kGuardRows][x]; }
  uint32_t& Depth(int x, int y) {
    return depth[static_cast<size_t>(depthWords) * (y + kGuardRows) + kGuard + x];
  }

  // Every byte outside the camera's rows and every depth entry outside its
  // rows still holds its guard value.
  bool GuardsIntact() const {
    for (int y = 0; y < height + 2 * kGuardRows; ++y) {
      bool inside = y >= kGuardRows && y < height + kGuardRows;
      for (int x = 0; x < pitch; ++x) {
        bool column = x >= kGuard && x < width + kGuard;
        if (inside && column) continue;
        if (frame[static_cast<size_t>(pitch) * y + x] != kFrameGuard) return false;
        if (depth[static_cast<size_t>(depthWords) * y + x] != kDepthGuard) return false;
      }
    }
    return true;
  }

  // The pixels that differ from the background, row-major, as (x, y, value).
  struct Drawn {
    int x, y;
    uint8_t value;
    bool operator==(const Drawn&) const = default;
  };
  std::vector<Drawn> Written() const {
    std::vector<Drawn> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (Row(y)[x] != 0) out.push_back({x, y, Row(y)[x]});
    return out;
  }
  void Clear() {
    for (int y = 0; y < height; ++y) {
      std::memset(Row(y), 0, static_cast<size_t>(width));
      for (int x = 0; x < width; ++x) Depth(x, y) = 0;
    }
  }
};

inline std::ostream& operator<<(std::ostream& os, const Canvas::Drawn& d) {
  return os << "(" << d.x << "," << d.y << ")=" << int(d.value);
}

// A polygon record with room for up to 8 vertices after the fixed part.
struct Polygon {
  static constexpr int kMaxVertices = 8;
  alignas(4) uint8_t storage[sizeof(PolygonRecord) + (kMaxVertices - 1) * sizeof(VertexRecord*)] = {};
  VertexRecord vertices[kMaxVertices] = {};
  MaterialRecord material = {};

  Polygon(const Polygon&) = delete;
  Polygon& operator=(const Polygon&) = delete;

  PolygonRecord* record() { return reinterpret_cast<PolygonRecord*>(storage); }

  // Vertices at whole-pixel positions; z and shade default to 0.
  Polygon(std::initializer_list<std::pair<int, int>> points, int32_t colour = 0, int32_t shade = 0) {
    PolygonRecord* p = record();
    p->material = &material;
    p->shade = shade;
    material.colour = colour;
    int i = 0;
    for (auto [x, y] : points) {
      vertices[i].screenX = x << 16;
      vertices[i].screenY = y << 16;
      p->vertices[i] = &vertices[i];
      ++i;
    }
    p->vertexCount = static_cast<uint8_t>(i);
  }
  VertexRecord& operator[](int i) { return vertices[i]; }
};

}  // namespace untextured_test
