// The textured handlers' canvas plus what the untextured routines read: a
// ramp map with a recognisable pattern (and marked bytes after its 4640
// entries), coloured polygon records and a list of the pixels drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "textured_canvas.h"

namespace untextured_test {

constexpr uint8_t kRampTail = 0xA5;  // bytes after the 4640 ramp map entries

// Entry i of the test ramp map: never 0 (the background), never kRampTail.
inline uint8_t RampEntry(int i) { return static_cast<uint8_t>(i % 151 + 1); }

struct Drawn {
  int x, y;
  uint8_t value;
  bool operator==(const Drawn&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Drawn& d) {
  return os << "(" << d.x << "," << d.y << ")=" << int(d.value);
}

struct Canvas : textured_test::Canvas {
  std::vector<uint8_t> rampBlock = std::vector<uint8_t>(kRampSlots + 2 * 256, kRampTail);

  Canvas(int w, int h, int viewportX = 0, int viewportY = 0) : textured_test::Canvas(w, h) {
    for (int i = 0; i < kRampSlots; ++i) RampMap()[i] = RampEntry(i);
    Install(viewportX, viewportY);
    gColour.rampMap = RampMap();
  }

  uint8_t* RampMap() {
    uintptr_t p = reinterpret_cast<uintptr_t>(rampBlock.data());
    return rampBlock.data() + ((256 - (p & 255)) & 255);
  }

  // The pixels that differ from the background, row-major.
  std::vector<Drawn> Written() const {
    std::vector<Drawn> out;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (rows[y][x] != textured_test::kFrameFill) out.push_back({x, y, rows[y][x]});
    return out;
  }
};

// Whole-pixel vertices with a material colour and a polygon shade.
struct Polygon : textured_test::Polygon {
  Polygon(std::initializer_list<std::pair<int, int>> points, int32_t colour = 0, int32_t shade = 0)
      : textured_test::Polygon(points) {
    material.colour = colour;
    record()->shade = shade;
  }
};

}  // namespace untextured_test
