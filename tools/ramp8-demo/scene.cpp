/*
 * Builds a small animated scene for a software renderer, draws it frame by frame, and parses the
 * settings that shape it. SceneBuild must succeed before a draw: it fills the DemoScene whose
 * object order, point lists and lighting the draw functions read. Poses and the camera are
 * computed from the frame number alone, so a frame can be drawn again or out of turn. SceneUsage
 * uses this to draw frames just to record their palette use, and SceneSetPalette then fits the
 * materials to new colours. SceneRelease frees the objects at the end.
 */
#include "scene.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr Vec3 kTarget = {0, 0.9f, -0.9f};

float GroundHeight(float x, float z) { return 0.25f * Sinf(0.6f * x) * Cosf(0.5f * z); }

struct ObjectPlan {
  const char* name;
  Mesh mesh;
  MaterialSettings material;
  // Null for an untextured object. SceneBuild also reads it as the flag for whether the family and
  // perspective options apply to the object.
  Image (*texture)();
  Vec3 position;
  float yaw, pitch, yawSpin, pitchSpin;
};

Image CrateTexture() { return ImageCrate(128, {176, 124, 70}, {110, 72, 38}); }
Image BrickTexture() { return ImageBricks(128, {170, 64, 42}, {200, 196, 186}); }
Image MarbleTexture() { return ImageMarble(128, {242, 238, 228}, {104, 114, 148}); }
Image GrateTexture() { return ImageGrate(128, 4, {150, 156, 170}); }
Image GlassTexture() { return ImageChecker(256, 8, {140, 205, 250}, {220, 242, 255}); }
Image FloorTexture() { return ImageChecker(128, 4, {226, 214, 186}, {72, 62, 84}); }

MaterialSettings Textured(int slot, uint8_t style, uint8_t opacity = 255) {
  MaterialSettings m;
  m.slot = slot;
  m.style = style;
  m.opacity = opacity;
  return m;
}

// The family's slot, style and opacity for a textured object.
void ApplyFamily(SceneFamily family, MaterialSettings* m) {
  switch (family) {
    case SceneFamily::Mixed: return;
    // The whole material is replaced, including style bits and opacity set in the plan, so a flag
    // that must survive has to be added after this call.
    case SceneFamily::Unlit: *m = Textured(kSlotTextured, 0); return;
    case SceneFamily::Flat: *m = Textured(kSlotTextured, kStyleLit); return;
    case SceneFamily::Smooth: *m = Textured(kSlotTexturedSmooth, kStyleLit); return;
    case SceneFamily::Jittered: *m = Textured(kSlotTextured, kStyleLit | kStyleJittered); return;
    case SceneFamily::ScreenDoor: *m = Textured(kSlotTexturedScreenDoorSmooth, kStyleLit, 150); return;
  }
}

MaterialSettings Solid(int slot, Rgb8 colour) {
  MaterialSettings m;
  m.slot = slot;
  m.style = 0;
  m.colour = colour;
  return m;
}

// The pose is worked out from the start angles rather than stepped, so no rounding builds up from
// frame to frame. The crate at frame 60 has a yaw of 0.5 + 0.027 * 60 = 2.12 radians. Turning
// comes before the move, which keeps the object spinning about its own centre instead of the
// world's origin.
Affine ModelOf(const DemoObject& object, int frame) {
  const float f = static_cast<float>(frame);
  const Affine turn = AffineThen(AffineRotateY(object.yaw + object.yawSpin * f),
                                 AffineRotateX(object.pitch + object.pitchSpin * f));
  return AffineThen(turn, AffineTranslate(object.position));
}

}  // namespace

// The order of the plans is part of the contract with SceneDrawFrom: ground and terrace must stay
// at 0 and 1 and the glass must stay last. New objects go between them, where they are sorted by
// depth. A false return means that a texture could not be set; the scene is then partly built and
// still needs SceneRelease.
bool SceneBuild(HostSession* session, DemoScene* scene, const SceneOptions& options) {
  // Perspective-correct texturing throughout (or affine, to compare); the
  // texel layouts follow the style.
  ObjectPlan plans[] = {
      // A smooth-lit untextured ground: vertex shades, dithered between ramp steps.
      {"ground", MeshGround(80, 40, GroundHeight, 2), Solid(kSlotFillSmooth, {92, 150, 70}), nullptr, {0, 0, 0},
       0, 0, 0, 0},
      // A checkered terrace receding from the camera, two triangles only:
      // affine texturing bends its lines at the diagonal, perspective keeps
      // them straight.
      {"terrace", MeshQuad(11, 8, 4), Textured(kSlotTextured, kStyleLit), FloorTexture, {0, 0.3f, -1.4f}, 0,
       -1.5707963f, 0, 0},
      // A marble wall sampled with jitter, flat-lit.
      {"wall", MeshQuad(12, 4, 2, 8), Textured(kSlotTextured, kStyleLit | kStyleJittered), MarbleTexture,
       {0, 2.0f, -5}, 0, 0, 0, 0},
      // A grate whose holes are texel 0, which every handler leaves alone.
      {"grate", MeshQuad(3, 1.6f, 2, 4), Textured(kSlotTextured, kStyleLit), GrateTexture, {-4.3f, 0.95f, -3.0f},
       0.55f, 0, 0, 0},
      // Textured cubes, flat- and smooth-lit, turning.
      {"crate", MeshCube(1.8f, false, 4), Textured(kSlotTextured, kStyleLit), CrateTexture, {-2.6f, 1.2f, -0.9f},
       0.5f, 0.3f, 0.027f, 0.011f},
      {"bricks", MeshCube(1.8f, true, 4), Textured(kSlotTexturedSmooth, kStyleLit), BrickTexture,
       {2.7f, 1.25f, -1.2f}, 1.0f, 0.6f, -0.021f, 0.019f},
      // A screen-door translucent sphere in front of the others.
      {"glass", MeshSphere(1.1f, 24, 14), Textured(kSlotTexturedScreenDoorSmooth, kStyleLit, 150), GlassTexture,
       {0, 1.35f, 1.7f}, 2.0f, 0, 0.01f, 0},
  };
  for (ObjectPlan& plan : plans) {
    if (plan.texture) ApplyFamily(options.family, &plan.material);
    // This has to follow ApplyFamily, which would wipe the bit. With the Unlit family the style
    // goes from 0 to kStylePerspective alone.
    if (options.perspective && plan.texture) plan.material.style |= kStylePerspective;
    DemoObject* object = new DemoObject{plan.name, std::move(plan.mesh), {}, plan.position, plan.yaw, plan.pitch,
                                        plan.yawSpin, plan.pitchSpin, SlotSet::B};
    // The object joins the scene before its texture is set, so that SceneRelease finds and deletes
    // it even when the next steps fail.
    scene->objects.push_back(object);
    MaterialInit(session, &object->material, plan.material);
    if (plan.texture && !MaterialSetTexture(session, &object->material, plan.texture())) return false;
  }

  MaterialInit(session, &scene->stars, Solid(kSlotDots, {255, 250, 235}));
  MaterialInit(session, &scene->trail, Solid(kSlotDotsVertexShade, {255, 240, 150}));
  MaterialInit(session, &scene->orbit, Solid(kSlotPolyline, {255, 230, 60}));
  // Stars on a dome, from 4 to 60 degrees above the horizon.
  uint32_t seed = 12345;
  // The fixed seed gives the same stars on every run. Unsigned arithmetic wraps at 32 bits by
  // definition, and the top 24 bits divided by 2^24 fit a float exactly, so results lie from 0 up
  // to but not including 1.
  auto random = [&seed]() {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / static_cast<float>(1 << 24);
  };
  for (int i = 0; i < 400; ++i) {
    // Elevation runs from 0.07 to 1.05 radians. The product of two random numbers leans towards 0,
    // which gathers more stars near the horizon than one number would.
    const float azimuth = 6.2831853f * random(), elevation = 0.07f + 0.98f * random() * random();
    scene->starPoints.push_back({150 * Cosf(elevation) * Sinf(azimuth), 150 * Sinf(elevation),
                                 150 * Cosf(elevation) * Cosf(azimuth)});
  }
  // One point per 5 degrees, on a circle of radius 1.75 in the x-z plane, which clears the glass
  // sphere's radius of 1.1. The last point stops short of the first because the polyline is drawn
  // closed.
  for (int i = 0; i < 72; ++i) {
    const float a = 6.2831853f * static_cast<float>(i) / 72;
    scene->orbitPoints.push_back({1.75f * Cosf(a), 0, 1.75f * Sinf(a)});
  }
  scene->lighting = LightingFor(session, {-0.45f, 0.8f, 0.5f}, 0.85f, 0.3f);
  return true;
}

// The scene owns its objects through plain pointers, so each is deleted before its list is
// cleared; a second call then finds empty lists. The star and orbit points are emptied because
// SceneBuild appends to them, while SceneAddSampler assigns squarePoints afresh.
void SceneRelease(DemoScene* scene) {
  for (auto* list : {&scene->objects, &scene->tiles, &scene->squares}) {
    for (DemoObject* object : *list) delete object;
    list->clear();
  }
  scene->starPoints.clear();
  scene->orbitPoints.clear();
}

bool SceneAddSampler(HostSession* session, DemoScene* scene) {
  // One picture for every textured tile: tiles of one texel layout share
  // their texels, which a trace then holds once.
  const Image picture = ImageChecker(256, 4, {236, 196, 90}, {70, 110, 170});
  // Fails only when a textured tile cannot take the picture, so the loops for fills and lines
  // below can ignore the result. The spins are 0, which keeps the tiles still in every frame.
  auto add = [&](std::vector<DemoObject*>* into, Mesh mesh, const MaterialSettings& material, Vec3 at, SlotSet set) {
    DemoObject* tile = new DemoObject{"sampler", std::move(mesh), {}, at, 0.6f, 0.4f, 0, 0, set};
    into->push_back(tile);
    MaterialInit(session, &tile->material, material);
    return !SlotIsTextured(material.slot) || MaterialSetTexture(session, &tile->material, picture);
  };
  // Sixteen columns centred on x = 0: k = 0 gives -5.25 and k = 15 gives 5.25.
  auto column = [](int k) { return -5.25f + 0.7f * static_cast<float>(k); };
  // In the first loop k / 8 picks the slot, k % 8 the style and k / 16 the row. For example, k =
  // 21 is the third slot with style 5, in column 5 of the second row at y = 3.2.
  constexpr int kTextured[] = {kSlotTextured, kSlotTexturedSmooth, kSlotTexturedScreenDoor,
                               kSlotTexturedScreenDoorSmooth};
  // Two rows of sixteen: each textured slot with the eight styles, set B.
  for (int k = 0; k < 32; ++k)
    if (!add(&scene->tiles, MeshCube(0.5f, true), Textured(kTextured[k / 8], static_cast<uint8_t>(k % 8), 170),
             {column(k % 16), 3.9f - 0.7f * static_cast<float>(k / 16), -4.6f}, SlotSet::B))
      return false;
  // Each textured slot once more through set A, above the grate.
  for (int k = 0; k < 4; ++k)
    if (!add(&scene->tiles, MeshCube(0.5f, true), Textured(kTextured[k], kStyleLit | kStylePerspective, 170),
             {column(k), 1.9f, -4.6f}, SlotSet::A))
      return false;
  // The untextured fills through set B, then set A; the squares beside them.
  constexpr int kFills[] = {kSlotFill, kSlotFillSmooth, kSlotFillScreenDoor, kSlotFillScreenDoorSmooth};
  for (int k = 0; k < 8; ++k) {
    // The slots repeat after four tiles, when the set changes from B to A. Green climbs from 90 to
    // 230, so the cast to a byte loses nothing up to k = 7.
    MaterialSettings m = Solid(kFills[k % 4], {200, static_cast<uint8_t>(90 + 20 * k), 60});
    m.opacity = 170;
    add(&scene->tiles, MeshCube(0.5f, true), m, {column(k), 2.5f, -4.6f}, k < 4 ? SlotSet::B : SlotSet::A);
  }
  constexpr int kLines[] = {kSlotOutline, kSlotOutlineVertexShade, kSlotPolyline, kSlotPolylineVertexShade};
  for (int k = 0; k < 8; ++k)
    add(&scene->squares, Mesh{}, Solid(kLines[k % 4], {120, 230, 200}), {column(k + 8), 2.5f, -4.6f},
        k < 4 ? SlotSet::B : SlotSet::A);
  scene->squarePoints = {{-0.25f, -0.25f, 0}, {0.25f, -0.25f, 0}, {0.25f, 0.25f, 0}, {-0.25f, 0.25f, 0}};
  return true;
}

// Sets no camera of its own: it relies on the view that SceneDraw left in the camera for this
// frame.
void SceneDrawSampler(DemoScene* scene, HostCamera* camera, int frame) {
  for (DemoObject* tile : scene->tiles)
    DrawMesh(camera, tile->mesh, ModelOf(*tile, frame), &tile->material, scene->lighting, tile->set);
  // The squares have an empty mesh and share one list of corners. They are only moved into place,
  // so the yaw and pitch stored by the sampler's add have no effect on them.
  for (DemoObject* square : scene->squares)
    DrawPolyline(camera, scene->squarePoints.data(), static_cast<int>(scene->squarePoints.size()), true,
                 AffineTranslate(square->position), &square->material, ShadeFixed(24), square->set);
}

Vec3 SceneTarget() { return kTarget; }

Vec3 SceneEye(int frame) {
  // The camera swings up to 0.38 radians to either side of the target, once there and back in
  // about 180 frames, at a fixed height and a horizontal distance of 8.6. Frame 0 has no swing and
  // puts the eye at (0, 2.9, 7.7).
  const float swing = 0.38f * Sinf(static_cast<float>(frame) * 0.035f);
  return {kTarget.x + 8.6f * Sinf(swing), 2.9f, kTarget.z + 8.6f * Cosf(swing)};
}

void SceneDraw(DemoScene* scene, HostCamera* camera, int frame) { SceneDrawFrom(scene, camera, frame, SceneEye(frame)); }

void SceneDrawFrom(DemoScene* scene, HostCamera* camera, int frame, Vec3 eye) {
  // This comes first because the depth sort below reads the camera's view as well as the drawing.
  CameraLookAt(camera, eye, kTarget, {0, 1, 0});

  // Stars first, through set A: whatever the scene puts in front covers them.
  DrawDots(camera, scene->starPoints.data(), static_cast<int>(scene->starPoints.size()), AffineIdentity(),
           &scene->stars, ShadeFixed(30), SlotSet::A);

  // Back to front, so the scene also reads right with the depth buffer off;
  // the ground and the terrace on it are always first and the translucent
  // glass always last.
  const int n = static_cast<int>(scene->objects.size());
  std::vector<int> order;
  // With the seven objects of SceneBuild this collects 2 to 5; 0, 1 and 6 are added around them
  // after the sort. The code needs those fixed objects to be present and would index wrongly on an
  // empty scene.
  for (int i = 2; i < n - 1; ++i) order.push_back(i);
  // Depth is taken at the object's position alone, and a larger z is farther away, hence the
  // descending sort.
  auto depth = [&](int i) { return AffinePoint(camera->view, scene->objects[i]->position).z; };
  std::sort(order.begin(), order.end(), [&](int a, int b) { return depth(a) > depth(b); });
  order.insert(order.begin(), {0, 1});
  order.push_back(n - 1);
  for (int i : order) {
    DemoObject* object = scene->objects[i];
    DrawMesh(camera, object->mesh, ModelOf(*object, frame), &object->material, scene->lighting, object->set);
  }

  // Overlays through set A, never depth-tested: the glass sphere's orbit and
  // a satellite's fading trail of dots on it.
  const DemoObject* glass = scene->objects[n - 1];
  // Both the orbit line and the trail use this transform and the same radius, so the dots stay on
  // the line if the tilt or the glass's place changes.
  const Affine ring = AffineThen(AffineRotateX(0.45f), AffineTranslate(glass->position));
  DrawPolyline(camera, scene->orbitPoints.data(), static_cast<int>(scene->orbitPoints.size()), true, ring,
               &scene->orbit, ShadeFixed(22), SlotSet::A);
  constexpr int kTrail = 40;
  Vec3 trail[kTrail];
  int32_t shades[kTrail];
  const float head = static_cast<float>(frame) * 0.09f;
  for (int i = 0; i < kTrail; ++i) {
    // Each dot lies 0.06 radians behind the one before, so the trail spans 39 * 0.06 = 2.34
    // radians. Its shade falls from 31 at the head to 13.45 at the tail.
    const float a = head - 0.06f * static_cast<float>(i);
    trail[i] = {1.75f * Cosf(a), 0, 1.75f * Sinf(a)};
    shades[i] = ShadeFixed(31.0f - 0.45f * static_cast<float>(i));
  }
  DrawDots(camera, trail, kTrail, ring, &scene->trail, 0, SlotSet::A, shades);
}

void SceneUsage(DemoScene* scene, HostCamera* camera, PaletteUsage* usage, int frames) {
  for (DemoObject* object : scene->objects) UsageName(usage, &object->material, object->name);
  UsageName(usage, &scene->stars, "stars");
  UsageName(usage, &scene->trail, "trail");
  UsageName(usage, &scene->orbit, "orbit");
  // The caller's usage record is put back after the loop, so that later frames are not counted
  // into this one. The sampler is not drawn here and adds nothing to the count.
  PaletteUsage* previous = camera->usage;
  camera->usage = usage;
  for (int frame = 0; frame < frames; ++frame) {
    FrameBegin(camera);
    SceneDraw(scene, camera, frame);
  }
  camera->usage = previous;
}

bool SceneSetPalette(HostSession* session, DemoScene* scene, HostCamera* camera, const Rgb8 colours[kPaletteCount]) {
  // The new palette must be stored before the materials are matched to it. If a later match fails,
  // the palette has already changed and some materials may have been matched, so false does not
  // mean that nothing happened.
  if (!SessionSetPalette(session, colours)) return false;
  for (auto* list : {&scene->objects, &scene->tiles})
    for (DemoObject* object : *list)
      if (!MaterialRematch(session, &object->material)) return false;
  CameraSetBackground(camera, kSceneBackground);
  return true;
}

bool ParseSize(const char* text, int low, int* width, int* height) {
  const char* x = std::strchr(text, 'x');
  if (!x) return false;
  // The width is copied out to get a string that ends before the x; the height can be read in
  // place, as it runs to the end of the text.
  const std::string w(text, x);
  return ParseWhole(w.c_str(), low, 4096, width) && ParseWhole(x + 1, low, 4096, height);
}

namespace {

// The index of value among names, or -1.
int Choice(const char* value, const char* const* names, int count) {
  for (int i = 0; i < count; ++i)
    if (std::strcmp(value, names[i]) == 0) return i;
  return -1;
}

}  // namespace

// Answers are string literals, so the caller has nothing to free. A value that matches no listed
// choice leaves the settings as they were.
const char* ParseSceneSetting(const char* option, const char* value, SceneSettings* s, int minimumSize) {
  // The order of these tables carries meaning: an index of 1 becomes true for gamma22, depth,
  // perspective and scenePalette, so "on", "2.2" and "scene" must stay second.
  static const char* const kDevices[] = {"MSWindows", "MSWindowsWinG"};
  static const char* const kGammas[] = {"1.0", "2.2"};
  static const char* const kOnOff[] = {"off", "on"};
  static const char* const kPalettes[] = {"initial", "scene"};
  const std::string name = option;
  int i;
  if (name == "device") {
    if ((i = Choice(value, kDevices, 2)) < 0) return "allowed: MSWindows, MSWindowsWinG";
    s->device = value;
  } else if (name == "output") {
    if ((i = Choice(value, kSceneOutputs, 3)) < 0) return "allowed: section, dib, wing";
    s->output = i;
  } else if (name == "gamma") {
    if ((i = Choice(value, kGammas, 2)) < 0) return "allowed: 1.0, 2.2";
    s->gamma22 = i == 1;
  } else if (name == "size") {
    if (!ParseSize(value, minimumSize, &s->width, &s->height))
      return minimumSize == 1 ? "allowed: WxH, each 1..4096" : "allowed: WxH, each 16..4096";
  } else if (name == "depth" || name == "perspective") {
    if ((i = Choice(value, kOnOff, 2)) < 0) return "allowed: on, off";
    (name == "depth" ? s->depth : s->perspective) = i == 1;
  } else if (name == "family") {
    if ((i = Choice(value, kSceneFamilyNames, 6)) < 0)
      return "allowed: mixed, unlit, flat, smooth, jittered, screendoor";
    // The cast holds because kSceneFamilyNames lists the names in the enum's order: "smooth" is
    // index 3, as is SceneFamily::Smooth. Add a family to both at the same place and raise the
    // count of 6.
    s->family = static_cast<SceneFamily>(i);
  } else if (name == "palette") {
    if ((i = Choice(value, kPalettes, 2)) < 0) return "allowed: scene, initial";
    s->scenePalette = i == 1;
  } else {
    return "not a scene setting";
  }
  return nullptr;
}

// The numbers are indexes into kSceneOutputs, 1 for "dib" and 2 for "wing". With "section", index
// 0, both flags are false.
OpenSettings SceneOpenSettings(const SceneSettings& settings) {
  OpenSettings open;
  open.gamma22 = settings.gamma22;
  open.forceDibBlit = settings.output == 1;
  open.preferWinG = settings.output == 2;
  return open;
}
