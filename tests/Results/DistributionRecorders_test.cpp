/*
 * Tests the free functions that fill distribution graphs. selectDistributionRange picks axis
 * limits per range mode without touching the shared settings, while computeDistributionRange picks
 * the same limits and writes corrected stored ones back. The recorders add backscattered
 * trajectories to surface-radius and angle graphs, and the angle recorder can also fill a
 * detected-angle graph weighted by an energy filter. energyFilterTransmission interpolates the
 * filter table over its energy window, and sensorEfficiency looks up a cell of a sensor matrix
 * from the exit point and direction.
 */
#include "Results/DistributionRecorders.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "Options/Matrix2D.h"
#include "Options/OptionsAdvBackSet.h"
#include "Options/OptionsDistributions.h"
#include "Results/EnergyFilter.h"
#include "Results/GraphData.h"

namespace {

// A stored limit equal to this value is left to the automatic choice.
constexpr double kAuto = kAutoRangeLimit;

TEST(DistributionRecorders, RangeSelection) {
  struct Case {
    const char* name;
    int mode, logarithmic;
    double storedMin, storedMax, defaultMax;
    double min, max;
    double storedMinAfter, storedMaxAfter;
  };
  // Fixed mode uses the stored limits where set and the default maximum where auto, and inverted
  // limits fall back to 0..89. On a log axis an auto or zero minimum becomes 1. Simulated and
  // Kanaya-Okayama modes ignore the stored limits and use 0 (1 on a log axis) up to the default,
  // and a zero default falls back to 89.
  const Case cases[] = {
      {"fixed, both auto", RangeFixed, 0, kAuto, kAuto, 500, 0, 500, kAuto, kAuto},
      {"fixed, inverted limits are corrected and written back", RangeFixed, 0, 100, 50, 500, 0, 89, 0, 89},
      {"fixed, stored limits used", RangeFixed, 0, 10, 300, 500, 10, 300, 10, 300},
      {"fixed, auto minimum on a log axis", RangeFixed, 1, kAuto, 300, 500, 1, 300, kAuto, 300},
      {"fixed, zero minimum on a log axis becomes 1", RangeFixed, 1, 0, 300, 500, 1, 300, 1, 300},
      {"simulated, default maximum", RangeSimulated, 0, 10, 300, 500, 0, 500, 10, 300},
      {"simulated, zero default", RangeSimulated, 0, kAuto, kAuto, 0, 0, 89, kAuto, kAuto},
      {"simulated, zero default on a log axis", RangeSimulated, 1, kAuto, kAuto, 0, 1, 89, kAuto, kAuto},
      {"Kanaya-Okayama, log axis", RangeKanayaOkayama, 1, kAuto, kAuto, 250, 1, 250, kAuto, kAuto},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DistributionRange range;
    range.logarithmic = c.logarithmic;
    range.minimum = c.storedMin;
    range.maximum = c.storedMax;
    double minimum = -7, maximum = -7;
    // The selection alone never changes the settings the workers share.
    const DistributionRange before = range;
    selectDistributionRange(range, c.mode, c.defaultMax, minimum, maximum);
    EXPECT_EQ(range.minimum, before.minimum);
    EXPECT_EQ(range.maximum, before.maximum);
    EXPECT_EQ(minimum, c.min);
    EXPECT_EQ(maximum, c.max);
    minimum = maximum = -7;
    computeDistributionRange(range, c.mode, c.defaultMax, minimum, maximum);
    EXPECT_EQ(minimum, c.min);
    EXPECT_EQ(maximum, c.max);
    EXPECT_EQ(range.minimum, c.storedMinAfter);
    EXPECT_EQ(range.maximum, c.storedMaxAfter);
  }
}

// The material point and exit energy are the same value, so a test reads whichever one the
// recorder uses.
RecordedTrajectory backscatteredAt(double x, double y, double energy) {
  RecordedTrajectory t;
  t.backscattered = true;
  t.hasPointInMaterial = true;
  t.materialX = x;
  t.materialY = y;
  t.materialEnergy = energy;
  t.exitEnergy = energy;
  return t;
}

TEST(DistributionRecorders, SurfaceRadiusFromTheZAxis) {
  // Radius is taken in x, y only: sqrt(3² + 4²) = 5, which lands in bin 5 of the 0..10 axis with
  // 11 bins. The energy graph adds the trajectory's energy, 2.5.
  GraphData hits(11, 0, 0, "Surface Radius of BE", "Radius (nm)", "Hits (Normalized) / nm\xC2\xB2", 0, 10);
  GraphData energy(11, 0, 0, "Energy of Surface Radius of BE", "Radius (nm)", "KeV / nm\xC2\xB2", 0, 10);
  recordSurfaceRadius(&hits, &energy, backscatteredAt(3, 4, 2.5));
  EXPECT_EQ(hits.at(5), 1.0);
  EXPECT_EQ(energy.at(5), 2.5);

  RecordedTrajectory vacuumOnly = backscatteredAt(1, 0, 1);
  vacuumOnly.hasPointInMaterial = false;
  RecordedTrajectory transmitted = backscatteredAt(1, 0, 1);
  transmitted.backscattered = false;
  // A trajectory with no point in material or not backscattered adds nothing, so addCount stays at
  // the single earlier hit.
  for (const RecordedTrajectory& t : {vacuumOnly, transmitted}) recordSurfaceRadius(&hits, &energy, t);
  EXPECT_EQ(hits.addCount, 1u);
  EXPECT_EQ(energy.addCount, 1u);
  // Null graphs are allowed and the call simply records nothing.
  recordSurfaceRadius(nullptr, nullptr, backscatteredAt(1, 1, 1));
}

OptionsAdvBackSet sensorWithFilter(double lower, double upper) {
  OptionsAdvBackSet s;
  s.useSensor = 1;
  s.filterByEnergy = 1;
  s.filterMinimumEnergy = lower;
  s.filterMaximumEnergy = upper;
  // Entry k holds k/100, so a case can read which entry a lookup used straight from the result.
  for (int k = 0; k < OptionsAdvBackSet::kFilterValueCount; ++k) s.filterValues[k] = k / 100.0;
  return s;
}

TEST(DistributionRecorders, EnergyFilterInterpolatesBetweenEntries) {
  auto sensor = sensorWithFilter(0, 10);
  for (double& v : sensor.filterValues) v = 0;
  sensor.filterValues[51] = 1;
  sensor.filterValues[100] = 0.75;
  struct Case {
    const char* name;
    double energy;
    std::optional<double> transmission;
  };
  // Over 0..10 keV each entry is 0.1 keV wide. 5.05 sits half way between entry 50 (0) and entry
  // 51 (1), giving 0.5. The upper end reads the last entry, while energies outside the window or
  // NaN give no value.
  const Case cases[] = {
      {"half way between entries 50 and 51", 5.05, 0.5},
      {"on entry 51", 5.1, 1.0},
      {"upper end reads the last entry", 10, 0.75},
      {"lower end", 0, 0.0},
      {"below the window", -0.001, std::nullopt},
      {"above the window", 10.001, std::nullopt},
      {"not a number", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<double> got = energyFilterTransmission(sensor, c.energy);
    ASSERT_EQ(got.has_value(), c.transmission.has_value()) << c.name;
    if (got) {
      EXPECT_NEAR(*got, *c.transmission, 1e-9) << c.name;
    }
  }
  // A window of zero width (the reset values) is not 0/0.
  auto closed = sensorWithFilter(0, 0);
  // With a zero-width window, energy 0 reads entry 0 directly.
  closed.filterValues[0] = 0.4;
  ASSERT_TRUE(energyFilterTransmission(closed, 0).has_value());
  EXPECT_EQ(*energyFilterTransmission(closed, 0), 0.4);
}

TEST(DistributionRecorders, BackscatterAngleAndDetectedAngle) {
  auto makeGraph = [] { return GraphData(91, 0, 0, "Backscattered Angle", "Angle (degree)", "Hits (Normalized)", 0, 90); };
  struct Case {
    const char* name;
    bool useSensor, filter;
    double angle, weight, exitEnergy;
    int angleBin;
    double detected;  // NaN: no detected entry
  };
  const double none = std::numeric_limits<double>::quiet_NaN();
  // The angle bin is the distance from 90 degrees, so 60 and 120 both land in bin 30. The filter
  // input is weight x exit energy: 0.4 x 5 = 2 keV gives 0.2, 4 x 5 = 20 keV is outside, and 2 x 5
  // = 10 keV reads the last entry, 1.0. The detected entry is the weight times that transmission,
  // or the bare weight without a filter.
  const Case cases[] = {
      {"sensor off", false, false, 120, 0.5, 5, 30, none},
      {"sensor without filter", true, false, 60, 0.5, 5, 30, 0.5},
      // The filter sees weight x energy = 2 keV of a 0..10 keV window: T = 0.2.
      {"filter inside its window", true, true, 135, 0.4, 5, 45, 0.4 * 0.2},
      {"filter outside its window", true, true, 135, 4, 5, 45, none},
      {"filter at its upper energy", true, true, 90, 2, 5, 0, 2 * 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sensor = sensorWithFilter(0, 10);
    sensor.useSensor = c.useSensor;
    sensor.filterByEnergy = c.filter;
    GraphData angle = makeGraph(), detected = makeGraph();
    RecordedTrajectory t = backscatteredAt(0, 0, 1);
    t.exitEnergy = c.exitEnergy;
    recordBackscatterAngle(t, c.angle, c.weight, &angle, &detected, sensor);
    // The angle graph always gains 1.0 per trajectory, whatever its weight or the sensor settings.
    EXPECT_EQ(angle.at(static_cast<unsigned>(c.angleBin)), 1.0);
    if (std::isnan(c.detected)) {
      EXPECT_EQ(detected.addCount, 0u);
    } else {
      EXPECT_EQ(detected.addCount, 1u);
      EXPECT_NEAR(detected.at(static_cast<unsigned>(c.angleBin)), c.detected, 1e-12);
    }
  }

  // Only backscattered trajectories are recorded.
  GraphData angle = makeGraph();
  // A default trajectory is not backscattered, and the null detected graph is never touched.
  RecordedTrajectory transmitted;
  recordBackscatterAngle(transmitted, 30, 1, &angle, nullptr, sensorWithFilter(0, 10));
  EXPECT_EQ(angle.addCount, 0u);
}

TEST(DistributionRecorders, SensorEfficiencyLookup) {
  OptionsAdvBackSet full;
  full.sensorMatrix = Matrix2D(101, 101, 0.0);
  for (int r = 0; r < 101; ++r)
    for (int c = 0; c < 101; ++c) full.sensorMatrix.values[r][c] = r * 1000 + c;
  const Matrix2D& m = full.sensorMatrix;
  // At an elevation this close to vertical the shift along the azimuth is negligible, so only x
  // and y choose the cell.
  const double up = std::atan(1e6);  // nearly straight up: the sensor is right above
  struct Case {
    const char* name;
    double x, y, u, v, elevation, azimuth;
    double expected;
  };
  const double pi4 = M_PI / 4;
  // The exit point is shifted by working distance / tan(elevation) along the azimuth, with the
  // sign flipped when u or v is negative. A point past the last row still reads row 100, while one
  // beyond the matrix, an exit along the surface or a NaN azimuth reads 0.
  const Case cases[] = {
      {"exit near the axis, straight up", 0.5, -0.5, 1e-6, 1e-6, up, pi4, 51 * 1000 + 51},
      {"x picks the row", 3.5, 0, 1e-6, 1e-6, up, pi4, 54 * 1000 + 51},
      {"y picks the column", 0, -2.5, 1e-6, 1e-6, up, pi4, 51 * 1000 + 49},
      // Elevation 45 degrees, working distance 10: d = 10; azimuth 0 along +x.
      {"d along +x", 0, 0, 1, 0, pi4, 0, 61 * 1000 + 51},
      {"d negated for u < 0", 0, 0, -1, 0, pi4, 0, 41 * 1000 + 51},
      {"d negated for v < 0", 0, 0, 0.1, -1, pi4, M_PI / 2, 51 * 1000 + 41},
      {"past the last row", 49.5, 0, 1e-6, 1e-6, up, pi4, 100 * 1000 + 51},
      {"outside the matrix", 50.5, 0, 1e-6, 1e-6, up, pi4, 0},
      {"exit along the surface", 0, 0, 1, 0, 0, 0, 0},
      {"undefined azimuth", 0, 0, 0, 0, pi4, std::nan(""), 0},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(sensorEfficiency(m, c.x, c.y, c.u, c.v, c.elevation, c.azimuth, 1.0, 1.0, 10.0), c.expected, 1e-9)
        << c.name;

  // A sensor switched on without a loaded matrix finds no cell.
  EXPECT_EQ(sensorEfficiency(Matrix2D(), 0, 0, 1e-6, 1e-6, up, pi4, 1, 1, 10), 0.0);
  // A matrix too small to hold the looked-up cell gives 0; at 52 x 52 the cell exists and reads
  // 1.0.
  EXPECT_EQ(sensorEfficiency(Matrix2D(52, 3, 1.0), 0, 0, 1e-6, 1e-6, up, pi4, 1, 1, 10), 0.0);
  EXPECT_EQ(sensorEfficiency(Matrix2D(52, 52, 1.0), 0, 0, 1e-6, 1e-6, up, pi4, 1, 1, 10), 1.0);
}

}  // namespace
