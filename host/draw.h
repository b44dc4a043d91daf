// Drawing through the device: meshes, dots and polylines go through
// transformVertices (mode 2), the host's clipping and the primitive slot of
// their material, in set A (never depth-tested) or set B (depth-tested while
// the depth buffer is on). Everything draws into the camera last begun, so
// each call needs FrameBegin on its camera first; a material of a textured
// slot needs its texture (MaterialSetTexture). Out of order a call draws
// nothing and answers false, with HostError naming the missing call.
#pragma once

#include "host/camera.h"
#include "host/lighting.h"
#include "host/material.h"
#include "host/mesh.h"

enum class SlotSet { A, B };

PrimitiveSlot SlotOf(HostSession* session, SlotSet set, int slot);

// What one DrawMesh call did with the faces of its mesh: each call
// overwrites the counts (add them up yourself for a frame).
struct DrawCounts {
  int drawn;    // primitives handed to a slot
  int clipped;  // of those, cut at the camera's bounds first
  int dropped;  // wholly outside
};

// Lighting gives the polygon shade from each face normal (flat slots) or the
// vertex shades from the vertex normals (smooth slots), after the model's
// rotation; texture coordinates become u, v in the material's layout. False
// also for a mesh whose faces name vertices it does not have or have more
// than 64 corners.
bool DrawMesh(HostCamera* camera, const Mesh& mesh, const Affine& model, HostMaterial* material,
              const Lighting& lighting, SlotSet set, DrawCounts* counts = nullptr);

// Dots at the points, in the material's ramp colour at the given shade, or
// at shades[i] for point i (the vertex-shade dot slot reads those).
bool DrawDots(HostCamera* camera, const Vec3* points, int n, const Affine& model, HostMaterial* material,
              int32_t shade, SlotSet set, const int32_t* shades = nullptr);
// The polyline through the points; closed joins the last point to the first.
bool DrawPolyline(HostCamera* camera, const Vec3* points, int n, bool closed, const Affine& model,
                  HostMaterial* material, int32_t shade, SlotSet set);
