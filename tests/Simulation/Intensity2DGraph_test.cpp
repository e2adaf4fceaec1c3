/*
 * Checks how Intensity2DGraph turns the scan points of a simulation into a curve: each point with
 * a result becomes one bin, placed at its distance from the first scan point and valued by the
 * chosen intensity, either normalised or as a raw count. FakeSimulation supplies the points, and
 * Settings supplies the intensity and graph options that the graph reads when it is built. The
 * tests also cover points without a result and the gaps they leave, text and file output,
 * swap-manager holds around recounts, and three point orderings.
 */
#include "Simulation/Intensity2DGraph.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "Options/OptionsGraph.h"
#include "Options/OptionsIntensity.h"
#include "Simulation/IntensityScanSource.h"
#include "Simulation/scan_point.h"
#include "support/ErrorCode.h"
#include "support/FakeIntensitySource.h"
#include "support/ScanPointTestSupport.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace {

static const std::string& kProgramDir = useTestProgramDirectory();

class FakeSimulation : public FakeIntensitySource {
 public:
  // Every point counts 100 finished electrons, so computeCoefficients makes the backscattered
  // coefficient the count divided by 100: 10 gives 0.1. The default state marks the point as done;
  // any other state given here leaves it without a result.
  scan_point& add(double x, double y, double z, int32_t backscattered, int32_t state = ScanPointDone) {
    scan_point& p = addPoint(x, y, z);
    p.state = state;
    p.electronsDone = 100;
    p.results.backscatteredCount = backscattered;
    p.computeCoefficients();
    return p;
  }
};

// Defaults to the backscattered type with normalisation on, so values are coefficients rather than
// counts.
struct Settings {
  Settings() {
    intensity.intensityType = IntensityBackscattered;
    graph.normalize = 1;
  }
  OptionsIntensity intensity;
  OptionsGraph graph;
};

TEST(Intensity2DGraph, PositionsAreDistancesFromTheFirstPoint) {
  Settings s;
  FakeSimulation sim;
  sim.add(0, 0, 0, 10);
  sim.add(10, 0, 0, 20);
  sim.add(30, 0, 0, 30);
  Intensity2DGraph graph(s.intensity, &s.graph, sim, nullptr);
  EXPECT_EQ(graph.title(), "Intensity Scan");
  EXPECT_EQ(graph.xLabel(), "Point Position");
  EXPECT_EQ(graph.yLabel(), "Backscattered Coefficient");
  ASSERT_EQ(graph.size(), 3u);
  // Distances are measured from the first point, not from the one before: the point at 30 gives
  // 30, not 20.
  EXPECT_EQ(graph.positions(), (std::vector<double>{0, 10, 30}));
  EXPECT_EQ(graph.values(), (std::vector<double>{0.1, 0.2, 0.3}));
  EXPECT_EQ(graph.addCount, 3u);

  // Raw counts without normalisation; a line scan towards -x gives growing distances.
  s.graph.normalize = 0;
  FakeSimulation backwards;
  // Distances are taken as magnitudes, so 100 to 90 gives 10 and 100 to 70 gives 30, never
  // negative.
  backwards.add(100, 5, 0, 1);
  backwards.add(90, 5, 0, 2);
  backwards.add(70, 5, 0, 3);
  Intensity2DGraph raw(s.intensity, &s.graph, backwards, nullptr);
  EXPECT_EQ(raw.positions(), (std::vector<double>{0, 10, 30}));
  EXPECT_EQ(raw.values(), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(raw.pointsWithoutResult(), 0u);
}

// A run stopped or failed part way: the points it never finished hold no result and
// are neither plotted nor written, not even the first, from which distances still run.
TEST(Intensity2DGraph, PointsWithoutAResultAreLeftOut) {
  Settings s;
  s.graph.normalize = 0;
  FakeSimulation sim;
  sim.add(0, 0, 0, 7, ScanPointRunning);
  sim.add(10, 0, 0, 1);
  sim.add(20, 0, 0, 9, ScanPointNew);
  sim.add(30, 0, 0, 3);
  sim.add(40, 0, 0, 0);
  Intensity2DGraph graph(s.intensity, &s.graph, sim, nullptr);
  EXPECT_EQ(graph.pointsWithoutResult(), 2u);
  EXPECT_EQ(graph.positions(), (std::vector<double>{10, 30, 40}));
  EXPECT_EQ(graph.values(), (std::vector<double>{1, 3, 0})) << "a measured zero stays";
  // Where a line through the curve would pass over the points left out: between the
  // bins of 10 and 30 only (nothing lies before the first bin, nor past the last).
  std::vector<bool> gaps;
  // The bin index runs up to size inclusive to ask about a gap past the last bin too. The points
  // at 0 and 20 are left out, and only the one at 20 lies between kept bins, so index 1 alone is
  // true.
  for (unsigned bin = 0; bin <= graph.size(); ++bin) gaps.push_back(graph.gapBefore(bin));
  EXPECT_EQ(gaps, (std::vector<bool>{false, true, false, false}));
  graph.computeStatistics();
  EXPECT_EQ(graph.maximumValue, 3);
  std::string text;
  graph.toText(text);
  // Each line repeats the point's own coordinates, while the curve positions are distances from
  // the point at 0.
  EXPECT_EQ(text, "Pos X\tPos Y\tPos Z\tBE\n10\t0\t0\t1\n30\t0\t0\t3\n40\t0\t0\t0\n");

  // Nothing finished: an empty curve, every point counted.
  FakeSimulation none;
  none.add(0, 0, 0, 1, ScanPointNew);
  none.add(5, 0, 0, 1, ScanPointRunning);
  Intensity2DGraph empty(s.intensity, &s.graph, none, nullptr);
  EXPECT_EQ(empty.size(), 0u);
  EXPECT_EQ(empty.pointsWithoutResult(), 2u);
  std::string header;
  empty.toText(header);
  EXPECT_EQ(header, "Pos X\tPos Y\tPos Z\tBE\n");
}

TEST(Intensity2DGraph, ScanPlaneFollowsTheAdvancedBeamSettings) {
  Settings s;
  struct Case {
    int32_t advanced;
    int32_t mode;
    double expected;
  };
  // Points (0, 0, 0) and (3, 4, 12).
  for (const Case& c : {Case{0, 2, 5.0}, Case{1, 0, 5.0}, Case{1, 1, std::sqrt(153.0)}, Case{1, 2, std::sqrt(160.0)},
                        Case{1, 7, 0.0}}) {
    FakeSimulation sim;
    sim.owner.options.microscope.advancedBeamSettings = c.advanced;
    sim.owner.options.microscope.scanningMode = c.mode;
    sim.add(0, 0, 0, 1);
    sim.add(3, 4, 12, 1);
    Intensity2DGraph graph(s.intensity, &s.graph, sim, nullptr);
    EXPECT_DOUBLE_EQ(graph.positions()[1], c.expected) << c.advanced << " " << c.mode;
  }
}

TEST(Intensity2DGraph, NoPointsOrAnUnknownTypeGiveNoBins) {
  Settings s;
  FakeSimulation none;
  EXPECT_EQ(Intensity2DGraph(s.intensity, &s.graph, none, nullptr).size(), 0u);
  FakeSimulation sim;
  sim.add(0, 0, 0, 1);
  // Type 7 has no intensity, so even a finished point gives no bin.
  s.intensity.intensityType = 7;
  EXPECT_EQ(Intensity2DGraph(s.intensity, &s.graph, sim, nullptr).size(), 0u);
}

TEST(Intensity2DGraph, TextHasTheHeaderAndOneLinePerPoint) {
  Settings s;
  FakeSimulation sim;
  sim.add(0, 1.5, 2, 10);
  sim.add(10, 1.5, 2, 25);
  Intensity2DGraph graph(s.intensity, &s.graph, sim, nullptr);
  std::string text;
  graph.toText(text);
  EXPECT_EQ(text, "Pos X\tPos Y\tPos Z\tBE\n0\t1.5\t2\t0.1\n10\t1.5\t2\t0.25\n");
  // The header follows the type current when the text is made.
  const std::string headers[] = {"BE",
                                 "BE with Sensor",
                                 "SE",
                                 "Absorbed Energy",
                                 "Absorbed Energy with diffusion",
                                 "Transmitted Electrons",
                                 "Detected Transmitted Electrons",
                                 ""};
  // Type 7's header is the empty string, leaving only the position columns.
  for (int32_t type = 0; type < 8; ++type) {
    s.intensity.intensityType = type;
    std::string t;
    graph.toText(t);
    EXPECT_EQ(t.substr(0, t.find('\n')), "Pos X\tPos Y\tPos Z\t" + headers[type]);
  }
  // More points than bins: index error.
  sim.add(20, 0, 0, 1);
  std::string more;
  EXPECT_EQ(errorCode([&] { graph.toText(more); }), ErrorIndexOutOfRange);
}

TEST(Intensity2DGraph, FileOnlyForTheTextFormat) {
  Settings s;
  FakeSimulation sim;
  sim.add(0, 0, 0, 10);
  sim.add(1, 0, 0, 10);
  Intensity2DGraph graph(s.intensity, &s.graph, sim, nullptr);
  TempDir dir;
  // A separator other than a newline writes nothing. A newline separator writes the header plus
  // one line per point, three lines here.
  graph.writeFile(dir.file("other.txt"), '*');
  EXPECT_FALSE(std::ifstream(dir.file("other.txt")).good());
  graph.writeFile(dir.file("profile.txt"), '\n');
  std::ifstream in(dir.file("profile.txt"));
  std::string line;
  int lines = 0;
  while (std::getline(in, line)) ++lines;
  EXPECT_EQ(lines, 3);
}

TEST(Intensity2DGraph, ValuesNeedingAnUpdateGoThroughTheSwapManager) {
  Settings s;
  s.intensity.intensityType = IntensityDetectedTransmitted;
  s.graph.normalize = 0;
  for (bool swapManager : {false, true}) {
    FakeSimulation sim;
    sim.swapManager = swapManager;
    OptionsADFSet& adf = sim.owner.options.adf;
    adf.enabled = adf.keepAngles = 1;
    // With the window from 0 to 1 and full quantum efficiency, the recount keeps 0.5 and 0.7 and
    // drops 1.2, which gives the value 2.
    adf.maxKeptAngles = 0;
    adf.minAngle = 0.0;
    adf.maxAngle = 1.0;
    adf.quantumEfficiency = 1.0;
    scan_point& p = sim.add(0, 0, 0, 0);
    p.results.adfDetector.keptAngles = {0.5, 0.7, 1.2};
    p.results.adfDetector.detectedCount = 0;  // counted window unknown: a recount is due
    Intensity2DGraph graph(s.intensity, &s.graph, sim, nullptr);
    EXPECT_EQ(graph.values()[0], 2.0) << swapManager;
    // The point is held exactly once when a swap manager is present, and not at all without one.
    // Each hold must be matched by a release.
    EXPECT_EQ(sim.holds, swapManager ? 1 : 0);
    EXPECT_EQ(sim.releases, sim.holds);
  }
}

TEST(Intensity2DGraph, Orderings) {
  // By y then x: a (y 1) precedes b (y 2), and with equal y, c (x 0) precedes a (x 5). By z then
  // x: e precedes d on x at equal z, and d precedes g because z 2 < 3. By z then y: d precedes e
  // on y, and g (z 3) never precedes e (z 2).
  const double a[3] = {5, 1, 0}, b[3] = {0, 2, 0}, c[3] = {0, 1, 0};
  EXPECT_TRUE(lessByYThenX(a, b));
  EXPECT_FALSE(lessByYThenX(a, c));
  EXPECT_TRUE(lessByYThenX(c, a));
  const double d[3] = {5, 1, 2}, e[3] = {0, 9, 2}, g[3] = {0, 0, 3};
  EXPECT_FALSE(lessByZThenX(d, e));
  EXPECT_TRUE(lessByZThenX(e, d));
  EXPECT_TRUE(lessByZThenX(d, g));
  EXPECT_TRUE(lessByZThenY(d, e));
  EXPECT_FALSE(lessByZThenY(g, e));
}

}  // namespace
