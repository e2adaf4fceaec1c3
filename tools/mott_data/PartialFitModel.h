#pragma once
// The analytic polar-angle distribution of elastic model 1 ("Mott by equation"): a
// screened-Rutherford law with screening parameter m applied to the transformed angle
// theta' = theta^beta (degrees), cut at 180^beta degrees. m and beta depend on the
// energy through four coefficients each; these functions let the fit and the tests
// evaluate the law the engine samples.

#include <array>

struct PartialFitCoefficients {
  std::array<double, 4> m{};     // M0..M3
  std::array<double, 4> beta{};  // B0..B3
};

struct PartialFitShape {
  double m = 0.0;
  double beta = 1.0;  // already limited to at most 1
};

// m = 10^(M0 + M1 L + M2 L^2 + M3 / e^L), L = log10(E); beta = B0 + B1 sqrt(E) ln E +
// B2 ln E / E + B3 / E, at most 1. E in keV.
PartialFitShape partialFitShape(const PartialFitCoefficients& c, double energy_keV);

// The angle (radians) drawn for the uniform number r, as the engine computes it.
double partialFitAngle(const PartialFitShape& shape, double r);
// Its cumulative probability at the angle theta (radians).
double partialFitCumulative(const PartialFitShape& shape, double theta);
