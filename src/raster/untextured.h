// Dots, outlines, polylines and untextured fills: the primitive slots that draw
// solid ramp colours. Each has a plain form and a depth-tested form.
#pragma once

#include "../entry/records.h"

int SLOT DrawDots(PolygonRecord* polygon, int flag);                  // 64: polygon shade
int SLOT DrawDotsDepth(PolygonRecord* polygon, int flag);
int SLOT DrawDotsVertexShade(PolygonRecord* polygon, int flag);       // 68: each vertex's shade
int SLOT DrawDotsVertexShadeDepth(PolygonRecord* polygon, int flag);
int SLOT DrawOutline(PolygonRecord* polygon, int flag);               // 80
int SLOT DrawOutlineDepth(PolygonRecord* polygon, int flag);
int SLOT DrawOutlineVertexShade(PolygonRecord* polygon, int flag);    // 84: vertex 0's shade
int SLOT DrawOutlineVertexShadeDepth(PolygonRecord* polygon, int flag);
int SLOT DrawPolyline(PolygonRecord* polygon, int flag);              // 96
int SLOT DrawPolylineDepth(PolygonRecord* polygon, int flag);
int SLOT DrawPolylineVertexShade(PolygonRecord* polygon, int flag);   // 100: vertex 0's shade
int SLOT DrawPolylineVertexShadeDepth(PolygonRecord* polygon, int flag);
int SLOT FillFlat(PolygonRecord* polygon, int flag);                  // 112
int SLOT FillFlatDepth(PolygonRecord* polygon, int flag);
int SLOT FillSmooth(PolygonRecord* polygon, int flag);                // 116
int SLOT FillSmoothDepth(PolygonRecord* polygon, int flag);
int SLOT FillFlatScreenDoor(PolygonRecord* polygon, int flag);        // 120
int SLOT FillFlatScreenDoorDepth(PolygonRecord* polygon, int flag);
int SLOT FillSmoothScreenDoor(PolygonRecord* polygon, int flag);      // 124
int SLOT FillSmoothScreenDoorDepth(PolygonRecord* polygon, int flag);
