#include "Displays/IntensityImage.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <utility>
#include <sstream>
#include <string>
#include <vector>

#include "Options/OptionsGraph.h"
#include "Options/OptionsIntensity.h"
#include "Results/IntensityType.h"
#include "support/ErrorCode.h"
#include "support/FakeIntensitySource.h"
#include "support/TempDir.h"

namespace {

// Done points whose value (backscattered count, coefficient or absorbed energy) is
// chosen directly.
class FakeScan : public FakeIntensitySource {
 public:
  scan_point& add(double x, double y, double z, double value) {
    scan_point& p = addPoint(x, y, z);
    p.state = ScanPointDone;
    p.electronsDone = 100;
    p.results.backscatteredCount = static_cast<int32_t>(value);
    p.results.backscatteredCoefficient = value;
    p.results.regionDeposits[1] = RegionDeposit{1, value, value};
    return p;
  }
  void setPlane(int32_t plane) {
    owner.options.microscope.advancedBeamSettings = 1;
    owner.options.microscope.scanningMode = plane;
  }
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The one strip of a floating-point image, row by row; empty when it cannot be read.
std::vector<float> tiffSamples(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return {};
  uint32_t width = 0, length = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
  std::vector<float> samples(static_cast<size_t>(width) * length);
  const tmsize_t bytes = static_cast<tmsize_t>(samples.size() * sizeof(float));
  if (TIFFReadEncodedStrip(tif, 0, samples.data(), bytes) != bytes) samples.clear();
  TIFFClose(tif);
  return samples;
}

// A 3 x 2 raster in the XY plane, x 0 to 20, y 0 to 10; the value at (10 i, 10 j) is
// 10 i + j. The points are added out of order, as a scan never gives them.
class IntensityRaster : public ::testing::Test {
 protected:
  IntensityRaster() {
    intensity.intensityType = IntensityBackscattered;
    graph.normalize = 0;
    for (int j : {1, 0})
      for (int i : {2, 0, 1}) scan.add(10.0 * i, 10.0 * j, 0.0, 10 * i + j);
  }
  std::unique_ptr<IntensityImage> image() { return std::make_unique<IntensityImage>(intensity, &graph, scan, nullptr); }

  FakeScan scan;
  OptionsIntensity intensity;
  OptionsGraph graph;
  TempDir dir;
};

TEST_F(IntensityRaster, GridHoldsEachPointAtItsCoordinates) {
  const auto map = image();
  const IntensityImageRecord& r = map->image();
  EXPECT_EQ(r.nx, 3);
  EXPECT_EQ(r.ny, 2);
  EXPECT_EQ(r.firstMin, 0.0);
  EXPECT_EQ(r.firstMax, 20.0);
  EXPECT_EQ(r.secondMin, 0.0);
  EXPECT_EQ(r.secondMax, 10.0);
  ASSERT_TRUE(r.values.hasShape(3, 2));
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 2; ++j) EXPECT_EQ(r.values.values[i][j], 10 * i + j) << i << "," << j;
}

TEST_F(IntensityRaster, MissingPointLeavesNoValueAndDuplicateNeverOpensARow) {
  scan.points.erase(scan.points.begin() + 1);  // (0, 10), value 1
  scan.add(20.0, 0.0, 0.0, 99);                // a second point at (20, 0)
  scan.add(20.0, 10.0, 0.0, 98);               // and at (20, 10), the last row
  const auto map = image();
  const IntensityImageRecord& r = map->image();
  ASSERT_EQ(r.ny, 2);
  ASSERT_TRUE(r.values.hasShape(3, 2));
  EXPECT_TRUE(std::isnan(r.values.values[0][1]));
  EXPECT_EQ(r.pointsWithoutResult, 0);  // no point there, rather than one without a result
  EXPECT_EQ(r.values.values[1][1], 11.0);
  EXPECT_EQ(r.values.values[2][0], 20.0);  // the first point at a position stands for it
  EXPECT_EQ(r.values.values[2][1], 21.0);
}

// A run stopped or failed part way: its points without a result are neither
// measured zeros in the grid nor the bottom of the map, whose scale comes from the
// others.
TEST_F(IntensityRaster, PointsWithoutAResultAreNoValues) {
  for (auto& p : scan.points) {
    if (p->position[0] == 20.0 && p->position[1] == 10.0) p->state = ScanPointNew;  // value 21
    if (p->position[0] == 0.0 && p->position[1] == 0.0) p->state = ScanPointRunning;  // value 0
  }
  intensity.autoscaleMaximum = intensity.autoscaleMinimum = true;
  const auto map = image();
  const IntensityImageRecord& r = map->image();
  EXPECT_EQ(r.pointsWithoutResult, 2);
  EXPECT_TRUE(std::isnan(r.values.values[2][1]));
  EXPECT_TRUE(std::isnan(r.values.values[0][0]));
  EXPECT_EQ(r.values.values[1][0], 10.0);
  std::string text;
  map->writeText(text);
  EXPECT_NE(text.find("\n0\tnan\t10\t20\t\n10\t1\t11\tnan\t\n"), std::string::npos) << text;

  TriangleList triangles;
  map->buildSurfaceMesh(triangles);
  EXPECT_EQ(map->minimumValue(), 1.0);
  EXPECT_EQ(map->maximumValue(), 20.0);
  ASSERT_FALSE(triangles.empty());
  EXPECT_LT(triangles.size(), 16u);
  for (const auto& t : triangles)
    for (const Vector3& p : {t->p0, t->p1, t->p2}) {
      EXPECT_FALSE(std::isnan(p.z));
      EXPECT_FALSE(p.x == 20.0 && p.y == 10.0) << "a corner of the surface at a point without result";
      EXPECT_FALSE(p.x == 0.0 && p.y == 0.0) << "a corner of the surface at a point without result";
    }

  // Nothing finished: no surface, and limits that are no search values.
  for (auto& p : scan.points) p->state = ScanPointNew;
  const auto none = image();
  triangles.clear();
  none->buildSurfaceMesh(triangles);
  EXPECT_TRUE(triangles.empty());
  EXPECT_EQ(none->minimumValue(), 0.0);
  EXPECT_EQ(none->maximumValue(), 0.0);
}

TEST_F(IntensityRaster, TiffReadsBackWithTagsAndRows) {
  const std::string path = dir.file("map.tiff");
  image()->exportTo(path, '*');
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint32_t width = 0, length = 0, rowsPerStrip = 0;
  uint16_t bits = 0, samples = 0, format = 0, compression = 0, photometric = 0, planar = 0, unit = 0;
  uint16_t minSample = 9, maxSample = 9;
  float xResolution = 0, yResolution = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetField(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xResolution);
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yResolution);
  TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  TIFFGetField(tif, TIFFTAG_MINSAMPLEVALUE, &minSample);
  TIFFGetField(tif, TIFFTAG_MAXSAMPLEVALUE, &maxSample);
  EXPECT_EQ(width, 3u);
  EXPECT_EQ(length, 2u);
  EXPECT_EQ(bits, 32);
  EXPECT_EQ(samples, 1);
  EXPECT_EQ(format, SAMPLEFORMAT_IEEEFP);
  EXPECT_EQ(rowsPerStrip, 2u);
  EXPECT_EQ(compression, COMPRESSION_NONE);
  EXPECT_EQ(photometric, PHOTOMETRIC_MINISBLACK);
  EXPECT_EQ(planar, PLANARCONFIG_CONTIG);
  EXPECT_FLOAT_EQ(xResolution, 0.15f);
  EXPECT_FLOAT_EQ(yResolution, 0.2f);
  EXPECT_EQ(unit, RESUNIT_CENTIMETER);
  EXPECT_EQ(minSample, 0);
  EXPECT_EQ(maxSample, 1);
  EXPECT_EQ(TIFFNumberOfStrips(tif), 1u);
  std::vector<float> data(6);
  ASSERT_EQ(TIFFReadEncodedStrip(tif, 0, data.data(), 6 * sizeof(float)), tmsize_t(6 * sizeof(float)));
  EXPECT_EQ(data, (std::vector<float>{0, 10, 20, 1, 11, 21}));  // first row: the smaller y
  TIFFClose(tif);
}

TEST_F(IntensityRaster, TiffOfAZeroRangeHasResolutionOne) {
  IntensityImageRecord line;
  line.nx = 3;
  line.ny = 1;
  line.firstMax = 20;
  line.secondMin = line.secondMax = 5;
  line.values = Matrix2D(3, 1, 0.5);
  const std::string path = dir.file("line.tif");
  IntensityImage::writeTiff(path, line);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  float yResolution = 0;
  TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yResolution);
  EXPECT_EQ(yResolution, 1.0f);
  TIFFClose(tif);
}

TEST_F(IntensityRaster, ExportToAMissingFolderNamesTheFileAndTheSystemsReason) {
  const std::string path = dir.file("missing/map.tiff");
  for (char code : {'*', '\n'}) {
    try {
      image()->exportTo(path, code);
      ADD_FAILURE() << "no error for code " << int(code);
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorFileWrite);
      EXPECT_EQ(e.detail, "the file could not be written: \"" + path + "\" (No such file or directory)");
    }
  }
}

TEST_F(IntensityRaster, EmptyScanHasNoImageToWrite) {
  scan.points.clear();
  const auto map = image();
  EXPECT_EQ(map->image().nx, 0);
  const std::string path = dir.file("empty.tiff");
  EXPECT_EQ(errorCode([&] { map->exportTo(path, '*'); }), ErrorFileOpen);
  EXPECT_FALSE(std::filesystem::exists(path));
  TriangleList triangles;
  map->buildSurfaceMesh(triangles);
  EXPECT_TRUE(triangles.empty());
}

TEST_F(IntensityRaster, TextTableAndItsExport) {
  const std::string expected =
      "BE Coefficient\n\nPos Z : 0 nm\n\nPos X\\Pos Y\t0\t10\t20\t\n0\t0\t10\t20\t\n10\t1\t11\t21\t\n";
  std::string text = "kept ";
  image()->writeText(text);
  EXPECT_EQ(text, "kept " + expected);

  const std::string path = dir.file("map.dat");
  image()->exportTo(path, '\n');
  EXPECT_EQ(readFile(path), expected);
  image()->exportTo(dir.file("other.dat"), 'x');
  EXPECT_FALSE(std::ifstream(dir.file("other.dat")).is_open());
}

TEST_F(IntensityRaster, TextHeadersFollowTheScanPlane) {
  struct Case {
    int32_t plane;
    std::string header;
  };
  scan.owner.options.microscope.xPlanePosition = 1.5;
  scan.owner.options.microscope.yPlanePosition = 2.5;
  const std::vector<Case> cases = {{ScanXZ, "\nPos Y : 2.5 nm\n\nPos X\\Pos Z\t"},
                                   {ScanYZ, "\nPos X : 1.5 nm\n\nPos Y\\Pos Z\t"}};
  for (const Case& c : cases) {
    scan.setPlane(c.plane);
    std::string text;
    image()->writeText(text);
    EXPECT_EQ(text.substr(0, 15 + c.header.size()), "BE Coefficient\n" + c.header) << c.plane;
  }
  // Advanced settings off: the plane is XY whatever the mode says.
  scan.owner.options.microscope.advancedBeamSettings = 0;
  std::string text;
  image()->writeText(text);
  EXPECT_NE(text.find("Pos X\\Pos Y"), std::string::npos);
}

TEST_F(IntensityRaster, SingleRowTableHasItsCoordinateAsHeading) {
  scan.points.erase(scan.points.begin(), scan.points.begin() + 3);  // keep the row y = 0
  std::string text;
  image()->writeText(text);
  EXPECT_EQ(text.find("nan"), std::string::npos) << text;
  EXPECT_NE(text.find("\n0\t0\t10\t20\t\n"), std::string::npos) << text;
}

TEST_F(IntensityRaster, SurfaceHeightsAndLimits) {
  struct Case {
    std::string name;
    int32_t type;
    bool normalise;
    double value;  // every point
    bool autoscale;
    float userMin, userMax;
    double minimum, maximum, height;
  };
  const std::vector<Case> cases = {
      {"normalised constant", IntensityBackscattered, true, 0.5, true, 0, 0, 0.5, 0.501, 0.0},
      {"normalised constant near 1", IntensityBackscattered, true, 1.0, true, 0, 0, 0.999, 1.0, 1.0},
      {"absorbed energy is not clamped", IntensityAbsorbedEnergy, true, 3.7, true, 0, 0, 3.7, 3.7, 0.0},
      {"user limits equal", IntensityBackscattered, false, 4.0, false, 2, 2, 2.0, 2.0, 0.0},
      {"above the user maximum", IntensityBackscattered, false, 4.0, false, 0, 2, 0.0, 2.0, 2.0},
      {"below the user minimum", IntensityBackscattered, false, 1.0, false, 2, 3, 2.0, 3.0, 0.0},
  };
  for (const Case& c : cases) {
    for (auto& p : scan.points) {
      p->results.backscatteredCoefficient = c.value;
      p->results.backscatteredCount = static_cast<int32_t>(c.value);
      p->results.regionDeposits[1] = RegionDeposit{1, c.value, c.value};
    }
    intensity.intensityType = c.type;
    graph.normalize = c.normalise;
    intensity.autoscaleMaximum = intensity.autoscaleMinimum = c.autoscale;
    intensity.scaleMinimum = c.userMin;
    intensity.scaleMaximum = c.userMax;
    auto map = image();
    TriangleList triangles;
    map->buildSurfaceMesh(triangles);
    EXPECT_NEAR(map->minimumValue(), c.minimum, 1e-12) << c.name;
    EXPECT_NEAR(map->maximumValue(), c.maximum, 1e-12) << c.name;
    EXPECT_NEAR(map->largestHeight(), c.height, 1e-9) << c.name;
    EXPECT_EQ(triangles.size(), 16u) << c.name;  // 3 x 2 grid: 2 per corner point
    for (const auto& t : triangles)
      for (const Vector3& p : {t->p0, t->p1, t->p2}) EXPECT_NEAR(p.z, c.height, 1e-9) << c.name;
  }
}

// Maps of backscattered counts whose limits follow the data.
class CountMap : public ::testing::Test {
 protected:
  CountMap() {
    intensity.intensityType = IntensityBackscattered;
    intensity.autoscaleMaximum = intensity.autoscaleMinimum = true;
    graph.normalize = 0;
  }
  std::unique_ptr<IntensityImage> image() { return std::make_unique<IntensityImage>(intensity, &graph, scan, nullptr); }

  FakeScan scan;
  OptionsIntensity intensity;
  OptionsGraph graph;
  TempDir dir;
};

// A line scan at y = -0.22 between the columns of an area scan added later, as the
// line and area tools lay them: x -4 to 26 for the line, 0 to 20 and y -10 to 10 for
// the area. No two points are neighbours on the grid.
class LineBetweenAreaColumns : public CountMap {
 protected:
  LineBetweenAreaColumns() {
    for (int k = 0; k < 4; ++k) scan.add(-4.0 + 10 * k, -0.22, 0.0, 100 + k);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) scan.add(10.0 * i, -10.0 + 10 * j, 0.0, 10 * i + j);
  }
};

// A regular area as the scan tool lays it (start plus whole spacings, column by
// column) at a spacing that is no binary fraction: the table is the one written
// before the headings were taken from the scan's own coordinates.
TEST_F(CountMap, RegularAreaTableIsUnchanged) {
  for (int i = 0; i < 7; ++i)
    for (int j = 0; j < 3; ++j) scan.add(-0.3 + i * 0.1, 12.5 + j * 0.1, 0.0, 0.25 * i + j);
  graph.normalize = 1;
  const auto map = image();
  std::string text;
  map->writeText(text);
  EXPECT_EQ(text,
            "BE Coefficient\n\nPos Z : 0 nm\n\n"
            "Pos X\\Pos Y\t-0.3\t-0.2\t-0.1\t5.55112e-17\t0.1\t0.2\t0.3\t\n"
            "12.5\t0\t0.25\t0.5\t0.75\t1\t1.25\t1.5\t\n"
            "12.6\t1\t1.25\t1.5\t1.75\t2\t2.25\t2.5\t\n"
            "12.7\t2\t2.25\t2.5\t2.75\t3\t3.25\t3.5\t\n");
  // Every cell holds its point's value, in the TIFF as well.
  const std::string path = dir.file("area.tif");
  map->exportTo(path, '*');
  EXPECT_EQ(tiffSamples(path), (std::vector<float>{0, 0.25, 0.5, 0.75, 1, 1.25, 1.5, 1, 1.25, 1.5, 1.75, 2, 2.25, 2.5,
                                                   2, 2.25, 2.5, 2.75, 3, 3.25, 3.5}));
}

// The grid's places where neither scan lies hold no value, and the table's headings
// are the scan's own coordinates, not even steps between the extremes.
TEST_F(LineBetweenAreaColumns, TableAndTiffHaveHolesAndTheScansCoordinates) {
  const auto map = image();
  const IntensityImageRecord& r = map->image();
  ASSERT_EQ(r.nx, 7);
  ASSERT_EQ(r.ny, 4);
  EXPECT_EQ(r.pointsWithoutResult, 0);
  std::string text;
  map->writeText(text);
  EXPECT_EQ(text,
            "BE Coefficient\n\nPos Z : 0 nm\n\n"
            "Pos X\\Pos Y\t-4\t0\t6\t10\t16\t20\t26\t\n"
            "-10\tnan\t0\tnan\t10\tnan\t20\tnan\t\n"
            "-0.22\t100\tnan\t101\tnan\t102\tnan\t103\t\n"
            "0\tnan\t1\tnan\t11\tnan\t21\tnan\t\n"
            "10\tnan\t2\tnan\t12\tnan\t22\tnan\t\n");

  const std::string path = dir.file("irregular.tif");
  map->exportTo(path, '*');
  const std::vector<float> samples = tiffSamples(path);
  ASSERT_EQ(samples.size(), 28u);
  for (size_t n = 0; n < samples.size(); ++n) {
    const size_t i = n % 7, j = n / 7;
    const bool pointThere = j == 1 ? i % 2 == 0 : i % 2 == 1;
    EXPECT_EQ(std::isnan(samples[n]), !pointThere) << i << "," << j;
  }
  EXPECT_EQ(samples[7], 100.0f);         // (-4, -0.22)
  EXPECT_EQ(samples[2 * 7 + 5], 21.0f);  // (20, 0)
}

// Whether (u, v) lies in the triangle's projection on the scan plane, edges included.
bool covers(const CTriangle& t, double u, double v) {
  auto side = [&](const Vector3& a, const Vector3& b) { return (b.x - a.x) * (v - a.y) - (b.y - a.y) * (u - a.x); };
  const double d0 = side(t.p0, t.p1), d1 = side(t.p1, t.p2), d2 = side(t.p2, t.p0);
  return (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
}

// The heights of the surface's triangles over (u, v).
std::vector<double> heightsAt(const TriangleList& triangles, double u, double v) {
  std::vector<double> heights;
  for (const auto& t : triangles)
    if (covers(*t, u, v))
      for (const Vector3& p : {t->p0, t->p1, t->p2}) heights.push_back(p.z);
  return heights;
}

// A 4 x 3 raster with the point at (10, 10) taken out, as the scan tools' "Delete"
// leaves it: the surface has a hole around that place, as around a point without a
// result, rather than a sheet drawn over it from the points beside it.
TEST_F(CountMap, PlaceWithoutAPointIsAHoleInTheSurface) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 3; ++j)
      if (i != 1 || j != 1) scan.add(10.0 * i, 10.0 * j, 0.0, i + j);
  const auto map = image();
  TriangleList triangles;
  map->buildSurfaceMesh(triangles);
  ASSERT_FALSE(triangles.empty());
  struct Probe {
    double u, v;
    bool inHole;
  };
  const Probe probes[] = {{6, 10, true}, {14, 10, true}, {10, 6, true}, {10, 14, true},
                          {2, 2, false}, {25, 5, false}, {25, 15, false}, {18, 18, false}};
  for (const Probe& p : probes) EXPECT_EQ(heightsAt(triangles, p.u, p.v).empty(), p.inHole) << p.u << ", " << p.v;
  EXPECT_EQ(map->minimumValue(), 0.0);
  EXPECT_EQ(map->maximumValue(), 5.0);
}

// No point is joined to another; each shows as a flat tile at its height over its own
// cell, half way to the grid lines beside it, and the places between stay open.
TEST_F(LineBetweenAreaColumns, PointsWithoutNeighboursShowAsTilesOfTheirCells) {
  const auto map = image();
  TriangleList triangles;
  map->buildSurfaceMesh(triangles);
  EXPECT_EQ(triangles.size(), 2u * scan.points.size());
  for (const auto& point : scan.points) {
    const double u = point->position[0], v = point->position[1];
    const std::vector<double> heights = heightsAt(triangles, u, v);
    ASSERT_FALSE(heights.empty()) << u << ", " << v;
    for (double h : heights) EXPECT_NEAR(h, point->results.backscatteredCount / 103.0, 1e-12) << u << ", " << v;
  }
  // (0, -10)'s tile reaches half way to the columns -4 and 6 and to the row -0.22, and
  // with no row below, as far down as up.
  struct Probe {
    double u, v;
    bool onTile;
  };
  const Probe probes[] = {{-1.9, -10, true}, {-2.1, -10, false}, {2.9, -10, true},  {3.1, -10, false},
                          {0, -5.2, true},   {0, -5.0, false},   {0, -14.8, true},  {0, -15.0, false},
                          // places of the grid without a point
                          {-4, -10, false},  {0, -0.22, false},  {16, 10, false},   {26, 0, false}};
  for (const Probe& p : probes) EXPECT_EQ(heightsAt(triangles, p.u, p.v).empty(), !p.onTile) << p.u << ", " << p.v;
}

// The error a call throws: its code and detail; code 0 when it throws none.
quivex_error thrownBy(const std::function<void()>& call) {
  try {
    call();
  } catch (const quivex_error& error) {
    return error;
  }
  return quivex_error(ErrorNone);
}

// A 30 x 30 raster 10 nm apart whose positions are each moved by up to 0.05 nm, as
// positions read from an instrument are: 900 distinct coordinates on each axis. The
// value at column i, row j is 100 i + j.
void addJitteredRaster(FakeScan& scan) {
  std::mt19937 generator(7);
  std::uniform_real_distribution<double> jitter(-0.05, 0.05);
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) scan.add(10.0 * i + jitter(generator), 10.0 * j + jitter(generator), 0.0, 100 * i + j);
}

// The map's grid is the jittered raster's own, one line per column and row, every point
// in its place, in the table and the TIFF as on the surface.
TEST_F(CountMap, JitteredRasterSharesTheScansGridLines) {
  addJitteredRaster(scan);
  const auto map = image();
  const IntensityImageRecord& r = map->image();
  ASSERT_EQ(r.nx, 30);
  ASSERT_EQ(r.ny, 30);
  for (int k = 0; k < 30; ++k) {
    EXPECT_NEAR(r.firsts[static_cast<size_t>(k)], 10.0 * k, 0.05) << k;
    EXPECT_NEAR(r.seconds[static_cast<size_t>(k)], 10.0 * k, 0.05) << k;
  }
  for (int i = 0; i < 30; ++i)
    for (int j = 0; j < 30; ++j) ASSERT_EQ(r.values.values[i][j], 100 * i + j) << i << "," << j;

  std::string text;
  map->writeText(text);
  const std::vector<std::string> rows = [&] {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }();
  ASSERT_EQ(rows.size(), 5u + 30u);
  EXPECT_EQ(std::count(rows[4].begin(), rows[4].end(), '\t'), 31) << rows[4];
  const std::string path = dir.file("jitter.tif");
  map->exportTo(path, '*');
  const std::vector<float> samples = tiffSamples(path);
  ASSERT_EQ(samples.size(), 900u);
  EXPECT_EQ(samples[31], 100.0f + 1.0f);  // row j = 1, column i = 1

  // The surface runs through the grid's places, each point at its own height.
  TriangleList triangles;
  map->buildSurfaceMesh(triangles);
  std::set<std::pair<double, double>> corners;
  for (const auto& t : triangles)
    for (const Vector3& p : {t->p0, t->p1, t->p2}) {
      const auto i = static_cast<size_t>(std::lround(p.x / 10)), j = static_cast<size_t>(std::lround(p.y / 10));
      ASSERT_EQ(p.x, r.firsts[i]);
      ASSERT_EQ(p.y, r.seconds[j]);
      ASSERT_NEAR(p.z, (100.0 * i + j) / 2929.0, 1e-12);
      corners.insert({p.x, p.y});
    }
  EXPECT_EQ(corners.size(), 900u);
}

// A point 0.01 nm beside the jittered raster's first corner would share the corner's
// place on the raster's lines, and one of the two values would be lost: the map keeps
// the exact coordinates instead, too many for a table, and shows every point as a tile
// at its own height.
TEST_F(CountMap, PointBesideAJitteredRastersCornerKeepsItsOwnValue) {
  addJitteredRaster(scan);
  const scan_point& corner = *scan.points.front();
  scan.add(corner.position[0] + 0.01, corner.position[1], 0.0, 3000);
  const auto map = image();
  EXPECT_FALSE(map->image().onGrid);
  std::string text;
  const quivex_error refusal = thrownBy([&] { map->writeText(text); });
  EXPECT_EQ(refusal.code, ErrorMemoryAllocation);
  EXPECT_NE(refusal.detail.find("The 901 scan points of this map lie on no common grid"), std::string::npos)
      << refusal.detail;

  TriangleList triangles;
  map->buildSurfaceMesh(triangles);
  EXPECT_EQ(triangles.size(), 2u * 901u);
  for (const auto& point : scan.points) {
    const double u = point->position[0], v = point->position[1];
    const std::vector<double> heights = heightsAt(triangles, u, v);
    ASSERT_FALSE(heights.empty()) << u << ", " << v;
    for (double h : heights) EXPECT_NEAR(h, point->results.backscatteredCount / 3000.0, 1e-12) << u << ", " << v;
  }
}

// Points scattered at random lie on no grid of a few cells per point (300 points, 300
// distinct coordinates on each axis): the map draws each point with a result as a tile
// of its own, which no other covers, and leaves the places of the others free; the
// table and the image are refused with the counts, and no file is written.
TEST_F(CountMap, ScatteredPointsAreTilesWithoutATable) {
  std::mt19937 generator(11);
  std::uniform_real_distribution<double> place(0.0, 1000.0);
  for (int k = 0; k < 300; ++k) {
    scan_point& point = scan.add(place(generator), place(generator), 0.0, 10 + k % 50);
    if (k % 7 == 3) point.state = ScanPointNew;
  }
  const auto map = image();
  const std::string refusal =
      "The 300 scan points of this map lie on no common grid: a table or image of them would need 300 columns by "
      "300 rows (90000 cells), more than 16 per point. The map shows each point as a tile of its own.";
  std::string text;
  const std::vector<std::function<void()>> refused = {[&] { map->writeText(text); },
                                                      [&] { map->exportTo(dir.file("scattered.tif"), '*'); },
                                                      [&] { map->exportTo(dir.file("scattered.txt"), '\n'); }};
  for (const auto& call : refused) {
    const quivex_error error = thrownBy(call);
    EXPECT_EQ(error.code, ErrorMemoryAllocation);
    EXPECT_EQ(error.detail, refusal);
  }
  EXPECT_TRUE(text.empty());
  EXPECT_FALSE(std::filesystem::exists(dir.file("scattered.tif")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("scattered.txt")));

  TriangleList triangles;
  map->buildSurfaceMesh(triangles);
  const auto withResult = std::count_if(scan.points.begin(), scan.points.end(),
                                        [](const auto& p) { return p->state == ScanPointDone; });
  EXPECT_EQ(triangles.size(), 2u * static_cast<size_t>(withResult));
  for (const auto& point : scan.points) {
    const std::vector<double> heights = heightsAt(triangles, point->position[0], point->position[1]);
    if (point->state != ScanPointDone) {
      EXPECT_TRUE(heights.empty()) << point->position[0] << ", " << point->position[1];
      continue;
    }
    const double own = (point->results.backscatteredCount - 10) / 49.0;
    ASSERT_FALSE(heights.empty()) << point->position[0] << ", " << point->position[1];
    for (double h : heights) EXPECT_NEAR(h, own, 1e-12) << point->position[0] << ", " << point->position[1];
  }
}

// The memory the map may take while a test runs.
class AvailableMemory {
 public:
  explicit AvailableMemory(uint64_t bytes) { IntensityImage::setAvailableMemoryForTesting(bytes); }
  ~AvailableMemory() { IntensityImage::setAvailableMemoryForTesting(std::nullopt); }
  AvailableMemory(const AvailableMemory&) = delete;
  AvailableMemory& operator=(const AvailableMemory&) = delete;
};

// The surface's memory is judged from the grid's count before it is built: a 20 x 20
// raster whose surface would not fit is drawn as a tile per point over its cell, with
// its table as it was; when even the tiles would not fit, the map is refused with the
// count and the memory, and nothing is built.
TEST_F(CountMap, SurfaceTooLargeForTheMemoryIsDrawnAsTilesOrRefused) {
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) scan.add(10.0 * i, 10.0 * j, 0.0, i + j);
  const auto map = image();
  std::string table;
  map->writeText(table);
  {
    const AvailableMemory room(500 * 1024);
    TriangleList triangles;
    map->buildSurfaceMesh(triangles);
    EXPECT_EQ(triangles.size(), 800u);
    for (const auto& point : scan.points) {
      const std::vector<double> heights = heightsAt(triangles, point->position[0] + 4.9, point->position[1] - 4.9);
      ASSERT_FALSE(heights.empty());
      for (double h : heights) EXPECT_NEAR(h, (point->position[0] + point->position[1]) / 10 / 38.0, 1e-12);
    }
    std::string again;
    map->writeText(again);
    EXPECT_EQ(again, table);
  }
  {
    const AvailableMemory room(100 * 1024);
    TriangleList triangles;
    const quivex_error error = thrownBy([&] { map->buildSurfaceMesh(triangles); });
    EXPECT_EQ(error.code, ErrorMemoryAllocation);
    EXPECT_TRUE(std::regex_match(error.detail, std::regex("The intensity map of 400 scan points would take about "
                                                          "[0-9]+ KB of memory; 100 KB are available\\.")))
        << error.detail;
    EXPECT_TRUE(triangles.empty());
  }
}

TEST(IntensityColourTable, BlackAndWhiteIsAGreyRamp) {
  OptionsIntensity intensity;
  intensity.scaleColouring = ScaleBlackAndWhite;
  const auto table = intensityColourTable(intensity);
  for (int i = 0; i < kIntensityColourEntries; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(table[3 * i + c], float(i / 31.04));
}

TEST(IntensityColourTable, RainbowRunsBetweenStopsAndAddsTheEnds) {
  OptionsIntensity intensity;
  intensity.scaleColouring = ScaleRainbow;
  intensity.theme.colourStops = {{-3, {9, 9, 9}}, {4, {1, 0, 0}}, {8, {0, 1, 0}}, {20, {0, 0, 1}}, {40, {9, 9, 9}}};
  const auto table = intensityColourTable(intensity);
  // The ends take the outermost stops on the scale, and the theme keeps them.
  EXPECT_EQ(intensity.theme.colourStops.at(0), (OptionsIntensityTheme::Colour{1, 0, 0}));
  EXPECT_EQ(intensity.theme.colourStops.at(31), (OptionsIntensityTheme::Colour{0, 0, 1}));
  auto entry = [&](int i) { return std::vector<float>{table[3 * i], table[3 * i + 1], table[3 * i + 2]}; };
  EXPECT_EQ(entry(0), (std::vector<float>{1, 0, 0}));
  EXPECT_EQ(entry(4), (std::vector<float>{1, 0, 0}));
  // b = 3 entries between 4 and 8: k / 3 of the way, so entry 7 already has the colour of 8.
  EXPECT_EQ(entry(5), (std::vector<float>{2.0f / 3, 1.0f / 3, 0}));
  EXPECT_EQ(entry(7), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(entry(8), (std::vector<float>{0, 1, 0}));
  EXPECT_EQ(entry(31), (std::vector<float>{0, 0, 1}));
  for (float v : table) EXPECT_LE(v, 1.0f);  // the stops off the scale are not used

  OptionsIntensity offScale;
  offScale.theme.colourStops = {{-1, {1, 1, 1}}, {32, {1, 1, 1}}};
  for (float v : intensityColourTable(offScale)) EXPECT_EQ(v, 0.0f);
  EXPECT_EQ(offScale.theme.colourStops.size(), 2u);
}

}  // namespace
