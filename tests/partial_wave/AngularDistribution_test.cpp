/*
 * Checks the angular distribution that solve produces: its cumulative table runs from 0 to 1 over
 * 0 to pi, rises monotonically and is forward-peaked. The test also checks that the reduced (P,
 * theta) pairs from inverseCumulative, sampled by linear interpolation, stay close to the fine
 * table's quantiles.
 */
#include "AngularDistribution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PartialWaveTestSupport.h"

using namespace partial_wave;
using namespace partial_wave_test;

namespace {

// Piecewise-linear value of y at P. upper_bound finds the first x above P, and a P at or past the
// last x gives y.back(). Callers pass x starting at 0 and P above 0, so hi is at least 1. For
// x={0,0.5,1}, y={0,1,3} and P=0.75, hi=2 and lo=1, giving 1+0.25*2/0.5=2.
double interpolate(const std::vector<double>& x, const std::vector<double>& y, double P) {
  const size_t hi = static_cast<size_t>(std::upper_bound(x.begin(), x.end(), P) - x.begin());
  if (hi >= x.size()) return y.back();
  const size_t lo = hi - 1;
  return y[lo] + (P - x[lo]) * (y[hi] - y[lo]) / (x[hi] - x[lo]);
}

}  // namespace

TEST(AngularDistribution, CumulativeDistributionIsNormalisedAndMonotonic) {
  const Solution s = solve(atom(29), 1000.0);
  const AngularDistribution& d = s.distribution;
  ASSERT_EQ(d.theta.size(), d.cumulative.size());
  EXPECT_EQ(d.theta.front(), 0.0);
  EXPECT_DOUBLE_EQ(d.theta.back(), kPi);
  EXPECT_EQ(d.cumulative.front(), 0.0);
  EXPECT_EQ(d.cumulative.back(), 1.0);
  for (size_t i = 1; i < d.theta.size(); ++i) {
    ASSERT_GT(d.theta[i], d.theta[i - 1]);
    ASSERT_GE(d.cumulative[i], d.cumulative[i - 1]);
  }
  EXPECT_EQ(d.quantile(0.0), 0.0);
  EXPECT_EQ(d.quantile(1.0), kPi);
  // An isotropic piece would give P(pi/2) = 1/2; this one is forward-peaked.
  EXPECT_LT(d.quantile(0.5), 0.5 * kPi);
}

TEST(AngularDistribution, StoredPairsReproduceTheFineQuantiles) {
  struct Case {
    int Z;
    double eV;
  };
  // Cases pair light and heavy atoms with energies from 50 eV to 500 keV.
  for (const Case c : {Case{79, 50.0}, Case{6, 1000.0}, Case{29, 30000.0}, Case{79, 500000.0}}) {
    SCOPED_TRACE(testing::Message() << "Z=" << c.Z << " E=" << c.eV);
    const Solution s = solve(atom(c.Z), c.eV);
    std::vector<double> P, theta;
    inverseCumulative(s.distribution, 1e-3, 1e-6, P, theta);
    // The kept table must be neither too coarse (under 20 pairs) nor bloated (400 or more).
    ASSERT_GE(P.size(), 20u);
    EXPECT_LT(P.size(), 400u);
    EXPECT_EQ(P.front(), 0.0);
    EXPECT_EQ(theta.front(), 0.0);
    EXPECT_EQ(P.back(), 1.0);
    EXPECT_EQ(theta.back(), kPi);
    for (size_t i = 1; i < P.size(); ++i) {
      ASSERT_GT(P[i], P[i - 1]) << i;
      ASSERT_GT(theta[i], theta[i - 1]) << i;
    }
    // Sampling by linear interpolation of the kept pairs lands within the tolerance of
    // the fine table, from the forward peak to the backward tail.
    for (double R : {1e-4, 0.01, 0.1, 0.25, 0.5, 0.75, 0.9, 0.99, 0.999}) {
      const double fine = s.distribution.quantile(R);
      // The relative part of the bound covers large angles, and the absolute 2e-6 covers the tiny
      // angles near the forward peak.
      EXPECT_NEAR(interpolate(P, theta, R), fine, 2e-3 * fine + 2e-6) << "R=" << R;
    }
  }
}
