/*
 * Turns meshes, dots and polylines into primitives for the device's slots. Each drawing call first
 * passes ReadyToDraw, then copies its points into the shared gDraw.vertices and has the device
 * transform them together, which sets their outcodes. Meshes and polylines are cut at the camera's
 * bounds, with new vertices projected before use, while dots outside are simply skipped. What
 * remains goes through Draw, which builds the polygon in shared storage and calls the slot. When
 * the camera has a usage attached, the pixels of each primitive are estimated and added to it as
 * well.
 */
#include "draw.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/clip.h"
#include "host/error.h"
#include "host/palette.h"
#include "host/polygon.h"

namespace {

// Working storage reused from call to call. The corner, dot and run arrays below hold pointers
// into vertices and scratch, so they are good only until vertices is assigned again or scratch is
// reset and refilled.
struct DrawState {
  std::vector<VertexRecord> vertices;  // one per mesh vertex or point
  ClipScratch scratch;
  PolygonStorage polygon;
};
// One set serves the whole program, so two drawing calls must not overlap: the second would
// replace the first one's vertices.
DrawState gDraw;

// Rounds to the nearest texel step and does not wrap: with a period of 256, 0.5 becomes 128 and
// 1.0 becomes 256.
int32_t Coordinate(float s, int period) { return static_cast<int32_t>(std::lround(s * static_cast<float>(period))); }

// Transforms the points into gDraw.vertices (mode 2: outcodes, and screen
// values for the vertices inside).
void TransformPoints(HostCamera* camera, const Vec3* points, int n, const Affine& model) {
  gDraw.vertices.assign(n, VertexRecord{});
  for (int i = 0; i < n; ++i) {
    gDraw.vertices[i].position[0] = points[i].x;
    gDraw.vertices[i].position[1] = points[i].y;
    gDraw.vertices[i].position[2] = points[i].z;
  }
  MatrixRecord m = CameraMatrix(camera, model);
  SessionDevice(camera->session)->transformVertices(gDraw.vertices.data(), n, &m, &camera->record, 2);
}

// Pixels of a projected polygon by shade level: each fan triangle's area
// spread over ten points of its barycentric lattice, so smooth shades cover
// the levels between their corners.
void TallyPolygon(PaletteUsage* usage, const HostMaterial* material, int32_t flatShade, bool smooth,
                  VertexRecord* const* corners, int n) {
  // A screen-door slot is counted by its share of the area: an opacity of 51 counts 51 / 255, a
  // fifth of the pixels.
  const double coverage = SlotIsScreenDoor(material->slot) ? material->record.opacity / 255.0 : 1.0;
  const VertexRecord* a = corners[0];
  for (int k = 1; k + 1 < n; ++k) {
    const VertexRecord* b = corners[k];
    const VertexRecord* c = corners[k + 1];
    // Counter-clockwise on the screen (y down) is drawn; the rest is culled.
    const double area = -((double(b->screenX) - a->screenX) * (double(c->screenY) - a->screenY) -
                          (double(c->screenX) - a->screenX) * (double(b->screenY) - a->screenY)) /
                        (2.0 * 65536.0 * 65536.0) * coverage;
    // Screen values are 16.16, so a product of two carries 2^32, divided out above along with the
    // triangle's 2. Corners at (0, 0), (0, 10) and (10, 0) pixels give 50; the reverse order gives
    // -50 and is skipped.
    if (!(area > 0)) continue;
    if (!smooth) {
      UsageAdd(usage, material, flatShade, false, area);
      continue;
    }
    // The weights i, j and 3 - i - j sum to 3, giving ten points that each take a tenth of the
    // area. With corner shades 0, 30 and 60, the middle point (1, 1) counts at shade 30.
    for (int i = 0; i <= 3; ++i)
      for (int j = 0; i + j <= 3; ++j) {
        const double shade = (i * double(a->shade) + j * double(b->shade) + (3 - i - j) * double(c->shade)) / 3;
        UsageAdd(usage, material, static_cast<int32_t>(shade), true, area / 10);
      }
  }
}

void Draw(PrimitiveSlot slot, MaterialRecord* material, int32_t shade, VertexRecord* const* corners, int n) {
  slot(BuildPolygon(&gDraw.polygon, material, shade, corners, n), 0);
}

// What every drawing call needs before it touches the device: a camera
// created and begun (the slots draw into the camera last begun, whatever
// camera their vertices were projected for) and a material ready for its
// slot.
bool ReadyToDraw(const HostCamera* camera, const HostMaterial* material, const char* call) {
  // Has to come first: the next test reads camera->session, which is only known to be set after
  // this one.
  if (!CameraIsCreated(camera, call)) return false;
  if (camera->session->current != camera)
    return HostFail("%s: no frame begun on this camera: call FrameBegin first", call);
  return MaterialIsReady(material, call);
}

bool MeshIsWhole(const Mesh& mesh) {
  const size_t vertices = mesh.vertices.size(), corners = mesh.corners.size();
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    const MeshFace& face = mesh.faces[f];
    // The upper limit matches the fixed corner array in DrawMesh. Negative starts are refused
    // before the cast to size_t, which would make them huge; a face of 4 from corner 10 needs at
    // least 14 corners.
    if (face.count < 3 || face.count > kClipMaxCorners || face.first < 0 ||
        static_cast<size_t>(face.first) + face.count > corners)
      return HostFail("DrawMesh: face %d has %d corners from corner %d of the mesh's %d (3 to %d, all in the mesh)",
                      static_cast<int>(f), face.count, face.first, static_cast<int>(corners), kClipMaxCorners);
    for (int k = 0; k < face.count; ++k) {
      const int v = mesh.corners[face.first + k];
      if (v < 0 || static_cast<size_t>(v) >= vertices)
        return HostFail("DrawMesh: face %d names vertex %d of a mesh of %d vertices", static_cast<int>(f), v,
                        static_cast<int>(vertices));
    }
  }
  return true;
}

}  // namespace

PrimitiveSlot SlotOf(HostSession* session, SlotSet set, int slot) {
  DeviceRecord* device = SessionDevice(session);
  return (set == SlotSet::A ? device->setA : device->setB)[PrimitiveIndex(slot)];
}

bool DrawMesh(HostCamera* camera, const Mesh& mesh, const Affine& model, HostMaterial* material,
              const Lighting& lighting, SlotSet set, DrawCounts* counts) {
  // The whole mesh is checked before the first face is drawn, so a bad face late in the list
  // cannot leave half a mesh behind. On failure counts is left as it was.
  if (!ReadyToDraw(camera, material, "DrawMesh") || !MeshIsWhole(mesh)) return false;
  DeviceRecord* device = SessionDevice(camera->session);
  const int n = static_cast<int>(mesh.vertices.size());
  const bool smooth = SlotIsSmooth(material->slot);
  const int period = material->layout.period();
  gDraw.vertices.assign(n, VertexRecord{});
  for (int i = 0; i < n; ++i) {
    const MeshVertex& m = mesh.vertices[i];
    VertexRecord& v = gDraw.vertices[i];
    v.position[0] = m.position.x;
    v.position[1] = m.position.y;
    v.position[2] = m.position.z;
    v.u = Coordinate(m.s, period);
    v.v = Coordinate(m.t, period);
    // Normalized after the model is applied, since a scaling model changes the normal's length.
    // The shade must be in place before clipping, which interpolates it along cut edges.
    if (smooth) v.shade = LightShade(lighting, Normalize(AffineVector(model, m.normal)));
  }
  MatrixRecord matrix = CameraMatrix(camera, model);
  device->transformVertices(gDraw.vertices.data(), n, &matrix, &camera->record, 2);

  const PrimitiveSlot slot = SlotOf(camera->session, set, material->slot);
  const ClipVolume volume = ClipVolumeOf(&camera->record);
  VertexRecord* corners[kClipMaxCorners];
  VertexRecord* clipped[kClipMaxCorners + 6];
  DrawCounts tally = {0, 0, 0};
  for (const MeshFace& face : mesh.faces) {
    for (int k = 0; k < face.count; ++k) corners[k] = &gDraw.vertices[mesh.corners[face.first + k]];
    // The previous face is already drawn, so its cut vertices can go. Emptying per face keeps the
    // small scratch from filling up over a mesh and lets used tell whether this face was cut.
    ClipScratchReset(&gDraw.scratch);
    const int count = ClipPolygon(volume, corners, face.count, clipped, &gDraw.scratch);
    if (count == 0) {
      ++tally.dropped;
      continue;
    }
    // Corners made by the cut have no screen position yet, and both the tally and the slot need
    // one.
    if (gDraw.scratch.used) {
      ProjectClipped(device, &camera->record, &gDraw.scratch);
      ++tally.clipped;
    }
    const int32_t shade = smooth ? 0 : LightShade(lighting, Normalize(AffineVector(model, face.normal)));
    if (camera->usage) TallyPolygon(camera->usage, material, shade, smooth, clipped, count);
    Draw(slot, &material->record, shade, clipped, count);
    // No facing test is made here, so faces seen from behind count as drawn too.
    ++tally.drawn;
  }
  if (counts) *counts = tally;
  return true;
}

bool DrawDots(HostCamera* camera, const Vec3* points, int n, const Affine& model, HostMaterial* material,
              int32_t shade, SlotSet set, const int32_t* shades) {
  if (!ReadyToDraw(camera, material, "DrawDots")) return false;
  if (n <= 0) return true;
  TransformPoints(camera, points, n, model);
  const PrimitiveSlot slot = SlotOf(camera->session, set, material->slot);
  const int width = camera->record.width, height = camera->record.height;
  // A dot on the right or bottom border would land one pixel outside the
  // buffer, so only dots strictly inside go. The slot never draws the last
  // vertex of its list: the last dot is repeated to stand there.
  VertexRecord* dots[kPolygonMaxCorners];
  int m = 0;
  auto flush = [&]() {
    if (m == 0) return;
    dots[m] = dots[m - 1];
    Draw(slot, &material->record, shade, dots, m + 1);
    m = 0;
  };
  for (int i = 0; i < n; ++i) {
    VertexRecord* v = &gDraw.vertices[i];
    if ((v->clipFlags & kClipBits) || v->x >= width || v->y >= height) continue;
    // Indexed by the point, not by the place in the batch, so skipped dots do not shift the shades
    // of later ones.
    v->shade = shades ? shades[i] : shade;
    if (camera->usage) UsageAdd(camera->usage, material, v->shade, false, 1);
    dots[m++] = v;
    // Flushes one short of the limit, leaving room for the repeated last dot.
    if (m == kPolygonMaxCorners - 1) flush();
  }
  flush();
  return true;
}

bool DrawPolyline(HostCamera* camera, const Vec3* points, int n, bool closed, const Affine& model,
                  HostMaterial* material, int32_t shade, SlotSet set) {
  if (!ReadyToDraw(camera, material, "DrawPolyline")) return false;
  if (n < 2) return true;
  TransformPoints(camera, points, n, model);
  DeviceRecord* device = SessionDevice(camera->session);
  const PrimitiveSlot slot = SlotOf(camera->session, set, material->slot);
  const ClipVolume volume = ClipVolumeOf(&camera->record);
  for (VertexRecord& v : gDraw.vertices) v.shade = shade;
  // Runs of segments wholly inside go to the slot as one polyline; a segment
  // that crosses a bound goes alone, cut.
  VertexRecord* run[kPolygonMaxCorners];
  int length = 0;
  auto tally = [&](VertexRecord* const* ends, int n) {
    if (!camera->usage) return;
    for (int i = 0; i + 1 < n; ++i) {
      // A line is counted by its longer axis plus one: a segment 10 pixels across and 4 down
      // counts 11.
      const double dx = std::fabs(double(ends[i + 1]->screenX) - ends[i]->screenX) / 65536.0;
      const double dy = std::fabs(double(ends[i + 1]->screenY) - ends[i]->screenY) / 65536.0;
      UsageAdd(camera->usage, material, shade, false, std::max(dx, dy) + 1);
    }
  };
  auto flush = [&]() {
    // A run can hold a single vertex, left by the restart after a full batch; alone it makes no
    // segment and is discarded.
    if (length >= 2) {
      tally(run, length);
      Draw(slot, &material->record, shade, run, length);
    }
    length = 0;
  };
  // Four points make three segments, or four when closed; the modulo below then brings the last
  // one back to the first point.
  const int segments = closed ? n : n - 1;
  for (int i = 0; i < segments; ++i) {
    VertexRecord* a = &gDraw.vertices[i];
    VertexRecord* b = &gDraw.vertices[(i + 1) % n];
    if (((a->clipFlags | b->clipFlags) & kClipBits) == 0) {
      if (length == 0) run[length++] = a;
      run[length++] = b;
      // The next run starts with the vertex that ended this one, so the line has no gap between
      // batches.
      if (length == kPolygonMaxCorners) {
        flush();
        run[length++] = b;
      }
      continue;
    }
    // What has gathered so far is drawn before the cut segment, keeping the order along the line,
    // and the next inside segment starts a new run.
    flush();
    VertexRecord* ends[2];
    ClipScratchReset(&gDraw.scratch);
    if (ClipSegment(volume, a, b, ends, &gDraw.scratch) == 2) {
      ProjectClipped(device, &camera->record, &gDraw.scratch);
      ends[0]->shade = ends[1]->shade = shade;
      tally(ends, 2);
      Draw(slot, &material->record, shade, ends, 2);
    }
  }
  flush();
  return true;
}
