#include "transform.h"

#include <cmath>

namespace {

// sin and cos of r in [-pi/4, pi/4]: Taylor series to r^17 and r^16, whose
// remainders are below 1e-17 there.
double SineNear(double r) {
  const double r2 = r * r;
  double sum = 0;
  for (int k = 17; k >= 3; k -= 2) sum = (sum + 1) * (-r2 / (k * (k - 1)));
  return r * (1 + sum);
}

double CosineNear(double r) {
  const double r2 = r * r;
  double sum = 0;
  for (int k = 16; k >= 2; k -= 2) sum = (sum + 1) * (-r2 / (k * (k - 1)));
  return 1 + sum;
}

// Quadrant q and remainder r with radians = q * pi/2 + r, |r| <= pi/4. pi/2 in
// two parts keeps r exact for the angles a scene uses.
double Reduce(double radians, int* quadrant) {
  constexpr double kHalfPiHigh = 1.5707963267341256, kHalfPiLow = 6.077100506506192e-11;
  const double q = std::floor(radians / (kHalfPiHigh + kHalfPiLow) + 0.5);
  *quadrant = static_cast<int>(static_cast<long long>(q) & 3);
  return (radians - q * kHalfPiHigh) - q * kHalfPiLow;
}

}  // namespace

double Sine(double radians) {
  int q;
  const double r = Reduce(radians, &q);
  switch (q) {
    case 0: return SineNear(r);
    case 1: return CosineNear(r);
    case 2: return -SineNear(r);
    default: return -CosineNear(r);
  }
}

double Cosine(double radians) { return Sine(radians + 1.5707963267948966); }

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
  const float c = static_cast<float>(Cosine(radians)), s = static_cast<float>(Sine(radians));
  return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}, {0, 0, 0}};
}

Affine AffineRotateY(float radians) {
  const float c = static_cast<float>(Cosine(radians)), s = static_cast<float>(Sine(radians));
  return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}, {0, 0, 0}};
}

Affine AffineRotateZ(float radians) {
  const float c = static_cast<float>(Cosine(radians)), s = static_cast<float>(Sine(radians));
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
