// Every textured slot and style reads the texels MaterialSetTexture lays out
// for it: a picture of four coloured quadrants, mapped once over a quad that
// faces the camera, shows each colour in its own quarter of the quad.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "host/draw.h"
#include "host_device.h"

namespace {

struct LayoutCase {
  int slot;
  uint8_t style;
  bool perspective;
  SlotSet set;
};

std::string Name(const LayoutCase& c) {
  return "slot" + std::to_string(c.slot) + "style" + std::to_string(c.style) + (c.perspective ? "" : "Parallel") +
         (c.set == SlotSet::A ? "A" : "B");
}

constexpr Rgb8 kQuadrants[4] = {{230, 30, 30}, {30, 200, 30}, {40, 40, 230}, {230, 220, 40}};  // TL, TR, BL, BR

Image Quadrants() {
  Image image;
  image.width = image.height = 64;
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const Rgb8 c = kQuadrants[(y >= 32) * 2 + (x >= 32)];
      image.rgba.insert(image.rgba.end(), {c.red, c.green, c.blue, 255});
    }
  }
  return image;
}

int NearestQuadrant(std::array<uint8_t, 3> rgb) {
  int best = 0, bestDistance = 1 << 30;
  for (int q = 0; q < 4; ++q) {
    const int dr = rgb[0] - kQuadrants[q].red, dg = rgb[1] - kQuadrants[q].green, db = rgb[2] - kQuadrants[q].blue;
    const int d = dr * dr + dg * dg + db * db;
    if (d < bestDistance) best = q, bestDistance = d;
  }
  return best;
}

class TexelLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(TexelLayoutTest, EachQuadrantShowsInItsQuarter) {
  const LayoutCase& c = GetParam();
  OpenedDevice device;
  ASSERT_TRUE(device.Open());
  HostCamera camera;
  CameraSettings settings;
  settings.width = settings.height = 128;
  settings.perspective = c.perspective;
  settings.fovY = 2 * std::atan(1.25f / 5);  // the quad spans 80% of the view
  settings.viewHeight = 2.5f;
  settings.nearZ = 1;
  settings.farZ = 20;
  ASSERT_TRUE(CameraCreate(&device.session, &camera, settings));
  CameraLookAt(&camera, {0, 0, 5}, {0, 0, 0}, {0, 1, 0});
  CameraSetBackground(&camera, {0, 0, 0});

  MaterialSettings m;
  m.slot = c.slot;
  m.style = c.style;
  m.handlerMask = c.perspective ? 7 : 5;
  HostMaterial material;
  MaterialInit(&device.session, &material, m);
  ASSERT_TRUE(MaterialSetTexture(&device.session, &material, Quadrants()));
  // Light from the camera at full intensity: lit texels keep their colour.
  const Lighting light = LightingFor(&device.session, {0, 0, 1}, 1.0f, 0.0f);

  FrameBegin(&camera);
  DrawMesh(&camera, MeshQuad(2, 2, 1), AffineIdentity(), &material, light, c.set);

  // The quad covers columns and rows 13..115; sample around each quarter's centre.
  const int centres[2] = {38, 90};
  for (int q = 0; q < 4; ++q) {
    int votes[4] = {0, 0, 0, 0};
    const int cx = centres[q & 1], cy = centres[q >> 1];
    for (int y = cy - 4; y <= cy + 4; ++y)
      for (int x = cx - 4; x <= cx + 4; ++x) ++votes[NearestQuadrant(device.Colour(PixelAt(camera, x, y)))];
    EXPECT_GT(votes[q], 60) << "quarter " << q << " votes " << votes[0] << " " << votes[1] << " " << votes[2]
                            << " " << votes[3];
  }
  CameraDestroy(&camera);
}

std::vector<LayoutCase> Cases() {
  std::vector<LayoutCase> cases;
  for (int slot : kPrimitiveOffsets)
    for (uint8_t style = 0; style < 8 && SlotIsTextured(slot); ++style)
      for (bool perspective : {true, false})
        for (SlotSet set : {SlotSet::A, SlotSet::B})
          cases.push_back({slot, style, perspective, set});
  return cases;
}
INSTANTIATE_TEST_SUITE_P(Slots, TexelLayoutTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return Name(info.param); });

}  // namespace
