// The calling order through host/: open with each output method, draw, show
// into the host window and read it back. Every method shows the same frame,
// and every window pixel is the palette colour of the buffer pixel under it.
#include <gtest/gtest.h>

#include <vector>

#include "host/draw.h"
#include "host/window.h"
#include "host_device.h"

namespace {

struct MethodCase {
  const char* name;
  OpenSettings settings;
  int method;
};

std::vector<uint8_t> ShowFrame(const MethodCase& c, bool* ok) {
  *ok = false;
  OpenedDevice device;
  if (!device.Open(c.settings)) return {};
  EXPECT_EQ(SessionOutputMethod(&device.session), c.method) << c.name;
  HostCamera camera;
  CameraSettings settings;
  settings.width = 90, settings.height = 60;  // rows of 92 pixels in the driver's buffer
  if (!CameraCreate(&device.session, &camera, settings)) return {};
  CameraLookAt(&camera, {1, 2, 6}, {0, 0, 0}, {0, 1, 0});
  CameraSetBackground(&camera, {30, 40, 90});
  HostMaterial solid;
  MaterialSettings m;
  m.slot = kSlotFillSmooth;
  m.colour = {220, 120, 40};
  MaterialInit(&device.session, &solid, m);
  const Lighting light = LightingFor(&device.session, {0.3f, 0.8f, 0.5f}, 0.9f, 0.2f);

  HostWindow window;
  if (!WindowCreate(&window, settings.width, settings.height)) return {};
  FrameBegin(&camera);
  DrawMesh(&camera, MeshSphere(1.8f, 16, 10), AffineIdentity(), &solid, light, SlotSet::B);
  EXPECT_NE(FrameShow(&camera, WindowDC(&window)), 0);
  std::vector<uint8_t> rgb;
  EXPECT_TRUE(WindowReadRgb(&window, &rgb));
  int wrong = 0;
  for (int y = 0; y < settings.height && rgb.size(); ++y) {
    for (int x = 0; x < settings.width; ++x) {
      const auto colour = device.Colour(PixelAt(camera, x, y));
      const uint8_t* shown = &rgb[(static_cast<size_t>(y) * settings.width + x) * 3];
      wrong += shown[0] != colour[0] || shown[1] != colour[1] || shown[2] != colour[2];
    }
  }
  EXPECT_EQ(wrong, 0) << c.name;
  WindowDestroy(&window);
  CameraDestroy(&camera);
  *ok = true;
  return rgb;
}

TEST(HostWindow, EveryOutputMethodShowsTheSameFrame) {
  OpenSettings dib, wing;
  dib.forceDibBlit = true;
  wing.preferWinG = true;
  const MethodCase cases[] = {
      {"section", {}, kHostOutputDibSection}, {"dib", dib, kHostOutputDibBlit}, {"wing", wing, kHostOutputWinG}};
  std::vector<uint8_t> first;
  for (const MethodCase& c : cases) {
    bool ok;
    const std::vector<uint8_t> frame = ShowFrame(c, &ok);
    ASSERT_TRUE(ok) << c.name;
    if (first.empty()) {
      first = frame;
      // Not just background: the sphere is there.
      int lit = 0;
      for (size_t p = 0; p < frame.size(); p += 3) lit += frame[p] > 100;
      EXPECT_GT(lit, 500);
    } else {
      EXPECT_EQ(frame, first) << c.name;
    }
  }
}

}  // namespace
