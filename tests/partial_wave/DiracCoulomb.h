#pragma once
// Analytic phase shifts of a Dirac electron in the field of a point charge Z
// (attractive), for checking the numerical solver:
//   delta_kappa = xi - arg Gamma(rho + i eta) + (pi/2)(l + 1 - rho),
//   exp(2 i xi) = -(kappa - i eta / gamma) / (rho + i eta),
// rho = sqrt(kappa^2 - (Z/c)^2), eta = Z gamma / k. They belong to waves whose large
// component behaves as sin(kr - l pi/2 + eta ln 2kr + delta) far out.

#include <cmath>
#include <complex>

#include "AtomicUnits.h"

namespace partial_wave_test {

// ln Gamma(z) for Re z > 0: recurrence up to |z| >= 20, then Stirling's series.
inline std::complex<double> logGamma(std::complex<double> z) {
  std::complex<double> shift = 0.0;
  while (std::abs(z) < 20.0 || z.real() < 20.0) {
    shift -= std::log(z);
    z += 1.0;
  }
  const std::complex<double> zi = 1.0 / z, zi2 = zi * zi;
  return shift + (z - 0.5) * std::log(z) - z + 0.5 * std::log(2.0 * partial_wave::kPi) +
         zi * (1.0 / 12.0 - zi2 * (1.0 / 360.0 - zi2 * (1.0 / 1260.0 - zi2 / 1680.0)));
}

inline double diracCoulombPhase(int kappa, double Z, double kineticEnergy) {
  using namespace partial_wave;
  const ElectronKinematics kin(kineticEnergy);
  const double eta = Z * kin.gamma / kin.waveNumber;
  const int l = kappa < 0 ? -kappa - 1 : kappa;
  const double rho = std::sqrt(kappa * kappa - Z * Z / (kSpeedOfLight * kSpeedOfLight));
  const std::complex<double> e2xi = -std::complex<double>(kappa, -eta / kin.gamma) / std::complex<double>(rho, eta);
  return 0.5 * std::arg(e2xi) - logGamma(std::complex<double>(rho, eta)).imag() + 0.5 * kPi * (l + 1 - rho);
}

// Difference of two phases modulo pi, in (-pi/2, pi/2].
inline double phaseDifference(double a, double b) {
  double d = std::fmod(a - b, partial_wave::kPi);
  if (d > 0.5 * partial_wave::kPi) d -= partial_wave::kPi;
  if (d <= -0.5 * partial_wave::kPi) d += partial_wave::kPi;
  return d;
}

}  // namespace partial_wave_test
