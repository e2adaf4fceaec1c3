#pragma once
// The differential cross section on a fine polar-angle grid, its cumulative
// distribution and the inverse cumulative distribution used to sample the angle.

#include <vector>

#include "ScatteringAmplitudes.h"

namespace partial_wave {

struct AngularDistribution {
  std::vector<double> theta;       // radians, 0 .. pi
  std::vector<double> dcs;         // bohr^2/sr at theta
  std::vector<double> cumulative;  // P(theta), 0 .. 1
  double integratedCrossSection = 0.0;  // 2 pi int dcs sin, bohr^2
  double transportCrossSection = 0.0;   // 2 pi int (1 - cos) dcs sin, bohr^2

  // Angle below which a fraction P of the events scatter (linear in the fine table).
  double quantile(double P) const;
};

// Tabulates the distribution on a grid that is logarithmic from 1e-7 rad to 0.2 rad and
// uniform above; integrals by Simpson's rule on each interval.
AngularDistribution tabulateAngularDistribution(const ScatteringAmplitudes& amplitudes);

// A subset of the (P, theta) pairs of the fine table, including both ends, such that
// linear interpolation of theta in P between kept pairs reproduces every dropped pair
// within absTolerance + relTolerance * theta.
void inverseCumulative(const AngularDistribution& distribution, double relTolerance, double absTolerance,
                       std::vector<double>& probability, std::vector<double>& angle);

}  // namespace partial_wave
