#pragma once
// The intensity map of a scan whose points do not lie on one line: one result value
// per scan point on the grid of the scan's distinct in-plane coordinates, as a text
// table, a 32-bit floating-point TIFF image and a surface mesh for the display.

#include <array>
#include <cstdint>
#include <optional>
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
// second-axis coordinate of the scan plane, firsts[i] and seconds[j]. Coordinates that
// lie far closer together than the scan's spacing may share one line (at their mean)
// when the grid of the distinct coordinates would be too large for the scan.
struct IntensityImageRecord {
  Matrix2D values;
  std::vector<double> firsts;
  std::vector<double> seconds;
  // Scan points on the map that hold no result (not a number in values).
  int pointsWithoutResult = 0;
  // The scan's distinct positions.
  int positions = 0;
  // False when the points lie on no grid of at most a few cells per point: values is
  // then empty, and nx and ny count the distinct coordinates such a grid would need.
  bool onGrid = true;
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
  // codes do nothing. A file that cannot be written throws {3, path}, the old one kept;
  // points on no grid throw {2, tableRefusal()} and write nothing; a file that holds a
  // simulation is refused ({5, simulationFileRefusal}) before anything is written.
  void exportTo(const std::string& path, char code) const;
  // Appends the text table of the held grid, headed by the grid's coordinates; throws
  // {2, tableRefusal()} when the points lie on no grid.
  void writeText(std::string& text) const;
  // Why the held map has no table or image (its points lie on no grid), with the
  // counts; empty when it has them.
  std::string tableRefusal() const;
  // One strip of 32-bit floats, row j for the j-th second-axis coordinate. Throws
  // {3, path} when the file cannot be written.
  static void writeTiff(const std::string& path, const IntensityImageRecord& record);
  // Rebuilds the grid and appends the surface over it through every scan point that
  // holds a result, heights scaled from the colour limits to 0 (bottom) and 1 (top) and
  // never below 0. The limits come from those points; where the grid has no value (no
  // point there, or a point without a result) the surface has a hole rather than the
  // bottom colour. Points on no grid, or a grid whose surface would take more than
  // about a gigabyte, are drawn as flat tiles, one per point; when even those would not
  // fit in the memory available, throws {2, the count and the memory} and adds nothing.
  void buildSurfaceMesh(TriangleList& triangles);

  // Memory the map may take in place of the system's figure (nothing: the system's).
  static void setAvailableMemoryForTesting(std::optional<uint64_t> bytes);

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
  // Sorted by second, then first coordinate; the first point at each position.
  static std::vector<Sample> distinctPositions(const std::vector<Sample>& list);
  void fillGrid(const std::vector<Sample>& placed, IntensityImageRecord& record) const;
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
