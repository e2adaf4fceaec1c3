/*
 * Turns a DCS known at a few angles into a polar-angle distribution. The constructor stores x = 1
 * - cos(theta) and s = 1/sqrt(DCS) at each node, then sums the closed-form interval integrals into
 * nodeSums_. Every other method reads only these arrays. cumulative() adds a partial integral to
 * the sum before its interval, and quantile() inverts that sum exactly. tabulate() walks the
 * intervals and calls refine(), which bisects each one until linear interpolation in P matches
 * cumulative().
 */
#include "AngularDistribution.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {
constexpr double kTwoPi = 6.283185307179586;

double oneMinusCos(double theta) {
  const double s = std::sin(0.5 * theta);
  return 2.0 * s * s;
}
// Inverse of oneMinusCos. The clamp keeps rounding just outside [0, 2] from making asin return
// NaN.
double angleOf(double x) { return 2.0 * std::asin(std::sqrt(std::clamp(0.5 * x, 0.0, 1.0))); }
}  // namespace

AngularDistribution::AngularDistribution(const std::vector<double>& angles,
                                         const std::vector<double>& dcs)
    : angles_(angles) {
  // The first angle must be exactly 0 so that nodeSums_[0] = 0 is the true start of the
  // cumulative.
  if (angles_.size() < 2 || angles_.size() != dcs.size() || angles_.front() != 0.0)
    throw std::invalid_argument("angular distribution: bad grid");
  for (size_t i = 0; i < dcs.size(); ++i) {
    if (!(dcs[i] > 0.0) || !std::isfinite(dcs[i]))
      throw std::invalid_argument("angular distribution: DCS must be positive");
    if (i > 0 && !(angles_[i] > angles_[i - 1]))
      throw std::invalid_argument("angular distribution: angles must ascend");
    x_.push_back(oneMinusCos(angles_[i]));
    s_.push_back(1.0 / std::sqrt(dcs[i]));
  }
  nodeSums_.assign(angles_.size(), 0.0);
  for (size_t i = 1; i < angles_.size(); ++i)
    nodeSums_[i] = nodeSums_[i - 1] + partialIntegral(static_cast<int>(i) - 1, angles_[i]);
}

double AngularDistribution::partialIntegral(int i, double theta) const {
  // With s(x) = 1/sqrt(DCS) linear in x, the integral of dx / s(x)^2 from x_i to x is
  // (x - x_i) / (s_i s(x)).
  const double u = oneMinusCos(theta) - x_[i];
  // Slope k of s against x in interval i. Ascending angles up to pi keep x strictly ascending, so
  // the denominator is never zero.
  const double slope = (s_[i + 1] - s_[i]) / (x_[i + 1] - x_[i]);
  return kTwoPi * u / (s_[i] * (s_[i] + slope * u));
}

int AngularDistribution::intervalOfAngle(double theta) const {
  const auto it = std::upper_bound(angles_.begin(), angles_.end(), theta);
  // upper_bound gives the first node above theta; one less is its interval. The clamp puts theta
  // at the last node into the last interval instead of one past the end.
  return std::clamp(static_cast<int>(it - angles_.begin()) - 1, 0,
                    static_cast<int>(angles_.size()) - 2);
}

double AngularDistribution::cumulative(double theta) const {
  if (theta <= 0.0) return 0.0;
  if (theta >= angles_.back()) return 1.0;
  const int i = intervalOfAngle(theta);
  return (nodeSums_[i] + partialIntegral(i, theta)) / total();
}

double AngularDistribution::quantile(double p) const {
  if (p <= 0.0) return 0.0;
  if (p >= 1.0) return angles_.back();
  const double target = p * total();
  const auto it = std::upper_bound(nodeSums_.begin(), nodeSums_.end(), target);
  const int i = std::clamp(static_cast<int>(it - nodeSums_.begin()) - 1, 0,
                           static_cast<int>(angles_.size()) - 2);
  // Solve 2 pi u / (s_i (s_i + k u)) = g for u: u = c s_i / (1 - c k), c = g s_i / (2 pi).
  const double g = target - nodeSums_[i];
  const double slope = (s_[i + 1] - s_[i]) / (x_[i + 1] - x_[i]);
  const double c = g * s_[i] / kTwoPi;
  // Clamping u to the interval width and the angle to the interval's ends absorbs rounding when g
  // lands on a node.
  const double u = std::clamp(c * s_[i] / (1.0 - c * slope), 0.0, x_[i + 1] - x_[i]);
  return std::clamp(angleOf(x_[i] + u), angles_[i], angles_[i + 1]);
}

void AngularDistribution::refine(double ta, double pa, double tb, double pb, double tolerance,
                                 double minimumStep, int depth, std::vector<double>& p,
                                 std::vector<double>& theta) const {
  // Halve the angle step while the chord misses the distribution at a quarter, the
  // middle or three quarters of it (one middle point alone misses S-shaped errors).
  bool fine = true;
  for (double f : {0.25, 0.5, 0.75}) {
    const double t = ta + f * (tb - ta);
    const double chord = ta + (cumulative(t) - pa) * (tb - ta) / (pb - pa);
    if (std::fabs(chord - t) > tolerance * t) fine = false;
  }
  const double tm = 0.5 * (ta + tb);
  const double pm = cumulative(tm);
  // Bisection stops after 40 levels, below minimumStep of probability, or once the midpoint's P no
  // longer lies strictly inside (pa, pb). That last case is a flat stretch where halving gains
  // nothing.
  if (depth < 40 && !fine && pb - pa > minimumStep && pm > pa && pm < pb) {
    refine(ta, pa, tm, pm, tolerance, minimumStep, depth + 1, p, theta);
    refine(tm, pm, tb, pb, tolerance, minimumStep, depth + 1, p, theta);
    return;
  }
  p.push_back(pb);
  theta.push_back(tb);
}

void AngularDistribution::tabulate(double tolerance, double minimumStep, std::vector<double>& p,
                                   std::vector<double>& theta) const {
  p.assign(1, 0.0);
  theta.assign(1, 0.0);
  for (size_t i = 1; i < angles_.size(); ++i) {
    // The last node uses exactly 1.0 rather than nodeSums_/total, so the table ends at P = 1
    // despite rounding.
    const double pb = i + 1 == angles_.size() ? 1.0 : nodeSums_[i] / total();
    refine(angles_[i - 1], p.back(), angles_[i], pb, tolerance, minimumStep, 0, p, theta);
  }
}
