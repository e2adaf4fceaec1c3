/*
 * Tests the per-element partial-fit coefficient tables and the fit that produces them. Each table
 * row is assembled from eight parallel arrays indexed by Z - 1 and turned into a per-energy shape
 * (m, beta) by partialFitShape. The tests check several things: the six reference rows hold their
 * literal values, every other row gives a usable shape and stays close to the Mott source
 * quantiles, and a fresh fit of Cu does at least as well as its reference row. They also check
 * that drawing an angle inverts the cumulative, that the fit recovers a law it was built from, and
 * that the least-squares helpers work.
 */
#include "MottPartialFit.h"

#include <gtest/gtest.h>

#include <cmath>

#include "LeastSquares.h"
#include "Models/MottPartialFitTables.h"
#include "MottTestData.h"

namespace {

// Builds a row from the M and B arrays at index z - 1, so z must lie in 1..94; m gets the M terms
// and beta the B terms.
PartialFitCoefficients tableRow(int z) {
  const int i = z - 1;
  return {{mottPartialFitM0[i], mottPartialFitM1[i], mottPartialFitM2[i], mottPartialFitM3[i]},
          {mottPartialFitB0[i], mottPartialFitB1[i], mottPartialFitB2[i], mottPartialFitB3[i]}};
}

// The six rows pinned to literal values in the first test, so they are left out of the 25 % check.
bool isReferenceRow(int z) { return z == 1 || z == 6 || z == 13 || z == 29 || z == 79 || z == 94; }

}  // namespace

TEST(MottPartialFitTables, ReferenceRowsStandAsGiven) {
  struct Row {
    int z;
    double m[4], b[4];
  } rows[] = {
      {1, {-2.26417, -0.166583, -0.43577, 0.671536}, {1.0143, -0.00335245, -0.00367177, -0.0118596}},
      {6, {-0.95397, -1.98752, 0.21025, -1.07404}, {0.920785, 0.000398604, 0.0360405, 0.0732596}},
      {13, {-2.4394, -0.699692, -0.112958, -0.110343}, {0.793724, -0.00129698, 0.0103891, 0.0163738}},
      {29, {-7.28632, 4.64528, -1.89681, 4.66118}, {0.900978, -0.0034583, -0.0863314, -0.197403}},
      {79, {-4.10617, 0.575012, -0.248483, 1.34302}, {0.669986, 0.00331612, -0.0179441, -0.0113951}},
      {94, {-3.69149, 0.0337762, -0.0224433, 0.975115}, {0.642327, 0.00421639, -0.000657996, 0.0232879}},
  };
  for (const Row& r : rows) {
    const PartialFitCoefficients c = tableRow(r.z);
    for (int k = 0; k < 4; ++k) {
      // EXPECT_EQ compares doubles exactly, so each table entry must equal the literal as the
      // compiler parses it.
      EXPECT_EQ(c.m[k], r.m[k]) << r.z << " M" << k;
      EXPECT_EQ(c.beta[k], r.b[k]) << r.z << " B" << k;
    }
  }
}

TEST(MottPartialFitTables, FittedRowsFollowTheMottDistributions) {
  // Every fitted element: a usable law (m > 0, 0 < beta <= 1) from 20 eV to 30 keV, and
  // angle quantiles within 25 % (root mean square over 0.05..0.95 and 20 eV..25 keV) of
  // the published distributions. The largest such error of the fitted rows is 22 %.
  for (int z = 1; z <= 94; ++z) {
    if (isReferenceRow(z)) continue;
    const PartialFitCoefficients c = tableRow(z);
    // Steps up by a factor of 1.1 from 0.02 keV and stops at the last product not above 30, about
    // 28 keV, so 30 keV itself is not sampled.
    for (double e = 0.02; e <= 30.0; e *= 1.1) {
      const PartialFitShape s = partialFitShape(c, e);
      // An ASSERT failure returns from the whole test, so the first bad element also ends the
      // checks of every later one.
      ASSERT_TRUE(s.m > 0.0 && std::isfinite(s.m)) << z << " " << e;
      ASSERT_TRUE(s.beta > 0.0 && s.beta <= 1.0) << z << " " << e;
    }
    EXPECT_LT(partialFitError(c, partialFitTarget(readMottSource(z))).rms, 0.25) << z;
  }
}

TEST(MottPartialFitTables, ReferenceRowsAreNoCloserToTheMottDistributionsThanAFit) {
  // The fit method against the six reference rows: fitting Cu afresh gives angle
  // quantiles at least as close to the published distributions as its reference row.
  const PartialFitTarget target = partialFitTarget(readMottSource(29));
  const PartialFitError reference = partialFitError(tableRow(29), target);
  // Both errors are measured against the same target, so the fitted and tabulated coefficients are
  // compared on equal terms.
  const PartialFitError fitted = partialFitError(fitPartialCoefficients(target), target);
  EXPECT_LE(fitted.rms, reference.rms);
  EXPECT_LE(fitted.max, reference.max);
}

TEST(PartialFitModel, DrawAndCumulativeAreInverse) {
  struct Case {
    double m, beta;
  } cases[] = {{1e-4, 0.6}, {3e-3, 0.85}, {0.5, 1.0}, {40.0, 0.3}};
  for (const Case& c : cases)
    for (double r : {0.01, 0.2, 0.5, 0.8, 0.99}) {
      const PartialFitShape s{c.m, c.beta};
      const double theta = partialFitAngle(s, r);
      EXPECT_GT(theta, 0.0);
      EXPECT_LE(theta, M_PI);
      // The draw and the cumulative must round-trip to 1e-9 in probability for every combination,
      // from a narrow peak (m = 1e-4) to a broad law (m = 40).
      EXPECT_NEAR(partialFitCumulative(s, theta), r, 1e-9) << c.m << " " << c.beta << " " << r;
    }
}

TEST(PartialFitModel, BetaAboveOneIsLimitedToOne) {
  // beta = 1 makes the cut 180 degrees, so the draw is the plain screened Rutherford law.
  const PartialFitCoefficients c{{-2.0, 0.0, 0.0, 0.0}, {1.5, 0.0, 0.0, 0.0}};
  // With only constant terms, the expected m = 0.01 for M0 = -2 means the constant alone sets m at
  // 1 keV, as 10^M0.
  const PartialFitShape s = partialFitShape(c, 1.0);
  EXPECT_EQ(s.beta, 1.0);
  EXPECT_NEAR(s.m, 0.01, 1e-15);
  const double r = 0.3;
  // For m = 0.01 and r = 0.3, the closed form gives cos theta = 1 - 0.006/0.71, about 0.99155.
  EXPECT_NEAR(std::cos(partialFitAngle(s, r)), 1.0 - 2.0 * s.m * r / (s.m + 1.0 - r), 1e-9);
}

TEST(MottPartialFit, RecoversALawItWasGeneratedFrom) {
  const PartialFitCoefficients truth{{-3.1, 0.4, -0.2, 0.9}, {0.7, 0.002, -0.01, 0.005}};
  // The Z = 50 source supplies only the energy and probability grids; every angle is overwritten
  // below with draws from the known coefficients.
  PartialFitTarget target = partialFitTarget(readMottSource(50));
  for (size_t e = 0; e < target.energies_keV.size(); ++e) {
    const PartialFitShape s = partialFitShape(truth, target.energies_keV[e]);
    for (size_t k = 0; k < target.probabilities.size(); ++k)
      target.angles[e][k] = partialFitAngle(s, target.probabilities[k]);
  }
  EXPECT_LT(partialFitError(fitPartialCoefficients(target), target).max, 1e-4);
}

TEST(LeastSquares, LinearFitRecoversExactCoefficientsAndSingularSystemsAreRefused) {
  std::vector<std::vector<double>> rows;
  std::vector<double> b;
  // Nine points from -2 to 2 on an exact quadratic, so the least-squares solution must equal the
  // coefficients to rounding.
  for (double x = -2; x <= 2; x += 0.5) {
    rows.push_back({1.0, x, x * x});
    b.push_back(3.0 - 2.0 * x + 0.5 * x * x);
  }
  const std::vector<double> c = linearLeastSquares(rows, b);
  ASSERT_EQ(c.size(), 3u);
  EXPECT_NEAR(c[0], 3.0, 1e-12);
  EXPECT_NEAR(c[1], -2.0, 1e-12);
  EXPECT_NEAR(c[2], 0.5, 1e-12);
  std::vector<double> x;
  // The second row is twice the first, so the matrix is singular and the solver must return false.
  EXPECT_FALSE(solveLinearSystem({{1, 2}, {2, 4}}, {1, 2}, x));
}
