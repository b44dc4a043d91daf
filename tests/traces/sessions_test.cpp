// Sessions that open and close the device again and again, the depth buffer
// switched around the cameras: recorded through the shim, each replays to
// its end as recorded, so the replay's picture of the driver's depth buffer
// follows the driver through every open, camera and switch.
#include <gtest/gtest.h>

#include "host/draw.h"
#include "host/window.h"
#include "replay.h"
#include "trace_fixture.h"

namespace {

void ExpectReplaysToTheEnd(const std::string& trace, int frames) {
  const ReplayReport report = ReplayThroughOurDriver(trace);
  EXPECT_TRUE(report.complete);
  EXPECT_FALSE(report.stopped);
  EXPECT_EQ(report.mismatches, 0);
  EXPECT_EQ(report.frames, frames);
  if (report.stopped || report.mismatches)
    for (const std::string& line : report.lines) ADD_FAILURE() << line;
}

// The buffer of the first open (64 x 48) is gone with its camera and its
// close; the second open, in a session of its own, switches the depth
// buffer on before any camera, and its 32 x 32 camera makes a buffer of its
// own size.
TEST(Sessions, TheDepthBufferOfASecondOpenIsItsOwn) {
  const std::string trace = ScratchFile("reopened.r8t");
  int shown = 0;
  ASSERT_TRUE(RecordThroughShim(trace, [&](LoadedDriver driver) {
    static HostSession first, session;
    static HostCamera camera;
    ASSERT_TRUE(OpenWithCamera(driver, &first, &camera, 64, 48));
    ASSERT_TRUE(SessionSetDepthBuffer(&first, false));
    CameraDestroy(&camera);
    SessionClose(&first);
    ASSERT_TRUE(SessionBootstrap(&session, driver, "MSWindows"));
    ASSERT_TRUE(SessionOpen(&session, OpenSettings{}));
    ASSERT_TRUE(SessionSetDepthBuffer(&session, true));
    CameraSettings small;
    small.width = small.height = 32;
    ASSERT_TRUE(CameraCreate(&session, &camera, small));
    HostWindow window;
    ASSERT_TRUE(WindowCreate(&window, 32, 32));
    FrameBegin(&camera);  // clears the depth of the whole 32 x 32
    shown += FrameShow(&camera, WindowDC(&window)) != 0;
    WindowDestroy(&window);
    CameraDestroy(&camera);
    SessionClose(&session);
  }));
  ASSERT_EQ(shown, 1);
  ExpectReplaysToTheEnd(trace, 1);
}

// Thirty cycles of open, draw and close, each in a session of its own with
// the next output method and camera sizes, the depth buffer turned off or
// on before, between or after the cameras, drawn through both slot sets.
TEST(Sessions, ThirtyOpenDrawCloseCyclesReplayToTheEnd) {
  const std::string trace = ScratchFile("cycles.r8t");
  int shown = 0;
  ASSERT_TRUE(RecordThroughShim(trace, [&](LoadedDriver driver) {
    static HostSession sessions[30];
    static HostCamera a, b;
    const Mesh cube = MeshCube(2, true, 2);
    const Mesh quad = MeshQuad(6, 6, 1, 1);
    for (int cycle = 0; cycle < 30; ++cycle) {
      SCOPED_TRACE(cycle);
      HostSession& session = sessions[cycle];
      OpenSettings open;
      open.forceDibBlit = cycle % 3 == 1;
      open.preferWinG = cycle % 3 == 2;
      ASSERT_TRUE(SessionBootstrap(&session, driver, "MSWindows"));
      ASSERT_TRUE(SessionOpen(&session, open));
      const int turn = cycle % 5;  // when the depth buffer is switched, and to what
      if (turn == 1) SessionSetDepthBuffer(&session, false);
      if (turn == 2) SessionSetDepthBuffer(&session, true);
      CameraSettings as, bs;
      as.width = 40 + 8 * (cycle % 4);
      as.height = 30 + 6 * (cycle % 3);
      bs.width = 24 + 12 * (cycle % 2);
      bs.height = 52 - 4 * (cycle % 4);
      bs.perspective = cycle % 2 == 0;
      ASSERT_TRUE(CameraCreate(&session, &a, as));
      if (turn == 3) SessionSetDepthBuffer(&session, cycle % 2 == 0);
      ASSERT_TRUE(CameraCreate(&session, &b, bs));
      if (turn == 4) SessionSetDepthBuffer(&session, cycle % 4 != 0);
      HostMaterial lit, flat;
      MaterialSettings m;
      m.style = kStyleLit | (cycle % 2 ? kStylePerspective : 0);
      MaterialInit(&session, &lit, m);
      MaterialSetTexture(&session, &lit, ImageChecker(64, 8, {200, 80, 40}, {40, 90, 200}));
      MaterialInit(&session, &flat, {kSlotFill, 0, 255, {90, 160, 70}, 7});
      const Lighting light = LightingFor(&session, {-0.4f, 0.8f, 0.5f}, 0.85f, 0.3f);
      HostWindow window;
      ASSERT_TRUE(WindowCreate(&window, 64, 64));
      for (HostCamera* camera : {&a, &b}) {
        CameraLookAt(camera, {0, 2, 7}, {0, 0, 0}, {0, 1, 0});
        FrameBegin(camera);
        DrawMesh(camera, quad, AffineRotateX(-1.57f), &flat, light, SlotSet::B);
        DrawMesh(camera, cube, AffineRotateY(0.2f * static_cast<float>(cycle)), &lit, light, SlotSet::B);
        DrawMesh(camera, cube, AffineTranslate({1.5f, 0, 1}), &lit, light, SlotSet::A);
        shown += FrameShow(camera, WindowDC(&window)) != 0;
      }
      WindowDestroy(&window);
      CameraDestroy(&b);
      CameraDestroy(&a);
      SessionClose(&session);
    }
  }));
  ASSERT_EQ(shown, 60);
  ExpectReplaysToTheEnd(trace, 60);
}

}  // namespace
