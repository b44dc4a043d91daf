// The perspective-correct textured triangle handlers (their list and names:
// ../handlers.h) share one triangle skeleton; this is its weight rule.
#pragma once

#include <cstdint>

#include "../../entry/records.h"

// The three weights (16.16) of a triangle: each vertex's is the product of
// the other two cameraZ, normalised so the largest lies in [16384.0,
// 32768.0), at least 1.0. False (no weights) when a cameraZ is not above 0.
bool PerspectiveWeights(const VertexRecord* a, const VertexRecord* b, const VertexRecord* c, int32_t* weights);
