/*
 * Tests the beam sources against scripted and seeded random draws. BeamSourceRandomizeDirection
 * draws a start point in a disc on the start plane by rejection from a square. It then aims at a
 * focus point in the scan point's plane: Gaussian with sigma = radius / 2.5758, uniform in the
 * disc, or a single point for distribution 2. One computation serves both startPoint and
 * startDirection, so no draws happen again until the parameters change. An unusable radius or
 * angle gives an on-axis start with direction +z, and a negative aperture radius is logged and
 * thrown. The base BeamSource always starts on the axis.
 */
#include "Models/BeamSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>

#include "Models/RandomNumberGenerator.h"
#include "Options/OptionsMicroscope.h"
#include "ScriptedRandomNumberGenerator.h"
#include "support/CapturedLog.h"

namespace {

constexpr double kRootCell = 1000.0;  // start plane z0 = 2 - 500 = -498
constexpr double kStartPlane = -498.0;

// The point where the electron's line of flight meets the plane of the scan point.
Vector3 focusOf(const Vector3& start, const Vector3& direction, double z) {
  // Needs direction.z to be nonzero.
  const double t = (z - start.z) / direction.z;
  return {start.x + t * direction.x, start.y + t * direction.y, z};
}

}  // namespace

TEST(BeamSource, DrawsTheStartDiscThenTheGaussianFocusOnce) {
  // Each pair u maps to (2u - 1) · radius: (0.9, 0.9) gives (8, 8), whose 128 exceeds 100, and
  // sqrt(-2 ln e^-2) = 2.
  ScriptedRandomNumberGenerator generator{0.9,
                                          0.9,  // rejected: (8, 8) lies outside radius 10
                                          0.75,
                                          0.5,  // start offset (5, 0)
                                          std::exp(-2.0),
                                          0.25};  // focus offset radius 2 sigma, phi pi/2
  BeamSourceRandomizeDirection source(BeamGaussian, kRootCell, generator);
  const Vector3 start = source.startPoint(10.0, 0.0, 5.0, -3.0, 100.0);
  // Scan point (5, -3) plus offset (5, 0).
  EXPECT_EQ(start, Vector3(10.0, -3.0, kStartPlane));
  const Vector3 direction = source.startDirection(10.0, 0.0, 5.0, -3.0, 100.0);
  // Six draws: the rejected pair, the accepted pair and the two focus draws.
  EXPECT_EQ(generator.draws(), 6u);  // the direction comes from the same computation

  const double sigma = 10.0 / 2.575829303549;
  const Vector3 focus = focusOf(start, direction, 100.0);
  // The angle is pi / 2, so the focus shifts by +2 sigma in y and by about 0 in x.
  EXPECT_NEAR(focus.x, 5.0 + 2.0 * sigma * std::cos(0.25 * 6.2831853078), 1e-9);
  EXPECT_NEAR(focus.y, -3.0 + 2.0 * sigma * std::sin(0.25 * 6.2831853078), 1e-9);
  EXPECT_NEAR(length(direction), 1.0, 1e-15);
  EXPECT_GT(direction.z, 0.0);

  // New parameters compute again.
  generator.script({0.5, 0.5, 0.5, 0.5});
  source.startPoint(10.0, 0.0, 6.0, -3.0, 100.0);
  EXPECT_EQ(generator.draws(), 10u);
}

TEST(BeamSource, ZeroGaussianDrawGivesAFiniteDirection) {
  // A first Gaussian draw of 0 makes ln(0) infinite, yet the direction must stay finite and of
  // unit length.
  ScriptedRandomNumberGenerator generator{0.5, 0.5, 0.0, 0.0};
  BeamSourceRandomizeDirection source(BeamGaussian, kRootCell, generator);
  const Vector3 direction = source.startDirection(10.0, 0.0, 0.0, 0.0, 0.0);
  EXPECT_TRUE(std::isfinite(direction.x) && std::isfinite(direction.z));
  EXPECT_NEAR(length(direction), 1.0, 1e-12);
}

TEST(BeamSource, BeamWithoutUsableRadiusStartsAboveTheScanPointHeadingDown) {
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  const struct {
    double radius, semiAngle;
  } cases[] = {{0.0, 0.0}, {0.0, 0.01}, {-2.0, 0.0}, {nan, 0.0}, {inf, 0.0}, {5.0, nan}, {5.0, inf}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.radius << " " << c.semiAngle);
    ScriptedRandomNumberGenerator generator;
    BeamSourceRandomizeDirection source(BeamGaussian, kRootCell, generator);
    EXPECT_EQ(source.startPoint(c.radius, c.semiAngle, 7.0, -2.0, 30.0), Vector3(7.0, -2.0, kStartPlane));
    EXPECT_EQ(source.startDirection(c.radius, c.semiAngle, 7.0, -2.0, 30.0), Vector3(0.0, 0.0, 1.0));
    EXPECT_EQ(generator.draws(), 0u);
  }
}

TEST(BeamSource, NegativeApertureRadiusIsLoggedAndThrown) {
  CapturedLog log;
  ScriptedRandomNumberGenerator generator;
  BeamSourceRandomizeDirection source(BeamGaussian, kRootCell, generator);
  // Scan point 502 nm above the start plane with a converging beam of radius 1.
  try {
    source.startPoint(1.0, 0.1, 0.0, 0.0, -1000.0);
    FAIL() << "no exception";
  } catch (const std::out_of_range& error) {
    EXPECT_EQ(std::string(error.what()), "Aperture radius smaller than zero.");
  }
  // tan(0.1) · (-502) + 1 ≈ -49.37, so the log must contain "-49.36", the first six characters of
  // std::to_string.
  const double apertureRadius = std::tan(0.1) * (-1000.0 - kStartPlane) + 1.0;
  const auto entries = log.find(3, "Aperture radius smaller than zero: ");
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_NE(entries[0].find(std::to_string(apertureRadius).substr(0, 6)), std::string::npos) << entries[0];
  EXPECT_EQ(generator.draws(), 0u);
}

TEST(BeamSource, BaseSourceStartsOnTheAxis) {
  ScriptedRandomNumberGenerator generator;
  BeamSource source(BeamGaussian, 200.0, generator);
  // Root cell 200 gives a start plane at 2 - 100 = -98, whatever the scan point.
  EXPECT_EQ(source.startPoint(10.0, 0.1, 5.0, 5.0, 0.0), Vector3(0.0, 0.0, -98.0));
  EXPECT_EQ(source.startDirection(10.0, 0.1, 5.0, 5.0, 0.0), Vector3(0.0, 0.0, 1.0));
}

TEST(BeamSource, StatisticsOfStartAndFocusPoints) {
  // 1e5 electrons; tolerances are four standard errors sqrt(p (1 - p) / N).
  const int n = 100000;
  const double radius = 20.0, x = 3.0, y = -4.0, z = 50.0;
  auto generator = createRandomNumberGenerator(RandomBoostMt19937, 12345);
  // For p = 0.25 this is about 0.0055.
  const auto tolerance = [n](double p) { return 4.0 * std::sqrt(p * (1.0 - p) / n); };

  for (int distribution : {int(BeamGaussian), int(BeamUniform), 2}) {
    SCOPED_TRACE(distribution);
    int startInHalfRadius = 0, focusInRadius = 0, focusXInRadius = 0, focusInHalfArea = 0;
    double largestStart = 0.0, largestFocus = 0.0;
    for (int i = 0; i < n; ++i) {
      // A new source for each electron is needed, since one source with unchanged parameters would
      // reuse its computed point.
      BeamSourceRandomizeDirection source(distribution, kRootCell, *generator);
      const Vector3 start = source.startPoint(radius, 0.0, x, y, z);
      const Vector3 direction = source.startDirection(radius, 0.0, x, y, z);
      ASSERT_EQ(start.z, kStartPlane);
      ASSERT_NEAR(length(direction), 1.0, 1e-12);
      const double startRadius = std::hypot(start.x - x, start.y - y);
      largestStart = std::max(largestStart, startRadius);
      // A uniform disc holds (1/2)^2 = 0.25 of its points within half its radius.
      startInHalfRadius += startRadius <= radius / 2;
      const Vector3 focus = focusOf(start, direction, z);
      const double focusRadius = std::hypot(focus.x - x, focus.y - y);
      largestFocus = std::max(largestFocus, focusRadius);
      focusInRadius += focusRadius <= radius;
      focusXInRadius += std::fabs(focus.x - x) <= radius;
      // Radius / sqrt(2) encloses half the disc's area.
      focusInHalfArea += focusRadius <= radius / std::sqrt(2.0);
    }
    // With semi-angle 0 the start points fill the disc of the beam radius.
    EXPECT_LE(largestStart, radius);
    EXPECT_GT(largestStart, 0.99 * radius);
    EXPECT_NEAR(startInHalfRadius / double(n), 0.25, tolerance(0.25));
    if (distribution == BeamGaussian) {
      // 2.5758 sigma holds 99 % of each coordinate, 1 - exp(-2.5758^2 / 2) of the radius.
      EXPECT_NEAR(focusInRadius / double(n), 0.96378, tolerance(0.96378));
      EXPECT_NEAR(focusXInRadius / double(n), 0.99, tolerance(0.99));
    } else if (distribution == BeamUniform) {
      EXPECT_LE(largestFocus, radius + 1e-9);
      EXPECT_NEAR(focusInHalfArea / double(n), 0.5, tolerance(0.5));
    } else {
      EXPECT_LT(largestFocus, 1e-9);  // a point focus
    }
  }
}

TEST(BeamSource, ConvergentBeamStartsInTheWiderAperture) {
  auto generator = createRandomNumberGenerator(RandomBoostMt19937, 7);
  const double radius = 5.0, semiAngle = 0.01, z = 100.0;
  // tan(0.01) · 598 + 5 ≈ 10.98.
  const double aperture = std::tan(semiAngle) * (z - kStartPlane) + radius;
  double largest = 0.0;
  for (int i = 0; i < 20000; ++i) {
    BeamSourceRandomizeDirection source(BeamUniform, kRootCell, *generator);
    const Vector3 start = source.startPoint(radius, semiAngle, 0.0, 0.0, z);
    largest = std::max(largest, std::hypot(start.x, start.y));
    const Vector3 focus = focusOf(start, source.startDirection(radius, semiAngle, 0.0, 0.0, z), z);
    // Although the start disc is wider, each line of flight still lands within the beam radius of
    // the scan point.
    ASSERT_LE(std::hypot(focus.x, focus.y), radius + 1e-9);
  }
  EXPECT_LE(largest, aperture);
  EXPECT_GT(largest, 0.98 * aperture);
}

// Offsets whose squares overflow (radius above about 1e154) or whose doubled radius
// does (above half the largest double) are still measured: the sampling ends.
TEST(BeamSource, HugeUniformRadiiStillAcceptAPointInTheDisc) {
  for (double radius : {1e200, 1e308}) {
    SCOPED_TRACE(radius);
    ScriptedRandomNumberGenerator generator{0.75, 0.5, 0.75, 0.5};  // (a/2, 0) twice
    BeamSourceRandomizeDirection source(BeamUniform, kRootCell, generator);
    const Vector3 start = source.startPoint(radius, 0.0, 0.0, 0.0, 0.0);
    // Four draws means that neither pair was rejected: the first pair sets the start offset and
    // the second the uniform focus.
    EXPECT_EQ(generator.draws(), 4u);
    EXPECT_DOUBLE_EQ(start.x, radius / 2);
    EXPECT_EQ(start.y, 0.0);
  }
}
