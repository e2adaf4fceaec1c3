#include "Displays/IntensityImage.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <fstream>
#include <memory>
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

TEST_F(IntensityRaster, MissingPointLeavesZeroAndDuplicateNeverOpensARow) {
  scan.points.erase(scan.points.begin() + 1);  // (0, 10), value 1
  scan.add(20.0, 0.0, 0.0, 99);                // a second point at (20, 0)
  scan.add(20.0, 10.0, 0.0, 98);               // and at (20, 10), the last row
  const auto map = image();
  const IntensityImageRecord& r = map->image();
  ASSERT_EQ(r.ny, 2);
  ASSERT_TRUE(r.values.hasShape(3, 2));
  EXPECT_EQ(r.values.values[0][1], 0.0);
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

TEST_F(IntensityRaster, ExportToAMissingFolderThrowsFileOpenWithThePath) {
  const std::string path = dir.file("missing/map.tiff");
  for (char code : {'*', '\n'}) {
    try {
      image()->exportTo(path, code);
      ADD_FAILURE() << "no error for code " << int(code);
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorFileOpen);
      EXPECT_EQ(e.detail, path);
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
