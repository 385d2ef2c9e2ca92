#pragma once
// Small numeric helpers shared by the projection sources.
#include <algorithm>
#include <cmath>

namespace korvane::coords_math {

// sin(k pi / 32) for k = 0..16; cos(k pi / 32) is entry 16 - k.
inline constexpr double kSinTable[17] = {0.0,
                                         0.0980171403295606,
                                         0.19509032201612825,
                                         0.29028467725446233,
                                         0.3826834323650898,
                                         0.47139673682599764,
                                         0.5555702330196022,
                                         0.6343932841636455,
                                         0.7071067811865475,
                                         0.773010453362737,
                                         0.8314696123025452,
                                         0.8819212643483549,
                                         0.9238795325112867,
                                         0.9569403357322089,
                                         0.9807852804032304,
                                         0.9951847266721968,
                                         1.0};

// Sine and cosine of a latitude (radians, |phi| <= pi/2): the nearest
// multiple of pi/32 from the table and Taylor polynomials of the remainder
// (|r| <= pi/64, truncation below 1e-21), joined by the sum formulas.
[[gnu::always_inline]] inline void sinCosLatitude(double phi, double& sx, double& cx) {
  constexpr double kStep = 0.098174770424681038702; // pi / 32
  const double a = std::fabs(phi);
  const int k = std::min(16, int(a * (1 / kStep) + 0.5));
  const double r = a - k * kStep, u = r * r, u2 = u * u;
  const double sr =
      r * ((1 - u * (1 / 6.0)) + u2 * ((1 / 120.0 - u * (1 / 5040.0)) + u2 * (1 / 362880.0)));
  const double cr = (1 - u * 0.5) +
                    u2 * ((1 / 24.0 - u * (1 / 720.0)) + u2 * (1 / 40320.0 - u * (1 / 3628800.0)));
  const double sk = kSinTable[k], ck = kSinTable[16 - k];
  sx = sk * cr + ck * sr;
  cx = ck * cr - sk * sr;
  if (phi < 0) sx = -sx;
}

} // namespace korvane::coords_math
