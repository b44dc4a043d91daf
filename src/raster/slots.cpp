// The two primitive slot sets the device core installs, in the order of
// kPrimitiveOffsets: dots, dots by vertex shade, outline, outline by vertex
// shade, polyline, polyline by vertex shade, the four untextured fills and
// the four textured polygon slots.
#include "polygon.h"
#include "raster.h"
#include "untextured.h"

const PrimitiveSlot kPlainPrimitives[14] = {
    DrawDots,           DrawDotsVertexShade,    DrawOutline,         DrawOutlineVertexShade,
    DrawPolyline,       DrawPolylineVertexShade, FillFlat,           FillSmooth,
    FillFlatScreenDoor, FillSmoothScreenDoor,   PolygonFlat,         PolygonSmooth,
    PolygonScreenDoor,  PolygonSmoothScreenDoor,
};

const PrimitiveSlot kDepthPrimitives[14] = {
    DrawDotsDepth,           DrawDotsVertexShadeDepth,    DrawOutlineDepth,        DrawOutlineVertexShadeDepth,
    DrawPolylineDepth,       DrawPolylineVertexShadeDepth, FillFlatDepth,          FillSmoothDepth,
    FillFlatScreenDoorDepth, FillSmoothScreenDoorDepth,   PolygonFlatDepth,        PolygonSmoothDepth,
    PolygonScreenDoorDepth,  PolygonSmoothScreenDoorDepth,
};
