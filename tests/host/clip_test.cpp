// The host's clipping on its own: vertices given in clip space, outcodes
// and projections from the driver's transform (identity matrix).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "device/device.h"
#include "host/clip.h"

namespace {

constexpr int kWidth = 64, kHeight = 48;
constexpr float kNear = 1.0f, kFar = 100.0f;

// Scales are the size in 16.16 fixed point, so a clip coordinate of 1 (after the division by Z in
// perspective) lands on the far border. In perspective X = 1 at Z = 4 is a quarter of 64, column
// 16.
CameraRecord ClipCamera(bool perspective) {
  CameraRecord camera{};
  camera.width = kWidth;
  camera.height = kHeight;
  camera.scaleX = kWidth * 65536.0f;
  camera.scaleY = kHeight * 65536.0f;
  camera.nearZ = kNear;
  camera.farZ = kFar;
  camera.depthOffset = kFar;
  camera.depthScale = 1000.0f;
  camera.projection = perspective ? 1 : 2;
  return camera;
}

// ProjectClipped calls transformVertices through a device record.
DeviceRecord& HostlessDevice() {
  // Entries other than transformVertices stay null, so the clipping under test can't lean on the
  // rest of a device.
  static DeviceRecord device{};
  device.transformVertices = TransformVertices;
  return device;
}

// The translation stays zero from the braces, so camera coordinates equal the positions given in
// the cases.
MatrixRecord Identity() {
  MatrixRecord m{};
  m.axis[0][0] = m.axis[1][1] = m.axis[2][2] = 1.0f;
  return m;
}

// Attributes that are linear in clip space, so a cut vertex must carry the
// value of the function at its own position.
int32_t ShadeAt(double x, double y, double z) { return static_cast<int32_t>(std::lround(4096 * x - 2048 * y + 1024 * z + 65536)); }
// Each attribute has its own gradient, so a mix-up between them shows. At (1, 1, 4), u is 768 +
// 1280 + 256 + 1000 = 3304.
int32_t UAt(double x, double y, double z) { return static_cast<int32_t>(std::lround(768 * x + 1280 * y + 64 * z + 1000)); }
int32_t VAt(double x, double y, double z) { return static_cast<int32_t>(std::lround(-512 * x + 256 * y + 512 * z + 90000)); }

// Corners with their attributes, already transformed, plus the pointer list the clipper takes. The
// pointers refer to this object's records, so records must not be resized, and a copy would still
// point into the original.
struct Vertices {
  std::vector<VertexRecord> records;
  std::vector<VertexRecord*> pointers;
  Vertices(std::initializer_list<std::array<float, 3>> points, CameraRecord* camera) : records(points.size()) {
    int i = 0;
    for (const auto& p : points) {
      VertexRecord& v = records[i++];
      std::memcpy(v.position, p.data(), sizeof v.position);
      v.shade = ShadeAt(p[0], p[1], p[2]);
      v.u = UAt(p[0], p[1], p[2]);
      v.v = VAt(p[0], p[1], p[2]);
    }
    MatrixRecord m = Identity();
    // Fills in the camera coordinates, screen positions and outcodes that the clipper starts from.
    TransformVertices(records.data(), static_cast<int>(records.size()), &m, camera, 2);
    for (VertexRecord& v : records) pointers.push_back(&v);
  }
};

// Orientation of the corners as seen from the eye: the sign of the screen
// area for points in front of it (perspective), of the plain area otherwise.
double Orientation(const std::vector<std::array<double, 3>>& p, bool perspective) {
  // The determinant a . (b x c) gives the winding seen from the eye without dividing by Z, so it
  // still holds for a triangle with a corner behind the eye, where projected positions would
  // mislead. Only the first three corners are used, also for a quad.
  if (perspective) {
    const auto& a = p[0];
    const auto& b = p[1];
    const auto& c = p[2];
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0]) + a[2] * (b[0] * c[1] - b[1] * c[0]);
  }
  return (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
}

// Shoelace sum, twice the signed area in 16.16 units. The factors become double before
// multiplying, as 32 bits would overflow: a border coordinate is already 2^22. The products fit a
// double exactly, so a polygon without area gives exactly 0.
double ScreenArea(VertexRecord* const* corners, int n) {
  double area = 0;
  for (int i = 0; i < n; ++i) {
    const VertexRecord* a = corners[i];
    const VertexRecord* b = corners[(i + 1) % n];
    area += static_cast<double>(a->screenX) * b->screenY - static_cast<double>(b->screenX) * a->screenY;
  }
  return area;
}

// How far a vertex is from the nearest bounding plane, relative to its depth:
// a cut vertex lies on one of them.
double DistanceToBounds(const VertexRecord* v, bool perspective) {
  const double x = v->cameraX, y = v->cameraY, z = v->cameraZ;
  // The right and bottom planes are X = Z and Y = Z in perspective, but X = 1 and Y = 1 in
  // parallel.
  const double side = perspective ? z : 1.0;
  const double d[6] = {x, side - x, y, side - y, z - kNear, kFar - z};
  double nearest = std::fabs(d[0]);
  for (double e : d) nearest = std::min(nearest, std::fabs(e));
  return nearest / std::max(1.0, std::fabs(z));
}

// kDropped expects no corners, kUntouched the input pointers and no scratch use, kCut at least
// three corners with new vertices among them. kNoArea accepts either nothing or a polygon of zero
// area.
enum Outcome { kDropped, kUntouched, kCut, kNoArea };

struct PolygonCase {
  const char* name;
  bool perspective;
  // The list only refers to its points. They live as long as the namespace-scope table of cases,
  // and the copies the test framework makes share them.
  std::initializer_list<std::array<float, 3>> points;
  Outcome outcome;
  int corners;  // expected corner count when cut (0: any)
};

class ClipPolygonTest : public ::testing::TestWithParam<PolygonCase> {};

TEST_P(ClipPolygonTest, KeepsOnlyWhatIsInsideWithLinearAttributes) {
  const PolygonCase& c = GetParam();
  CameraRecord camera = ClipCamera(c.perspective);
  Vertices in(c.points, &camera);
  const int n = static_cast<int>(in.pointers.size());
  std::vector<std::array<double, 3>> original;
  for (const VertexRecord& v : in.records) original.push_back({v.cameraX, v.cameraY, v.cameraZ});

  ClipScratch scratch;
  ClipScratchReset(&scratch);
  VertexRecord* out[kClipMaxCorners + 6];
  const ClipVolume volume = ClipVolumeOf(&camera);
  // The output points either at input vertices or at new ones in scratch, so both must outlive it.
  const int count = ClipPolygon(volume, in.pointers.data(), n, out, &scratch);

  switch (c.outcome) {
    case kDropped:
      EXPECT_EQ(count, 0);
      return;
    case kUntouched:
      ASSERT_EQ(count, n);
      EXPECT_EQ(scratch.used, 0);
      for (int i = 0; i < n; ++i) {
        EXPECT_EQ(out[i], in.pointers[i]);
      }
      return;
    case kCut:
    case kNoArea:
      break;
  }
  // A polygon that merely touches the view at a corner may be dropped or kept as a degenerate one;
  // both are correct.
  if (c.outcome == kNoArea && count == 0) return;
  ASSERT_GE(count, 3);
  ASSERT_GT(scratch.used, 0);
  if (c.corners) {
    EXPECT_EQ(count, c.corners);
  }

  // Attributes of the cut vertices, before projection pulls them onto the bounds.
  for (int i = 0; i < count; ++i) {
    const VertexRecord* v = out[i];
    // The address tells a cut vertex from an original: only new ones lie inside the scratch array.
    if (v < scratch.vertices || v >= scratch.vertices + kClipScratchVertices) continue;  // an original
    EXPECT_LT(DistanceToBounds(v, c.perspective), 1e-5) << i;
    // Corner values are rounded to integers and so is the cut value, hence a tolerance of 2
    // instead of equality.
    EXPECT_NEAR(v->shade, ShadeAt(v->cameraX, v->cameraY, v->cameraZ), 2) << i;
    EXPECT_NEAR(v->u, UAt(v->cameraX, v->cameraY, v->cameraZ), 2) << i;
    EXPECT_NEAR(v->v, VAt(v->cameraX, v->cameraY, v->cameraZ), 2) << i;
  }

  // Cut vertices get their screen positions and flags here, so the checks on those must follow
  // this call.
  ProjectClipped(&HostlessDevice(), &camera, &scratch);
  for (int i = 0; i < count; ++i) {
    const VertexRecord* v = out[i];
    EXPECT_EQ(v->clipFlags & kClipBits, 0) << i;
    EXPECT_GE(v->screenX, 0) << i;
    EXPECT_LE(v->screenX, kWidth << 16) << i;
    EXPECT_GE(v->screenY, 0) << i;
    EXPECT_LE(v->screenY, kHeight << 16) << i;
  }
  if (c.outcome == kNoArea) {
    EXPECT_EQ(ScreenArea(out, count), 0.0);
    return;
  }
  // The winding the slots cull by survives the cut.
  const double before = Orientation(original, c.perspective);
  const double after = ScreenArea(out, count);
  EXPECT_EQ(before > 0, after > 0) << before << " " << after;
}

// Clip space: perspective sees 0 <= X, Y <= Z in 1 <= Z <= 100; parallel 0 <= X, Y <= 1.
const PolygonCase kPolygonCases[] = {
    {"inside", true, {{1, 1, 4}, {3, 1, 4}, {2, 3, 4}}, kUntouched, 0},
    {"onTheBounds", true, {{0, 0, 1}, {4, 0, 4}, {0, 4, 4}}, kUntouched, 0},
    {"allLeft", true, {{-1, 1, 4}, {-3, 1, 4}, {-2, 3, 4}}, kDropped, 0},
    {"allBeyondFar", true, {{1, 1, 150}, {3, 1, 150}, {2, 3, 160}}, kDropped, 0},
    {"allBehindNear", true, {{0.1f, 0.1f, 0.5f}, {0.3f, 0.1f, 0.5f}, {0.2f, 0.3f, -2}}, kDropped, 0},
    {"acrossTheLeft", true, {{-2, 1, 4}, {2, 1, 4}, {1, 3, 4}}, kCut, 4},
    {"acrossACorner", true, {{2, 2, 4}, {6, 2, 4}, {6, 6, 4}, {2, 6, 4}}, kCut, 4},
    {"coversTheView", true, {{-50, -50, 10}, {80, -50, 10}, {15, 80, 10}}, kCut, 4},
    {"behindTheEye", true, {{1, 1, 4}, {3, 1, 4}, {2, 3, -4}}, kCut, 0},
    {"nearAndSides", true, {{-3, 1, 0.2f}, {5, 1, 5}, {2, 8, 5}}, kCut, 0},
    {"outsideButNoSharedCode", true, {{-1, 1, 4}, {-1, -1, 4}, {1, -1, 4}}, kNoArea, 0},
    {"quadAcrossFar", true, {{10, 10, 50}, {40, 10, 50}, {40, 40, 300}, {10, 40, 300}}, kCut, 4},
    {"parallelInside", false, {{0.2f, 0.2f, 5}, {0.8f, 0.2f, 5}, {0.5f, 0.8f, 5}}, kUntouched, 0},
    {"parallelAcrossRight", false, {{0.5f, 0.2f, 5}, {1.5f, 0.2f, 5}, {1, 0.8f, 5}}, kCut, 4},
    {"parallelCoversTheView", false, {{-2, -2, 5}, {3, -2, 5}, {0.5f, 4, 5}}, kCut, 4},
    {"parallelAllAbove", false, {{0.2f, -0.2f, 5}, {0.8f, -0.2f, 5}, {0.5f, -0.8f, 5}}, kDropped, 0},
};
// The names become part of the test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ClipPolygonTest, ::testing::ValuesIn(kPolygonCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SegmentCase {
  const char* name;
  std::array<float, 3> a, b;
  // False also for a segment whose ends share no outcode. In pastTheCorner Y leaves the view at t
  // = 1/3 and X enters it at t = 2/3, so no part is inside both.
  bool visible;
  // Only read for visible segments. One cut end is enough; throughTheView has two, at t = 1/3 and
  // t = 2/3.
  bool cut;
};

class ClipSegmentTest : public ::testing::TestWithParam<SegmentCase> {};

TEST_P(ClipSegmentTest, KeepsThePartInside) {
  const SegmentCase& c = GetParam();
  CameraRecord camera = ClipCamera(true);
  Vertices in({c.a, c.b}, &camera);
  ClipScratch scratch;
  ClipScratchReset(&scratch);
  VertexRecord* ends[2];
  const int count = ClipSegment(ClipVolumeOf(&camera), in.pointers[0], in.pointers[1], ends, &scratch);
  ASSERT_EQ(count, c.visible ? 2 : 0);
  if (!c.visible) return;
  EXPECT_EQ(scratch.used > 0, c.cut);
  for (VertexRecord* v : ends) {
    if (v >= scratch.vertices && v < scratch.vertices + kClipScratchVertices) {
      EXPECT_NEAR(v->shade, ShadeAt(v->cameraX, v->cameraY, v->cameraZ), 2);
    }
  }
  ProjectClipped(&HostlessDevice(), &camera, &scratch);
  for (VertexRecord* v : ends) {
    EXPECT_EQ(v->clipFlags & kClipBits, 0);
    EXPECT_LE(v->screenX, kWidth << 16);
    EXPECT_LE(v->screenY, kHeight << 16);
  }
}

const SegmentCase kSegmentCases[] = {
    {"inside", {1, 1, 4}, {3, 2, 4}, true, false},
    {"bothLeft", {-1, 1, 4}, {-3, 2, 4}, false, false},
    {"outOfTheRight", {1, 1, 4}, {9, 2, 4}, true, true},
    {"throughTheView", {-4, 2, 4}, {8, 2, 4}, true, true},
    {"pastTheCorner", {-1, 0.5f, 4}, {0.5f, -1, 4}, false, false},
    {"fromBehindTheEye", {2, 2, 4}, {0.1f, 0.1f, -3}, true, true},
};
INSTANTIATE_TEST_SUITE_P(Cases, ClipSegmentTest, ::testing::ValuesIn(kSegmentCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two triangles sharing an edge that crosses a bound get the same cut vertex
// on it, whichever way round each walks the edge: no cracks between them.
TEST(ClipPolygon, SharedEdgesGetTheSameCut) {
  CameraRecord camera = ClipCamera(true);
  // Edge 0-1 meets X = 0 halfway, at (0, 1, 5).
  Vertices in({{-3, 1, 4}, {3, 1, 6}, {1, 3, 5}, {0.5f, -2, 5}}, &camera);
  VertexRecord* const* p = in.pointers.data();
  VertexRecord* first[3] = {p[0], p[1], p[2]};
  // Walks the shared edge from 1 to 0, against the direction in the first triangle. Interpolating
  // from opposite ends can round differently, so the clipper has to give the same result for both
  // directions.
  VertexRecord* second[3] = {p[1], p[0], p[3]};
  // Separate scratch areas make each triangle compute its own cut vertex, so the comparison is
  // between two results.
  ClipScratch a, b;
  ClipScratchReset(&a);
  ClipScratchReset(&b);
  VertexRecord* outA[9];
  VertexRecord* outB[9];
  const ClipVolume volume = ClipVolumeOf(&camera);
  ASSERT_GT(ClipPolygon(volume, first, 3, outA, &a), 0);
  ASSERT_GT(ClipPolygon(volume, second, 3, outB, &b), 0);
  // The cut of edge 0-1 against the left plane (X = 0) appears in both.
  auto onEdgeCut = [](const ClipScratch& s) {
    // Exact comparison works here: the cut lies on X = 0, and both ends of the edge have Y = 1. No
    // other edge of either triangle crosses the plane at that Y.
    for (int i = 0; i < s.used; ++i)
      if (s.vertices[i].cameraX == 0.0f && s.vertices[i].cameraY == 1.0f) return &s.vertices[i];
    // The cast gives both returns the same type, which the lambda's deduced return type needs.
    return static_cast<const VertexRecord*>(nullptr);
  };
  const VertexRecord* cutA = onEdgeCut(a);
  const VertexRecord* cutB = onEdgeCut(b);
  ASSERT_NE(cutA, nullptr);
  ASSERT_NE(cutB, nullptr);
  // Compares the three camera floats bit for bit, stricter than ==, which would take 0.0 and -0.0
  // as equal.
  EXPECT_EQ(std::memcmp(&cutA->cameraX, &cutB->cameraX, 12), 0);
  EXPECT_EQ(cutA->shade, cutB->shade);
  EXPECT_EQ(cutA->u, cutB->u);
  EXPECT_EQ(cutA->v, cutB->v);
}

}  // namespace
