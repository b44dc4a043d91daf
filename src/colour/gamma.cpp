// Gamma: the palette holds display values, ramps and matching work in linear
// values. Both tables come from the one float gamma word.
#include <bit>
#include <cmath>

#include "internal.h"

void SetGamma(float gamma) {
  // Zero and negative patterns are ignored; so is NaN, which would leave the
  // tables undefined.
  if (std::bit_cast<int32_t>(gamma) > 0 && !std::isnan(gamma)) gColour.gamma = gamma;
}

float Gamma() { return gColour.gamma; }
const uint8_t* GammaTable() { return gColour.gammaTable; }
const uint8_t* InverseGammaTable() { return gColour.inverseGammaTable; }

void RebuildGammaTables() { GammaTables(gColour.gamma, gColour.gammaTable, gColour.inverseGammaTable); }

void ApplyGamma(const uint8_t* source, uint8_t* destination) {
  for (int k = 0; k < 3; ++k) destination[k] = gColour.gammaTable[source[k]];
}

void ApplyInverseGamma(const uint8_t* source, uint8_t* destination) {
  for (int k = 0; k < 3; ++k) destination[k] = gColour.inverseGammaTable[source[k]];
}
