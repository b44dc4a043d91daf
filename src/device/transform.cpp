// Vertex transform: model space to camera space, clip outcodes, and the
// projection to 16.16 screen coordinates and a depth value.
//
// Float arithmetic is single precision (SSE), which is what the perspective
// variants' 24-bit x87 precision gives; those variants still set the x87
// control word to 24 bits and restore it, and every variant hands MXCSR back
// as the caller left it.
// Screen values round in the current MXCSR rounding mode (nearest-even unless
// the host changed it).
#include <xmmintrin.h>

#include <cstring>

#include "device.h"

namespace {

// Clip outcodes, bits 0..5; bits 6 and 7 of clipFlags are the host's.
constexpr uint8_t kLeft = 0x01, kRight = 0x02, kTop = 0x04, kBottom = 0x08, kNear = 0x10, kFar = 0x20;
constexpr uint8_t kHostBits = 0xC0;
constexpr int32_t kScreenZBias = 0x1000000;

struct Projection {
  float scaleX, scaleY, nearZ, farZ, depthOffset, depthScale;
};

inline int32_t Bits(float f) {
  int32_t i;
  std::memcpy(&i, &f, sizeof i);
  return i;
}

// a > b on the float bit patterns as signed integers; when both are negative
// (sign bit set, -0.0 included) the operands are exchanged so the order is the
// float order.
inline bool BitsGreater(int32_t a, int32_t b) { return (a < 0 && b < 0) ? b > a : a > b; }

inline int32_t Round(float f) { return _mm_cvtss_si32(_mm_set_ss(f)); }

template <bool kPerspective>
inline uint8_t Outcodes(float x, float y, float z, const Projection& p) {
  uint8_t flags = 0;
  if constexpr (kPerspective) {
    const int32_t xb = Bits(x), yb = Bits(y), zb = Bits(z);
    if (zb < Bits(p.nearZ)) flags |= kNear;
    else if (zb > Bits(p.farZ)) flags |= kFar;
    if (yb < 0) flags |= kTop;
    if (BitsGreater(yb, zb)) flags |= kBottom;
    if (xb < 0) flags |= kLeft;
    if (BitsGreater(xb, zb)) flags |= kRight;
  } else {
    // Ordinary float comparisons: a value on a bound is inside.
    if (z < p.nearZ) flags |= kNear;
    else if (z > p.farZ) flags |= kFar;
    if (y < 0.0f) flags |= kTop;
    else if (y > 1.0f) flags |= kBottom;
    if (x < 0.0f) flags |= kLeft;
    else if (x > 1.0f) flags |= kRight;
  }
  return flags;
}

template <bool kPerspective>
inline void Project(VertexRecord* v, float x, float y, float z, const Projection& p) {
  if constexpr (kPerspective) {
    v->screenX = Round(x / z * p.scaleX);
    v->screenY = Round(y / z * p.scaleY);
    v->screenZ = Round((p.depthOffset - z) / z * p.depthScale) + kScreenZBias;
  } else {
    v->screenX = Round(x * p.scaleX);
    v->screenY = Round(y * p.scaleY);
    v->screenZ = Round((p.depthOffset - z) * p.depthScale) + kScreenZBias;
  }
}

// One loop for the four variants: kClip is mode 2.
template <bool kClip, bool kPerspective>
__attribute__((noinline)) void TransformLoop(VertexRecord* v, int count, const MatrixRecord* m,
                                             const Projection& p) {
  const float(*a)[4] = m->axis;
  const float* t = m->translation;
  for (; count > 0; --count, ++v) {
    const float px = v->position[0], py = v->position[1], pz = v->position[2];
    const float x = px * a[0][0] + py * a[1][0] + pz * a[2][0] + t[0];
    const float y = px * a[0][1] + py * a[1][1] + pz * a[2][1] + t[1];
    const float z = px * a[0][2] + py * a[1][2] + pz * a[2][2] + t[2];
    if constexpr (kClip) {
      v->cameraX = x;
      v->cameraY = y;
      v->cameraZ = z;
      const uint8_t flags = Outcodes<kPerspective>(x, y, z, p);
      v->clipFlags = static_cast<uint8_t>((v->clipFlags & kHostBits) | flags);
      if (flags == 0) Project<kPerspective>(v, x, y, z, p);  // a flagged vertex keeps its old values
    } else {
      if constexpr (!kPerspective) v->cameraX = x;
      v->cameraZ = z;
      v->clipFlags &= kHostBits;
      Project<kPerspective>(v, x, y, z, p);
    }
  }
}

inline uint16_t ReadX87Control() {
  uint16_t word;
  asm volatile("fnstcw %0" : "=m"(word));
  return word;
}

inline void WriteX87Control(uint16_t word) { asm volatile("fldcw %0" : : "m"(word)); }

}  // namespace

void SLOT TransformVertices(VertexRecord* first, int count, MatrixRecord* m, CameraRecord* camera,
                            int mode) {
  const Projection p{camera->scaleX,      camera->scaleY,     camera->nearZ,
                     camera->farZ,        camera->depthOffset, camera->depthScale};
  const bool clip = mode == 2;
  const unsigned callerCsr = _mm_getcsr();
  if ((camera->projection & 0xFF) != 1) {
    if (clip) TransformLoop<true, false>(first, count, m, p);
    else TransformLoop<false, false>(first, count, m, p);
  } else {
    const uint16_t callerControl = ReadX87Control();
    WriteX87Control(static_cast<uint16_t>(callerControl & ~0x0300));  // precision control: 24 bits
    if (clip) TransformLoop<true, true>(first, count, m, p);
    else TransformLoop<false, true>(first, count, m, p);
    WriteX87Control(callerControl);
  }
  _mm_setcsr(callerCsr);  // the flags this call raised are not the caller's
}
