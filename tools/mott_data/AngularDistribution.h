#pragma once
// The distribution of the polar angle implied by a differential cross section (DCS)
// known at a few angles. Between two tabulated angles the DCS is taken to have the
// screened-Rutherford shape 1 / (a + b (1 - cos theta))^2, fixed by the two end values:
// it is exact for a screened Coulomb field and, unlike straight lines in theta, follows
// the forward peak that a grid of 1-degree steps cannot resolve (the integral of the
// published tables comes within about 1 % of their published totals, against 2-6 % for
// the trapezoid rule at 20-30 keV). With that shape the integral over d(cos theta) and
// its inverse are closed-form, so the distribution needs no numerical quadrature.

#include <vector>

class AngularDistribution {
 public:
  // Angles in radians, strictly ascending, from 0; dcs strictly positive (any area unit
  // per steradian). Throws std::invalid_argument otherwise.
  AngularDistribution(const std::vector<double>& angles, const std::vector<double>& dcs);

  // 2 pi times the integral of DCS over d(cos theta) up to the last angle: the total
  // cross section, in the area unit of the DCS values.
  double total() const { return nodeSums_.back(); }
  // Cumulative probability P(theta) in [0, 1].
  double cumulative(double theta) const;
  // Inverse: the angle theta with P(theta) = p, p clamped to [0, 1].
  double quantile(double p) const;
  // Pairs (P, theta) from (0, 0) to (1, last angle), ascending in both, dense enough that
  // linear interpolation of theta in P stays within `tolerance` (relative) of quantile()
  // wherever the pair interval carries more than `minimumStep` of probability.
  void tabulate(double tolerance, double minimumStep, std::vector<double>& p,
                std::vector<double>& theta) const;

 private:
  int intervalOfAngle(double theta) const;
  // 2 pi times the integral of DCS d(cos theta) from node i to angle theta of interval i.
  double partialIntegral(int i, double theta) const;
  void refine(double ta, double pa, double tb, double pb, double tolerance, double minimumStep,
              int depth, std::vector<double>& p, std::vector<double>& theta) const;

  std::vector<double> angles_;
  std::vector<double> x_;         // 1 - cos(theta) = 2 sin^2(theta / 2), exact near 0
  std::vector<double> s_;         // DCS^(-1/2): linear in x inside each interval
  std::vector<double> nodeSums_;  // integral from 0 to each node
};
