// Scene palettes: the host's model of the device's colours against the
// device's own tables, the usage tally, and what a scene palette does for
// the demo scene and for colours the initial palette serves badly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "colour/internal.h"
#include "host/draw.h"
#include "host/linked.h"
#include "host/palette.h"
#include "scene.h"

namespace {

// The driver linked in, so the test can read its ramp map and shade table.
struct LinkedDevice {
  HostSession session{};
  bool Open(const OpenSettings& settings) {
    return SessionBootstrap(&session, LinkedDriver(), "MSWindows") && SessionOpen(&session, settings);
  }
  ~LinkedDevice() { SessionClose(&session); }
};

// Every ramp colour and every lit palette entry the host computes is one
// the device's rebuild looked up: the device's nearest colour of the host's
// colour is the table's entry, for each gamma, ramp shape and palette.
struct ModelCase {
  const char* name;
  bool gamma22;
  int rampSine;
  float knee;
  int32_t base[3];
  bool scenePalette;
};

class ColourModelTest : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ColourModelTest, PicksWhatTheTablesHold) {
  const ModelCase& c = GetParam();
  static LinkedDevice device;  // the driver keeps a pointer to the context
  device = LinkedDevice{};
  OpenSettings settings;
  settings.gamma22 = c.gamma22;
  ASSERT_TRUE(device.Open(settings));
  HostSession* session = &device.session;
  DeviceRecord* d = SessionDevice(session);
  std::memcpy(session->context.rampBaseColour, c.base, sizeof c.base);
  ASSERT_EQ(d->control(8, c.rampSine, nullptr, 0), 1);
  float knee = c.knee;
  ASSERT_EQ(d->control(9, 0, &knee, 4), 1);
  if (c.scenePalette) {
    Rgb8 colours[kPaletteCount];
    for (int i = 0; i < kPaletteCount; ++i)
      colours[i] = {uint8_t(i * 37 % 256), uint8_t(i * 91 % 256), uint8_t(255 - i)};
    ASSERT_TRUE(SessionSetPalette(session, colours));
  }
  ColourModel model;
  ASSERT_TRUE(ColourModelOf(session, &model));
  int wrong = 0;
  for (int ramp = 0; ramp <= 144; ++ramp) {
    uint8_t shades[kShadeLevels][3];
    ModelRampShades(model, ramp, shades);
    for (int s = 0; s < kShadeLevels; ++s) wrong += d->nearestColour(shades[s]) != RampMap()[RampSlotOf(ramp, s)];
  }
  EXPECT_EQ(wrong, 0) << "ramp map entries the model misses";
  uint8_t palette[256 * 4];
  ASSERT_EQ(d->getPaletteEntries(0, 256, palette), 1);
  wrong = 0;
  for (int p = 0; p < 256; ++p) {
    const uint8_t linear[3] = {model.gamma[palette[4 * p]], model.gamma[palette[4 * p + 1]],
                               model.gamma[palette[4 * p + 2]]};
    for (int s = 0; s < kShadeLevels; ++s) {
      uint8_t lit[3];
      ModelLitColour(model, linear, s, lit);
      wrong += d->nearestColour(lit) != ShadeTable()[s * 256 + p];
    }
  }
  EXPECT_EQ(wrong, 0) << "shade table entries the model misses";
  SessionClose(session);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, ColourModelTest,
    ::testing::Values(ModelCase{"Initial", false, 0, 0.75f, {0, 0, 0}, false},
                      ModelCase{"Gamma22", true, 0, 0.75f, {0, 0, 0}, false},
                      ModelCase{"SineKneeBase", false, 1, 0.6f, {0x3000, 0x1000, 0x8000}, false},
                      ModelCase{"OwnPaletteGamma22", true, 0, 0.75f, {0xFFFF, 0, 0x100}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PaletteUsage, CountsPixelsByShadeLevel) {
  static LinkedDevice device;
  device = LinkedDevice{};
  ASSERT_TRUE(device.Open({}));
  static HostCamera camera;
  CameraSettings cs;
  cs.width = 200, cs.height = 100;
  cs.perspective = false;
  cs.viewHeight = 10;
  ASSERT_TRUE(CameraCreate(&device.session, &camera, cs));
  CameraLookAt(&camera, {0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  HostMaterial flat, smooth;
  MaterialSettings m;
  m.slot = kSlotFill;
  MaterialInit(&device.session, &flat, m);
  m.slot = kSlotFillSmooth;
  MaterialInit(&device.session, &smooth, m);
  PaletteUsage usage;
  camera.usage = &usage;
  FrameBegin(&camera);
  // A flat quad of 100 x 50 pixels lit at level 12.5, and a smooth-lit
  // sphere of radius 20 pixels whose shades run from the ambient level up.
  const Lighting flatLight = {{0, 0, 1}, 0, 12.5f / 23.25f, 23.25f};
  DrawMesh(&camera, MeshQuad(10, 5, 1), AffineTranslate({-5, 0, 0}), &flat, flatLight, SlotSet::A);
  const Lighting light = {{0, 0, 1}, 0.7f, 0.25f, 23.25f};
  DrawMesh(&camera, MeshSphere(2, 24, 14), AffineTranslate({5, 0, 0}), &smooth, light, SlotSet::A);
  camera.usage = nullptr;

  const MaterialUsage* f = UsageOf(&usage, &flat);
  double total = 0;
  for (double p : f->pixels) total += p;
  EXPECT_NEAR(total, 100 * 50, 1);
  EXPECT_NEAR(f->pixels[12], total, 1e-9);  // flat shades take the integer level
  const MaterialUsage* s = UsageOf(&usage, &smooth);
  total = 0;
  int lowest = kShadeLevels, highest = -1;
  for (int level = 0; level < kShadeLevels; ++level) {
    total += s->pixels[level];
    if (s->pixels[level] > 0) lowest = std::min(lowest, level), highest = std::max(highest, level);
  }
  // The front half of the sphere, a 24-sided outline: 0.989 of the disc.
  EXPECT_NEAR(total, 3.14159265 * 400 * 0.989, 15);
  EXPECT_LE(lowest, 7);    // the rim, at the ambient 0.25 * 23.25
  EXPECT_GE(highest, 20);  // the middle, at 0.95 * 23.25 = 22.1
  EXPECT_LE(highest, 23);

  // Dithered shades split between a level and the next.
  UsageAdd(&usage, &smooth, (7 << 16) + 0x4000, true, 8);
  PaletteUsage fresh;
  UsageAdd(&fresh, &smooth, (7 << 16) + 0x4000, true, 8);
  UsageAdd(&fresh, &flat, (7 << 16) + 0x4000, false, 8);
  EXPECT_DOUBLE_EQ(UsageOf(&fresh, &smooth)->pixels[7], 6);
  EXPECT_DOUBLE_EQ(UsageOf(&fresh, &smooth)->pixels[8], 2);
  EXPECT_DOUBLE_EQ(UsageOf(&fresh, &flat)->pixels[7], 8);
  CameraDestroy(&camera);
}

// The demo scene: the scene palette cuts the mean error at least threefold
// and keeps every ramp within 20 degrees of hue over the shades it uses.
TEST(ScenePalette, ServesTheDemoScene) {
  static LinkedDevice device;
  device = LinkedDevice{};
  ASSERT_TRUE(device.Open({}));
  static HostCamera camera;
  CameraSettings cs;
  cs.width = 320, cs.height = 240;
  cs.fovY = 0.8f;
  ASSERT_TRUE(CameraCreate(&device.session, &camera, cs));
  CameraSetBackground(&camera, kSceneBackground);
  static DemoScene scene;
  ASSERT_TRUE(SceneBuild(&device.session, &scene));
  PaletteUsage usage;
  SceneUsage(&scene, &camera, &usage);
  const PaletteReport initial = PaletteColourError(&device.session, usage);

  Rgb8 colours[kPaletteCount], stored[kPaletteCount];
  ASSERT_TRUE(ScenePaletteChoose(&device.session, usage, colours));
  ASSERT_TRUE(SceneSetPalette(&device.session, &scene, &camera, colours));
  ASSERT_TRUE(SessionGetPalette(&device.session, stored));
  EXPECT_EQ(std::memcmp(colours, stored, sizeof colours), 0);
  const PaletteReport chosen = PaletteColourError(&device.session, usage);

  ASSERT_EQ(chosen.materials.size(), 10u);
  EXPECT_GT(initial.all.pixels, cs.width * cs.height * kScenePaletteFrames * 0.5);
  EXPECT_LE(chosen.all.mean * 3, initial.all.mean) << initial.all.mean << " -> " << chosen.all.mean;
  EXPECT_LT(chosen.all.worst, initial.all.worst);
  for (const MaterialReport& m : chosen.materials) {
    EXPECT_GT(m.error.pixels, 0) << m.name;
    if (m.hueSpread >= 0) {
      EXPECT_LE(m.hueSpread, 20) << m.name;
    }
  }
  // The textures were matched again: every texel is an entry of the new palette.
  for (DemoObject* object : scene.objects) {
    if (object->material.texels.empty()) continue;
    const int size = object->material.layout.size;
    int outside = 0;
    for (int t = 0; t < size * size; ++t) {
      const int index = object->material.texels[t];
      outside += index != 0 && (index < kPaletteFirst || index >= kPaletteFirst + kPaletteCount);
    }
    EXPECT_EQ(outside, 0) << object->name;
  }
  // The same usage gives the same palette.
  Rgb8 again[kPaletteCount];
  ASSERT_TRUE(ScenePaletteChoose(&device.session, usage, again));
  EXPECT_EQ(std::memcmp(colours, again, sizeof colours), 0);
  SceneRelease(&scene);
  CameraDestroy(&camera);
}

// Colours off the initial palette's nine chromatic ramps: a lit orange runs
// between the orange and the pink entries shade by shade, a blue comes out
// cyan. A palette chosen for them keeps each on its hue.
TEST(ScenePalette, KeepsRampsOnTheirHue) {
  static LinkedDevice device;
  device = LinkedDevice{};
  ASSERT_TRUE(device.Open({}));
  static HostCamera camera;
  CameraSettings cs;
  cs.width = 160, cs.height = 120;
  ASSERT_TRUE(CameraCreate(&device.session, &camera, cs));
  CameraLookAt(&camera, {0, 0, 9}, {0, 0, 0}, {0, 1, 0});
  struct Ball {
    Rgb8 colour;
    float x;
    HostMaterial material;
  } balls[] = {{{230, 120, 40}, -2.2f, {}}, {{50, 80, 220}, 2.2f, {}}};
  PaletteUsage usage;
  camera.usage = &usage;
  FrameBegin(&camera);
  const Lighting light = LightingFor(&device.session, {-0.4f, 0.6f, 0.7f}, 0.9f, 0.25f);
  for (Ball& b : balls) {
    MaterialSettings m;
    m.slot = kSlotFillSmooth;
    m.style = 0;
    m.colour = b.colour;
    MaterialInit(&device.session, &b.material, m);
    DrawMesh(&camera, MeshSphere(2, 24, 14), AffineTranslate({b.x, 0, 0}), &b.material, light, SlotSet::B);
  }
  camera.usage = nullptr;
  UsageName(&usage, &balls[0].material, "orange");
  UsageName(&usage, &balls[1].material, "blue");
  const PaletteReport initial = PaletteColourError(&device.session, usage);
  ASSERT_EQ(initial.materials.size(), 2u);
  EXPECT_GT(initial.materials[0].hueSpread, 20) << "the initial palette keeps the orange on its hue";

  Rgb8 colours[kPaletteCount];
  ASSERT_TRUE(ScenePaletteChoose(&device.session, usage, colours));
  ASSERT_TRUE(SessionSetPalette(&device.session, colours));
  const PaletteReport chosen = PaletteColourError(&device.session, usage);
  for (int i = 0; i < 2; ++i) {
    EXPECT_LE(chosen.materials[i].hueSpread, 20) << chosen.materials[i].name;
    EXPECT_LT(chosen.materials[i].error.mean * 3, initial.materials[i].error.mean) << chosen.materials[i].name;
  }
  // The blue's brightest shades no longer show as cyan: hues near 190.
  uint8_t shades[kShadeLevels][3];
  ColourModel model;
  ASSERT_TRUE(ColourModelOf(&device.session, &model));
  ModelRampShades(model, (balls[1].material.record.colour & 0xFFFF) >> 5, shades);
  const uint8_t* lit = shades[22];
  uint8_t entry[4];
  SessionDevice(&device.session)->getPaletteEntries(SessionDevice(&device.session)->nearestColour(lit), 1, entry);
  EXPECT_NEAR(HueOf(entry), HueOf(lit), 10);
  CameraDestroy(&camera);
}

// Lab of known sRGB colours.
TEST(ColourScience, LabOfKnownColours) {
  struct LabCase {
    uint8_t rgb[3];
    double lab[3];
  } cases[] = {{{255, 255, 255}, {100, 0, 0}},
               {{0, 0, 0}, {0, 0, 0}},
               {{255, 0, 0}, {53.24, 80.09, 67.20}},
               {{0, 0, 255}, {32.30, 79.19, -107.86}},
               {{128, 128, 128}, {53.59, 0, 0}}};
  for (const LabCase& c : cases) {
    double lab[3];
    LabOf(c.rgb, lab);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(lab[k], c.lab[k], 0.02) << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
  }
  const uint8_t orange[3] = {212, 123, 35}, pink[3] = {168, 84, 84}, grey[3] = {100, 104, 96};
  EXPECT_NEAR(HueOf(orange), 29.8, 0.1);
  EXPECT_NEAR(HueOf(pink), 0, 1e-9);
  EXPECT_EQ(HueOf(grey), -1);
}

}  // namespace
