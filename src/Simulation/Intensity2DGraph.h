#pragma once
// The intensity profile of a scan: one chosen result value per scan point, laid
// along the in-plane distance from the first point, and its text table. Points
// that hold no result (a run stopped before them, or failed on them) are left out:
// a zero there would read as a measurement.

#include <string>
#include <utility>
#include <vector>

#include "Results/GraphData.h"
#include "Results/IntensityType.h"

class DisplaySettings;
class IntensityScanSource;
class OptionsGraph;
class OptionsIntensity;
class QuivexUIMessageInterface;
class scan_point;
class simulation_options;

struct IntensityValueSelector {
  int32_t type = IntensityBackscattered;
  bool normalise = false;
  QuivexUIMessageInterface* ui = nullptr;
};

class Intensity2DGraph : public GraphData {
 public:
  // Keeps pointers to the settings' intensity and graph options and to the
  // simulation; builds at once.
  Intensity2DGraph(const DisplaySettings& settings, IntensityScanSource& simulation, QuivexUIMessageInterface* ui);
  Intensity2DGraph(const OptionsIntensity& intensity, const OptionsGraph* graph, IntensityScanSource& simulation,
                   QuivexUIMessageInterface* ui);

  void build() override;
  // Creates the file only for format '\n'.
  void writeFile(const std::string& path, char format) const override;
  // Header, then one line per scan point shown: x, y, z, value. Throws {12, ""} when
  // the simulation no longer holds the points the graph was built from.
  void toText(std::string& text) const override;

  // The scan points the last build left out because they hold no result.
  size_t pointsWithoutResult() const { return pointsWithoutResult_; }
  // Points left out lie between bin and the one before it in the scan.
  bool gapBefore(unsigned bin) const override;
  // From the scan's first point to its farthest, whether or not the points at the ends
  // hold a result.
  std::pair<double, double> axisSpan() const override;

  // The selected value of one point; 0 for a point that is not done (callers that
  // show values leave such points out). Values that must be brought up to date
  // first are taken through the source's swap manager (directly when there is none).
  static double pointValue(const IntensityValueSelector& selector, scan_point& point, IntensityScanSource* source);

 private:
  IntensityScanSource* simulation_;
  const OptionsIntensity* intensity_;
  const simulation_options* options_;
  const OptionsGraph* graph_;
  QuivexUIMessageInterface* ui_;
  // Where each bin's point stands in the simulation's collection, and how many
  // points the collection held, at the last build.
  std::vector<size_t> shownPoints_;
  size_t builtFromPoints_ = 0;
  double scanLength_ = 0.0;
  size_t pointsWithoutResult_ = 0;
};

// Strict orderings of (x, y, z) positions for the rows and columns of an image.
bool lessByYThenX(const double a[3], const double b[3]);
bool lessByZThenX(const double a[3], const double b[3]);
bool lessByZThenY(const double a[3], const double b[3]);
