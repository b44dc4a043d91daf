// The demo scene: what it holds and how a frame of it is drawn.
#pragma once

#include <string>
#include <vector>

#include "../parse.h"
#include "host/draw.h"
#include "host/palette.h"

struct DemoObject {
  const char* name;
  Mesh mesh;
  HostMaterial material;
  Vec3 position;
  float yaw, pitch;          // radians about y, then x
  float yawSpin, pitchSpin;  // radians per frame
  SlotSet set;
};

struct DemoScene {
  std::vector<DemoObject*> objects;  // stable addresses: materials are host records
  HostMaterial stars, trail, orbit;
  std::vector<Vec3> starPoints, orbitPoints;
  Lighting lighting;
  // The sampler (empty unless added): a tile of every material family, and
  // outline and polyline squares.
  std::vector<DemoObject*> tiles;
  std::vector<DemoObject*> squares;
  std::vector<Vec3> squarePoints;
};

// The material family of the textured objects: each its own (mixed), or all
// one kind, to look at one family's handlers across the whole scene.
enum class SceneFamily { Mixed, Unlit, Flat, Smooth, Jittered, ScreenDoor };
constexpr const char* kSceneFamilyNames[] = {"mixed", "unlit", "flat", "smooth", "jittered", "screendoor"};

struct SceneOptions {
  bool perspective = true;  // off: every textured material affine, in the affine texel layout
  SceneFamily family = SceneFamily::Mixed;
};

constexpr Rgb8 kSceneBackground = {18, 24, 58};
// The frames whose drawing the scene palette is chosen for: the demo's
// default run, so a shorter or longer run keeps the same palette.
constexpr int kScenePaletteFrames = 60;

// Builds meshes, materials and textures for the open session.
bool SceneBuild(HostSession* session, DemoScene* scene, const SceneOptions& options = {});
void SceneRelease(DemoScene* scene);
// Adds the sampler before the wall: rounded cubes of every textured slot with
// each of the eight styles (lit, perspective, jittered) through set B and of
// each textured slot through set A, of the four untextured fills through both
// sets, and squares as closed outlines and open polylines of the polygon's
// and vertex 0's shade through both: every family the driver draws, for
// traces of the demo.
bool SceneAddSampler(HostSession* session, DemoScene* scene);
// Draws the sampler (after SceneDraw, in the same frame).
void SceneDrawSampler(DemoScene* scene, HostCamera* camera, int frame);
// Where the camera is at frame `frame`, looking at SceneTarget().
Vec3 SceneEye(int frame);
Vec3 SceneTarget();
// Positions the camera for frame `frame` and draws the frame into it
// (between FrameBegin and FrameShow).
void SceneDraw(DemoScene* scene, HostCamera* camera, int frame);
// The same frame seen from another eye.
void SceneDrawFrom(DemoScene* scene, HostCamera* camera, int frame, Vec3 eye);

// What frames 0 .. frames - 1 draw, drawn into the camera without being shown.
void SceneUsage(DemoScene* scene, HostCamera* camera, PaletteUsage* usage, int frames = kScenePaletteFrames);
// Stores the palette's entries 10..245, then matches the textures (the
// sampler's too) and the camera's background to it again.
bool SceneSetPalette(HostSession* session, DemoScene* scene, HostCamera* camera, const Rgb8 colours[kPaletteCount]);

// The settings ramp8-demo and ramp8-view both take on their command lines.
constexpr const char* kSceneOutputs[] = {"section", "dib", "wing"};
struct SceneSettings {
  std::string device = "MSWindows";
  int output = 0;  // into kSceneOutputs
  bool gamma22 = false;
  int width = 640, height = 480;
  bool depth = true;
  bool perspective = true;
  SceneFamily family = SceneFamily::Mixed;
  bool scenePalette = true;
};
// WxH with each side within low..4096.
bool ParseSize(const char* text, int low, int* width, int* height);
// The scene settings' long options for a getopt table, each answering code.
#define RAMP8_SCENE_OPTIONS(code)                                                                   \
  {"device", required_argument, nullptr, code}, {"output", required_argument, nullptr, code},       \
      {"gamma", required_argument, nullptr, code}, {"size", required_argument, nullptr, code},      \
      {"depth", required_argument, nullptr, code}, {"perspective", required_argument, nullptr, code}, \
      {"family", required_argument, nullptr, code}, {"palette", required_argument, nullptr, code}
// Stores one of them (named without the dashes); answers nullptr, or what is
// allowed when the value is not.
const char* ParseSceneSetting(const char* option, const char* value, SceneSettings* settings, int minimumSize);
// The device open settings of these scene settings.
OpenSettings SceneOpenSettings(const SceneSettings& settings);
