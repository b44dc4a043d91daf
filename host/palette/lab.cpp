// CIE Lab of display colours read as sRGB (D65 white), their CIE76
// difference, and HSV hue.
#include <algorithm>
#include <cmath>

#include "internal.h"

namespace {

// The n-th root of c in (0, 1] or above, by Newton's method from above
// with the basic operations only: the two builds' maths libraries round
// pow and cbrt differently in the last place, and the scene palette, which
// chooses by these figures, must come out the same from both.
double Root(double c, int n) {
  double y = std::max(c, 1.0);
  for (;;) {
    double power = 1;
    for (int k = 1; k < n; ++k) power *= y;
    const double next = ((n - 1) * y + c / power) / n;
    if (!(next < y)) return y;
    y = next;
  }
}

double SrgbToLinear(int byte) {
  const double c = byte / 255.0;
  if (c <= 0.04045) return c / 12.92;
  const double u = (c + 0.055) / 1.055, u3 = u * u * u, u6 = u3 * u3;
  return Root(u6 * u6, 5);  // u^2.4
}

double LabCurve(double t) { return t > 216.0 / 24389 ? Root(t, 3) : (24389.0 / 27 * t + 16) / 116; }

}  // namespace

namespace scene_palette {

double DeltaE(const double a[3], const double b[3]) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace scene_palette

void LabOf(const uint8_t rgb[3], double lab[3]) {
  static double linear[256];
  static bool ready = false;
  if (!ready) {
    for (int i = 0; i < 256; ++i) linear[i] = SrgbToLinear(i);
    ready = true;
  }
  const double r = linear[rgb[0]], g = linear[rgb[1]], b = linear[rgb[2]];
  // sRGB primaries to XYZ, relative to the D65 white.
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  const double fx = LabCurve(x), fy = LabCurve(y), fz = LabCurve(z);
  lab[0] = 116 * fy - 16;
  lab[1] = 500 * (fx - fy);
  lab[2] = 200 * (fy - fz);
}

double HueOf(const uint8_t rgb[3]) {
  const int r = rgb[0], g = rgb[1], b = rgb[2];
  const int high = std::max({r, g, b}), low = std::min({r, g, b});
  // Within a few steps of grey the hue is rounding noise.
  if (high - low < 12) return -1;
  const double d = high - low;
  double hue = high == r ? (g - b) / d : high == g ? 2 + (b - r) / d : 4 + (r - g) / d;
  hue *= 60;
  return hue < 0 ? hue + 360 : hue;
}
