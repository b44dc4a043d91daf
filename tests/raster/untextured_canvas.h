// The textured handlers' canvas (its ramp map has exactly 4640 entries, so the
// sanitizers catch a read past it) with a dither phase, coloured polygon
// records and a list of the pixels drawn.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "textured_canvas.h"

namespace untextured_test {

using textured_test::RampEntry;

struct Drawn {
  int x, y;
  uint8_t value;
  bool operator==(const Drawn&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const Drawn& d) {
  return os << "(" << d.x << "," << d.y << ")=" << int(d.value);
}

struct Canvas : textured_test::Canvas {
  Canvas(int w, int h, int viewportX = 0, int viewportY = 0) : textured_test::Canvas(w, h) {
    Install(viewportX, viewportY);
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
