// Clipping against a real device: what the host's cut polygons cover, and
// what every slot receives while the camera flies through a scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/clip.h"
#include "host/draw.h"
#include "host/polygon.h"
#include "host_device.h"
#include "seeded.h"

namespace {

// Projects the point onto the line through a and b and clamps t to the segment, so beyond an end
// the distance is to that end. For (5, 4) and the segment (0, 0) to (2, 0), t is 10 / 4, clamped
// to 1, and the answer is 5. A segment of no length is treated as the point a.
double DistanceToSegment(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double length2 = dx * dx + dy * dy;
  double t = length2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// A mesh of one face that uses the corners in the order given. The vertices and the face carry (0,
// 0, 1), which points back at a camera looking along -z.
Mesh OneFace(const std::vector<Vec3>& corners) {
  Mesh mesh;
  for (const Vec3& p : corners) mesh.vertices.push_back({p, {0, 0, 1}, 0, 0});
  for (int i = 0; i < static_cast<int>(corners.size()); ++i) mesh.corners.push_back(i);
  mesh.faces.push_back({0, static_cast<int>(corners.size()), {0, 0, 1}});
  return mesh;
}

// A polygon cut at the bounds of a small camera covers the pixels that the
// whole polygon covers on a camera three times as large with the same focal
// length, cropped to the small one's area. Only pixels along the polygon's
// edges may differ: the cut corners land on whole pixels of the border, so
// the cut edges lean by under a pixel.
TEST(ClipCoverage, CutPolygonsCoverWhatALargerCameraShows) {
  OpenedDevice device;
  ASSERT_TRUE(device.Open());
  constexpr int W = 96, H = 72;
  constexpr float kFov = 0.9f;
  CameraSettings small;
  small.width = W, small.height = H, small.fovY = kFov, small.nearZ = 0.5f, small.farZ = 100;
  CameraSettings large = small;
  large.width = 3 * W, large.height = 3 * H;
  // Three times the height needs three times the tangent of the half angle to keep the focal
  // length: 36 / tan(0.45) and 108 / (3 tan(0.45)) are both about 74.5 pixels. Tripling the angle
  // itself would change the picture's scale.
  large.fovY = 2 * std::atan(3 * std::tan(kFov / 2));
  HostCamera smallCamera, largeCamera;
  ASSERT_TRUE(CameraCreate(&device.session, &smallCamera, small));
  ASSERT_TRUE(CameraCreate(&device.session, &largeCamera, large));
  for (HostCamera* c : {&smallCamera, &largeCamera}) {
    CameraLookAt(c, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    CameraSetBackground(c, {0, 0, 0});
  }
  HostMaterial fill;
  MaterialSettings m;
  m.slot = kSlotFill;
  m.colour = {255, 255, 255};
  MaterialInit(&device.session, &fill, m);
  const Lighting flat = {{0, 0, 1}, 0, 1, 24};
  const float focal = H * 0.5f / std::tan(kFov / 2);

  Seeded<XorShift32> random(20240611);
  int clipped = 0, edgePixels = 0;
  double farthest = 0;
  for (int trial = 0; trial < 300; ++trial) {
    // Corners anywhere on the large camera, at depths 2..15, facing it.
    const int n = trial % 3 == 0 ? 4 : 3;
    std::vector<Vec3> corners;
    // Pixel positions are counted from the small camera's corner, so its area is 0 to W by 0 to H,
    // and the large camera reaches from -W to 2W and from -H to 2H.
    const float cx = random.Uniform(-W, 2 * W), cy = random.Uniform(-H, 2 * H);
    for (int k = 0; k < n; ++k) {
      const float angle = 6.2831853f * (static_cast<float>(k) + random.Uniform(0.1f, 0.9f)) / static_cast<float>(n);
      const float r = random.Uniform(0.3f, 1.2f) * W;
      // Kept one pixel inside the large camera's border, since the reference must not be clipped.
      const float px = std::clamp(cx + r * std::cos(angle), static_cast<float>(-W) + 1, 2.0f * W - 1);
      const float py = std::clamp(cy - r * std::sin(angle), static_cast<float>(-H) + 1, 2.0f * H - 1);
      const float z = random.Uniform(2, 15);
      // Undoes the projection: offset from the centre times depth over focal length, with y
      // negated because rows count downwards and z negated because the camera looks along -z.
      corners.push_back({(px - W / 2.0f) * z / focal, -(py - H / 2.0f) * z / focal, -z});
    }
    const Mesh mesh = OneFace(corners);

    // The reference: the whole polygon on the large camera.
    std::vector<VertexRecord> reference(n);
    for (int k = 0; k < n; ++k) std::copy(&corners[k].x, &corners[k].x + 3, reference[k].position);
    MatrixRecord matrix = CameraMatrix(&largeCamera, AffineIdentity());
    SessionDevice(&device.session)->transformVertices(reference.data(), n, &matrix, &largeCamera.record, 2);
    for (const VertexRecord& v : reference) ASSERT_EQ(v.clipFlags & kClipBits, 0) << trial;

    DrawCounts counts;
    FrameBegin(&largeCamera);
    DrawMesh(&largeCamera, mesh, AffineIdentity(), &fill, flat, SlotSet::A, &counts);
    // Zero here also means that the count added after the next draw, which takes the same counts,
    // comes from the small camera alone.
    ASSERT_EQ(counts.clipped, 0);
    // Beginning this frame ends drawing into the large camera, whose pixels stay for the
    // comparison.
    FrameBegin(&smallCamera);
    DrawMesh(&smallCamera, mesh, AffineIdentity(), &fill, flat, SlotSet::A, &counts);
    clipped += counts.clipped;

    for (int y = 0; y < H; ++y) {
      for (int x = 0; x < W; ++x) {
        // The small camera sees the middle third of the large one, so its pixel (0, 0) is the
        // large one's (96, 72).
        if (PixelAt(smallCamera, x, y) == PixelAt(largeCamera, x + W, y + H)) continue;
        double nearest = 1e9;
        for (int k = 0; k < n; ++k) {
          const VertexRecord& a = reference[k];
          const VertexRecord& b = reference[(k + 1) % n];
          nearest = std::min(nearest, DistanceToSegment(x + 0.5, y + 0.5, a.x - W, a.y - H, b.x - W, b.y - H));
        }
        ASSERT_LE(nearest, 1.5) << "trial " << trial << " pixel " << x << "," << y;
        ++edgePixels;
        farthest = std::max(farthest, nearest);
      }
    }
  }
  EXPECT_GT(clipped, 100);  // most trials cross the small camera's bounds
  std::printf("%d of 300 polygons cut, %d pixels differ along edges, at most %.2f pixels from one\n", clipped,
              edgePixels, farthest);
  CameraDestroy(&smallCamera);
  CameraDestroy(&largeCamera);
}

// Every primitive slot of both sets wrapped by a routine that checks each
// vertex it is handed against the current camera, then calls the real one.
struct SlotCheck {
  // The first index is 0 for set A and 1 for set B, the second is the slot's index in its set.
  PrimitiveSlot original[2][kPrimitiveWindowWords];
  const HostCamera* camera;
  long calls[2][kPrimitiveWindowWords];
  long vertices;
  long outside;
};
// Global because a slot receives only the polygon and a flag, with nothing to carry a pointer to
// this.
SlotCheck gCheck;

// Screen positions are 16.16 fixed point: a width of 160 is 10485760. A polygon or line corner may
// lie exactly on the right or bottom border, but a dot at x = 160.0 would be column 160, where the
// columns are 0 to 159.
bool InBounds(const VertexRecord* v, const HostCamera* camera, bool dot) {
  const int32_t w = camera->record.width << 16, h = camera->record.height << 16;
  if (v->clipFlags & kClipBits) return false;
  if (v->screenX < 0 || v->screenY < 0 || v->screenX > w || v->screenY > h) return false;
  if (dot && (v->screenX >= w || v->screenY >= h)) return false;  // a dot there is a pixel outside
  return v->cameraZ >= camera->record.nearZ;
}

// Set and index are template arguments so that every slot gets a function of its own, which is how
// a call tells where it came from. The kind is looked up at set A's offset for both sets, four
// bytes a slot.
template <int kSet, int kIndex>
int SLOT CheckedSlot(PolygonRecord* polygon, int flag) {
  constexpr bool kDot = PrimitiveAt(offsetof(DeviceRecord, setA) + 4 * kIndex) == PrimitiveKind::kDots;
  ++gCheck.calls[kSet][kIndex];
  VertexRecord** corners = PolygonCorners(polygon);
  for (int i = 0; i < polygon->vertexCount; ++i) {
    ++gCheck.vertices;
    if (!InBounds(corners[i], gCheck.camera, kDot)) ++gCheck.outside;
  }
  return gCheck.original[kSet][kIndex](polygon, flag);
}

// For each listed slot the real routine is saved first and then replaced. In the other order, or
// on a second run over the same device, the saved routine would be the wrapper, which would then
// call itself without end.
template <int kSet, size_t... kSlots>
void Wrap(DeviceRecord* device, std::index_sequence<kSlots...>) {
  PrimitiveSlot* set = kSet == 0 ? device->setA : device->setB;
  ((gCheck.original[kSet][PrimitiveIndex(kPrimitiveOffsets[kSlots])] = set[PrimitiveIndex(kPrimitiveOffsets[kSlots])],
    set[PrimitiveIndex(kPrimitiveOffsets[kSlots])] = CheckedSlot<kSet, PrimitiveIndex(kPrimitiveOffsets[kSlots])>),
   ...);
}

struct SceneObject {
  Mesh mesh;
  HostMaterial material;
  Vec3 position;
};

TEST(ClipBounds, NoSlotReceivesAVertexOutsideTheCamera) {
  OpenedDevice device;
  ASSERT_TRUE(device.Open());
  HostSession* session = &device.session;
  CameraSettings settings;
  settings.width = 160, settings.height = 120;
  HostCamera camera;
  ASSERT_TRUE(CameraCreate(session, &camera, settings));
  CameraSetBackground(&camera, {10, 10, 40});

  // Geometry for every polygon slot, plus dots and polylines.
  std::vector<int> polygonSlots;
  // Takes in the kinds from kFill upwards, so it depends on the order of the PrimitiveKind values.
  for (int slot : kPrimitiveOffsets)
    if (PrimitiveAt(slot) >= PrimitiveKind::kFill) polygonSlots.push_back(slot);  // fills and textured
  std::vector<SceneObject*> objects;
  Seeded<XorShift32> random(7);
  for (int i = 0; i < 16; ++i) {
    MaterialSettings m;
    m.slot = polygonSlots[i % 8];
    m.style = static_cast<uint8_t>(i % 8);
    m.opacity = 170;
    m.colour = {200, 120, 60};
    SceneObject* o = new SceneObject{i % 3 == 0 ? MeshSphere(1, 10, 6) : MeshCube(1.5f, i % 2 == 1), {},
                                     {random.Uniform(-6, 6), random.Uniform(0, 2), random.Uniform(-6, 6)}};
    MaterialInit(session, &o->material, m);
    // DrawMesh refuses a textured slot whose material has no texture, so without this the slot
    // would not be reached.
    if (SlotIsTextured(m.slot)) {
      ASSERT_TRUE(MaterialSetTexture(session, &o->material, ImageChecker(64, 4, {250, 240, 200}, {60, 90, 160})));
    }
    objects.push_back(o);
  }
  MaterialSettings groundSettings;
  groundSettings.slot = kSlotFillSmooth;
  groundSettings.colour = {90, 160, 80};
  SceneObject ground{MeshGround(40, 20, [](float x, float z) { return 0.3f * std::sin(x) * std::cos(z); }, 4), {},
                     {0, 0, 0}};
  MaterialInit(session, &ground.material, groundSettings);
  HostMaterial dots, dotsShaded, line, lineShaded;
  const std::pair<HostMaterial*, int> overlays[] = {
      {&dots, kSlotDots}, {&dotsShaded, kSlotDotsVertexShade}, {&line, kSlotPolyline}, {&lineShaded, kSlotPolylineVertexShade}};
  for (auto [material, slot] : overlays) {
    MaterialSettings s;
    s.slot = slot;
    s.colour = {255, 255, 120};
    MaterialInit(session, material, s);
  }
  std::vector<Vec3> points;
  for (int i = 0; i < 300; ++i) points.push_back({random.Uniform(-8, 8), random.Uniform(-1, 4), random.Uniform(-8, 8)});
  // The same shade for every point, so the second half of the points can be given the list from
  // its start.
  std::vector<int32_t> shades(points.size(), ShadeFixed(20));

  // Cleared before wrapping, because Wrap stores the real routines in it.
  gCheck = {};
  gCheck.camera = &camera;
  // The 14 has to match the number of entries in kPrimitiveOffsets; a slot the scene uses but this
  // leaves out keeps a count of 0 and fails at the end.
  Wrap<0>(SessionDevice(session), std::make_index_sequence<14>());
  Wrap<1>(SessionDevice(session), std::make_index_sequence<14>());
  const Lighting light = LightingFor(session, {0.3f, 0.9f, 0.2f}, 0.8f, 0.3f);

  long clipped = 0;
  for (int view = 0; view < 200; ++view) {
    const Vec3 eye = {random.Uniform(-7, 7), random.Uniform(0.2f, 4), random.Uniform(-7, 7)};
    const Vec3 target = {random.Uniform(-5, 5), random.Uniform(-1, 2), random.Uniform(-5, 5)};
    camera.settings.fovY = random.Uniform(0.4f, 1.8f);
    camera.settings.nearZ = random.Uniform(0.05f, 1.0f);
    camera.settings.farZ = random.Uniform(8, 60);  // often inside the scene, so the far plane cuts too
    camera.settings.perspective = view % 5 != 4;
    camera.settings.viewHeight = random.Uniform(2, 12);
    // The settings were changed after CameraCreate, so the record that the driver and InBounds
    // read is rebuilt for each view.
    CameraProjectionRecord(camera.settings, &camera.record, &camera.projection);
    CameraLookAt(&camera, eye, target, {0, 1, 0});
    FrameBegin(&camera);
    DrawCounts counts;
    DrawMesh(&camera, ground.mesh, AffineIdentity(), &ground.material, light, SlotSet::B, &counts);
    clipped += counts.clipped;
    for (SceneObject* o : objects) {
      const Affine model = AffineThen(AffineRotateY(0.1f * view), AffineTranslate(o->position));
      // Odd views draw through set A and even ones through set B, which takes every polygon slot
      // through both.
      DrawMesh(&camera, o->mesh, model, &o->material, light, view % 2 ? SlotSet::A : SlotSet::B, &counts);
      clipped += counts.clipped;
    }
    const int half = static_cast<int>(points.size() / 2);
    DrawDots(&camera, points.data(), half, AffineIdentity(), &dots, ShadeFixed(28), SlotSet::A);
    DrawDots(&camera, points.data() + half, half, AffineIdentity(), &dotsShaded, 0, SlotSet::B, shades.data());
    DrawPolyline(&camera, points.data(), 40, view % 2 == 0, AffineIdentity(), &line, ShadeFixed(25), SlotSet::A);
    DrawPolyline(&camera, points.data() + 40, 40, false, AffineIdentity(), &lineShaded, ShadeFixed(25), SlotSet::B);
  }
  EXPECT_EQ(gCheck.outside, 0) << "of " << gCheck.vertices << " vertices";
  // If few polygons were cut, finding no vertex outside would prove little.
  EXPECT_GT(clipped, 1000);
  // Every slot the scene uses was reached, in both sets where the scene uses both.
  for (int slot : polygonSlots) {
    EXPECT_GT(gCheck.calls[0][PrimitiveIndex(slot)], 0) << slot;
    EXPECT_GT(gCheck.calls[1][PrimitiveIndex(slot)], 0) << slot;
  }
  for (auto [material, slot] : overlays) EXPECT_GT(gCheck.calls[0][PrimitiveIndex(slot)] + gCheck.calls[1][PrimitiveIndex(slot)], 0) << slot;
  for (SceneObject* o : objects) delete o;
  CameraDestroy(&camera);
}

}  // namespace
