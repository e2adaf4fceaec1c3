#pragma once
// Direct and spin-flip scattering amplitudes from the Dirac phase shifts:
//   f(theta) = (1/k) sum_l [(l+1) e^{i d+} sin d+ + l e^{i d-} sin d-] P_l(cos theta)
//   g(theta) = (1/k) sum_l [e^{i d-} sin d- - e^{i d+} sin d+] P_l^1(cos theta)
// with d+ the phase of kappa = -l-1 and d- that of kappa = l. For unpolarised electrons
// the differential cross section is |f|^2 + |g|^2.

#include <complex>
#include <vector>

#include "DiracPhaseShifts.h"

namespace partial_wave {

class ScatteringAmplitudes {
 public:
  explicit ScatteringAmplitudes(const PhaseShifts& phases);

  // f and g in bohr at polar angle theta (radians).
  void amplitudes(double theta, std::complex<double>& f, std::complex<double>& g) const;
  // Differential cross section, bohr^2/sr.
  double dcs(double theta) const;
  // Total cross section from the partial-wave sum, bohr^2.
  double totalCrossSection() const;

 private:
  double k_;
  std::vector<std::complex<double>> direct_;    // coefficient of P_l in k f
  std::vector<std::complex<double>> spinFlip_;  // coefficient of P_l^1 in k g
};

}  // namespace partial_wave
