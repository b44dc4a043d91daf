/*
 * Builds a polygon record inside the caller's storage, so the returned pointer lasts only until
 * that storage is reused or freed.
 */
#include "polygon.h"

#include <cstring>

PolygonRecord* BuildPolygon(PolygonStorage* storage, MaterialRecord* material, int32_t shade,
                            VertexRecord* const* corners, int n) {
  PolygonRecord* polygon = reinterpret_cast<PolygonRecord*>(storage->bytes);
  // Head fields not set below stay zero; corner slots past n keep their old bytes.
  std::memset(storage->bytes, 0, offsetof(PolygonRecord, vertices));
  polygon->material = material;
  polygon->shade = shade;
  polygon->vertexCount = static_cast<uint8_t>(n);
  std::memcpy(PolygonCorners(polygon), corners, sizeof(VertexRecord*) * n);
  return polygon;
}
