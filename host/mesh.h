// Meshes: vertices with normals and texture coordinates, and convex faces
// that list their corners counter-clockwise seen from the front (the winding
// the polygon slots draw).
#pragma once

#include <vector>

#include "host/transform.h"

struct MeshVertex {
  Vec3 position;
  Vec3 normal;
  float s, t;  // texture coordinates; 0..1 is one repetition of the texture
};

struct MeshFace {
  int first;    // into Mesh::corners
  int count;    // 3 or more
  Vec3 normal;  // for flat lighting
};

struct Mesh {
  std::vector<MeshVertex> vertices;
  std::vector<int> corners;  // vertex indices of the faces, face after face
  std::vector<MeshFace> faces;
};

// A cube of edge `size` around the origin; each face has its own vertices
// and the whole texture, split into divisions x divisions quads (smaller
// polygons keep affine texturing close to perspective-correct). Vertex
// normals are the face normal, or, with roundedNormals, point away from the
// centre, so that smooth lighting shows a gradient across each face.
Mesh MeshCube(float size, bool roundedNormals, int divisions = 1);
// A sphere of `radius` with shared vertices and smooth normals; quads
// between the stacks, triangles at the poles. The texture wraps once around.
Mesh MeshSphere(float radius, int slices, int stacks);
// A grid of cells x cells quads over [-size/2, size/2] in x and z at the
// height height(x, z), normals from the height's slope; the texture repeats
// once per `repeat` cells.
Mesh MeshGround(float size, int cells, float (*height)(float x, float z), float repeat);
// A quad of width x height in the xy plane facing +z, with the texture
// repeated `repeat` times in each direction, split like the cube's faces.
Mesh MeshQuad(float width, float height, float repeat, int divisions = 1);
// A mesh of triangles from a vertex list and an index list, three indices a
// triangle, each counter-clockwise seen from its front; a face's normal (for
// flat lighting) comes from its corners, the vertices keep theirs (for
// smooth lighting). False, with the mesh left empty and HostError saying
// why, when the indices are no whole number of triangles or one names no
// vertex.
bool MeshTriangles(const std::vector<MeshVertex>& vertices, const std::vector<int>& indices, Mesh* mesh);
