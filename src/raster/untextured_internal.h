// Private to the dot, line and untextured fill routines.
#pragma once

#include <cstdint>

#include "../entry/contract.h"
#include "../entry/records.h"
#include "state.h"

// Bit 5 of a RampSlot marks a ramp running light to dark; the reversal is
// taken on the 16.16 shade, so 5.75 reversed is offset 25, not 26.
inline int32_t RampShade(int32_t colour, int32_t shade) {
  return (colour & 0x20) ? 0x1F0000 - shade : shade;
}

// The shade is clamped to the ramp's 32 levels, so no position leaves the
// RampMap. (The smooth fills need no clamp: their positions wrap inside one
// 256-entry block.)
inline uint8_t RampColour(const MaterialRecord* material, int32_t shade) {
  int32_t colour = material->colour;
  return gTarget.tables.rampMap[(colour & 0xFFE0) + (RampShade(colour, ClampShade(shade)) >> 16)];
}
