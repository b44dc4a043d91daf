// The demo scene: what it holds and how a frame of it is drawn.
#pragma once

#include <vector>

#include "host/draw.h"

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
};

// Builds meshes, materials and textures for the open session; with
// perspective false every textured material drops the perspective style
// bit (and takes the affine texel layout), so the two can be compared.
bool SceneBuild(HostSession* session, DemoScene* scene, bool perspective = true);
void SceneRelease(DemoScene* scene);
// Positions the camera for frame `frame` and draws the frame into it
// (between FrameBegin and FrameShow).
void SceneDraw(DemoScene* scene, HostCamera* camera, int frame);
