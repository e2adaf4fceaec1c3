/*
 * Tabulates a differential cross section on a fixed polar-angle grid and integrates it into a
 * cumulative distribution plus total and transport cross sections. inverseCumulative then thins
 * that table into the (P, theta) pairs used to sample the angle, while quantile reads the fine
 * table directly.
 */
#include "AngularDistribution.h"

#include <algorithm>
#include <cmath>

#include "AtomicUnits.h"

namespace partial_wave {
namespace {

constexpr double kLogStart = 1e-7;
constexpr double kLinearStart = 0.2;
constexpr int kPerDecade = 60;
constexpr double kLinearStep = 0.004;

std::vector<double> angleGrid() {
  std::vector<double> t{0.0};
  // log10(0.2/1e-7) * 60 rounds to 378 log points, the last near 0.19 rad. The uniform part has
  // ceil(2.9416/0.004) = 736 intervals and 737 points, so the grid holds 1116 points including the
  // zero.
  const int nLog = static_cast<int>(std::lround(std::log10(kLinearStart / kLogStart) * kPerDecade));
  for (int i = 0; i < nLog; ++i) t.push_back(kLogStart * std::pow(10.0, static_cast<double>(i) / kPerDecade));
  const int nLin = static_cast<int>(std::ceil((kPi - kLinearStart) / kLinearStep));
  for (int i = 0; i <= nLin; ++i) t.push_back(kLinearStart + (kPi - kLinearStart) * i / nLin);
  return t;
}

}  // namespace

double AngularDistribution::quantile(double P) const {
  if (P <= 0.0) return 0.0;
  if (P >= 1.0) return kPi;
  const auto it = std::upper_bound(cumulative.begin(), cumulative.end(), P);
  const size_t hi = static_cast<size_t>(it - cumulative.begin());
  // cumulative runs from 0 to 1 and 0 < P < 1, so hi lies in 1..n-1 and cumulative[lo] <= P <
  // cumulative[hi]; the denominator is never zero.
  const size_t lo = hi - 1;
  const double f = (P - cumulative[lo]) / (cumulative[hi] - cumulative[lo]);
  return theta[lo] + f * (theta[hi] - theta[lo]);
}

AngularDistribution tabulateAngularDistribution(const ScatteringAmplitudes& amplitudes) {
  AngularDistribution d;
  d.theta = angleGrid();
  const size_t n = d.theta.size();
  d.dcs.resize(n);
  for (size_t i = 0; i < n; ++i) d.dcs[i] = amplitudes.dcs(d.theta[i]);
  std::vector<double> raw(n, 0.0);
  double transport = 0.0;
  for (size_t i = 1; i < n; ++i) {
    const double a = d.theta[i - 1], b = d.theta[i], m = 0.5 * (a + b);
    // An extra evaluation at each midpoint gives Simpson's rule within each interval.
    const double dm = amplitudes.dcs(m);
    const double ga = d.dcs[i - 1] * std::sin(a), gm = dm * std::sin(m), gb = d.dcs[i] * std::sin(b);
    raw[i] = raw[i - 1] + (b - a) / 6.0 * (ga + 4.0 * gm + gb);
    transport += (b - a) / 6.0 * (ga * (1.0 - std::cos(a)) + 4.0 * gm * (1.0 - std::cos(m)) + gb * (1.0 - std::cos(b)));
  }
  d.integratedCrossSection = 2.0 * kPi * raw.back();
  d.transportCrossSection = 2.0 * kPi * transport;
  d.cumulative.resize(n);
  for (size_t i = 0; i < n; ++i) d.cumulative[i] = raw[i] / raw.back();
  // Forced to exactly 1 so that rounding in the division cannot leave the top entry below 1.
  d.cumulative.back() = 1.0;
  return d;
}

void inverseCumulative(const AngularDistribution& d, double relTolerance, double absTolerance,
                       std::vector<double>& probability, std::vector<double>& angle) {
  probability.clear();
  angle.clear();
  const size_t n = d.theta.size();
  size_t a = 0;
  probability.push_back(0.0);
  angle.push_back(0.0);
  while (a + 1 < n) {
    // Extend the segment from a as far as every pair inside it stays within tolerance.
    size_t b = a + 1;
    while (b + 1 < n) {
      const size_t c = b + 1;
      // A stretch with no rise in P cannot be interpolated and is not extended.
      bool ok = d.cumulative[c] > d.cumulative[a];
      for (size_t i = a + 1; ok && i < c; ++i) {
        const double f = (d.cumulative[i] - d.cumulative[a]) / (d.cumulative[c] - d.cumulative[a]);
        const double t = d.theta[a] + f * (d.theta[c] - d.theta[a]);
        ok = std::fabs(t - d.theta[i]) <= absTolerance + relTolerance * d.theta[i];
      }
      if (!ok) break;
      b = c;
    }
    // Pairs must ascend strictly in P for the sampler.
    if (d.cumulative[b] > probability.back() || b + 1 == n) {
      probability.push_back(d.cumulative[b]);
      angle.push_back(d.theta[b]);
    }
    a = b;
  }
  probability.back() = 1.0;
  angle.back() = kPi;
}

}  // namespace partial_wave
