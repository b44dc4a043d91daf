#include "transform.h"

#include <cmath>

Vec3 Normalize(Vec3 v) {
  const float length = std::sqrt(Dot(v, v));
  return length > 0.0f ? v * (1.0f / length) : v;
}

Affine AffineIdentity() { return {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}}; }

Affine AffineTranslate(Vec3 t) {
  Affine a = AffineIdentity();
  a.t = t;
  return a;
}

Affine AffineScale(Vec3 s) { return {{{s.x, 0, 0}, {0, s.y, 0}, {0, 0, s.z}}, {0, 0, 0}}; }

Affine AffineRotateX(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}, {0, 0, 0}};
}

Affine AffineRotateY(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}, {0, 0, 0}};
}

Affine AffineRotateZ(float radians) {
  const float c = std::cos(radians), s = std::sin(radians);
  return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}, {0, 0, 0}};
}

Vec3 AffineVector(const Affine& a, Vec3 v) { return a.axis[0] * v.x + a.axis[1] * v.y + a.axis[2] * v.z; }

Vec3 AffinePoint(const Affine& a, Vec3 p) { return AffineVector(a, p) + a.t; }

Affine AffineThen(const Affine& first, const Affine& second) {
  Affine r;
  for (int i = 0; i < 3; ++i) r.axis[i] = AffineVector(second, first.axis[i]);
  r.t = AffinePoint(second, first.t);
  return r;
}

Affine ViewTransform(Vec3 eye, Vec3 target, Vec3 up) {
  const Vec3 forward = Normalize(target - eye);
  const Vec3 right = Normalize(Cross(forward, up));
  const Vec3 trueUp = Cross(right, forward);
  // The rows of the world-to-eye rotation are right, up and forward, so the
  // image of world axis i collects component i of each.
  Affine a;
  a.axis[0] = {right.x, trueUp.x, forward.x};
  a.axis[1] = {right.y, trueUp.y, forward.y};
  a.axis[2] = {right.z, trueUp.z, forward.z};
  a.t = {-Dot(right, eye), -Dot(trueUp, eye), -Dot(forward, eye)};
  return a;
}

MatrixRecord MatrixRecordOf(const Affine& a) {
  MatrixRecord m{};
  for (int i = 0; i < 3; ++i) {
    m.axis[i][0] = a.axis[i].x;
    m.axis[i][1] = a.axis[i].y;
    m.axis[i][2] = a.axis[i].z;
  }
  m.translation[0] = a.t.x;
  m.translation[1] = a.t.y;
  m.translation[2] = a.t.z;
  return m;
}
