// Scene palettes: the host's model of the device's colours against the
// device's own tables, the usage tally, and what a scene palette does for
// the demo scene and for colours the initial palette serves badly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "colour/internal.h"
#include "host/draw.h"
#include "host/error.h"
#include "host/linked.h"
#include "host/palette.h"
#include "scene.h"
#include "seeded.h"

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

// The scene palette's promise, material by material: no worse than the
// palette open left, by more than the stated margins, in mean error, worst
// error and texture pixels off their hue. Prints both reports.
void ExpectServesEveryMaterial(const PaletteReport& initial, const PaletteReport& chosen) {
  ASSERT_EQ(initial.materials.size(), chosen.materials.size());
  for (size_t i = 0; i < chosen.materials.size(); ++i) {
    const MaterialReport &a = initial.materials[i], &b = chosen.materials[i];
    std::printf("[ palette  ] %-8s mean %6.2f -> %6.2f  worst %6.2f -> %6.2f  off its hue %6.0f -> %6.0f of %.0f pixels\n",
                b.name, a.error.mean, b.error.mean, a.error.worst, b.error.worst, a.hueOff, b.hueOff, b.error.pixels);
    EXPECT_LE(b.error.mean, a.error.mean + kPaletteMeanMargin) << b.name;
    EXPECT_LE(b.error.worst, a.error.worst + kPaletteWorstMargin) << b.name;
    EXPECT_LE(b.hueOff, a.hueOff + kPaletteHueOffShare * a.error.pixels) << b.name;
  }
  std::printf("[ palette  ] all      mean %6.2f -> %6.2f  worst %6.2f -> %6.2f\n", initial.all.mean, chosen.all.mean,
              initial.all.worst, chosen.all.worst);
}

// The demo scene: every material served at least as well as by the initial
// palette, each texture's mean error cut by a third or more, and every ramp
// within 20 degrees of hue over the shades it uses.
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
  ExpectServesEveryMaterial(initial, chosen);
  EXPECT_LT(chosen.all.worst, initial.all.worst);
  for (size_t i = 0; i < chosen.materials.size(); ++i) {
    const MaterialReport& m = chosen.materials[i];
    EXPECT_GT(m.error.pixels, 0) << m.name;
    if (m.textured) {
      EXPECT_LE(m.error.mean * 1.5, initial.materials[i].error.mean) << m.name;
    }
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

// A lit brick wall turning toward the light over twelve frames, with dots
// asked as (255, 230, 80) in a dark blue sky that only the camera's clear
// colour names: the dots' ramp colour lies far from what was asked, so a
// palette of ramp colours serves them worse than the initial palette does,
// and a lit texture is where entries of another material show as confetti.
struct BrickWall {
  HostCamera camera;
  HostMaterial wall, dots;
  PaletteUsage usage;
  bool Draw(HostSession* session) {
    CameraSettings cs;
    cs.width = 320, cs.height = 240;
    if (!CameraCreate(session, &camera, cs) || !CameraSetBackground(&camera, {14, 20, 64})) return false;
    MaterialSettings dotSettings;
    dotSettings.slot = kSlotDots;
    dotSettings.style = 0;
    dotSettings.colour = {255, 230, 80};
    if (!MaterialInit(session, &wall, MaterialSettings{}) ||
        !MaterialSetTexture(session, &wall, ImageBricks(128, {170, 64, 42}, {200, 196, 186})) ||
        !MaterialInit(session, &dots, dotSettings))
      return false;
    std::vector<Vec3> stars;
    Seeded<Lcg32> random(7u);
    for (int i = 0; i < 300; ++i) {
      const float x = random.Unit(), y = random.Unit();
      stars.push_back({(x - 0.5f) * 30, 3 + y * 8, -20});
    }
    const Lighting light = LightingFor(session, {-0.3f, 0.5f, 0.8f}, 0.9f, 0.25f);
    UsageName(&usage, &wall, "wall");
    UsageName(&usage, &dots, "dots");
    camera.usage = &usage;
    CameraLookAt(&camera, {0, 1, 9}, {0, 1, 0}, {0, 1, 0});
    for (int frame = 0; frame < 12; ++frame) {
      if (!FrameBegin(&camera) ||
          !DrawDots(&camera, stars.data(), static_cast<int>(stars.size()), AffineIdentity(), &dots, ShadeFixed(24),
                    SlotSet::A) ||
          !DrawMesh(&camera, MeshQuad(8, 4, 3, 4), AffineRotateY(-0.9f + 0.15f * static_cast<float>(frame)), &wall,
                    light, SlotSet::B))
        return false;
    }
    camera.usage = nullptr;
    return true;
  }
};

TEST(ScenePalette, ServesTheBrickWall) {
  for (bool gamma22 : {false, true}) {
    SCOPED_TRACE(gamma22 ? "gamma 2.2" : "gamma 1.0");
    std::printf("[ palette  ] the brick wall, gamma %s\n", gamma22 ? "2.2" : "1.0");
    static LinkedDevice device;
    device = LinkedDevice{};
    OpenSettings settings;
    settings.gamma22 = gamma22;
    ASSERT_TRUE(device.Open(settings));
    static BrickWall scene;
    scene = BrickWall{};
    ASSERT_TRUE(scene.Draw(&device.session)) << HostError();
    // The sky was counted from the camera's clear colour alone.
    ASSERT_EQ(scene.usage.backgrounds.size(), 1u);
    EXPECT_EQ(scene.usage.backgrounds[0].framePixels, 12.0 * 320 * 240);
    const PaletteReport initial = PaletteColourError(&device.session, scene.usage);
    Rgb8 colours[kPaletteCount];
    ASSERT_TRUE(ScenePaletteChoose(&device.session, scene.usage, colours));
    ASSERT_TRUE(SessionSetPalette(&device.session, colours));
    ASSERT_TRUE(MaterialRematch(&device.session, &scene.wall));
    ASSERT_TRUE(CameraSetBackground(&scene.camera, {14, 20, 64}));
    const PaletteReport chosen = PaletteColourError(&device.session, scene.usage);
    ExpectServesEveryMaterial(initial, chosen);
    EXPECT_LE(chosen.materials[0].error.mean * 3, initial.materials[0].error.mean);
    // The same entries from both builds (their maths libraries round
    // differently in the last place; the planner does not depend on them).
    uint32_t hash = 2166136261u;
    for (const Rgb8& c : colours)
      for (uint8_t byte : {c.red, c.green, c.blue}) hash = (hash ^ byte) * 16777619u;
    std::printf("[ palette  ] entries hash %08x\n", hash);
    EXPECT_EQ(hash, gamma22 ? 0x7050bf97u : 0x662e9577u);
    // The sky shows blue, not grey.
    uint8_t sky[4];
    SessionDevice(&device.session)->getPaletteEntries(scene.camera.record.backgroundIndex & 255, 1, sky);
    EXPECT_GT(sky[2], sky[0] + 30) << int(sky[0]) << "," << int(sky[1]) << "," << int(sky[2]);
    CameraDestroy(&scene.camera);
    SessionClose(&device.session);
  }
}

// Sixteen spheres of random colours, every third one textured with a
// checker of two more: more ramps between the initial palette's entries
// than a palette can serve at once. The promise holds all the same (where no
// plan serves every material, the initial entries are the answer).
TEST(ScenePalette, ServesEveryMaterialOfACrowdedScene) {
  for (uint32_t seed : {1u, 3u}) {
    SCOPED_TRACE(seed);
    std::printf("[ palette  ] sixteen spheres, seed %u\n", seed);
    static LinkedDevice device;
    device = LinkedDevice{};
    ASSERT_TRUE(device.Open({}));
    static HostCamera camera;
    camera = HostCamera{};
    CameraSettings cs;
    cs.width = 200, cs.height = 150;
    ASSERT_TRUE(CameraCreate(&device.session, &camera, cs));
    ASSERT_TRUE(CameraSetBackground(&camera, {30, 30, 30}));
    CameraLookAt(&camera, {0, 0, 12}, {0, 0, 0}, {0, 1, 0});
    Seeded<Lcg32> seeded(seed);
    auto random = [&seeded] { return static_cast<uint8_t>(seeded.Word() >> 8); };
    static HostMaterial spheres[16];
    static char names[16][4];
    PaletteUsage usage;
    camera.usage = &usage;
    ASSERT_TRUE(FrameBegin(&camera));
    const Lighting light = LightingFor(&device.session, {-0.4f, 0.6f, 0.7f}, 0.9f, 0.25f);
    for (int i = 0; i < 16; ++i) {
      MaterialSettings m;
      m.slot = i % 3 == 0 ? kSlotTextured : kSlotFillSmooth;
      m.colour = {random(), random(), random()};
      ASSERT_TRUE(MaterialInit(&device.session, &spheres[i], m));
      if (m.slot == kSlotTextured) {
        const Rgb8 a = {random(), random(), random()}, b = {random(), random(), random()};
        ASSERT_TRUE(MaterialSetTexture(&device.session, &spheres[i], ImageChecker(64, 4, a, b)));
      }
      std::snprintf(names[i], sizeof names[i], "s%d", i);
      UsageName(&usage, &spheres[i], names[i]);
      ASSERT_TRUE(DrawMesh(&camera, MeshSphere(0.9f, 16, 10),
                           AffineTranslate({-6.0f + 1.8f * static_cast<float>(i % 8), i < 8 ? 2.0f : -2.0f, 0}),
                           &spheres[i], light, SlotSet::B));
    }
    camera.usage = nullptr;
    const PaletteReport initial = PaletteColourError(&device.session, usage);
    Rgb8 colours[kPaletteCount];
    ASSERT_TRUE(ScenePaletteChoose(&device.session, usage, colours));
    ASSERT_TRUE(SessionSetPalette(&device.session, colours));
    for (HostMaterial& m : spheres) ASSERT_TRUE(MaterialRematch(&device.session, &m));
    ExpectServesEveryMaterial(initial, PaletteColourError(&device.session, usage));
    CameraDestroy(&camera);
    SessionClose(&device.session);
  }
}

// Colours off the initial palette's nine chromatic ramps: a lit orange runs
// between the orange and the pink entries shade by shade, a blue comes out
// cyan. A palette chosen for them keeps each on its hue, and serves neither
// worse.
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
  ExpectServesEveryMaterial(initial, chosen);
  for (int i = 0; i < 2; ++i) EXPECT_LE(chosen.materials[i].hueSpread, 20) << chosen.materials[i].name;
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
