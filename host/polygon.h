// PolygonRecord is variable-length: a fixed head of 68 bytes and then
// vertexCount vertex pointers. A PolygonStorage has room for the largest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "entry/records.h"

constexpr int kPolygonMaxCorners = 255;  // vertexCount is one byte

struct PolygonStorage {
  alignas(PolygonRecord) uint8_t bytes[offsetof(PolygonRecord, vertices) + sizeof(VertexRecord*) * kPolygonMaxCorners];
};

inline VertexRecord** PolygonCorners(PolygonRecord* polygon) {
  return reinterpret_cast<VertexRecord**>(reinterpret_cast<uint8_t*>(polygon) + offsetof(PolygonRecord, vertices));
}

// Lays out a polygon of n corners (n <= kPolygonMaxCorners) in storage.
PolygonRecord* BuildPolygon(PolygonStorage* storage, MaterialRecord* material, int32_t shade,
                            VertexRecord* const* corners, int n);
