// The polygon slots draw a 3-vertex affine polygon through the lean triangle
// (the handler's setup and rows inlined on a span state of their own); the
// same triangle through its HandlerTable entry, the general path, must give
// the same frame and depth buffer, for every slot group and style, both
// handler masks and both windings, on seeded random triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "raster/handlers.h"
#include "raster/polygon.h"
#include "raster/raster.h"
#include "checked_record.h"
#include "seeded.h"
#include "textured_canvas.h"

namespace {

using textured_test::Canvas;
using textured_test::Polygon;

constexpr int kWidth = 37, kHeight = 29;
constexpr int kCasesPerEntry = 24;

// The slot of each group (base / 8): set A's textured polygon slots for the
// groups without depth, set B's while the depth buffer is on for the others.
PrimitiveSlot SlotOfGroup(int group) {
  for (int i = 0; i < kPrimitiveSlots; ++i) {
    const DeviceSlot& s = DeviceSlotAt(kPrimitiveOffsets[i]);
    if (s.primitive == PrimitiveKind::kTextured && GroupOf(s.features, group & 1) == group)
      return (group & 1 ? kDepthPrimitives : kPlainPrimitives)[i];
  }
  return nullptr;
}

void RandomTriangle(Random& r, Polygon& p) {
  p.record()->vertexCount = 3;
  p.record()->shade = static_cast<int32_t>(r.Word() % 0x200000);
  p.material.opacity = static_cast<uint8_t>(r.Word());
  // Small triangles mostly (the lean path's case), some across the camera.
  const bool small = r.Word() % 4 != 0;
  const int cx = static_cast<int>(r.Word() % (kWidth + 1)), cy = static_cast<int>(r.Word() % (kHeight + 1));
  for (int i = 0; i < 3; ++i) {
    VertexRecord& v = p[i];
    const int reach = small ? 4 : 40;
    const int x = std::clamp(cx + static_cast<int>(r.Word() % (2 * reach + 1)) - reach, 0, kWidth);
    const int y = std::clamp(cy + static_cast<int>(r.Word() % (2 * reach + 1)) - reach, 0, kHeight);
    v.screenX = x << 16 | (x < kWidth ? static_cast<int32_t>(r.Word() & 0xFFFF) : 0);
    v.screenY = y << 16 | (y < kHeight ? static_cast<int32_t>(r.Word() & 0xFFFF) : 0);
    v.screenZ = static_cast<int32_t>(r.Word());
    v.cameraZ = 1.0f + static_cast<float>(r.Word() % 1024) / 256.0f;
    v.u = static_cast<int32_t>(r.Word() & 0xFFFFFF);
    v.v = static_cast<int32_t>(r.Word() & 0xFFFFFF);
    v.shade = static_cast<int32_t>(r.Word() % 0x200000);
    p.record()->vertices[i] = &v;
  }
}

TEST(LeanTriangle, SlotsDrawAsTheirHandlers) {
  [[maybe_unused]] const NoRangeViolations inRange;
  std::vector<uint8_t> texels(256 * 256);
  Random textureRandom(3);
  for (uint8_t& t : texels) t = textureRandom.Word() % 5 == 0 ? 0 : static_cast<uint8_t>(textureRandom.Word());
  int drawn = 0;
  for (int group = 0; group < 8; ++group) {
    for (int style = 0; style < 8; ++style) {
      for (int mask : {7, 5}) {
        const TriangleHandler handler = HandlerTable[group * 8 + (style & mask)];
        for (int seed = 0; seed < kCasesPerEntry; ++seed) {
          Random r(static_cast<uint32_t>(((group * 8 + style) * 8 + mask) * 1000 + seed));
          Polygon p({}, texels.data());
          RandomTriangle(r, p);
          p.material.styleFlags = static_cast<uint8_t>(style | (r.Word() & 0xF8));
          const int reverse = seed & 1;
          const uint32_t depthBase = r.Word();
          Canvas slot(kWidth, kHeight), general(kWidth, kHeight);
          for (Canvas* c : {&slot, &general})
            for (int y = 0; y < kHeight; ++y)
              for (int x = 0; x < kWidth; ++x) c->Depth(x, y) = depthBase + static_cast<uint32_t>(x * 977 + y * 31);
          slot.Install();
          Canvas::ChangeFrame([&](DrawFrame& f) { f.handlerMask = mask; });
          ASSERT_EQ(SlotOfGroup(group)(p.record(), reverse), 0);
          general.Install();
          if (reverse) {
            handler(p.record(), &p[0], &p[2], &p[1]);
          } else {
            handler(p.record(), &p[0], &p[1], &p[2]);
          }
          ASSERT_EQ(slot.frame, general.frame) << "group " << group << " style " << style << " mask " << mask
                                               << " case " << seed;
          ASSERT_EQ(slot.depth, general.depth) << "group " << group << " style " << style << " mask " << mask
                                               << " case " << seed;
          ASSERT_TRUE(slot.GuardsIntact());
          bool any = false;
          for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) any = any || slot.Pixel(x, y) != textured_test::kFrameFill;
          drawn += any;
        }
      }
    }
  }
  // Half the triangles face away and some are hidden, but many draw, so the
  // comparison is not of empty frames.
  EXPECT_GT(drawn, 8 * 8 * 2 * kCasesPerEntry / 4);
}

}  // namespace
