// The textured polygon slots and the HandlerTable of the rules they pick by.
#pragma once

#include <array>

#include "../entry/records.h"

int SLOT PolygonFlat(PolygonRecord* polygon, int reverse);                 // 144, group 0
int SLOT PolygonFlatDepth(PolygonRecord* polygon, int reverse);            // 400 on, group 8
int SLOT PolygonSmooth(PolygonRecord* polygon, int reverse);               // 148, group 32
int SLOT PolygonSmoothDepth(PolygonRecord* polygon, int reverse);          // group 40
int SLOT PolygonScreenDoor(PolygonRecord* polygon, int reverse);           // 152, group 16
int SLOT PolygonScreenDoorDepth(PolygonRecord* polygon, int reverse);      // group 24
int SLOT PolygonSmoothScreenDoor(PolygonRecord* polygon, int reverse);     // 156, group 48
int SLOT PolygonSmoothScreenDoorDepth(PolygonRecord* polygon, int reverse);// group 56

// Entry group base + (material styleFlags AND handlerMask), computed from
// the selection rules (handlers.h).
extern const std::array<TriangleHandler, 64> HandlerTable;
