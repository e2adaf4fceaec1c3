#pragma once
// The sine and cosine of one angle together, for the angles of a scattering event
// (a few turns at most): the argument is reduced to [-pi/4, pi/4] by multiples of
// pi/2 taken in two parts, then each function is a short polynomial, within an ulp
// or so of the library's functions at a fraction of their cost. Larger or non-finite
// arguments go to the library.

#include <cmath>

namespace sincos_detail {

// pi/2 in two parts: the first has 33 significant bits, so that n times it is exact
// for the n met here; the second is the rest to double precision.
constexpr double kPiOver2High = 1.57079632673412561417e+00;
constexpr double kPiOver2Low = 6.07710050650619224932e-11;
constexpr double kTwoOverPi = 6.36619772367581382433e-01;
// Arguments above this go to the library.
constexpr double kLargest = 1024.0;

// sin(x + tail) and cos(x + tail) for |x| <= pi/4, tail a correction far below x's ulp.
inline double kernelSin(double x, double tail) {
  constexpr double s1 = -1.66666666666666324348e-01, s2 = 8.33333333332248946124e-03,
                   s3 = -1.98412698298579493134e-04, s4 = 2.75573137070700676789e-06,
                   s5 = -2.50507602534068634195e-08, s6 = 1.58969099521155010221e-10;
  const double z = x * x;
  const double v = z * x;
  const double r = s2 + z * (s3 + z * (s4 + z * (s5 + z * s6)));
  return x - ((z * (0.5 * tail - v * r) - tail) - v * s1);
}

inline double kernelCos(double x, double tail) {
  constexpr double c1 = 4.16666666666666019037e-02, c2 = -1.38888888888741095749e-03,
                   c3 = 2.48015872894767294178e-05, c4 = -2.75573143513906633035e-07,
                   c5 = 2.08757232129817482790e-09, c6 = -1.13596475577881948265e-11;
  const double z = x * x;
  const double w2 = z * z;
  const double r = z * (c1 + z * (c2 + z * c3)) + w2 * w2 * (c4 + z * (c5 + z * c6));
  const double hz = 0.5 * z;
  const double w = 1.0 - hz;
  return w + (((1.0 - w) - hz) + (z * r - x * tail));
}

}  // namespace sincos_detail

inline void sinCos(double angle, double& sine, double& cosine) {
  using namespace sincos_detail;
  if (!(std::fabs(angle) <= kLargest)) {
    sine = std::sin(angle);
    cosine = std::cos(angle);
    return;
  }
  // The nearest quarter turn (a half rounds away from zero; either neighbour would do).
  const long quarter = static_cast<long>(angle * kTwoOverPi + (angle >= 0.0 ? 0.5 : -0.5));
  const double n = static_cast<double>(quarter);
  // Cody and Waite: the first product and difference are exact; what rounding drops
  // from the second difference is carried as the tail (absolute error about 1e-23).
  const double high = angle - n * kPiOver2High;
  const double w = n * kPiOver2Low;
  const double reduced = high - w;
  const double tail = (high - reduced) - w;
  const double s = kernelSin(reduced, tail);
  const double c = kernelCos(reduced, tail);
  switch (quarter & 3) {
    case 0:
      sine = s;
      cosine = c;
      break;
    case 1:
      sine = c;
      cosine = -s;
      break;
    case 2:
      sine = -s;
      cosine = -c;
      break;
    default:
      sine = -c;
      cosine = s;
      break;
  }
}
