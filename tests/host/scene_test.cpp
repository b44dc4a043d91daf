// The scene library's pieces that need no open device: projection through
// the driver's transform, mesh winding, lighting, resampling and PNG files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "device/device.h"
#include "host/camera.h"
#include "host/clip.h"
#include "host/error.h"
#include "host/image.h"
#include "host/lighting.h"
#include "host/mesh.h"

namespace {

// The host's own sine and cosine agree with the maths library to a few
// units in the last place over the angles scenes use, and beyond.
TEST(Trigonometry, AgreesWithTheLibrary) {
  for (double a = -40.0; a <= 40.0; a += 0.0137) {
    ASSERT_NEAR(Sine(a), std::sin(a), 4e-16 * (1 + std::fabs(a))) << a;
    ASSERT_NEAR(Cosine(a), std::cos(a), 4e-16 * (1 + std::fabs(a))) << a;
  }
  EXPECT_EQ(Sine(0.0), 0.0);
  EXPECT_EQ(Cosine(0.0), 1.0);
  EXPECT_NEAR(Tangent(0.7853981633974483), 1.0, 1e-15);
}

struct ProjectionCase {
  const char* name;
  bool perspective;
  Vec3 world;
  uint8_t flags;
  double x, y;  // expected screen position in pixels (when unflagged)
  double tolerance;
};

class ProjectionTest : public ::testing::TestWithParam<ProjectionCase> {};

// A camera at (0, 0, 10) looking at the origin, y up: the host's matrix and
// the driver's transform together put the world where a viewer expects it.
TEST_P(ProjectionTest, PutsTheWorldWhereTheViewerSeesIt) {
  const ProjectionCase& c = GetParam();
  CameraSettings settings;
  settings.width = 640;
  settings.height = 480;
  settings.perspective = c.perspective;
  settings.fovY = 0.9f;
  settings.viewHeight = 10.0f;
  settings.nearZ = 1.0f;
  settings.farZ = 50.0f;
  HostCamera camera{};
  CameraProjectionRecord(settings, &camera.record, &camera.projection);
  CameraLookAt(&camera, {0, 0, 10}, {0, 0, 0}, {0, 1, 0});
  MatrixRecord m = CameraMatrix(&camera, AffineIdentity());
  VertexRecord v{};
  v.position[0] = c.world.x, v.position[1] = c.world.y, v.position[2] = c.world.z;
  TransformVertices(&v, 1, &m, &camera.record, 2);
  EXPECT_EQ(v.clipFlags, c.flags);
  if (c.flags) return;
  EXPECT_NEAR(v.screenX / 65536.0, c.x, c.tolerance);
  EXPECT_NEAR(v.screenY / 65536.0, c.y, c.tolerance);
}

const float kTopOfView = 10.0f * Tanf(0.45f);  // half the field of view, at the target's distance
const ProjectionCase kProjectionCases[] = {
    {"target", true, {0, 0, 0}, 0, 320, 240, 0},
    {"nearTheTop", true, {0, kTopOfView * 0.999f, 0}, 0, 320, 0.24, 0.01},
    {"nearTheBottom", true, {0, -kTopOfView * 0.999f, 0}, 0, 320, 479.76, 0.01},
    {"nearTheRight", true, {kTopOfView * 640 / 480 * 0.999f, 0, 0}, 0, 639.68, 240, 0.01},
    {"plusXIsRight", true, {1, 0, 0}, 0, 320 + 240 / kTopOfView, 240, 0.01},
    {"twiceAsFarHalfAsBig", true, {1, 0, -10}, 0, 320 + 120 / kTopOfView, 240, 0.01},
    {"pastTheLeft", true, {-20, 0, 0}, kClipLeft, 0, 0, 0},
    {"aboveTheTop", true, {0, 20, 0}, kClipTop, 0, 0, 0},
    {"behindTheEye", true, {0, 0, 12}, kClipNear | kClipLeft | kClipRight | kClipTop | kClipBottom, 0, 0, 0},
    {"beyondFar", true, {0, 0, -45}, kClipFar, 0, 0, 0},
    {"parallelTarget", false, {0, 0, 0}, 0, 320, 240, 0},
    {"parallelTop", false, {0, 5, 0}, 0, 320, 0, 0.01},
    {"parallelKeepsSize", false, {1, 0, -10}, 0, 320 + 48, 240, 0.01},
    {"parallelPastTheRight", false, {7, 0, 0}, kClipRight, 0, 0, 0},
};
INSTANTIATE_TEST_SUITE_P(Cases, ProjectionTest, ::testing::ValuesIn(kProjectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Nearer is larger, the near plane maps to kNearScreenZ and the far plane to the bias.
TEST(Projection, DepthRunsFromFarToNear) {
  for (bool perspective : {true, false}) {
    CameraSettings settings;
    settings.perspective = perspective;
    settings.nearZ = 1.0f;
    settings.farZ = 50.0f;
    HostCamera camera{};
    CameraProjectionRecord(settings, &camera.record, &camera.projection);
    CameraLookAt(&camera, {0, 0, 0}, {0, 0, -1}, {0, 1, 0});
    MatrixRecord m = CameraMatrix(&camera, AffineIdentity());
    VertexRecord v[4]{};
    const float depths[4] = {1.0f, 2.0f, 20.0f, 50.0f};
    for (int i = 0; i < 4; ++i) v[i].position[2] = -depths[i];
    TransformVertices(v, 4, &m, &camera.record, 2);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(v[i].clipFlags, 0) << i;
    EXPECT_NEAR(v[0].screenZ, kNearScreenZ, 256);
    EXPECT_GT(v[0].screenZ, v[1].screenZ);
    EXPECT_GT(v[1].screenZ, v[2].screenZ);
    EXPECT_GT(v[2].screenZ, v[3].screenZ);
    EXPECT_NEAR(v[3].screenZ, 1 << 24, 256);
  }
}

// A tetrahedron from a triangle list, each face counter-clockwise from outside.
Mesh Tetrahedron() {
  const Vec3 corners[4] = {{1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {1, -1, -1}};
  std::vector<MeshVertex> vertices;
  for (const Vec3& c : corners) vertices.push_back({c, Normalize(c), 0, 0});
  Mesh mesh;
  EXPECT_TRUE(MeshTriangles(vertices, {0, 1, 3, 0, 2, 1, 0, 3, 2, 1, 2, 3}, &mesh));
  return mesh;
}

// A triangle list that is not one leaves no mesh and says why.
TEST(Mesh, TrianglesThatAreNotOneSayWhy) {
  const std::vector<MeshVertex> three(3, MeshVertex{{0, 0, 0}, {0, 0, 1}, 0, 0});
  Mesh mesh;
  EXPECT_FALSE(MeshTriangles(three, {0, 1}, &mesh));
  EXPECT_STREQ(HostError(), "MeshTriangles: 2 indices are no whole number of triangles (three a triangle)");
  EXPECT_FALSE(MeshTriangles(three, {0, 1, 3}, &mesh));
  EXPECT_STREQ(HostError(), "MeshTriangles: index 2 is 3, and there are 3 vertices");
  EXPECT_TRUE(mesh.faces.empty() && mesh.vertices.empty());
  EXPECT_TRUE(MeshTriangles(three, {0, 1, 2, 2, 1, 0}, &mesh));
  EXPECT_EQ(mesh.faces.size(), 2u);
  EXPECT_EQ(mesh.faces[1].count, 3);
  EXPECT_EQ(mesh.corners, (std::vector<int>{0, 1, 2, 2, 1, 0}));
}

// Every face runs counter-clockwise around its outward normal, which is what
// the slots draw when the face is seen from the front.
TEST(Mesh, FacesWindAroundTheirOutwardNormals) {
  struct Named {
    const char* name;
    Mesh mesh;
    bool closed;  // normals point away from the origin
  };
  Named meshes[] = {
      {"cube", MeshCube(2, false), true},
      {"roundedCube", MeshCube(2, true), true},
      {"splitCube", MeshCube(2, true, 3), true},
      {"sphere", MeshSphere(1.5f, 12, 8), true},
      {"ground", MeshGround(10, 6, [](float x, float z) { return 0.3f * std::sin(x) * std::cos(z); }, 2), false},
      {"quad", MeshQuad(2, 1, 1), false},
      {"splitQuad", MeshQuad(2, 1, 2, 4), false},
      {"triangles", Tetrahedron(), true},
  };
  for (const Named& n : meshes) {
    ASSERT_FALSE(n.mesh.faces.empty()) << n.name;
    for (const MeshFace& f : n.mesh.faces) {
      const Vec3 a = n.mesh.vertices[n.mesh.corners[f.first]].position;
      const Vec3 b = n.mesh.vertices[n.mesh.corners[f.first + 1]].position;
      const Vec3 c = n.mesh.vertices[n.mesh.corners[f.first + f.count - 1]].position;
      const Vec3 turn = Cross(b - a, c - a);
      EXPECT_GT(Dot(turn, f.normal), 0) << n.name << " face " << f.first;
      if (n.closed) {
        EXPECT_GT(Dot(f.normal, a + c), 0) << n.name << " face " << f.first;
      } else {
        EXPECT_GT(f.normal.y + f.normal.z, 0.5f) << n.name;
      }
    }
  }
  EXPECT_EQ(MeshCube(1, false).faces.size(), 6u);
  EXPECT_EQ(MeshCube(1, false, 3).faces.size(), 54u);
  EXPECT_EQ(MeshSphere(1, 12, 8).faces.size(), 96u);
  EXPECT_EQ(MeshGround(10, 6, [](float, float) { return 0.0f; }, 2).faces.size(), 36u);
}

TEST(Lighting, ShadesRunFromAmbientToWhite) {
  const Lighting light = {{0, 1, 0}, 0.8f, 0.2f, 23.25f};
  const Lighting bright = {{0, 1, 0}, 2.0f, 0.2f, 23.25f};
  struct Case {
    const Lighting* light;
    Vec3 normal;
    double level;
  } cases[] = {
      {&light, {0, 1, 0}, 23.25},                       // full light: the texel's own colour
      {&light, {0, 0.6f, 0.8f}, (0.2 + 0.8 * 0.6) * 23.25},
      {&light, {1, 0, 0}, 0.2 * 23.25},                  // edge on: ambient only
      {&light, {0, -1, 0}, 0.2 * 23.25},                 // facing away: ambient only
      {&bright, {0, 1, 0}, 31.0},                        // clamped at the lightest shade
  };
  for (const Case& c : cases) EXPECT_NEAR(LightShade(*c.light, c.normal) / 65536.0, c.level, 1e-4);
  EXPECT_EQ(ShadeFixed(-3.0f), 0);
  EXPECT_EQ(ShadeFixed(40.0f), kMaxShade);
  EXPECT_EQ(ShadeFixed(5.5f), 0x58000);
}

Image Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  Image image;
  image.width = w;
  image.height = h;
  for (int i = 0; i < w * h; ++i) image.rgba.insert(image.rgba.end(), {r, g, b, a});
  return image;
}

TEST(Image, ResamplingAveragesAndIgnoresTransparentColour) {
  // A 2 x 2 of black, white, and two transparent reds shrinks to one grey
  // pixel half covered: the reds add coverage but no colour.
  Image quad;
  quad.width = quad.height = 2;
  quad.rgba = {0, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0};
  const Image one = ImageResampled(quad, 1, 1);
  EXPECT_EQ(one.rgba[0], 128);
  EXPECT_EQ(one.rgba[1], 128);
  EXPECT_EQ(one.rgba[2], 128);
  EXPECT_EQ(one.rgba[3], 128);
  // Enlarging a flat picture keeps it flat; shrinking a checker greys it.
  const Image big = ImageResampled(Solid(3, 5, 10, 200, 30, 255), 128, 128);
  ASSERT_EQ(big.rgba.size(), 128u * 128 * 4);
  for (size_t p = 0; p < big.rgba.size(); p += 4) {
    ASSERT_EQ(big.rgba[p], 10);
    ASSERT_EQ(big.rgba[p + 1], 200);
    ASSERT_EQ(big.rgba[p + 2], 30);
  }
  const Image grey = ImageResampled(ImageChecker(256, 32, {255, 255, 255}, {0, 0, 0}), 16, 16);
  for (size_t p = 0; p < grey.rgba.size(); p += 4) ASSERT_NEAR(grey.rgba[p], 128, 24) << p;
}

TEST(Image, PngRoundTrip) {
  const Image marble = ImageMarble(64, {240, 230, 220}, {60, 50, 70});
  std::vector<uint8_t> rgb;
  for (size_t p = 0; p < marble.rgba.size(); p += 4) rgb.insert(rgb.end(), marble.rgba.begin() + p, marble.rgba.begin() + p + 3);
  const std::string path = testing::TempDir() + "ramp8_host_roundtrip.png";
  ASSERT_TRUE(WritePngRgb(path.c_str(), 64, 64, rgb.data()));
  Image loaded;
  ASSERT_TRUE(ImageLoadPng(path.c_str(), &loaded));
  std::remove(path.c_str());
  EXPECT_EQ(loaded.width, 64);
  EXPECT_EQ(loaded.height, 64);
  EXPECT_EQ(loaded.rgba, marble.rgba);  // opaque, so alpha 255 throughout
  EXPECT_FALSE(ImageLoadPng((testing::TempDir() + "ramp8_no_such_file.png").c_str(), &loaded));
}

}  // namespace
