// A host's common mistakes, made through the host library on the loaded
// driver: each call out of order draws nothing, answers failure and leaves a
// message that names the call it needed first. Without the checks the first
// three crash inside the driver.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/draw.h"
#include "host/error.h"
#include "host/palette.h"
#include "host_device.h"

namespace {

constexpr Rgb8 kBackground = {20, 40, 160};

// An opened device with a camera showing its background, a lit textured
// material that has its texture and a dot material.
struct Stage {
  OpenedDevice device;
  HostCamera camera;
  HostMaterial textured, bare, dots;
  Lighting light{};
  bool Make() {
    if (!device.Open() || !CameraCreate(&device.session, &camera, CameraSettings{}) ||
        !CameraSetBackground(&camera, kBackground))
      return false;
    MaterialSettings dotSettings;
    dotSettings.slot = kSlotDots;
    light = LightingFor(&device.session, {0, 0, 1}, 1, 0.2f);
    return MaterialInit(&device.session, &textured, MaterialSettings{}) &&
           MaterialSetTexture(&device.session, &textured, ImageChecker(64, 4, {200, 0, 0}, {0, 200, 0})) &&
           MaterialInit(&device.session, &bare, MaterialSettings{}) &&
           MaterialInit(&device.session, &dots, dotSettings);
  }
  std::vector<uint8_t> Pixels() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < camera.record.height; ++y)
      for (int x = 0; x < camera.record.width; ++x) pixels.push_back(PixelAt(camera, x, y));
    return pixels;
  }
};

void ViewCube(Stage* s) { CameraLookAt(&s->camera, {0, 1.5f, 4}, {0, 0, 0}, {0, 1, 0}); }

struct Mistake {
  const char* name;
  std::function<bool(Stage*)> call;  // the call out of order; answers what it answered
  const char* says;                  // part of HostError() afterwards
};

const Mistake kMistakes[] = {
    {"TexturedMaterialWithoutTexture",
     [](Stage* s) {
       ViewCube(s);
       return FrameBegin(&s->camera) &&
              DrawMesh(&s->camera, MeshCube(2, false), AffineIdentity(), &s->bare, s->light, SlotSet::B);
     },
     "DrawMesh: the material's slot 144 draws a texture and it has none: call MaterialSetTexture first"},
    {"DrawingWithoutFrameBegin",
     [](Stage* s) {
       ViewCube(s);
       return DrawMesh(&s->camera, MeshCube(2, false), AffineIdentity(), &s->textured, s->light, SlotSet::B);
     },
     "DrawMesh: no frame begun on this camera: call FrameBegin first"},
    {"DotsWithoutFrameBegin",
     [](Stage* s) {
       const Vec3 points[2] = {{0, 0, 0}, {0.5f, 0, 0}};
       return DrawDots(&s->camera, points, 2, AffineIdentity(), &s->dots, ShadeFixed(20), SlotSet::A);
     },
     "DrawDots: no frame begun on this camera: call FrameBegin first"},
    {"DrawingIntoAnotherCameraThanTheOneBegun",
     [](Stage* s) {
       static HostCamera other;
       CameraSettings small;
       small.width = small.height = 32;
       ViewCube(s);
       const bool ok = CameraCreate(&s->device.session, &other, small) && FrameBegin(&other) &&
                       DrawMesh(&s->camera, MeshCube(2, false), AffineIdentity(), &s->textured, s->light, SlotSet::B);
       CameraDestroy(&other);
       return ok;
     },
     "DrawMesh: no frame begun on this camera: call FrameBegin first"},
    {"PolylineWithAMaterialNeverInitialised",
     [](Stage* s) {
       HostMaterial never;
       const Vec3 points[2] = {{0, 0, 0}, {0.5f, 0, 0}};
       return FrameBegin(&s->camera) &&
              DrawPolyline(&s->camera, points, 2, false, AffineIdentity(), &never, ShadeFixed(20), SlotSet::A);
     },
     "DrawPolyline: the material was not initialised: call MaterialInit first"},
    {"AMeshFaceNamingAVertexItLacks",
     [](Stage* s) {
       Mesh broken = MeshCube(2, false);
       broken.corners[5] = 99;
       ViewCube(s);
       return FrameBegin(&s->camera) &&
              DrawMesh(&s->camera, broken, AffineIdentity(), &s->textured, s->light, SlotSet::B);
     },
     "DrawMesh: face 1 names vertex 99 of a mesh of 24 vertices"},
    {"FrameBeginOnACameraNeverCreated",
     [](Stage*) {
       HostCamera never;
       return FrameBegin(&never);
     },
     "FrameBegin: the camera was not created: call CameraCreate first"},
    {"ShowingACameraNeverCreated",
     [](Stage*) {
       HostCamera never;
       return FrameShow(&never, nullptr) != 0;
     },
     "FrameShow: the camera was not created: call CameraCreate first"},
    {"ACameraCreatedTwice",
     [](Stage* s) { return CameraCreate(&s->device.session, &s->camera, CameraSettings{}); },
     "CameraCreate: the camera is created already: CameraDestroy it first"},
    {"DrawingAfterTheCameraWasDestroyed",
     [](Stage* s) {
       CameraDestroy(&s->camera);
       return FrameBegin(&s->camera);
     },
     "FrameBegin: the camera was not created: call CameraCreate first"},
};

class HostMistake : public ::testing::TestWithParam<Mistake> {};

TEST_P(HostMistake, FailsNamingTheMissingCallAndDrawsNothing) {
  const Mistake& m = GetParam();
  Stage stage;  // the driver keeps a pointer to its session: it stays put
  ASSERT_TRUE(stage.Make()) << HostError();
  const std::vector<uint8_t> before = stage.Pixels();
  HostFail("-");
  EXPECT_FALSE(m.call(&stage));
  EXPECT_EQ(std::string(HostError()), m.says);
  if (stage.camera.created) {
    const std::vector<uint8_t> after = stage.Pixels();
    const uint8_t background = static_cast<uint8_t>(stage.camera.record.backgroundIndex);
    int drawn = 0;  // pixels neither as before nor the background of a FrameBegin
    for (size_t p = 0; p < after.size(); ++p) drawn += after[p] != before[p] && after[p] != background;
    EXPECT_EQ(drawn, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, HostMistake, ::testing::ValuesIn(kMistakes),
                         [](const auto& info) { return std::string(info.param.name); });

// The right order draws: the stage itself is no mistake.
TEST(HostOrder, TheRightOrderDraws) {
  Stage stage;
  ASSERT_TRUE(stage.Make()) << HostError();
  ViewCube(&stage);
  ASSERT_TRUE(FrameBegin(&stage.camera));
  DrawCounts counts{};
  EXPECT_TRUE(DrawMesh(&stage.camera, MeshCube(2, false), AffineIdentity(), &stage.textured, stage.light, SlotSet::B,
                       &counts));
  EXPECT_GT(counts.drawn, 0);
  int drawn = 0;
  for (uint8_t p : stage.Pixels()) drawn += p != static_cast<uint8_t>(stage.camera.record.backgroundIndex);
  EXPECT_GT(drawn, 1000);
}

// Before the device is open: a camera, a material, a palette; before the
// bootstrap: open; before the driver is loaded: the bootstrap.
TEST(HostOrder, CallsBeforeTheDeviceIsOpenNameTheStepBefore) {
  static HostSession session;
  static HostCamera camera;
  HostMaterial material;
  LoadedDriver none{};
  EXPECT_FALSE(SessionBootstrap(&session, none, "MSWindows"));
  EXPECT_STREQ(HostError(), "SessionBootstrap: no driver: call LoadDriver first (and check its answer)");
  EXPECT_FALSE(SessionOpen(&session, OpenSettings{}));
  EXPECT_STREQ(HostError(), "SessionOpen: the session has no device yet: call SessionBootstrap first");

  LoadedDriver driver;
  ASSERT_TRUE(LoadDriver(DriverPathBesideProgram().c_str(), &driver)) << HostError();
  ASSERT_TRUE(SessionBootstrap(&session, driver, "MSWindows"));
  EXPECT_FALSE(CameraCreate(&session, &camera, CameraSettings{}));
  EXPECT_STREQ(HostError(), "CameraCreate: the session is not open: call SessionOpen first");
  EXPECT_FALSE(MaterialInit(&session, &material, MaterialSettings{}));
  EXPECT_STREQ(HostError(), "MaterialInit: the session is not open: call SessionOpen first");
  Rgb8 colours[236];
  EXPECT_FALSE(SessionGetPalette(&session, colours));
  EXPECT_STREQ(HostError(), "SessionGetPalette: the session is not open: call SessionOpen first");

  // Open, a camera left created at close: close destroys it, and the host's
  // later CameraDestroy does nothing.
  ASSERT_TRUE(SessionOpen(&session, OpenSettings{}));
  ASSERT_TRUE(CameraCreate(&session, &camera, CameraSettings{}));
  SessionClose(&session);
  EXPECT_FALSE(camera.created);
  EXPECT_EQ(session.context.cameraList, nullptr);
  CameraDestroy(&camera);
  UnloadDriver(&driver);
}

// The loader's own reason reaches the host.
TEST(HostOrder, ALibraryThatDoesNotLoadSaysWhy) {
  LoadedDriver driver;
  EXPECT_FALSE(LoadDriver("no-such-folder/libnothing.so", &driver));
  const std::string said = HostError();
  EXPECT_EQ(said.find("LoadDriver: cannot load no-such-folder/libnothing.so: "), 0u) << said;
  EXPECT_GT(said.size(), std::string("LoadDriver: cannot load no-such-folder/libnothing.so: ").size() + 5) << said;
}

}  // namespace
