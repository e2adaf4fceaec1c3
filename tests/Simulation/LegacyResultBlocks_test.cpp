/*
 * Tests the reader of older scan-point results blocks against byte streams built field by field.
 * Helper functions write each sub-block (coefficients, region deposits, energy matrix,
 * distributions) in a fixed order with BlockBuilder, and oldForm or form3010403 chain them into a
 * whole results block for one format version. Fixture pairs a scan point with options from
 * legacyOptions and sends a string through readLegacyScanPointResults, so a test can change the
 * options first and then read. The cases cover graphs rebuilt from bare bins and graphs stored
 * whole, options that skip sub-blocks, both detector block forms, the deposit-total block, and
 * failures reported by error code.
 */
#include "Simulation/LegacyResultBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "Simulation/ScanPointBlock.h"
#include "Results/simulation_results.h"
#include "Simulation/scan_point.h"
#include "Base/StreamUtils.h"
#include "support/BlockBuilder.h"
#include "support/ErrorCode.h"
#include "support/ScanPointTestSupport.h"
#include "support/TestProgramDir.h"

namespace {

// The reference is kept only so that useTestProgramDirectory runs during static initialisation,
// before any test.
static const std::string& kProgramDir = useTestProgramDirectory();

// Used as the division count of every distribution in legacyOptions, so each rebuilt graph must
// come back with exactly this many bins.
constexpr int kBins = 4;

// Every distribution on with kBins bins, the sensor on, a 2 x 1 x 2 energy grid.
simulation_options legacyOptions() {
  // The grid has 2 * 1 * 2 = 4 cells, which is why energyMatrix writes four voxel values and the
  // tests expect {10, 11, 12, 13}.
  simulation_options options = sptest::cartesianGrid(2, 1, 2, 1.0, {0, 0, 0});
  OptionsDistributions& d = options.distributions;
  for (DistributionRange* range : {&d.maximumDepth, &d.backscatteredEnergy, &d.transmittedEnergy,
                                   &d.backscatteredRadius, &d.backscatteredAngle}) {
    range->enabled = 1;
    range->logarithmic = 0;
    range->divisions = kBins;
  }
  d.energyByPositionEnabled = 1;
  options.advBackSet.useSensor = 1;
  options.adf.enabled = 1;
  options.adf.keepAngles = 1;
  // Sizes the detector histogram whenever the stream does not store one: form A, or a form B block
  // with a zero histogram count, both give three bins.
  options.adf.maxKeptAngles = 3;
  return options;
}

// kBins values starting at first, one apart.
BlockBuilder& bins(BlockBuilder& b, double first) {
  for (int i = 0; i < kBins; ++i) b.f64(first + i);
  return b;
}

// Five doubles follow the tag. The tests map the first to the backscattered coefficient and the
// last to the detected transmitted coefficient. Then come the backscattered count 17, the sensor
// signal 2.5 and the secondary count 9.
BlockBuilder& coefficients(BlockBuilder& b) {
  b.tag("*COEFF%%%%%%%%%");
  for (double c : {0.1, 0.2, 0.3, 0.4, 0.5}) b.f64(c);
  return b.i32(17).f64(2.5).i32(9);
}

BlockBuilder& deposits(BlockBuilder& b) {
  // A region count of 2, the per-region records, and a final index with energy per electron. The
  // tests expect region 1 to read 0.0 and region 2 to read 0.75.
  return b.tag("*REGIONINTENS%%").i32(2).i32(30105021).f64(4.0).i32(1).i32(30105022).f64(6.0).i32(2).f64(0.75);
}

BlockBuilder& energyMatrix(BlockBuilder& b) {
  // The byte 1 marks the matrix as present, and 8.5 becomes maxEnergyDensity, ahead of the four
  // voxel values.
  b.tag("*DEPOS%%%%%%%%%").byte(1).f64(8.5);
  for (int i = 0; i < 4; ++i) b.f64(10.0 + i);
  return b;
}

// A 3010202 (detector form A) or 3010309 (current detector block) results block
// with every sub-block present and bare bins: Z Max from 100, its backscattered
// twin from 200, energies 300/400, radii 500/600, angles 700/800.
std::string oldForm(int32_t version, bool withDepth = true) {
  BlockBuilder b;
  b.tag("*SCANPTRESULTS%").i32(version);
  coefficients(b);
  // Form A stores the transmitted count 5, the detected count 3, a kept-angle count of 2 and the
  // two angles. The current detector block adds a histogram count, here 0.
  if (version == 3010202)
    b.i32(5).i32(3).i32(2).f64(0.25).f64(0.5);
  else
    b.i32(5).i32(3).i32(2).f64(0.25).f64(0.5).i32(0);
  deposits(b);
  b.tag("*DZMAX%%%%%%%%%");
  if (withDepth) {
    // A presence byte, then Z Max bins and their backscattered twin, with no graph headers, so the
    // reader must rebuild titles and axes itself.
    b.byte(1);
    bins(b, 100);
    bins(b, 200);
  }
  bins(b.tag("*DENR%%%%%%%%%%").byte(1), 300);
  bins(b.tag("*DENT%%%%%%%%%%").byte(1), 400);
  bins(bins(b.tag("*DRSR%%%%%%%%%%").byte(1), 500), 600);
  // The energy matrix sits inside the *DNCR sub-block, with no flag of its own after that tag.
  b.tag("*DNCR%%%%%%%%%%");
  energyMatrix(b);
  // The second set, from 800, lands in detectedBackscatteredAngle, which the disabled-options test
  // shows is dropped when the sensor is off.
  bins(bins(b.tag("*DBANG%%%%%%%%%").byte(1), 700), 800);
  return b.bytes();
}

struct Fixture {
  // depthExtent and energy set the rebuilt axis maxima in the oldest form: Z Max ends at 50 and
  // the energies end at 20.
  Fixture() : point(1.0, 2.0, 3.0, nullptr) {
    point.depthExtent = 50.0;
    point.energy = 20.0;
  }
  quivex_error read(const std::string& bytes) {
    std::istringstream in(bytes);
    return readLegacyScanPointResults(point, in, point.results, options);
  }
  // Declared before point and read only inside read, so a test can change it after construction
  // and before reading.
  simulation_options options = legacyOptions();
  scan_point point;
};

void expectBins(const ClonePtr<GraphData>& graph, double first) {
  ASSERT_TRUE(graph);
  // ASSERT_* in a helper returns only from this function, so the calling test goes on after a
  // failed check here.
  ASSERT_EQ(graph->size(), static_cast<unsigned>(kBins));
  for (int i = 0; i < kBins; ++i) EXPECT_EQ(graph->at(i), first + i) << graph->title() << " bin " << i;
}

TEST(LegacyResultBlocks, OldestFormRebuildsEveryGraphOverItsFixedRange) {
  Fixture f;
  ASSERT_EQ(f.read(oldForm(3010202)).code, ErrorNone);
  const scan_point_results& r = f.point.results;
  EXPECT_EQ(r.backscatteredCoefficient, 0.1);
  EXPECT_EQ(r.detectedTransmittedCoefficient, 0.5);
  EXPECT_EQ(r.backscatteredCount, 17);
  EXPECT_EQ(r.sensorSignal, 2.5);
  EXPECT_EQ(r.secondaryCount, 9);
  // Form A: counts, kept angles, and the histogram the options size.
  EXPECT_EQ(r.adfDetector.transmittedCount, 5);
  EXPECT_EQ(r.adfDetector.detectedCount, 3);
  EXPECT_EQ(r.adfDetector.keptAngles, (std::vector<double>{0.25, 0.5}));
  EXPECT_EQ(r.adfDetector.histogram.size(), 3u);
  // Form A stores no counted maximum angle, and the result holds -1.
  EXPECT_EQ(r.adfDetector.countedMaxAngle, -1.0);
  ASSERT_EQ(r.regionDeposits.size(), 2u);
  // at(2) succeeds on a container of size 2, so the deposits are keyed by region number rather
  // than indexed from zero.
  EXPECT_EQ(r.regionDeposits.at(1).energyPerElectron, 0.0);
  EXPECT_EQ(r.regionDeposits.at(2).energyPerElectron, 0.75);

  struct Expected {
    const ClonePtr<GraphData>& graph;
    double first;
    const char* title;
    double maximum;
  };
  // Surface radius and its energy share a fixed maximum of 300, and both angle graphs share 90,
  // whatever the scan point holds.
  const Expected table[] = {
      {r.zMax, 100, "Z Max", 50.0},
      {r.zMaxBackscattered, 200, "Z Max", 50.0},
      {r.backscatteredEnergy, 300, "Backscattered Energy", 20.0},
      {r.transmittedEnergy, 400, "Transmitted Energy", 20.0},
      {r.surfaceRadius, 500, "Surface Radius of BE", 300.0},
      {r.surfaceRadiusEnergy, 600, "Energy of Surface Radius of BE", 300.0},
      {r.backscatteredAngle, 700, "Backscattered Angle", 90.0},
      {r.detectedBackscatteredAngle, 800, "Detected Backscattered Angle", 90.0},
  };
  for (const Expected& e : table) {
    expectBins(e.graph, e.first);
    EXPECT_EQ(e.graph->title(), e.title);
    EXPECT_EQ(e.graph->axisMinimum(), 0.0) << e.title;
    EXPECT_EQ(e.graph->axisMaximum(), e.maximum) << e.title;
    // Zero means the rebuilt graphs use evenly spaced bin positions over their axis rather than
    // stored ones.
    EXPECT_EQ(e.graph->explicitPositions(), 0) << e.title;
  }
  EXPECT_EQ(r.surfaceRadius->yLabel(), "Hits (Normalized) / nm\xC2\xB2");

  // The energy matrix around the point, with an empty diffused matrix beside it.
  EXPECT_EQ(r.maxEnergyDensity, 8.5);
  ASSERT_TRUE(r.energyMatrix);
  EXPECT_EQ(r.energyMatrix->voxels.values, (std::vector<double>{10, 11, 12, 13}));
  // The diffused matrix exists only with the grid's shape (nx 2, nz 2), because no stored values
  // belong to it.
  ASSERT_TRUE(r.diffusedEnergyMatrix);
  EXPECT_EQ(r.diffusedEnergyMatrix->nx, 2);
  EXPECT_EQ(r.diffusedEnergyMatrix->nz, 2);
}

TEST(LegacyResultBlocks, SecondFormWidensZMaxAndReadsTheCurrentDetectorBlock) {
  Fixture f;
  ASSERT_EQ(f.read(oldForm(3010309)).code, ErrorNone);
  const scan_point_results& r = f.point.results;
  expectBins(r.zMax, 100);
  // Here Z Max ends at 200 rather than the depthExtent of 50 used by 3010202.
  EXPECT_EQ(r.zMax->axisMaximum(), 200.0);
  EXPECT_EQ(r.zMaxBackscattered->axisMaximum(), 200.0);
  EXPECT_EQ(r.surfaceRadius->axisMaximum(), 300.0);
  expectBins(r.detectedBackscatteredAngle, 800);
  // The current detector block with m = 0 empties the histogram.
  EXPECT_EQ(r.adfDetector.keptAngles.size(), 2u);
  EXPECT_TRUE(r.adfDetector.histogram.empty());
}

// The bytes of disabled sub-blocks are still in the stream. Passing this shows the reader skips
// them by searching for the next tag, not by counting bytes.
TEST(LegacyResultBlocks, DisabledDistributionsArePassedOverByTheNextTagSearch) {
  Fixture f;
  f.options.distributions.maximumDepth.enabled = 0;
  f.options.distributions.energyByPositionEnabled = 0;
  f.options.advBackSet.useSensor = 0;
  ASSERT_EQ(f.read(oldForm(3010202)).code, ErrorNone);
  const scan_point_results& r = f.point.results;
  EXPECT_FALSE(r.zMax);
  EXPECT_FALSE(r.zMaxBackscattered);
  expectBins(r.backscatteredEnergy, 300);
  EXPECT_FALSE(r.energyMatrix);
  EXPECT_FALSE(r.diffusedEnergyMatrix);
  expectBins(r.backscatteredAngle, 700);
  EXPECT_FALSE(r.detectedBackscatteredAngle);
}

TEST(LegacyResultBlocks, RebuiltLogAxesStartAtOne) {
  Fixture f;
  f.options.distributions.backscatteredEnergy.logarithmic = 1;
  ASSERT_EQ(f.read(oldForm(3010202)).code, ErrorNone);
  const GraphData& g = *f.point.results.backscatteredEnergy;
  EXPECT_EQ(g.logScale(), 1);
  EXPECT_EQ(g.axisMinimum(), 1.0);
  // A log axis starting at 0 would give the first bin no finite position, so the rebuilt minimum
  // moves to 1.
  for (unsigned i = 0; i < g.size(); ++i) EXPECT_TRUE(std::isfinite(g.getBinPosition(i)));
  // Only the distribution marked logarithmic changes, and Z Max keeps its linear minimum of 0.
  EXPECT_EQ(f.point.results.zMax->axisMinimum(), 0.0);
}

GraphData storedGraph(const char* title, double first) {
  // Three bins over 0..7. The 3010403 test sees these values, not kBins or the options' ranges,
  // showing the stored graph is kept as written.
  GraphData g(3, 0, 0, title, "x", "y", 0.0, 7.0);
  for (unsigned i = 0; i < 3; ++i) g.at(i) = first + i;
  return g;
}

BlockBuilder& withGraph(BlockBuilder& b, const char* title, double first) {
  std::ostringstream out;
  storedGraph(title, first).writeBlock(out);
  return b.raw(out.str());
}

std::string form3010403(double transmitted, double detected, int32_t histogramSize) {
  BlockBuilder b;
  b.tag("*SCANPTRESULTS%").i32(3010403);
  coefficients(b);
  // Form B counts are doubles, followed by one kept angle 0.125 and a histogram of histogramSize
  // values starting at 40.
  b.f64(transmitted).f64(detected).i32(1).f64(0.125).i32(histogramSize);
  for (int32_t i = 0; i < histogramSize; ++i) b.i32(40 + i);
  deposits(b);
  withGraph(withGraph(b.tag("*DZMAX%%%%%%%%%").byte(1), "Z Max", 1), "Z Max Backscattered", 2);
  withGraph(b.tag("*DENR%%%%%%%%%%").byte(1), "Backscattered Energy", 3);
  // A zero presence byte with no graph, so transmittedEnergy must stay empty.
  b.tag("*DENT%%%%%%%%%%").byte(0);
  withGraph(withGraph(b.tag("*DRSR%%%%%%%%%%").byte(1), "Surface Radius of BE", 4), "Energy", 5);
  b.tag("*DNCR%%%%%%%%%%");
  energyMatrix(b);
  // The trailing byte 1 flags the detected-angle graph written next.
  withGraph(b.tag("*DBANG%%%%%%%%%").byte(1), "Backscattered Angle", 6).byte(1);
  withGraph(b, "Detected Backscattered Angle", 7);
  return b.bytes();
}

TEST(LegacyResultBlocks, ThirdFormKeepsTheStoredGraphsWhateverTheOptions) {
  Fixture f;
  // Options that would skip everything in the older forms.
  OptionsDistributions& d = f.options.distributions;
  d.maximumDepth.enabled = d.backscatteredEnergy.enabled = d.backscatteredRadius.enabled = 0;
  d.backscatteredAngle.enabled = 0;
  d.energyByPositionEnabled = 0;
  ASSERT_EQ(f.read(form3010403(7.9, -2.5, 2)).code, ErrorNone);
  const scan_point_results& r = f.point.results;
  ASSERT_TRUE(r.zMaxBackscattered);
  EXPECT_EQ(r.zMaxBackscattered->title(), "Z Max Backscattered");
  // Bin 2 of a graph starting at 2 holds 2 + 2 = 4, and its axis keeps the stored maximum 7.
  EXPECT_EQ(r.zMaxBackscattered->at(2), 4.0);
  EXPECT_EQ(r.zMaxBackscattered->axisMaximum(), 7.0);
  EXPECT_FALSE(r.transmittedEnergy);
  EXPECT_EQ(r.surfaceRadiusEnergy->at(0), 5.0);
  ASSERT_TRUE(r.energyMatrix);
  EXPECT_EQ(r.energyMatrix->voxels.values[3], 13.0);
  ASSERT_TRUE(r.detectedBackscatteredAngle);
  EXPECT_EQ(r.detectedBackscatteredAngle->at(1), 8.0);
  // Form B: counts stored as doubles, truncated toward zero; the stored histogram.
  EXPECT_EQ(r.adfDetector.transmittedCount, 7);
  EXPECT_EQ(r.adfDetector.detectedCount, -2);
  EXPECT_EQ(r.adfDetector.keptAngles, std::vector<double>{0.125});
  EXPECT_EQ(r.adfDetector.histogram, (std::vector<int32_t>{40, 41}));
}

TEST(LegacyResultBlocks, FormBDetectorBlock) {
  simulation_options options = legacyOptions();
  // An empty stored histogram keeps the size the options give.
  {
    ADFDetector detector;
    std::istringstream in(BlockBuilder().f64(3.0).f64(1.0).i32(0).i32(0).bytes());
    readLegacyADFBlockB(options.adf, detector, in);
    // With maxKeptAngles 3, a zero stored histogram count yields three zero bins.
    EXPECT_EQ(detector.histogram, (std::vector<int32_t>{0, 0, 0}));
    EXPECT_EQ(detector.transmittedCount, 3);
  }
  // A count that is no number of electrons is damage, not undefined behaviour.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 3.0e9,
                     -3.0e9}) {
    ADFDetector detector;
    std::istringstream in(BlockBuilder().f64(bad).f64(1.0).i32(0).i32(0).bytes());
    // errorCode runs the call and yields the code of the failure it raises, since the block
    // readers return nothing.
    EXPECT_EQ(errorCode([&] { readLegacyADFBlockB(options.adf, detector, in); }), ErrorInvalidStream) << bad;
  }
  // Options of a damaged file asking for a histogram no run could fill.
  {
    simulation_options huge = legacyOptions();
    huge.adf.maxKeptAngles = 0x7fffffff;
    ADFDetector detector;
    // Form A has transmitted count, detected count, zero kept angles and no histogram, so the
    // 0x7fffffff histogram size comes from the options alone.
    std::istringstream in(BlockBuilder().i32(1).i32(1).i32(0).bytes());
    EXPECT_EQ(errorCode([&] { readLegacyADFBlockA(huge.adf, detector, in); }), ErrorInvalidStream);
  }
  // Counts beyond the bytes left.
  for (const std::string& bytes : {BlockBuilder().f64(1).f64(1).i32(1000).bytes(),
                                   BlockBuilder().f64(1).f64(1).i32(-1).bytes(),
                                   BlockBuilder().f64(1).f64(1).i32(0).i32(0x7fffffff).bytes()}) {
    ADFDetector detector;
    std::istringstream in(bytes);
    EXPECT_EQ(errorCode([&] { readLegacyADFBlockB(options.adf, detector, in); }), ErrorInvalidStream);
  }
}

TEST(LegacyResultBlocks, FailuresByCode) {
  // An unknown version leaves the results untouched.
  {
    Fixture f;
    f.point.results.backscatteredCoefficient = 0.9;
    std::string bytes = oldForm(3010202);
    // 3010404 is one past the newest known form. The valid block after it is never read, and the
    // preset coefficient survives.
    EXPECT_EQ(f.read(BlockBuilder().tag("*SCANPTRESULTS%").i32(3010404).raw(bytes).bytes()).code, ErrorFileVersion);
    EXPECT_EQ(f.point.results.backscatteredCoefficient, 0.9);
  }
  // No block at all, or a stream that cannot be read.
  {
    Fixture f;
    EXPECT_EQ(f.read("no block here").code, ErrorTagNotFound);
    std::istringstream in(oldForm(3010202));
    // The stream is failed before reading starts, which gives ErrorInvalidStream rather than a
    // missing tag.
    in.setstate(std::ios::failbit);
    EXPECT_EQ(readLegacyScanPointResults(f.point, in, f.point.results, f.options).code, ErrorInvalidStream);
  }
  // A missing sub-block tag ends the read and keeps what came before it.
  {
    Fixture f;
    const std::string bytes = oldForm(3010202);
    // Cutting just before *DENT keeps the coefficients and the *DENR graph. The error detail names
    // the tag not found.
    const std::string cut = bytes.substr(0, bytes.find("*DENT"));
    const quivex_error error = f.read(cut);
    EXPECT_EQ(error.code, ErrorTagNotFound);
    EXPECT_NE(error.detail.find("*DENT"), std::string::npos);
    EXPECT_EQ(f.point.results.backscatteredCoefficient, 0.1);
    expectBins(f.point.results.backscatteredEnergy, 300);
  }
  // A region count beyond the bytes left; a bin count the options make impossible.
  {
    Fixture f;
    std::string bytes = oldForm(3010202);
    BlockBuilder count;
    count.tag("*REGIONINTENS%%").i32(2);
    // Searching for the tag followed by its count finds where the region count is written.
    const size_t at = bytes.find(count.bytes());
    ASSERT_NE(at, std::string::npos);
    // at + 20 is where the i32 count written after the tag starts, so only the region count is
    // replaced, with 0x7fffffff.
    bytes.replace(at + 20, 4, BlockBuilder().i32(0x7fffffff).bytes());
    EXPECT_EQ(f.read(bytes).code, ErrorInvalidStream);
  }
  {
    Fixture f;
    // No stream holds that many bins, so the read fails instead of allocating them.
    f.options.distributions.backscatteredEnergy.divisions = 0x7fffffff;
    EXPECT_EQ(f.read(oldForm(3010202)).code, ErrorInvalidStream);
  }
}

TEST(LegacyResultBlocks, DepositTotal) {
  // A present flag, then the four voxel values of the 2 x 1 x 2 grid.
  const std::string block = BlockBuilder().tag("*DEPOSTOTAL%%%%").byte(1).f64(1).f64(2).f64(3).f64(4).bytes();
  simulation_options options = legacyOptions();
  options.distributions.gridRelativeToScanPoint = 1;
  // With energy by position on: the total matrix around the grid centre.
  {
    simulation_results results;
    // prepare sizes the results from the options before the block is read into them.
    results.prepare(options);
    std::istringstream in(block);
    ASSERT_EQ(readDepositTotal(in, results, options).code, ErrorNone);
    ASSERT_TRUE(results.totalEnergyMatrix);
    EXPECT_FALSE(results.totalDiffusedEnergyMatrix);
    EXPECT_EQ(results.totalEnergyMatrix->voxels.values, (std::vector<double>{1, 2, 3, 4}));
    for (int a = 0; a < 3; ++a)
      EXPECT_EQ(results.totalEnergyMatrix->centre[a], 2 * options.distributions.gridCentre[a]);
  }
  // Energy by position off: no total matrix at all.
  {
    // The same block is read, but with energy by position off its flag and values are consumed
    // without building a matrix.
    options.distributions.energyByPositionEnabled = 0;
    simulation_results results;
    results.prepare(options);
    std::istringstream in(block);
    ASSERT_EQ(readDepositTotal(in, results, options).code, ErrorNone);
    EXPECT_FALSE(results.totalEnergyMatrix);
    EXPECT_FALSE(results.totalDiffusedEnergyMatrix);
  }
  // Through the results block reader, with the missing tag and a truncation.
  {
    options.distributions.energyByPositionEnabled = 1;
    simulation_results results;
    // readSimulationResults hands the stream to this callback for the *SIMRESULTS body of version
    // 20031202. The same results object is reused by all three reads.
    const LegacySimulationResultsReader legacy = [&](std::istream& in) {
      return readDepositTotal(in, results, options);
    };
    std::istringstream good(BlockBuilder().tag("*SIMRESULTS%%%%").i32(20031202).raw(block).bytes());
    readSimulationResults(good, results, options, quivex_sample(), legacy);
    EXPECT_TRUE(results.totalEnergyMatrix);
    std::istringstream missing(BlockBuilder().tag("*SIMRESULTS%%%%").i32(20031202).bytes());
    EXPECT_EQ(errorCode([&] { readSimulationResults(missing, results, options, quivex_sample(), legacy); }),
              ErrorTagNotFound);
    // Thirty bytes cut off the block partway through its voxel values, so the read fails as an
    // invalid stream, not a missing tag.
    std::istringstream cut(BlockBuilder().tag("*SIMRESULTS%%%%").i32(20031202).raw(block.substr(0, 30)).bytes());
    EXPECT_EQ(errorCode([&] { readSimulationResults(cut, results, options, quivex_sample(), legacy); }),
              ErrorInvalidStream);
  }
}

}  // namespace
