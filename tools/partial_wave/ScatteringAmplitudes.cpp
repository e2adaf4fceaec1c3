/*
 * The constructor turns the Dirac phase shifts into per-l coefficients once. Later calls sum
 * Legendre series over those coefficients at any angle. After construction, every query reads only
 * k_, direct_ and spinFlip_.
 */
#include "ScatteringAmplitudes.h"

#include <cmath>

#include "AtomicUnits.h"

namespace partial_wave {

ScatteringAmplitudes::ScatteringAmplitudes(const PhaseShifts& phases) : k_(phases.waveNumber) {
  const size_t n = phases.jPlus.size();
  direct_.resize(n);
  spinFlip_.resize(n);
  for (size_t l = 0; l < n; ++l) {
    // e^{2id} - 1 = 2i e^{id} sin d keeps the digits of the small phases.
    const double dp = phases.jPlus[l], dm = l > 0 ? phases.jMinus[l] : 0.0;
    const std::complex<double> tp = std::polar(std::sin(dp), dp);
    const std::complex<double> tm = std::polar(std::sin(dm), dm);
    direct_[l] = static_cast<double>(l + 1) * tp + static_cast<double>(l) * tm;
    spinFlip_[l] = tm - tp;
  }
}

void ScatteringAmplitudes::amplitudes(double theta, std::complex<double>& f, std::complex<double>& g) const {
  const double x = std::cos(theta), sn = std::sin(theta);
  std::complex<double> sumF = 0.0, sumG = 0.0;
  double p0 = 1.0, p1 = x;      // P_l, P_{l+1}
  double q0 = 0.0, q1 = sn;     // P_l^1, P_{l+1}^1
  const size_t n = direct_.size();
  for (size_t l = 0; l < n; ++l) {
    sumF += direct_[l] * p0;
    sumG += spinFlip_[l] * q0;
    const double m = static_cast<double>(l + 1);
    const double p2 = ((2.0 * m + 1.0) * x * p1 - m * p0) / (m + 1.0);
    const double q2 = m > 0.0 ? ((2.0 * m + 1.0) * x * q1 - (m + 1.0) * q0) / m : 0.0;
    p0 = p1;
    p1 = p2;
    q0 = q1;
    q1 = q2;
  }
  f = sumF / k_;
  g = sumG / k_;
}

double ScatteringAmplitudes::dcs(double theta) const {
  std::complex<double> f, g;
  amplitudes(theta, f, g);
  return std::norm(f) + std::norm(g);
}

double ScatteringAmplitudes::totalCrossSection() const {
  // Optical theorem: sigma = (4 pi / k) Im f(0).
  double sum = 0.0;
  for (const auto& a : direct_) sum += a.imag();
  // P_l(1) = 1, so Im f(0) is the sum of Im direct_ divided by k. That is where the second 1/k
  // comes from.
  return 4.0 * kPi / (k_ * k_) * sum;
}

}  // namespace partial_wave
