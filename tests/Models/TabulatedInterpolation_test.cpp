/*
 * Tests three interpolation helpers. bracketLow picks the lower index of the table pair that
 * surrounds a value. tableInterpolate maps a probability onto an angle through the x and y columns
 * of a CrossSectionInfo record. interpolateEnergy interpolates a value between two energies on a
 * linear or a log-log scale.
 */
#include "Models/TabulatedInterpolation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Models/CrossSections/CrossSectionInfo.h"

TEST(TabulatedInterpolation, BracketsByTheFirstGreaterEntryAndUsesTheEndPairsOutside) {
  const std::vector<double> table = {1.0, 2.0, 4.0, 8.0};
  const struct {
    double value;
    std::size_t lo;
  } cases[] = {{-5.0, 0}, {0.5, 0}, {1.0, 0}, {1.5, 0}, {2.0, 1}, {3.9, 1}, {4.0, 2}, {7.0, 2}, {8.0, 2}, {100.0, 2}};
  for (const auto& c : cases) EXPECT_EQ(bracketLow(table, c.value), c.lo) << c.value;
  const std::vector<double> two = {0.0, 1.0};
  for (double value : {-1.0, 0.0, 0.5, 1.0, 2.0}) EXPECT_EQ(bracketLow(two, value), 0u) << value;
}

TEST(TabulatedInterpolation, RecordAngleIsLinearInProbability) {
  CrossSectionInfo record;
  record.x = {0.0, 0.25, 1.0, 1.0};  // a flat run of x at the end
  record.y = {0.0, 0.5, 2.0, 3.0};
  // Take r 0.625. It lies between x 0.25 and x 1.0, halfway along since (0.625 - 0.25) / 0.75 =
  // 0.5. So theta = 0.5 + 0.5 * 1.5 = 1.25.
  const struct { double r, theta; } cases[] = {{0.0, 0.0}, {0.125, 0.25}, {0.25, 0.5}, {0.625, 1.25}, {0.999, 1.998}};
  for (const auto& c : cases) EXPECT_NEAR(tableInterpolate(record, c.r), c.theta, 1e-12) << c.r;
}

TEST(TabulatedInterpolation, EnergyScales) {
  const struct {
    double e, e0, e1, f0, f1;
    EnergyScale scale;
    double expected;
  } cases[] = {
      {2.0, 1.0, 4.0, 1.0, 16.0, EnergyScale::LogLog, 4.0},  // f = E^2
      {2.0, 1.0, 4.0, 1.0, 16.0, EnergyScale::Linear, 6.0},
      {8.0, 1.0, 4.0, 1.0, 16.0, EnergyScale::LogLog, 64.0},  // extrapolated
      {2.0, 1.0, 4.0, 0.0, 3.0, EnergyScale::LogLog, 1.0},    // a zero value: linear for this call
      {2.0, 1.0, 4.0, -3.0, 3.0, EnergyScale::LogLog, -1.0},
  };
  // Log-log example: 1 and 16 at energies 1 and 4 fit f = E^2, giving 4 at E = 2 and 64 at E = 8.
  // With a zero or negative value the call falls back to linear, so (0, 3) gives 0 + 3/3 = 1 and
  // (-3, 3) gives -3 + 6/3 = -1.
  for (const auto& c : cases) EXPECT_NEAR(interpolateEnergy(c.e, c.e0, c.e1, c.f0, c.f1, c.scale), c.expected, 1e-12);
}
