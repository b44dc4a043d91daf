// The two primitive slot sets the device core installs, from one list in the
// order of kPrimitiveOffsets: each slot's plain routine and its depth-tested
// twin.
#include "polygon.h"
#include "raster.h"
#include "untextured.h"

// A pair's position is its index in both tables, so reordering or inserting a line moves every
// later slot in both at once. For example, index 6 is FillFlat in the plain table and
// FillFlatDepth in the other.
#define RAMP8_PRIMITIVES(X)                                  \
  X(DrawDots, DrawDotsDepth)                                 \
  X(DrawDotsVertexShade, DrawDotsVertexShadeDepth)           \
  X(DrawOutline, DrawOutlineDepth)                           \
  X(DrawOutlineVertexShade, DrawOutlineVertexShadeDepth)     \
  X(DrawPolyline, DrawPolylineDepth)                         \
  X(DrawPolylineVertexShade, DrawPolylineVertexShadeDepth)   \
  X(FillFlat, FillFlatDepth)                                 \
  X(FillSmooth, FillSmoothDepth)                             \
  X(FillFlatScreenDoor, FillFlatScreenDoorDepth)             \
  X(FillSmoothScreenDoor, FillSmoothScreenDoorDepth)         \
  X(PolygonFlat, PolygonFlatDepth)                           \
  X(PolygonSmooth, PolygonSmoothDepth)                       \
  X(PolygonScreenDoor, PolygonScreenDoorDepth)               \
  X(PolygonSmoothScreenDoor, PolygonSmoothScreenDoorDepth)

// Each selector keeps one half of a pair and adds the comma that separates initializers; the last
// comma is legal in a braced list.
#define RAMP8_PLAIN(plain, depth) plain,
#define RAMP8_DEPTH(plain, depth) depth,
// The explicit 14 makes a fifteenth pair a compile error, but a list one pair short would still
// compile and leave a null last slot.
const PrimitiveSlot kPlainPrimitives[14] = {RAMP8_PRIMITIVES(RAMP8_PLAIN)};
const PrimitiveSlot kDepthPrimitives[14] = {RAMP8_PRIMITIVES(RAMP8_DEPTH)};
#undef RAMP8_PLAIN
#undef RAMP8_DEPTH
