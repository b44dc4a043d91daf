#include <xmmintrin.h>

#include <iterator>

#include "device_fixture.h"

namespace {

constexpr int32_t kOld = 0x5A5A5A5A;  // screen values a flagged vertex keeps
constexpr int32_t kBias = 0x1000000;

// Off the diagonal -0.0, so that a -0.0 position stays -0.0 in camera space.
MatrixRecord Identity() {
  MatrixRecord m{};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) m.axis[r][c] = r == c ? 1.0f : -0.0f;
    m.translation[r] = -0.0f;
  }
  return m;
}

CameraRecord Camera(int projection) {
  CameraRecord c{};
  c.projection = projection;
  c.scaleX = 100.0f;
  c.scaleY = 50.0f;
  c.nearZ = 1.0f;
  c.farZ = 100.0f;
  c.unusedFloat136 = 12345.0f;
  c.depthOffset = 2.0f;
  c.depthScale = 1000.0f;
  return c;
}

VertexRecord Vertex(float x, float y, float z) {
  VertexRecord v{};
  v.position[0] = x;
  v.position[1] = y;
  v.position[2] = z;
  v.cameraX = v.cameraY = v.cameraZ = -99.0f;
  v.screenX = v.screenY = v.screenZ = kOld;
  v.clipFlags = 0xFF;  // bits 6 and 7 are the host's and must survive
  return v;
}

struct Case {
  float x, y, z;
  uint8_t flags;                   // bits 0..5 expected
  int32_t screenX, screenY, screenZ;  // kOld: kept
};

void Check(int projection, int mode, const Case* cases, int n, bool storesY, bool storesX) {
  MatrixRecord m = Identity();
  CameraRecord camera = Camera(projection);
  for (int i = 0; i < n; ++i) {
    const Case& c = cases[i];
    VertexRecord v = Vertex(c.x, c.y, c.z);
    TransformVertices(&v, 1, &m, &camera, mode);
    SCOPED_TRACE(testing::Message() << "projection " << projection << " mode " << mode << " vertex (" << c.x
                                    << ", " << c.y << ", " << c.z << ")");
    EXPECT_EQ(v.clipFlags, 0xC0 | c.flags);
    EXPECT_EQ(v.screenX, c.screenX);
    EXPECT_EQ(v.screenY, c.screenY);
    EXPECT_EQ(v.screenZ, c.screenZ);
    EXPECT_EQ(v.cameraZ, c.z);
    EXPECT_EQ(v.cameraX, storesX ? c.x : -99.0f);
    EXPECT_EQ(v.cameraY, storesY ? c.y : -99.0f);
  }
}

// Perspective outcodes compare float bit patterns; -0.0 is negative, and two
// negatives are compared the other way round so the float order holds.
TEST(Transform, ClipPerspective) {
  const Case cases[] = {
      {0.5f, 0.25f, 2.0f, 0, 25, 6, kBias},
      {0.5f, 0.5f, 1.0f, 0, 50, 25, kBias + 1000},            // on the near plane: inside
      {0.5f, 0.5f, 0.999f, 0x10, kOld, kOld, kOld},           // in front of it: no division, old values
      {1.0f, 0.5f, 100.0f, 0, 1, 0, kBias - 980},             // on the far plane
      {0.5f, 0.5f, 100.5f, 0x20, kOld, kOld, kOld},
      {2.0f, 2.0f, 2.0f, 0, 100, 50, kBias},                  // X and Y equal to Z: inside
      {2.5f, 0.0f, 2.0f, 0x02, kOld, kOld, kOld},
      {0.0f, 2.5f, 2.0f, 0x08, kOld, kOld, kOld},
      {-0.0f, 0.0f, 2.0f, 0x01, kOld, kOld, kOld},
      {0.0f, -0.0f, 2.0f, 0x04, kOld, kOld, kOld},
      {-1.0f, -3.0f, -2.0f, 0x10 | 0x01 | 0x02 | 0x04, kOld, kOld, kOld},  // -1 > -2, -3 < -2
      {-0.5f, 3.0f, 2.0f, 0x01 | 0x08, kOld, kOld, kOld},
  };
  Check(1, 2, cases, std::size(cases), true, true);
  Check(0x301, 2, cases, std::size(cases), true, true);  // only the low byte selects
}

TEST(Transform, ClipParallel) {
  const Case cases[] = {
      {0.5f, 0.25f, 2.0f, 0, 50, 12, kBias},                  // 12.5 rounds to even
      {1.0f, 1.0f, 1.0f, 0, 100, 50, kBias + 1000},           // every bound inside
      {0.0f, 0.0f, 100.0f, 0, 0, 0, kBias - 98000},
      {-0.0f, -0.0f, 1.0f, 0, 0, 0, kBias + 1000},            // -0.0 is not below 0.0
      {-0.01f, 0.5f, 2.0f, 0x01, kOld, kOld, kOld},
      {1.01f, 0.5f, 2.0f, 0x02, kOld, kOld, kOld},
      {0.5f, -0.01f, 2.0f, 0x04, kOld, kOld, kOld},
      {0.5f, 1.01f, 2.0f, 0x08, kOld, kOld, kOld},
      {0.5f, 0.5f, 0.5f, 0x10, kOld, kOld, kOld},
      {0.5f, 0.5f, 101.0f, 0x20, kOld, kOld, kOld},
      {-2.0f, 3.0f, -1.0f, 0x10 | 0x01 | 0x08, kOld, kOld, kOld},
  };
  Check(2, 2, cases, std::size(cases), true, true);
  Check(0, 2, cases, std::size(cases), true, true);
}

// Without clipping every vertex is projected and bits 0..5 are cleared.
TEST(Transform, NoClip) {
  const Case perspective[] = {
      {0.5f, 0.25f, 2.0f, 0, 25, 6, kBias},
      {-3.0f, 0.5f, 0.5f, 0, -600, 50, kBias + 3000},  // in front of the near plane, still projected
      {0.625f, 0.0f, 0.5f, 0, 125, 0, kBias + 3000},
  };
  Check(1, 0, perspective, std::size(perspective), false, false);
  Check(1, 3, perspective, std::size(perspective), false, false);
  const Case parallel[] = {
      {-0.125f, 0.75f, 2.0f, 0, -12, 38, kBias},  // -12.5 and 37.5 round to even
      {5.0f, -1.0f, 500.0f, 0, 500, -50, kBias - 498000},
  };
  Check(2, 0, parallel, std::size(parallel), false, true);
}

TEST(Transform, MatrixAndStride) {
  MatrixRecord m{};
  const float rows[4][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.axis[r][c] = rows[r][c];
  m.translation[0] = 10;
  m.translation[1] = 11;
  m.translation[2] = 12;
  CameraRecord camera = Camera(1);
  camera.farZ = 1000.0f;
  camera.scaleX = camera.scaleY = 65536.0f;
  VertexRecord v[3] = {Vertex(1, 2, 3), Vertex(0, 0, 0), Vertex(-1, 1, 2)};
  TransformVertices(v, 3, &m, &camera, 2);
  const float expected[3][3] = {{40, 47, 54}, {10, 11, 12}, {27, 30, 33}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v[i].cameraX, expected[i][0]) << i;
    EXPECT_EQ(v[i].cameraY, expected[i][1]) << i;
    EXPECT_EQ(v[i].cameraZ, expected[i][2]) << i;
  }
  EXPECT_EQ(v[0].screenX, 48545);  // 40 / 54 of 65536
  EXPECT_EQ(v[0].screenY, 57041);  // 47 / 54
  EXPECT_EQ(v[2].screenX, 53620);  // 27 / 33
  EXPECT_EQ(v[2].x, 0);
  VertexRecord untouched = Vertex(1, 1, 1);
  TransformVertices(&untouched, 0, &m, &camera, 2);
  EXPECT_EQ(untouched.screenX, kOld);
}

uint16_t X87Control() {
  uint16_t w;
  asm volatile("fnstcw %0" : "=m"(w));
  return w;
}
void SetX87Control(uint16_t w) { asm volatile("fldcw %0" : : "m"(w)); }

// The caller's x87 control word and MXCSR (control and sticky bits) come back unchanged.
TEST(Transform, FloatingPointStateUnchanged) {
  const uint16_t savedControl = X87Control();
  const unsigned savedCsr = _mm_getcsr();
  MatrixRecord m = Identity();
  for (int projection : {1, 2}) {
    for (int mode : {0, 2}) {
      for (uint16_t control : {uint16_t{0x027F}, uint16_t{0x037F}, uint16_t{0x0C7F}}) {
        const unsigned csr = 0x1F80 | 0x8040 | 0x0001;  // flush to zero, denormals are zero, a sticky flag
        CameraRecord camera = Camera(projection);
        VertexRecord v[2] = {Vertex(0.5f, 0.5f, 0.0f), Vertex(0.3f, 0.2f, 3.0f)};
        SetX87Control(control);
        _mm_setcsr(csr);
        TransformVertices(v, 2, &m, &camera, mode);
        const unsigned csrAfter = _mm_getcsr();
        const uint16_t controlAfter = X87Control();
        SetX87Control(savedControl);
        _mm_setcsr(savedCsr);
        EXPECT_EQ(controlAfter, control) << projection << " " << mode;
        EXPECT_EQ(csrAfter, csr) << projection << " " << mode;
      }
    }
  }
}

}  // namespace
