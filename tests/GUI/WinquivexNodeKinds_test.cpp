// Every kind of node of an opened run's results tree, through the program itself:
// selected, it shows a display that is not blank in the main view, and its "Export
// Data" writes the file of that display (distribution text, intensity curve or map,
// energy matrix, results text), read back here against what the run holds.

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>

#include "Displays/Display_GraphAll.h"
#include "Displays/DisplayKind.h"
#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "Options/OptionsRuntime.h"
#include "Program/ConsoleRun.h"
#include "Results/EnergyMatrix.h"
#include "Results/GraphData.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator_rw.h"

namespace {

namespace fs = std::filesystem;

const std::string kExamples = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples";

// The numbers of a "position<TAB>value" or "position<TAB>value<TAB>..." line.
std::vector<double> numbers(const std::string& line) {
  std::vector<double> values;
  std::istringstream in(line);
  for (std::string cell; std::getline(in, cell, '\t');)
    if (!cell.empty()) values.push_back(std::stod(cell));
  return values;
}

// A distribution as the run holds it, to recognise its export.
struct DistributionFacts {
  std::string title;
  std::string labels;  // x label, tab, y label
  std::size_t bins = 0;
  std::size_t peak = 0;  // the first bin of the largest value
};

// What the run holds, read in the test process before it is saved.
struct RunFacts {
  struct Point {
    double position[3];
    int backscattered;
  };
  std::vector<Point> points;  // in scan order
  std::map<int, DistributionFacts> distributions;  // of the point at the origin, by node kind
  double energyMaximum = 0.0;  // the largest voxel of that point's energy matrix
  int divisions[3] = {0, 0, 0};
  double divisionSize[3] = {0.0, 0.0, 0.0};
};

class WinquivexNodeKinds : public WinquivexRunTest {
 protected:
  // The copper example on three points of one line, with trajectories, every
  // distribution (the detected angle needs the backscattered sensor on) and the
  // energy matrices kept per point, saved as "kinds.qvx".
  std::string makeRunOfEveryKind(RunFacts& facts) {
    return saveExampleRun("kinds.qvx", true, [](simulation_data& data) {
      simulation_options& options = data.definedOptions();
      options.microscope.electronCount = 40;
      options.microscope.keepPointDistributions = 1;
      options.advBackSet.useSensor = 1;
      options.advBackSet.sensorMatrix =
          Matrix2D(OptionsAdvBackSet::kSensorMatrixSize, OptionsAdvBackSet::kSensorMatrixSize, 1.0);
      options.advBackSet.matrixLoaded = 1;
      data.definedPositions = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    }, [&facts](simulation_& simulation) { noteRunFacts(simulation, facts); });
  }

  // What the exports of the run are checked against.
  static void noteRunFacts(simulation_& simulation, RunFacts& facts) {
    const OptionsDistributions& grid = simulation.data().inForceOptions().distributions;
    for (int axis = 0; axis < 3; ++axis) {
      facts.divisions[axis] = grid.cartesianDivisions[axis];
      facts.divisionSize[axis] = grid.cartesianSize[axis] / grid.cartesianDivisions[axis];
    }
    simulation.forEachScanPoint([&](scan_point& point) {
      facts.points.push_back(
          {{point.position[0], point.position[1], point.position[2]}, point.results.backscatteredCount});
      if (point.position[0] != 0.0) return;
      using namespace DisplayKind;
      for (int kind : {ZMax, ZMaxBackscattered, BackscatteredEnergy, TransmittedEnergy, SurfaceRadiusBE,
                       EnergySurfaceRadiusBE, BackscatteredAngle, DetectedBackscatteredAngle}) {
        GraphData* graph = distributionOfKind(point.results, kind);
        if (!graph) continue;
        DistributionFacts& d = facts.distributions[kind];
        d.title = graph->title();
        d.labels = graph->xLabel() + "\t" + graph->yLabel();
        d.bins = graph->size();
        for (std::size_t i = 0; i < graph->size(); ++i)
          if (graph->at(i) > graph->at(d.peak)) d.peak = i;
      }
      if (point.results.energyMatrix) {
        const std::vector<double>& voxels = point.results.energyMatrix->voxels.values;
        if (!voxels.empty()) facts.energyMaximum = *std::max_element(voxels.begin(), voxels.end());
      }
    });
  }

  int run(const std::vector<std::string>& script) { return runProgram(dir, script, "nosplash"); }
};

// What "Export Data" of a node's display writes.
enum class Written { Nothing, ResultsText, Distribution, IntensityCurve, EnergyMatrix };

struct NodeCase {
  const char* node;
  int kind;
  Written written;
};

// One node of every kind the tree of this run has. Distributions and the point's
// energy matrix are those of the first point, at the origin.
const NodeCase kNodes[] = {
    {"kinds [20.00 KeV]", DisplayKind::Trajectories, Written::ResultsText},
    {"(0.00 nm,0.00 nm,0.00 nm)", DisplayKind::Trajectories, Written::ResultsText},
    {"Intensity Scans", DisplayKind::IntensityScans, Written::IntensityCurve},
    {"Energy Scan", DisplayKind::EnergyScan, Written::EnergyMatrix},
    {"Distribution", DisplayKind::AllDistributions, Written::Nothing},
    {"ZMax", DisplayKind::ZMax, Written::Distribution},
    {"ZMax Backscattered", DisplayKind::ZMaxBackscattered, Written::Distribution},
    {"Backscattered Energy", DisplayKind::BackscatteredEnergy, Written::Distribution},
    {"Transmitted Energy", DisplayKind::TransmittedEnergy, Written::Distribution},
    {"Surface Radius of BE", DisplayKind::SurfaceRadiusBE, Written::Distribution},
    {"Energy of Surface Radius of BE", DisplayKind::EnergySurfaceRadiusBE, Written::Distribution},
    {"Backscattered Angle", DisplayKind::BackscatteredAngle, Written::Distribution},
    {"Detected Backscattered Angle", DisplayKind::DetectedBackscatteredAngle, Written::Distribution},
    {"Energy by Position", DisplayKind::EnergyByPosition, Written::EnergyMatrix},
};

// The results text export: its banner, the beam energy, and a block per scan point
// with its count of backscattered electrons.
void expectResultsText(const std::vector<std::string>& text, const RunFacts& facts) {
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(text[1], "\"WinQuivex 3.3.0.4\"");
  EXPECT_EQ(std::count(text.begin(), text.end(), "\"initial energy\"\t20"), 1);
  std::vector<std::string> blocks, counts, expectedBlocks, expectedCounts;
  for (const std::string& line : text) {
    // The point's block, not the heading of its trajectories ("Scan Point" n "...").
    if (line.rfind("\"Scan Point\"\t", 0) == 0 && std::count(line.begin(), line.end(), '\t') == 1)
      blocks.push_back(line);
    if (line.rfind("\"nb backscattered\"\t", 0) == 0) counts.push_back(line);
  }
  for (std::size_t i = 0; i < facts.points.size(); ++i) {
    expectedBlocks.push_back("\"Scan Point\"\t" + std::to_string(i));
    expectedCounts.push_back("\"nb backscattered\"\t" + std::to_string(facts.points[i].backscattered));
  }
  EXPECT_EQ(blocks, expectedBlocks);
  EXPECT_EQ(counts, expectedCounts);
}

// A distribution's text: title, the axis labels, one line per bin; its largest value
// in the bin where the run has it.
void expectDistribution(const std::vector<std::string>& text, const DistributionFacts& expected) {
  ASSERT_EQ(text.size(), 2 + expected.bins);
  EXPECT_EQ(text[0], expected.title);
  EXPECT_EQ(text[1], expected.labels);
  std::size_t peak = 0;
  double largest = -1.0;
  for (std::size_t bin = 0; bin < expected.bins; ++bin) {
    const std::vector<double> cells = numbers(text[2 + bin]);
    ASSERT_EQ(cells.size(), 2u) << text[2 + bin];
    if (cells[1] > largest) {
      largest = cells[1];
      peak = bin;
    }
  }
  EXPECT_EQ(peak, expected.peak);
}

// The line scan's curve: the value's name, then a line per point, its position and
// its count of backscattered electrons.
void expectIntensityCurve(const std::vector<std::string>& text, const RunFacts& facts) {
  ASSERT_EQ(text.size(), 1 + facts.points.size());
  EXPECT_EQ(text[0], "Pos X\tPos Y\tPos Z\tBE");
  for (std::size_t i = 0; i < facts.points.size(); ++i) {
    const RunFacts::Point& point = facts.points[i];
    EXPECT_EQ(numbers(text[1 + i]),
              (std::vector<double>{point.position[0], point.position[1], point.position[2],
                                   static_cast<double>(point.backscattered)}));
  }
}

// The energy matrix text of a Cartesian grid; returns its maximum, which must be the
// largest value of its planes.
double expectEnergyMatrix(const std::vector<std::string>& text, const RunFacts& facts) {
  const std::string maximumLabel = "Maximum Energy Density:";
  if (text.size() < 8 || text[2].rfind(maximumLabel, 0) != 0) {
    ADD_FAILURE() << "no energy matrix header";
    return 0.0;
  }
  EXPECT_EQ(text[0], "Energy Density Distribution");
  EXPECT_EQ(text[1], "Distribution Type : Cartesian");
  const char* const axes[3] = {"X", "Y", "Z"};
  for (int axis = 0; axis < 3; ++axis) {
    std::ostringstream division;
    division << axes[axis] << " :" << facts.divisionSize[axis] << " nm for " << facts.divisions[axis] << " divisions.";
    EXPECT_EQ(text[5 + axis], division.str());
  }
  const double maximum = std::stod(text[2].substr(maximumLabel.size()));
  int planes = 0;
  double largest = 0.0;
  bool inXZ = false;
  for (const std::string& line : text) {
    if (line == "XZ planes") inXZ = true;
    if (line == "XY planes") inXZ = false;
    if (line.rfind("XZ plane ", 0) == 0) ++planes;
    // Rows of a plane start with their position, "...nm", then the voxel values.
    if (!inXZ || line.empty() || line[0] == '\t' || line.rfind("XZ", 0) == 0) continue;
    const std::vector<double> cells = numbers(line.substr(line.find('\t') + 1));
    EXPECT_EQ(cells.size(), static_cast<std::size_t>(facts.divisions[0])) << line;
    for (double value : cells) largest = std::max(largest, value);
  }
  EXPECT_EQ(planes, facts.divisions[1]);
  EXPECT_GT(maximum, 0.0);
  EXPECT_NEAR(largest, maximum, 1e-5 * maximum);
  return maximum;
}

std::string caseName(const NodeCase& node) { return "kind" + std::to_string(node.kind) + "-" + node.node; }

std::string fileName(const NodeCase& node, std::size_t index, const char* ending) {
  return "node" + std::to_string(index) + "-kind" + std::to_string(node.kind) + ending;
}

TEST_F(WinquivexNodeKinds, EveryNodeKindShowsItsDisplayAndExportsItsData) {
  RunFacts facts;
  const std::string kinds = makeRunOfEveryKind(facts);
  ASSERT_EQ(facts.points.size(), 3u);
  ASSERT_EQ(facts.distributions.size(), 8u);

  // Each node: selected, shot, then its data exported; the trajectory display first
  // asks which parts to export. The blank display, after the simulation is closed, is
  // the comparison that keeps the ink counts honest.
  std::vector<std::string> script = {"file " + kinds, "command 57601"};
  for (std::size_t i = 0; i < std::size(kNodes); ++i) {
    const NodeCase& node = kNodes[i];
    script.insert(script.end(), {"select " + std::string(node.node), "shot " + dir.file(fileName(node, i, ".png")),
                                 "file " + dir.file(fileName(node, i, ".txt")), "command 32959"});
    if (node.kind == DisplayKind::Trajectories) script.push_back("press ok");
  }
  // The view keeps its place in the frame whatever it shows: one dump gives it.
  script.insert(script.end(), {"dump " + dir.file("view.dump"), "command 32941", "shot " + dir.file("blank.png"), "exit"});
  ASSERT_EQ(run(script), 0) << log();

  const ViewInk blank = inkInView(dir.file("blank.png"), dir.file("view.dump"));
  EXPECT_LT(blank.dark, 50u);
  EXPECT_LE(blank.colours, 2u);
  std::map<std::string, double> energyMaxima;
  for (std::size_t i = 0; i < std::size(kNodes); ++i) {
    const NodeCase& node = kNodes[i];
    SCOPED_TRACE(caseName(node));
    const std::string shot = dir.file(fileName(node, i, ".png"));
    const ViewInk ink = inkInView(shot, dir.file("view.dump"));
    EXPECT_GT(ink.dark, 1000u);
    // An OpenGL canvas that drew nothing shows one flat colour, dark or not.
    if (node.kind == DisplayKind::Trajectories || node.kind == DisplayKind::EnergyScan ||
        node.kind == DisplayKind::EnergyByPosition) {
      EXPECT_GT(ink.colours, 2u);
    }
    keepShot(shot);

    const std::string exported = dir.file(fileName(node, i, ".txt"));
    if (node.written == Written::Nothing) {
      EXPECT_FALSE(fs::exists(exported));
      continue;
    }
    ASSERT_TRUE(fs::exists(exported));
    const std::vector<std::string> text = lines(readWholeFile(exported));
    switch (node.written) {
      case Written::ResultsText:
        expectResultsText(text, facts);
        break;
      case Written::Distribution:
        expectDistribution(text, facts.distributions.at(node.kind));
        break;
      case Written::IntensityCurve:
        expectIntensityCurve(text, facts);
        break;
      case Written::EnergyMatrix:
        energyMaxima[node.node] = expectEnergyMatrix(text, facts);
        break;
      case Written::Nothing:
        break;
    }
  }
  // The point's own matrix, and the whole scan's, which gathers every point's energy.
  EXPECT_NEAR(energyMaxima["Energy by Position"], facts.energyMaximum, 1e-5 * facts.energyMaximum);
  EXPECT_GE(energyMaxima["Energy Scan"], energyMaxima["Energy by Position"] * (1 - 1e-5));
}

// A TIFF image as libtiff reads it: its tags and its one strip of floats.
struct TiffImage {
  uint32_t width = 0, length = 0;
  uint16_t bits = 0, format = 0;
  std::vector<float> pixels;
};

bool readTiff(const std::string& path, TiffImage& image) {
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  if (!tif) return false;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &image.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &image.length);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &image.bits);
  TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &image.format);
  bool read = image.bits == 32;
  if (read) {
    image.pixels.assign(static_cast<std::size_t>(image.width) * image.length, 0.0f);
    const tmsize_t bytes = static_cast<tmsize_t>(image.pixels.size() * sizeof(float));
    read = TIFFReadEncodedStrip(tif, 0, image.pixels.data(), bytes) == bytes;
  }
  TIFFClose(tif);
  return read;
}

// The map's text table of a 3 x 3 scan from -10 to 10 nm on both axes: the value's
// name, the scan plane, x across and y down. Fills values row by row.
void expectMapTable(const std::string& path, std::vector<double>& values) {
  const std::vector<std::string> table = lines(readWholeFile(path));
  ASSERT_EQ(table.size(), 8u) << readWholeFile(path);
  EXPECT_EQ(table[0], "BE Coefficient");
  EXPECT_EQ(table[2], "Pos Z : 0 nm");
  EXPECT_EQ(table[4], "Pos X\\Pos Y\t-10\t0\t10\t");
  for (std::size_t row = 0; row < 3; ++row) {
    const std::vector<double> cells = numbers(table[5 + row]);
    ASSERT_EQ(cells.size(), 4u) << table[5 + row];
    EXPECT_EQ(cells[0], -10.0 + 10.0 * row);
    values.insert(values.end(), cells.begin() + 1, cells.end());
  }
}

// A raster scan (3 x 3 points of 10 electrons, made by the console program) shows the
// intensity map, whose "Export Data" writes the map as a 32-bit float TIFF or as the
// text table, by the chosen file's extension.
TEST_F(WinquivexNodeKinds, ARasterScanShowsItsIntensityMapAndExportsImageAndTable) {
  ConsoleRun console;
  std::string scan = "LOAD " + kExamples + "/bulk_cu_20keV.sim;\nSET Trajectories_Number 10;\nERASE_ALL_SCANPOINTS;\n";
  for (int y : {-10, 0, 10})
    for (int x : {-10, 0, 10}) scan += "ADD_SCANPOINT " + std::to_string(x) + " " + std::to_string(y) + " 0;\n";
  scan += "SIM " + dir.file("raster.qvx") + ";\n";
  const ConsoleResult made = console.runScript(scan);
  ASSERT_EQ(made.status, 0) << made.out << made.err;
  ASSERT_TRUE(fs::exists(dir.file("raster.qvx"))) << made.out;

  ASSERT_EQ(run({"file " + dir.file("raster.qvx"), "command 57601", "select Intensity Scans",
                 "shot " + dir.file("map.png"), "dump " + dir.file("map.dump"), "file " + dir.file("map.tif"),
                 "command 32959", "file " + dir.file("map.txt"), "command 32959", "exit"}),
            0)
      << log();

  // A colour scale over the surface, and the legend's black quad.
  const ViewInk ink = inkInView(dir.file("map.png"), dir.file("map.dump"));
  keepShot(dir.file("map.png"));
  EXPECT_GT(ink.colours, 16u);
  EXPECT_GT(ink.dark, 100u);

  // Backscattered electrons counted per point, as the map shows them by default.
  std::vector<double> values;
  expectMapTable(dir.file("map.txt"), values);
  for (double value : values) {
    EXPECT_GE(value, 0.0);
    EXPECT_LE(value, 10.0);
    EXPECT_EQ(value, std::floor(value));
  }

  // The image: one float per point, row by row in the table's order.
  TiffImage image;
  ASSERT_TRUE(readTiff(dir.file("map.tif"), image));
  EXPECT_EQ(image.width, 3u);
  EXPECT_EQ(image.length, 3u);
  EXPECT_EQ(image.bits, 32);
  EXPECT_EQ(image.format, SAMPLEFORMAT_IEEEFP);
  if (values.size() == image.pixels.size()) {
    for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(image.pixels[i], values[i]) << i;
  }
}

// A raster scan whose run stopped after two of its three rows, saved and opened again:
// the status bar says it stopped and how far it got, and the map shows the rows done,
// the missing row neither drawn nor exported as a value.
TEST_F(WinquivexNodeKinds, AStoppedRasterReopensStoppedAndItsMapLeavesOutTheMissingRow) {
  const std::string path = saveExampleRun(
      "stopped.qvx", false,
      [](simulation_data& data) {
        data.definedOptions().microscope.electronCount = 10;
        data.definedPositions.clear();
        for (int y : {-10, 0, 10})
          for (int x : {-10, 0, 10}) data.definedPositions.push_back({double(x), double(y), 0.0});
      },
      [](simulation_& simulation) {
        // As a stop leaves the points it never reached.
        int index = 0;
        simulation.forEachScanPoint([&index](scan_point& point) {
          if (index++ >= 6) point.state = ScanPointNew;
        });
        simulation.setState(SimulationStopRequested);
      });
  ASSERT_TRUE(fs::exists(path));

  ASSERT_EQ(run({"file " + path, "command 57601", "dump " + dir.file("opened.dump"), "select Intensity Scans",
                 "shot " + dir.file("map.png"), "dump " + dir.file("map.dump"), "file " + dir.file("map.txt"),
                 "command 32959", "exit"}),
            0)
      << log();
  EXPECT_EQ(dumpLines(dir.file("opened.dump"), "pane0 "), std::vector<std::string>{"Stopped"});
  EXPECT_EQ(dumpLines(dir.file("opened.dump"), "pane5 "), std::vector<std::string>{"Progress: 66.7%"});

  const std::vector<std::string> table = lines(readWholeFile(dir.file("map.txt")));
  ASSERT_EQ(table.size(), 8u) << readWholeFile(dir.file("map.txt"));
  EXPECT_EQ(table[7], "10\tnan\tnan\tnan\t");
  for (std::size_t row = 5; row < 7; ++row) EXPECT_EQ(table[row].find("nan"), std::string::npos) << table[row];

  const ViewInk ink = inkInView(dir.file("map.png"), dir.file("map.dump"));
  keepShot(dir.file("map.png"));
  EXPECT_GT(ink.colours, 16u);
}

// A line scan at y = -0.22 nm and an area scan added to it, their columns between each
// other's: the map shows every point, the table is headed by the scan's own
// coordinates, and where neither scan has a point it writes "nan", as the TIFF holds no
// number there.
TEST_F(WinquivexNodeKinds, AnIrregularScansMapHasHolesAndItsOwnCoordinates) {
  const std::string path = saveExampleRun("irregular.qvx", false, [](simulation_data& data) {
    data.definedOptions().microscope.electronCount = 10;
    data.definedPositions.clear();
    for (int k = 0; k < 4; ++k) data.definedPositions.push_back({-14.0 + 10 * k, -0.22, 0.0});
    for (int x : {-10, 0, 10})
      for (int y : {-10, 0, 10}) data.definedPositions.push_back({double(x), double(y), 0.0});
  });
  ASSERT_TRUE(fs::exists(path));

  ASSERT_EQ(run({"file " + path, "command 57601", "select Intensity Scans", "shot " + dir.file("map.png"),
                 "dump " + dir.file("map.dump"), "file " + dir.file("map.txt"), "command 32959",
                 "file " + dir.file("map.tif"), "command 32959", "exit"}),
            0)
      << log();
  // No two points are neighbours on the grid, yet each shows, as a tile of its cell:
  // colour left of the legend (which takes the right third of the view).
  keepShot(dir.file("map.png"));
  const std::vector<std::string> view = dumpLines(dir.file("map.dump"), "view ");
  ASSERT_EQ(view.size(), 1u);
  int x = 0, y = 0, w = 0, h = 0;
  std::istringstream(view[0]) >> x >> y >> w >> h;
  wxImage shot;
  ASSERT_TRUE(shot.LoadFile(dir.file("map.png"), wxBITMAP_TYPE_PNG));
  int coloured = 0;
  for (int row = y; row < std::min(y + h, shot.GetHeight()); ++row)
    for (int column = x; column < std::min(x + w * 3 / 5, shot.GetWidth()); ++column) {
      const int r = shot.GetRed(column, row), g = shot.GetGreen(column, row), b = shot.GetBlue(column, row);
      if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++coloured;
    }
  EXPECT_GT(coloured, 13 * 200);

  const std::vector<std::string> table = lines(readWholeFile(dir.file("map.txt")));
  ASSERT_EQ(table.size(), 9u) << readWholeFile(dir.file("map.txt"));
  EXPECT_EQ(table[4], "Pos X\\Pos Y\t-14\t-10\t-4\t0\t6\t10\t16\t");
  const char* const rowHeadings[] = {"-10", "-0.22", "0", "10"};
  for (std::size_t row = 0; row < 4; ++row) {
    std::vector<std::string> cells;
    std::istringstream in(table[5 + row]);
    for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
    ASSERT_EQ(cells.size(), 8u) << table[5 + row];
    EXPECT_EQ(cells[0], rowHeadings[row]);
    // The line's points in the columns of even index, the area's in the others.
    for (std::size_t column = 0; column < 7; ++column)
      EXPECT_EQ(cells[1 + column] == "nan", (row == 1) == (column % 2 == 1)) << table[5 + row];
  }

  TiffImage image;
  ASSERT_TRUE(readTiff(dir.file("map.tif"), image));
  ASSERT_EQ(image.pixels.size(), 28u);
  for (std::size_t n = 0; n < image.pixels.size(); ++n)
    EXPECT_EQ(std::isnan(image.pixels[n]), (n / 7 == 1) == (n % 7 % 2 == 1)) << n;
}

}  // namespace
