// Dots, outlines, polylines and untextured fills: the primitive slots that draw
// solid ramp colours. Each has a plain form and a depth-tested form.
//
// The slot argument: for dots and outlines `gated`, nonzero when only
// materials with the outline gate (style bit 3) may draw; polylines ignore
// it; for fills, as for the textured polygons, `reverse` flips the winding.
#pragma once

#include "../entry/records.h"

int SLOT DrawDots(PolygonRecord* polygon, int gated);                  // 64: polygon shade
int SLOT DrawDotsDepth(PolygonRecord* polygon, int gated);
int SLOT DrawDotsVertexShade(PolygonRecord* polygon, int gated);       // 68: each vertex's shade
int SLOT DrawDotsVertexShadeDepth(PolygonRecord* polygon, int gated);
int SLOT DrawOutline(PolygonRecord* polygon, int gated);               // 80
int SLOT DrawOutlineDepth(PolygonRecord* polygon, int gated);
int SLOT DrawOutlineVertexShade(PolygonRecord* polygon, int gated);    // 84: vertex 0's shade
int SLOT DrawOutlineVertexShadeDepth(PolygonRecord* polygon, int gated);
int SLOT DrawPolyline(PolygonRecord* polygon, int ignored);              // 96
int SLOT DrawPolylineDepth(PolygonRecord* polygon, int ignored);
int SLOT DrawPolylineVertexShade(PolygonRecord* polygon, int ignored);   // 100: vertex 0's shade
int SLOT DrawPolylineVertexShadeDepth(PolygonRecord* polygon, int ignored);
int SLOT FillFlat(PolygonRecord* polygon, int reverse);                  // 112
int SLOT FillFlatDepth(PolygonRecord* polygon, int reverse);
int SLOT FillSmooth(PolygonRecord* polygon, int reverse);                // 116
int SLOT FillSmoothDepth(PolygonRecord* polygon, int reverse);
int SLOT FillFlatScreenDoor(PolygonRecord* polygon, int reverse);        // 120
int SLOT FillFlatScreenDoorDepth(PolygonRecord* polygon, int reverse);
int SLOT FillSmoothScreenDoor(PolygonRecord* polygon, int reverse);      // 124
int SLOT FillSmoothScreenDoorDepth(PolygonRecord* polygon, int reverse);
