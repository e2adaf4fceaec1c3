#pragma once
// Measures a line-scan profile (one peak or step between two flat regions):
// plateau means and noise, maximum, full width at half maximum, 10 %-90 % edge
// widths and signal-to-noise ratio. The analysis smooths the profile it is given:
// afterwards the plateaus hold their means and the edges and the top hold the
// values of low-degree polynomial fits, which is what the exported table shows.

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

class GraphData;
class OptionsMicroscope;

struct IntensityProfileAnalysis {
  // Filled by the caller: the profile (read and overwritten) and the simulation's
  // in-force microscope, whose scan-point spacing is the unit of the widths.
  GraphData* graph = nullptr;
  const OptionsMicroscope* microscope = nullptr;

  // Not-a-number until the analysis sets them, so a result of -2 is written as
  // "nan" rather than as whatever the memory held.
  double meanLeft = std::numeric_limits<double>::quiet_NaN();
  double meanRight = std::numeric_limits<double>::quiet_NaN();
  double level = std::numeric_limits<double>::quiet_NaN();
  double noiseLeft = std::numeric_limits<double>::quiet_NaN();
  double noiseRight = std::numeric_limits<double>::quiet_NaN();
  double noise = std::numeric_limits<double>::quiet_NaN();
  double max = std::numeric_limits<double>::quiet_NaN();
  double snr = std::numeric_limits<double>::quiet_NaN();
  double fwhmLeft = std::numeric_limits<double>::quiet_NaN();
  double fwhmRight = std::numeric_limits<double>::quiet_NaN();
  double radiusLeft = std::numeric_limits<double>::quiet_NaN();
  double radiusRight = std::numeric_limits<double>::quiet_NaN();
};

// Analyses record.graph's values with record.microscope's scan-point spacing,
// writes the smoothed profile back into the graph and recomputes its statistics.
// Returns 0, or -2 when a smoothing fit failed (then only noiseLeft and noiseRight
// are set, the other results stay not-a-number). Raises quivex_error code 12 for
// a profile with no value of at least 0 (empty or all negative) and for a profile
// of one or two values; whatever the analysis had changed by then is written back.
int analyseIntensityProfile(IntensityProfileAnalysis& record);

// Smooths values[start..end] in place with a polynomial of the given degree;
// false when the fit failed (see fitPolynomial).
using ProfileFit = std::function<bool(std::vector<double>& values, std::size_t start, std::size_t end, int degree)>;

// The same analysis on the profile values themselves (scan-point order), smoothed
// in place; spacing is the distance between neighbouring scan points. The
// record's graph and microscope are not used. `fit` smooths the stretches
// (fitPolynomial when empty); it is replaceable so a failing fit can be shown.
int analyseIntensityProfile(std::vector<double>& values, double spacing, IntensityProfileAnalysis& record,
                            const ProfileFit& fit = ProfileFit());
