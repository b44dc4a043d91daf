/*
 * Turns a light direction and two intensities into 16.16 shades: LightingFor prepares the light
 * once, then LightShade evaluates it per normal.
 */
#include "lighting.h"

#include <cstring>

Lighting LightingFor(HostSession* session, Vec3 toLight, float diffuse, float ambient) {
  float knee = 0.75f;
  int32_t bits = 0;
  // If the query fails the knee stays 0.75, a neutral shade of 23.25.
  if (SessionQuery(session, 18, &bits)) std::memcpy(&knee, &bits, sizeof knee);
  return {Normalize(toLight), diffuse, ambient, knee * 31.0f};
}

int32_t ShadeFixed(float level) {
  // Written as a negation so that NaN also gives 0.
  if (!(level > 0.0f)) return 0;
  if (level >= 31.0f) return kMaxShade;
  return static_cast<int32_t>(level * 65536.0f);
}

int32_t LightShade(const Lighting& lighting, Vec3 normal) {
  const float facing = Dot(normal, lighting.toLight);
  const float intensity = lighting.ambient + (facing > 0.0f ? lighting.diffuse * facing : 0.0f);
  return ShadeFixed(intensity * lighting.neutralShade);
}
