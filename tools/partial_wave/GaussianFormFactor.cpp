#include "GaussianFormFactor.h"

#include <cmath>

#include "AtomicUnits.h"

namespace partial_wave {
namespace {

// exp(-b s^2) with s = q/(4 pi) is exp(-beta q^2) with beta = b/(16 pi^2) in bohr^2: the
// transform of a normalised Gaussian density (4 pi beta)^(-3/2) exp(-r^2/(4 beta)).
double betaBohr2(double bAngstrom2) {
  const double bohrAngstrom = 10.0 * kBohrNm;
  return bAngstrom2 / (16.0 * kPi * kPi * bohrAngstrom * bohrAngstrom);
}

}  // namespace

double GaussianFormFactor::gaussianElectrons() const {
  double n = 0.0;
  for (double ai : a) n += ai;
  return n;
}

double GaussianFormFactor::cloudEnergy(double r) const {
  // A Gaussian charge n acts as n erf(x)/r, x = r/(2 sqrt(beta)), which tends to
  // n/sqrt(pi beta) at the centre.
  double e = 0.0;
  for (int i = 0; i < 4; ++i) {
    if (a[i] == 0.0) continue;
    const double width = 2.0 * std::sqrt(betaBohr2(b[i]));
    const double x = r / width;
    e += x < 1e-8 ? a[i] * 2.0 / (std::sqrt(kPi) * width) : a[i] * std::erf(x) / r;
  }
  return e;
}

double GaussianFormFactor::density(double r) const {
  double rho = 0.0;
  for (int i = 0; i < 4; ++i) {
    if (a[i] == 0.0) continue;
    const double beta = betaBohr2(b[i]);
    rho += a[i] * std::pow(4.0 * kPi * beta, -1.5) * std::exp(-r * r / (4.0 * beta));
  }
  return rho;
}

}  // namespace partial_wave
