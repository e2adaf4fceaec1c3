#pragma once
// The intensity map of a scan whose points do not lie on one line: one result value
// per scan point on the grid of the scan's distinct in-plane coordinates, as a text
// table, a 32-bit floating-point TIFF image and a surface mesh for the display.

#include <array>
#include <string>
#include <vector>

#include "Displays/PointGridMesher.h"
#include "Options/Matrix2D.h"

class DisplaySettings;
class IntensityScanSource;
class OptionsGraph;
class OptionsIntensity;
class OptionsMicroscope;
class QuivexUIMessageInterface;

// The grid: values[i][j] belongs to the i-th smallest first-axis and the j-th smallest
// second-axis coordinate of the scan plane, firsts[i] and seconds[j].
struct IntensityImageRecord {
  Matrix2D values;
  std::vector<double> firsts;
  std::vector<double> seconds;
  // Scan points on the grid that hold no result (not a number in values).
  int pointsWithoutResult = 0;
  int nx = 0;
  int ny = 0;
  double firstMin = 0.0;
  double secondMin = 0.0;
  double firstMax = 0.0;
  double secondMax = 0.0;
};

class IntensityImage {
 public:
  // Keeps pointers to the settings' intensity and graph options and to the simulation;
  // builds the grid at once.
  IntensityImage(const DisplaySettings& settings, IntensityScanSource& simulation, QuivexUIMessageInterface* ui);
  IntensityImage(const OptionsIntensity& intensity, const OptionsGraph* graph, IntensityScanSource& simulation,
                 QuivexUIMessageInterface* ui);

  // The simulation's scan points laid on their grid; not a number where the scan has
  // no point (an irregular scan) or where its point holds no result (its run stopped
  // or failed before it): no value that reads as measured. A second point at a taken
  // position is left out.
  void buildGrid(IntensityImageRecord& record) const;
  // '*': a TIFF of a freshly built grid; '\n': the text table of the held grid. Other
  // codes do nothing. A file that cannot be written throws {3, path}, the old one kept.
  void exportTo(const std::string& path, char code) const;
  // Appends the text table of the held grid, headed by the grid's coordinates.
  void writeText(std::string& text) const;
  // One strip of 32-bit floats, row j for the j-th second-axis coordinate. Throws
  // {3, path} when the file cannot be written.
  static void writeTiff(const std::string& path, const IntensityImageRecord& record);
  // Rebuilds the grid and appends the surface over it through every scan point that
  // holds a result, heights scaled from the colour limits to 0 (bottom) and 1 (top) and
  // never below 0. The limits come from those points; where the grid has no value (no
  // point there, or a point without a result) the surface has a hole rather than the
  // bottom colour.
  void buildSurfaceMesh(TriangleList& triangles);

  const IntensityImageRecord& image() const { return image_; }
  // Colour limits and the largest height of the last mesh build.
  double minimumValue() const { return minimum_; }
  double maximumValue() const { return maximum_; }
  double largestHeight() const { return largestHeight_; }

 private:
  struct Sample {
    double first;
    double second;
    double value;
    bool hasResult;
  };
  std::vector<Sample> samples() const;
  void fillGrid(const std::vector<Sample>& samples, IntensityImageRecord& record) const;
  int scanPlane() const;

  const OptionsMicroscope* microscope_;
  const OptionsIntensity* intensity_;
  const OptionsGraph* graph_;
  IntensityScanSource* simulation_;
  IntensityImageRecord image_;
  QuivexUIMessageInterface* ui_;
  double minimum_ = 0.0;
  double maximum_ = 0.0;
  double largestHeight_ = 0.0;
};

// Number of entries of the map's colour scale.
inline constexpr int kIntensityColourEntries = 32;
// The colour scale as red, green, blue floats per entry. "Rainbow" interpolates the
// theme's stops, adding stops at both ends to the theme when it lacks them; stops
// outside the scale are not used. "Black and White" is a grey ramp.
std::array<float, 3 * kIntensityColourEntries> intensityColourTable(OptionsIntensity& intensity);
