// Shades outside the host contract (a shade's integer part is 0..31): every
// slot and textured handler that looks a table up by a polygon or vertex
// shade draws such a shade as the nearest level, 0 or 31.99998, and reads
// nothing outside the shade table or the RampMap (the canvas's tables are
// heap blocks of exactly their size, so the sanitized build sees any read
// past them). The smooth fills are the exception: their ramp positions wrap
// inside one 256-entry block by design (UntexturedFill tests), so they read
// inside it whatever the shade.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "raster/handlers.h"
#include "raster/raster.h"
#include "checked_record.h"
#include "textured_canvas.h"

namespace {

using textured_test::Canvas;
using textured_test::Polygon;
using textured_test::Texture;

struct ShadeCase {
  int32_t given, clamped;
};
constexpr ShadeCase kShades[] = {
    {32 << 16, 0x1FFFFF}, {40 << 16 | 0x8000, 0x1FFFFF}, {INT32_MAX, 0x1FFFFF},
    {-1, 0},              {-(3 << 16), 0},               {INT32_MIN, 0},
};

// One quadrilateral (two triangles, so fans and the 3-vertex paths both
// run) with the polygon's shade and its first and third vertices' shades
// given; the others stay inside the contract.
std::vector<uint8_t> Draw(int32_t shade, int32_t colour, uint8_t style, const std::function<void(Polygon&)>& draw) {
  Canvas canvas(40, 30);
  Texture texture;
  for (size_t i = 0; i < texture.texels.size(); ++i) texture.texels[i] = static_cast<uint8_t>(i * 7 % 251 + 1);
  Polygon p({{20, 1}, {2, 27}, {30, 28}, {37, 6}}, texture.data());
  p.record()->shade = shade;
  p.material.colour = colour;
  p.material.styleFlags = style;
  p.material.opacity = 200;
  const int32_t vertexShades[4] = {shade, 9 << 16 | 0x4000, shade, 17 << 16};
  for (int i = 0; i < 4; ++i) {
    p[i].shade = vertexShades[i];
    p[i].screenZ = 0x20000 + i * 0x3000;
    p[i].u = 0x400 * i;
    p[i].v = 0x900 * (i & 1);
  }
  draw(p);
  EXPECT_TRUE(canvas.GuardsIntact());
  std::vector<uint8_t> frame(canvas.frame);
  const auto* depth = reinterpret_cast<const uint8_t*>(canvas.depth.data());
  frame.insert(frame.end(), depth, depth + canvas.depth.size() * 4);
  return frame;
}

void ExpectClampedLooksTheSame(const std::string& what, int32_t colour, uint8_t style,
                               const std::function<void(Polygon&)>& draw) {
  for (const ShadeCase& c : kShades) {
    const std::vector<uint8_t> clamped = Draw(c.clamped, colour, style, draw);
    const std::vector<uint8_t> given = Draw(c.given, colour, style, draw);
    size_t i = 0;
    while (i < given.size() && given[i] == clamped[i]) ++i;
    EXPECT_EQ(i, given.size()) << what << ", colour " << colour << ", shade " << std::hex << c.given
                               << ": first difference at byte " << std::dec << i << " of frame and depth";
  }
}

TEST(ShadeRange, OutOfContractShadesDrawAsTheNearestLevel) {
  [[maybe_unused]] const NoRangeViolations inRange;
  // Ramp colours running dark to light and light to dark (bit 5).
  for (int32_t colour : {0x40, 0x60}) {
    for (int i = 0; i < kPrimitiveSlots; ++i) {
      const DeviceSlot& s = DeviceSlotAt(kPrimitiveOffsets[i]);
      if (s.primitive == PrimitiveKind::kFill && s.Has(SlotFeature::kSmooth)) continue;  // positions that wrap in a block
      for (int set = 0; set < 2; ++set) {
        const PrimitiveSlot slot = (set ? kDepthPrimitives : kPlainPrimitives)[i];
        for (uint8_t style : {1, 3}) {
          ExpectClampedLooksTheSame("slot " + std::to_string(kPrimitiveOffsets[i] + 256 * set), colour, style,
                                    [&](Polygon& p) { slot(p.record(), 0); });
        }
      }
    }
  }
  for (const HandlerInfo& h : kTriangleHandlers) {
    ExpectClampedLooksTheSame(h.name, 0x40, 0, [&](Polygon& p) { h.handler(p.record(), &p[0], &p[1], &p[2]); });
  }
}

}  // namespace
