#include "AtomicPotential.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "AtomicUnits.h"

namespace partial_wave {
namespace {

// Standard atomic weights; for elements without stable isotopes, the mass number of the
// longest-lived one. Only the cube root enters the nuclear radius.
const double kAtomicMass[94] = {
    1.008,   4.0026,  6.94,    9.0122,  10.81,   12.011,  14.007,  15.999,  18.998,  20.180,
    22.990,  24.305,  26.982,  28.085,  30.974,  32.06,   35.45,   39.948,  39.098,  40.078,
    44.956,  47.867,  50.942,  51.996,  54.938,  55.845,  58.933,  58.693,  63.546,  65.38,
    69.723,  72.630,  74.922,  78.971,  79.904,  83.798,  85.468,  87.62,   88.906,  91.224,
    92.906,  95.95,   98.0,    101.07,  102.91,  106.42,  107.87,  112.41,  114.82,  118.71,
    121.76,  127.60,  126.90,  131.29,  132.91,  137.33,  138.91,  140.12,  140.91,  144.24,
    145.0,   150.36,  151.96,  157.25,  158.93,  162.50,  164.93,  167.26,  168.93,  173.05,
    174.97,  178.49,  180.95,  183.84,  186.21,  190.23,  192.22,  195.08,  196.97,  200.59,
    204.38,  207.2,   208.98,  209.0,   210.0,   222.0,   223.0,   226.0,   227.0,   232.04,
    231.04,  238.03,  237.0,   244.0};

// Fermi distribution rho ~ 1/(1 + exp((r - c)/a)) with c = 1.07 A^(1/3) fm and a
// skin parameter giving a 10-90 % fall-off thickness t = 4 a ln 3 = 2.4 fm.
constexpr double kFermiRadiusFm = 1.07;
constexpr double kFermiSkinFm = 2.4 / (4.0 * 1.0986122886681098);
constexpr int kNuclearSteps = 4000;

}  // namespace

double standardAtomicMass(int Z) {
  if (Z < 1 || Z > 94) throw std::out_of_range("element outside 1..94");
  return kAtomicMass[Z - 1];
}

AtomModel neutralAtom(int Z, const ScreeningFunction& screening) {
  AtomModel m;
  m.Z = Z;
  m.massNumber = standardAtomicMass(Z);
  m.screening = screening;
  return m;
}

AtomicPotential::AtomicPotential(const AtomModel& model) : model_(model) {
  if (model_.nucleus != NucleusModel::Fermi) return;
  const double c = kFermiRadiusFm * std::cbrt(model_.massNumber) / kBohrFm;
  const double a = kFermiSkinFm / kBohrFm;
  nuclearRadius_ = c;
  cutoff_ = c + 30.0 * a;
  tableStep_ = cutoff_ / kNuclearSteps;
  // Enclosed charge q(r) and outer integral o(r) = int_r^inf 4 pi r' rho dr' by the
  // trapezoid rule on a fine grid; V(r) = -Z (q(r)/r + o(r)) for a unit-normalised rho.
  const int n = kNuclearSteps;
  std::vector<double> shape(n + 1), inner(n + 1, 0.0), outer(n + 1, 0.0);
  for (int i = 0; i <= n; ++i) shape[i] = 1.0 / (1.0 + std::exp((i * tableStep_ - c) / a));
  for (int i = 1; i <= n; ++i) {
    const double r0 = (i - 1) * tableStep_, r1 = i * tableStep_;
    inner[i] = inner[i - 1] + 0.5 * tableStep_ * (shape[i - 1] * r0 * r0 + shape[i] * r1 * r1);
  }
  for (int i = n - 1; i >= 0; --i) {
    const double r0 = i * tableStep_, r1 = (i + 1) * tableStep_;
    outer[i] = outer[i + 1] + 0.5 * tableStep_ * (shape[i] * r0 + shape[i + 1] * r1);
  }
  const double norm = inner[n];
  nuclearTable_.resize(n + 1);
  for (int i = 0; i <= n; ++i) {
    const double r = i * tableStep_;
    const double enclosed = i == 0 ? 0.0 : inner[i] / r;
    nuclearTable_[i] = -model_.Z * (enclosed + outer[i]) / norm;
  }
}

double AtomicPotential::nuclear(double r) const {
  if (model_.nucleus == NucleusModel::Point || r >= cutoff_) return -model_.Z / r;
  const double s = r / tableStep_;
  const int i = static_cast<int>(s);
  const double f = s - i;
  return nuclearTable_[i] + f * (nuclearTable_[i + 1] - nuclearTable_[i]);
}

double AtomicPotential::electrostatic(double r) const {
  if (model_.formFactor) {
    // The electrons outside the Gaussian terms screen the nucleus itself.
    const double gaussian = model_.formFactor->gaussianElectrons();
    return nuclear(r) * gaussian / model_.Z + model_.formFactor->cloudEnergy(r);
  }
  // The cloud's energy Z(1 - phi)/r stays finite at the origin.
  return nuclear(r) + model_.Z * model_.screening.oneMinusPhiOverR(r);
}

double AtomicPotential::electronDensity(double r) const {
  if (model_.formFactor) return model_.formFactor->density(r);
  return model_.Z * model_.screening.densityKernel(r) / (4.0 * kPi * r);
}

double AtomicPotential::formFactorEnergy(double r, double kineticEnergy) const {
  const double v = electrostatic(r);
  return model_.exchange ? withExchange(v, electronDensity(r), kineticEnergy) : v;
}

double AtomicPotential::withExchange(double v, double rho, double kineticEnergy) const {
  // Furness-McCarthy: V_ex = (X - sqrt(X^2 + 4 pi rho))/2 with X = E - V, written
  // without the cancellation between the two terms.
  if (rho <= 0.0) return v;
  const double x = kineticEnergy - v;
  return v - 2.0 * kPi * rho / (x + std::sqrt(x * x + 4.0 * kPi * rho));
}

double AtomicPotential::energy(double r, double kineticEnergy) const {
  if (model_.formFactor) return formFactorEnergy(r, kineticEnergy);
  // One exponential per screening term serves both the cloud's potential and its
  // density (this is the solver's innermost call).
  const ScreeningFunction& f = model_.screening;
  double cloud = 0.0, kernel = 0.0;
  for (int i = 0; i < 3; ++i) {
    const double x = f.alpha[i] * r;
    if (x < 0.1) {
      const double m = std::expm1(-x);
      cloud -= f.A[i] * m;
      kernel += f.A[i] * f.alpha[i] * f.alpha[i] * (1.0 + m);
    } else {
      const double e = std::exp(-x);
      cloud += f.A[i] * (1.0 - e);
      kernel += f.A[i] * f.alpha[i] * f.alpha[i] * e;
    }
  }
  const double v = nuclear(r) + model_.Z * (r * f.alpha[0] > 1e-8 || r * f.alpha[1] > 1e-8 || r * f.alpha[2] > 1e-8
                                                 ? cloud / r
                                                 : f.oneMinusPhiOverR(r));
  if (!model_.exchange) return v;
  return withExchange(v, model_.Z * kernel / (4.0 * kPi * r), kineticEnergy);
}

double AtomicPotential::rangeRadius(double kineticEnergy, double tolerance, double maxRadius) const {
  // Scan outwards in small steps from a radius well outside the nucleus; the last
  // point where the field is still above tolerance sets the range.
  double last = 1.0;
  for (double r = 0.05; r <= maxRadius; r += 0.05) {
    if (std::fabs(r * energy(r, kineticEnergy)) >= tolerance) last = r;
  }
  return std::min(maxRadius, last + 0.05);
}

}  // namespace partial_wave
