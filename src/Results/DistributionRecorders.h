#pragma once
// Turning the distribution settings and one finished trajectory into entries of a
// scan point's distributions.

#include "Options/DistributionRange.h"

class GraphData;
class OptionsAdvBackSet;
struct Matrix2D;

// The values of a finished electron trajectory that the recorders read.
struct RecordedTrajectory {
  bool backscattered = false;
  // The last point of the trajectory inside material (a region with at least one
  // element); absent when every point lies in vacuum.
  bool hasPointInMaterial = false;
  double materialX = 0.0;  // nm
  double materialY = 0.0;  // nm
  double materialEnergy = 0.0;  // keV
  // Energy of the trajectory's last point, keV.
  double exitEnergy = 0.0;
};

// The axis limits of a distribution graph; reads the settings only, so workers can
// call it on shared options.
void selectDistributionRange(const DistributionRange& range, int maximumRangeMode, double defaultMaximum,
                             double& minimum, double& maximum);
// In "Fixed" mode, stored limits (other than "auto") that differ from the selected
// ones take them. Changes shared options: run it once, before the workers start or
// under the simulation's lock.
void writeBackDistributionRange(DistributionRange& range, int maximumRangeMode, double minimum, double maximum);
// Both of the above.
void computeDistributionRange(DistributionRange& range, int maximumRangeMode, double defaultMaximum,
                              double& minimum, double& maximum);

// A backscattered trajectory with a point in material adds its distance from the z
// axis with weight 1 to surfaceRadius and with that point's energy to
// surfaceRadiusEnergy. Null graphs are skipped.
void recordSurfaceRadius(GraphData* surfaceRadius, GraphData* surfaceRadiusEnergy, const RecordedTrajectory& trajectory);

// A backscattered trajectory adds |90 - angle| (angle in degrees from +z) to
// backscatteredAngle and, with the sensor on, with the sensor weight (through the
// energy filter when it is on) to detectedBackscatteredAngle. Null graphs are skipped.
void recordBackscatterAngle(const RecordedTrajectory& trajectory, double angle, double sensorWeight,
                            GraphData* backscatteredAngle, GraphData* detectedBackscatteredAngle,
                            const OptionsAdvBackSet& sensor);

// The sensor matrix value where an electron leaving at (x, y) (mm) with direction
// cosines u, v reaches the sensor plane; 0 outside the matrix, for a matrix smaller
// than the indices reached, or when the position is not finite.
double sensorEfficiency(const Matrix2D& matrix, double x, double y, double u, double v, double elevation,
                        double azimuth, double divisionX, double divisionY, double workingDistance);
