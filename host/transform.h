// Vectors and affine transforms for hosts, in the row-vector form that the
// MatrixRecord holds: p' = p.x * axis[0] + p.y * axis[1] + p.z * axis[2] + t.
#pragma once

#include "entry/records.h"

// Sine, cosine and tangent from additions and multiplications only, so the
// Linux and the Windows build (whose maths libraries round differently in the
// last place) compute the same matrices, meshes and textures bit for bit.
double Sine(double radians);
double Cosine(double radians);
inline double Tangent(double radians) { return Sine(radians) / Cosine(radians); }
inline float Sinf(float radians) { return static_cast<float>(Sine(radians)); }
inline float Cosf(float radians) { return static_cast<float>(Cosine(radians)); }
inline float Tanf(float radians) { return static_cast<float>(Tangent(radians)); }

struct Vec3 {
  float x, y, z;
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(Vec3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
inline float Dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3 Normalize(Vec3 v);  // the zero vector stays zero

struct Affine {
  Vec3 axis[3];  // images of the x, y and z axes
  Vec3 t;        // image of the origin
};

Affine AffineIdentity();
Affine AffineTranslate(Vec3 t);
Affine AffineScale(Vec3 s);
Affine AffineRotateX(float radians);
Affine AffineRotateY(float radians);
Affine AffineRotateZ(float radians);
// first, then second.
Affine AffineThen(const Affine& first, const Affine& second);
Vec3 AffinePoint(const Affine& a, Vec3 p);
Vec3 AffineVector(const Affine& a, Vec3 v);  // the linear part only

// World to eye space: x right, y up, z forward (the view direction), from a
// right-handed world with eye, target and an up direction.
Affine ViewTransform(Vec3 eye, Vec3 target, Vec3 up);

MatrixRecord MatrixRecordOf(const Affine& a);
