// Drawing through the device: meshes, dots and polylines go through
// transformVertices (mode 2), the host's clipping and the primitive slot of
// their material, in set A (never depth-tested) or set B (depth-tested while
// the depth buffer is on). Everything draws into the camera last begun.
#pragma once

#include "host/camera.h"
#include "host/lighting.h"
#include "host/material.h"
#include "host/mesh.h"

enum class SlotSet { A, B };

PrimitiveSlot SlotOf(HostSession* session, SlotSet set, int slot);

struct DrawCounts {
  int drawn;    // primitives handed to a slot
  int clipped;  // of those, cut at the camera's bounds first
  int dropped;  // wholly outside
};

// Lighting gives the polygon shade from each face normal (flat slots) or the
// vertex shades from the vertex normals (smooth slots), after the model's
// rotation; texture coordinates become u, v in the material's layout.
void DrawMesh(HostCamera* camera, const Mesh& mesh, const Affine& model, HostMaterial* material,
              const Lighting& lighting, SlotSet set, DrawCounts* counts = nullptr);

// Dots at the points, in the material's ramp colour at the given shade, or
// at shades[i] for point i (the vertex-shade dot slot reads those).
void DrawDots(HostCamera* camera, const Vec3* points, int n, const Affine& model, HostMaterial* material,
              int32_t shade, SlotSet set, const int32_t* shades = nullptr);
// The polyline through the points; closed joins the last point to the first.
void DrawPolyline(HostCamera* camera, const Vec3* points, int n, bool closed, const Affine& model,
                  HostMaterial* material, int32_t shade, SlotSet set);
