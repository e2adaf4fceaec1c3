/*
 * Stateless helpers for filling a scan point's distributions. They choose the axis limits of a
 * distribution graph and store them back into the settings, and add a finished trajectory's
 * surface radius and backscatter angle to the graphs. They also look up the sensor matrix value
 * where an exiting electron reaches the sensor. Graphs come as pointers, and null ones are
 * skipped.
 */
#include "Results/DistributionRecorders.h"

#include <cmath>

#include "Options/Matrix2D.h"
#include "Options/OptionsAdvBackSet.h"
#include "Options/OptionsDistributions.h"
#include "Results/EnergyFilter.h"
#include "Results/GraphData.h"

// Outside Fixed mode the stored limits are ignored: the range is 0 (1 on a log axis) up to
// defaultMaximum. In Fixed mode each auto limit takes that same default. Example: Fixed with
// minimum auto and maximum 50 gives 0..50 linear, or 1..50 logarithmic.
void selectDistributionRange(const DistributionRange& range, int maximumRangeMode, double defaultMaximum,
                             double& minimum, double& maximum) {
  const bool logAxis = range.logarithmic != 0;
  if (maximumRangeMode != RangeFixed) {
    minimum = logAxis ? 1.0 : 0.0;
    maximum = defaultMaximum;
  } else {
    minimum = DistributionRange::isAuto(range.minimum) ? (logAxis ? 1.0 : 0.0) : range.minimum;
    maximum = DistributionRange::isAuto(range.maximum) ? defaultMaximum : range.maximum;
  }
  // Example: minimum 60 and maximum 40 give 0..89; on a log axis the step below then turns the 0
  // into 1.
  if (maximum <= minimum) {
    minimum = 0.0;
    maximum = 89.0;
  }
  if (logAxis) {
    if (minimum == 0) minimum = 1.0;
    if (maximum == 0) maximum = 1.0;
  }
}

// Auto limits are never overwritten, so they keep following the default at the next selection;
// outside Fixed mode nothing is written.
void writeBackDistributionRange(DistributionRange& range, int maximumRangeMode, double minimum, double maximum) {
  if (maximumRangeMode != RangeFixed) return;
  if (!DistributionRange::isAuto(range.maximum) && range.maximum != maximum) range.maximum = maximum;
  if (!DistributionRange::isAuto(range.minimum) && range.minimum != minimum) range.minimum = minimum;
}

void computeDistributionRange(DistributionRange& range, int maximumRangeMode, double defaultMaximum,
                              double& minimum, double& maximum) {
  selectDistributionRange(range, maximumRangeMode, defaultMaximum, minimum, maximum);
  writeBackDistributionRange(range, maximumRangeMode, minimum, maximum);
}

void recordSurfaceRadius(GraphData* surfaceRadius, GraphData* surfaceRadiusEnergy,
                         const RecordedTrajectory& trajectory) {
  if (!trajectory.hasPointInMaterial || !trajectory.backscattered) return;
  // The radial extent measured from the z axis, not from the beam position.
  const double r = std::sqrt(trajectory.materialX * trajectory.materialX + trajectory.materialY * trajectory.materialY);
  if (surfaceRadius) surfaceRadius->add(r, 1.0);
  if (surfaceRadiusEnergy) surfaceRadiusEnergy->add(r, trajectory.materialEnergy);
}

void recordBackscatterAngle(const RecordedTrajectory& trajectory, double angle, double sensorWeight,
                            GraphData* backscatteredAngle, GraphData* detectedBackscatteredAngle,
                            const OptionsAdvBackSet& sensor) {
  if (!trajectory.backscattered) return;
  const double a = std::fabs(90.0 - angle);
  if (backscatteredAngle) backscatteredAngle->add(a, 1.0);
  if (!sensor.useSensor) return;
  double w = sensorWeight;
  if (sensor.filterByEnergy) {
    // The filter is looked up at sensorWeight times the exit energy, and its transmission then
    // scales the weight. An energy outside the filter window leaves the trajectory out of the
    // detected graph.
    const std::optional<double> transmission = energyFilterTransmission(sensor, sensorWeight * trajectory.exitEnergy);
    if (!transmission) return;
    w = sensorWeight * *transmission;
  }
  if (detectedBackscatteredAngle) detectedBackscatteredAngle->add(a, w);
}

double sensorEfficiency(const Matrix2D& matrix, double x, double y, double u, double v, double elevation,
                        double azimuth, double divisionX, double divisionY, double workingDistance) {
  // d is the horizontal offset to the sensor. Example: working distance 10 at elevation π/4 gives
  // d = 10, split over x and y by the azimuth.
  const double d = workingDistance / std::fabs(std::tan(elevation));
  double dxTerm = d * std::cos(azimuth);
  double dyTerm = d * std::sin(azimuth);
  if (u < 0) dxTerm = -dxTerm;
  if (v < 0) dyTerm = -dyTerm;
  const double cellsX = (x + dxTerm) / divisionX;
  const double cellsY = (y + dyTerm) / divisionY;
  // Tested before any conversion: an exit along the surface puts the sensor at
  // infinity, an undefined azimuth gives NaN; neither finds a cell.
  if (!std::isfinite(cellsX) || !std::isfinite(cellsY)) return 0.0;
  constexpr double kOffset = 51;
  // X picks the row, Y the column.
  const double i = std::trunc(cellsX) + kOffset;
  const double j = std::trunc(cellsY) + kOffset;
  if (!(i >= 0 && i <= 100 && j >= 0 && j <= 100)) return 0.0;
  const size_t r = static_cast<size_t>(i);
  const size_t c = static_cast<size_t>(j);
  // A sensor enabled without a loaded matrix holds fewer cells than the lookup reaches.
  if (r >= matrix.values.size() || c >= matrix.values[r].size()) return 0.0;
  return matrix.values[r][c];
}
