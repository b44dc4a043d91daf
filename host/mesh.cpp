#include "mesh.h"

#include <cmath>

#include "host/error.h"

namespace {

void AddFace(Mesh* mesh, const int* indices, int count, Vec3 normal) {
  mesh->faces.push_back({static_cast<int>(mesh->corners.size()), count, normal});
  mesh->corners.insert(mesh->corners.end(), indices, indices + count);
}

// A grid of divisions x divisions quads spanning corner + a * [0, 1] +
// b * [0, 1], a x b along the normal, with the texture's rows running
// against b. Normals are the face normal or, rounded, the direction from
// the origin.
void AddPanel(Mesh* mesh, Vec3 corner, Vec3 a, Vec3 b, Vec3 normal, int divisions, float repeat, bool rounded) {
  const int base = static_cast<int>(mesh->vertices.size());
  for (int j = 0; j <= divisions; ++j) {
    for (int i = 0; i <= divisions; ++i) {
      const float fa = static_cast<float>(i) / static_cast<float>(divisions);
      const float fb = static_cast<float>(j) / static_cast<float>(divisions);
      const Vec3 p = corner + a * fa + b * fb;
      mesh->vertices.push_back({p, rounded ? Normalize(p) : normal, fa * repeat, (1 - fb) * repeat});
    }
  }
  auto at = [base, divisions](int i, int j) { return base + j * (divisions + 1) + i; };
  for (int j = 0; j < divisions; ++j) {
    for (int i = 0; i < divisions; ++i) {
      const int quad[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      AddFace(mesh, quad, 4, normal);
    }
  }
}

}  // namespace

Mesh MeshCube(float size, bool roundedNormals, int divisions) {
  // Per face: the normal n and two axes a, b with a x b = n, so that the
  // corners -a-b, +a-b, +a+b, -a+b run counter-clockwise seen from outside.
  // b points up the texture.
  struct Side {
    Vec3 n, a, b;
  };
  static const Side kSides[6] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},   {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
      {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
  };
  const float h = size * 0.5f;
  Mesh mesh;
  for (const Side& side : kSides)
    AddPanel(&mesh, (side.n - side.a - side.b) * h, side.a * size, side.b * size, side.n, divisions, 1,
             roundedNormals);
  return mesh;
}

Mesh MeshSphere(float radius, int slices, int stacks) {
  constexpr float kPi = 3.14159265358979f;
  Mesh mesh;
  // Rows of slices + 1 vertices (the seam is doubled for the texture);
  // theta runs from the top pole down, phi from +z towards +x.
  for (int i = 0; i <= stacks; ++i) {
    const float theta = kPi * static_cast<float>(i) / static_cast<float>(stacks);
    for (int j = 0; j <= slices; ++j) {
      const float phi = 2 * kPi * static_cast<float>(j) / static_cast<float>(slices);
      const Vec3 n = {Sinf(theta) * Sinf(phi), Cosf(theta), Sinf(theta) * Cosf(phi)};
      mesh.vertices.push_back({n * radius, n, static_cast<float>(j) / static_cast<float>(slices),
                               static_cast<float>(i) / static_cast<float>(stacks)});
    }
  }
  auto at = [slices](int i, int j) { return i * (slices + 1) + j; };
  for (int i = 0; i < stacks; ++i) {
    for (int j = 0; j < slices; ++j) {
      // Top left, bottom left, bottom right, top right: counter-clockwise from outside.
      int quad[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
      int triangle[3];
      const int* face = quad;
      int count = 4;
      if (i == 0) {  // the top row of vertices is one point
        triangle[0] = quad[0], triangle[1] = quad[1], triangle[2] = quad[2];
        face = triangle, count = 3;
      } else if (i == stacks - 1) {  // so is the bottom row
        triangle[0] = quad[0], triangle[1] = quad[1], triangle[2] = quad[3];
        face = triangle, count = 3;
      }
      Vec3 centre = {0, 0, 0};
      for (int k = 0; k < count; ++k) centre = centre + mesh.vertices[face[k]].normal;
      AddFace(&mesh, face, count, Normalize(centre));
    }
  }
  return mesh;
}

Mesh MeshGround(float size, int cells, float (*height)(float x, float z), float repeat) {
  Mesh mesh;
  const float cell = size / static_cast<float>(cells);
  const float half = size * 0.5f;
  const float e = cell * 0.5f;
  for (int iz = 0; iz <= cells; ++iz) {
    for (int ix = 0; ix <= cells; ++ix) {
      const float x = -half + cell * static_cast<float>(ix), z = -half + cell * static_cast<float>(iz);
      const float dx = (height(x + e, z) - height(x - e, z)) / (2 * e);
      const float dz = (height(x, z + e) - height(x, z - e)) / (2 * e);
      mesh.vertices.push_back({{x, height(x, z), z}, Normalize({-dx, 1, -dz}),
                               static_cast<float>(ix) / repeat, static_cast<float>(iz) / repeat});
    }
  }
  auto at = [cells](int ix, int iz) { return iz * (cells + 1) + ix; };
  for (int iz = 0; iz < cells; ++iz) {
    for (int ix = 0; ix < cells; ++ix) {
      // Seen from above (+x right, -z up): top left, bottom left, bottom right, top right.
      const int quad[4] = {at(ix, iz), at(ix, iz + 1), at(ix + 1, iz + 1), at(ix + 1, iz)};
      Vec3 n = {0, 0, 0};
      for (int k = 0; k < 4; ++k) n = n + mesh.vertices[quad[k]].normal;
      AddFace(&mesh, quad, 4, Normalize(n));
    }
  }
  return mesh;
}

Mesh MeshQuad(float width, float height, float repeat, int divisions) {
  Mesh mesh;
  AddPanel(&mesh, {-width * 0.5f, -height * 0.5f, 0}, {width, 0, 0}, {0, height, 0}, {0, 0, 1}, divisions, repeat,
           false);
  return mesh;
}

bool MeshTriangles(const std::vector<MeshVertex>& vertices, const std::vector<int>& indices, Mesh* mesh) {
  *mesh = Mesh{};
  if (indices.size() % 3 != 0)
    return HostFail("MeshTriangles: %d indices are no whole number of triangles (three a triangle)",
                    static_cast<int>(indices.size()));
  for (size_t i = 0; i < indices.size(); ++i)
    if (indices[i] < 0 || static_cast<size_t>(indices[i]) >= vertices.size())
      return HostFail("MeshTriangles: index %d is %d, and there are %d vertices", static_cast<int>(i), indices[i],
                      static_cast<int>(vertices.size()));
  mesh->vertices = vertices;
  for (size_t i = 0; i < indices.size(); i += 3) {
    const Vec3 a = vertices[indices[i]].position, b = vertices[indices[i + 1]].position,
               c = vertices[indices[i + 2]].position;
    AddFace(mesh, &indices[i], 3, Normalize(Cross(b - a, c - a)));
  }
  return true;
}
