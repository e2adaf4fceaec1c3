#include "Results/DiffusedEnergyMatrix.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "Results/DiffusedEnergyMatrixCalculator.h"
#include "Results/EnergyMatrix.h"
#include "Threads/ThreadableItemInterface.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"
#include "support/BlockBuilder.h"
#include "support/CapturedLog.h"
#include "support/ErrorCode.h"
#include "support/ScanPointTestSupport.h"
#include "support/TestProgramDir.h"

namespace {

static const std::string& kProgramDir = useTestProgramDirectory();

using sptest::Box;

// A slab of matter (region 1, vacuum outside is 2) far larger than the grids below.
std::unique_ptr<quivex_sample> slab() { return sptest::boxSample({Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}}); }

struct Diffusion {
  explicit Diffusion(simulation_options opts, std::unique_ptr<quivex_sample> s)
      : options(std::move(opts)), sample(std::move(s)), source(options, 0, 0, 0), destination(options, 0, 0, 0) {}

  // One full calculation on this thread.
  void run() {
    DiffusedEnergyMatrixCalculator calculator(destination, creator, *sample, options, source, nullptr);
    calculator.execute(0);
  }

  simulation_options options;
  std::unique_ptr<quivex_sample> sample;
  EnergyMatrix source;
  DiffusedEnergyMatrix destination;
  sptest::PlainItemCreator creator;
};

constexpr double kLambda = 50.0;

TEST(DiffusedEnergyMatrixCalculator, SelfShareAndNeighbourTransfer) {
  // Two 1 nm cells along x inside the slab; only the first holds energy.
  Diffusion d(sptest::cartesianGrid(2, 1, 1, 1.0, {0, 0, 1}), slab());
  d.source.voxels.at(0, 0, 0) = 3.0;
  CapturedLog log;
  d.run();
  // Worst case: every cell to every cell; made: one source cell to both cells.
  EXPECT_EQ(log.find(3, "Diffused Energy Matrix Calculator maximum number of calculations: 4").size(), 1u);
  EXPECT_EQ(log.find(3, "Diffused Energy Matrix Calculator real number of calculations: 2").size(), 1u);
  const double e = std::sqrt(3.0) / 4;
  EXPECT_NEAR(d.destination.voxels.at(0, 0, 0), 3.0 * std::exp(-e / kLambda) / e, 1e-12);
  EXPECT_NEAR(d.destination.voxels.at(0, 0, 0) / 3.0, 2.28949, 1e-5);
  EXPECT_NEAR(d.destination.voxels.at(1, 0, 0), 3.0 * std::exp(-1.0 / kLambda), 1e-12);
  EXPECT_NEAR(d.destination.voxels.at(1, 0, 0) / 3.0, 0.980199, 1e-6);
  // The parameters used are recorded, and the totals are the region's cells.
  EXPECT_EQ(d.destination.recordedRecombination, -1.0);
  ASSERT_EQ(d.destination.recordedLengths.size(), 2u);
  EXPECT_EQ(d.destination.recordedLengths.at(1), kLambda);
  ASSERT_EQ(d.destination.regionTotals.size(), 2u);
  EXPECT_EQ(d.destination.regionTotals[0].regionId, 1);
  EXPECT_NEAR(d.destination.regionTotals[0].energy, d.destination.voxels.at(0, 0, 0) + d.destination.voxels.at(1, 0, 0),
              1e-12);
  EXPECT_EQ(d.destination.regionTotals[1].regionId, 2);
  EXPECT_EQ(d.destination.regionTotals[1].energy, 0.0);
  EXPECT_FALSE(DiffusedEnergyMatrixCalculator::needsUpdate(*d.sample, d.destination, d.options.energyByPosition));
}

TEST(DiffusedEnergyMatrixCalculator, PathIsWeightedByTheRegionsCrossed) {
  // Two materials side by side along x: region 1 (lambda 50) for x < 0, region 3
  // (lambda 20) for x > 0. From cell 0 to cell 1, half a cell in each.
  auto sample =
      sptest::boxSample({Box{{-100, -100, 0}, {0, 100, 100}, 1, 2}, Box{{0, -100, 0}, {100, 100, 100}, 3, 4}});
  sptest::setDiffusionLength(*sample, 3, 20.0);
  Diffusion d(sptest::cartesianGrid(2, 1, 1, 2.0, {-2, 0, 1}), std::move(sample));
  d.source.voxels.at(0, 0, 0) = 1.0;
  d.source.voxels.at(1, 0, 0) = 2.0;
  d.run();
  const double e = std::sqrt(12.0) / 4;
  const double across = std::exp(-1.0 / 50 - 1.0 / 20);
  EXPECT_NEAR(d.destination.voxels.at(0, 0, 0), std::exp(-e / 50) / e + 2.0 * across, 1e-12);
  EXPECT_NEAR(d.destination.voxels.at(1, 0, 0), 2.0 * std::exp(-e / 20) / e + 1.0 * across, 1e-12);
  // Per region, the totals hold exactly the diffused energy of that region's cells.
  ASSERT_EQ(d.destination.regionTotals.size(), 4u);
  EXPECT_DOUBLE_EQ(d.destination.regionTotals[0].energy, d.destination.voxels.at(0, 0, 0));
  EXPECT_DOUBLE_EQ(d.destination.regionTotals[2].energy, d.destination.voxels.at(1, 0, 0));
}

TEST(DiffusedEnergyMatrixCalculator, VacuumAndZeroLengthsBlockTransfers) {
  // Cells at x = -1, 0, 1: matter, vacuum, matter.
  auto sample =
      sptest::boxSample({Box{{-1.5, -100, 0}, {-0.5, 100, 100}, 1, 2}, Box{{0.5, -100, 0}, {1.5, 100, 100}, 3, 4}});
  Diffusion d(sptest::cartesianGrid(3, 1, 1, 1.0, {-1.5, -0.5, 1}), std::move(sample));
  d.source.voxels.at(0, 0, 0) = 1.0;
  d.source.voxels.at(1, 0, 0) = 5.0;  // in vacuum: gives nothing
  d.run();
  EXPECT_GT(d.destination.voxels.at(0, 0, 0), 0.0);
  EXPECT_EQ(d.destination.voxels.at(1, 0, 0), 0.0);
  EXPECT_EQ(d.destination.voxels.at(2, 0, 0), 0.0);
}

TEST(DiffusedEnergyMatrixCalculator, DiagonalTiesStepAlongYBeforeX) {
  // A 2 x 2 grid of 1 nm cells, energy in cell (0, 0) only, one of the two cells
  // beside the diagonal in vacuum. The walk to (1, 1) meets the corner and goes
  // through (0, 1) first, so only a vacuum (0, 1) blocks it.
  struct Case {
    const char* what;
    std::vector<Box> boxes;
    double expected;
  };
  const Case cases[] = {
      {"(0, 1) in vacuum", {Box{{-100, -100, 0}, {1, 1, 100}, 1, 2}, Box{{1, -100, 0}, {100, 100, 100}, 3, 4}}, 0.0},
      {"(1, 0) in vacuum",
       {Box{{-100, -100, 0}, {1, 100, 100}, 1, 2}, Box{{1, 1, 0}, {100, 100, 100}, 3, 4}},
       std::exp(-std::sqrt(2.0) / kLambda)},
  };
  for (const Case& c : cases) {
    Diffusion d(sptest::cartesianGrid(2, 2, 1, 1.0, {0, 0, 1}), sptest::boxSample(c.boxes));
    d.source.voxels.at(0, 0, 0) = 1.0;
    d.run();
    EXPECT_NEAR(d.destination.voxels.at(1, 1, 0), c.expected, 1e-9) << c.what;
  }
}

TEST(DiffusedEnergyMatrixCalculator, RegionGridFollowsTheSurfacesAboveEachCentre) {
  // A 1 nm layer of region 3 buried at z = 1..2 in region 1; cell centres at
  // z = -0.5 (above the sample), 0.5, 1.5, 2.5 and 3.5.
  auto sample = sptest::boxSample({Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}, Box{{-50, -50, 1}, {50, 50, 2}, 3, 1}});
  simulation_options options = sptest::cartesianGrid(1, 1, 5, 1.0, {0, 0, -1});
  EnergyMatrix source(options, 0, 0, 0);
  DiffusedEnergyMatrix destination(options, 0, 0, 0);
  sptest::PlainItemCreator creator;
  DiffusedEnergyMatrixCalculator calculator(destination, creator, *sample, options, source, nullptr);
  const RegionGrid& grid = calculator.regionGrid();
  ASSERT_EQ(grid.cells.size(), 5u);
  EXPECT_EQ(grid.at(0, 0, 0), nullptr);  // above the sample: no surface crossed yet
  EXPECT_EQ(grid.at(0, 0, 1)->regionId, 1);
  EXPECT_EQ(grid.at(0, 0, 2)->regionId, 3);
  EXPECT_EQ(grid.at(0, 0, 3)->regionId, 1);
  EXPECT_EQ(grid.at(0, 0, 4)->regionId, 1);
}

TEST(DiffusedEnergyMatrixCalculator, OtherLayoutsStayZeroAndKeepNeedingAnUpdate) {
  simulation_options options = sptest::cartesianGrid(2, 2, 2, 1.0, {0, 0, 1});
  options.distributions.energyGridLayout = GridCylindric;
  options.distributions.cylindricRadiusDivisions = 3;
  options.distributions.cylindricRadiusSize = 3.0;
  options.distributions.cylindricDepthDivisions = 4;
  options.distributions.cylindricDepthSize = 4.0;
  Diffusion d(options, slab());
  // Allocated over the layout's own counts, so blocks and swap files stay inside.
  EXPECT_EQ(d.destination.voxels.values.size(), 12u);
  d.source.voxels.values.assign(d.source.voxels.values.size(), 1.0);
  d.run();
  for (double v : d.destination.voxels.values) EXPECT_EQ(v, 0.0);
  EXPECT_TRUE(d.destination.regionTotals.empty());
  EXPECT_TRUE(DiffusedEnergyMatrixCalculator::needsUpdate(*d.sample, d.destination, d.options.energyByPosition));
}

// An item that is never started and reports a stop from the given poll on.
class StoppingItem : public ThreadableItemInterface {
 public:
  explicit StoppingItem(int stopFrom) : stopFrom_(stopFrom) {}
  void setOnExit(std::function<void()>) override {}
  int stop(bool) override { return -1; }
  bool isStopRequested() override { return ++polls_ >= stopFrom_; }
  bool isRunning() override { return false; }
  bool isWaiting() override { return false; }
  int start(const boost::any&, int) override { return -1; }
  int run(const boost::any&) override { return 0; }

 private:
  int stopFrom_;
  int polls_ = 0;
};

class StoppingCreator : public ThreadableItemInterfaceCreator {
 public:
  explicit StoppingCreator(int stopFrom) : stopFrom_(stopFrom) {}
  ThreadableItemInterface* create(IExecutable*) override { return new StoppingItem(stopFrom_); }

 private:
  int stopFrom_;
};

TEST(DiffusedEnergyMatrixCalculator, AStopEndsThePassAfterTheCurrentSourceCell) {
  Diffusion d(sptest::cartesianGrid(2, 1, 1, 1.0, {0, 0, 1}), slab());
  d.source.voxels.at(0, 0, 0) = 1.0;
  d.source.voxels.at(1, 0, 0) = 1.0;
  // The loop's own poll comes first, then one poll per source cell.
  StoppingCreator creator(2);
  DiffusedEnergyMatrixCalculator calculator(d.destination, creator, *d.sample, d.options, d.source, nullptr);
  calculator.execute(0);
  // Only the first source cell spread its energy: cell 1 got the transfer, not its own share.
  EXPECT_NEAR(d.destination.voxels.at(1, 0, 0), std::exp(-1.0 / kLambda), 1e-12);
  EXPECT_TRUE(d.destination.regionTotals.empty());
  EXPECT_TRUE(d.destination.recordedLengths.empty());
  EXPECT_TRUE(DiffusedEnergyMatrixCalculator::needsUpdate(*d.sample, d.destination, d.options.energyByPosition));
}

TEST(DiffusedEnergyMatrixCalculator, NeedsUpdateComparesRecordedParameters) {
  auto sample = slab();
  OptionsEnergyByPosition options;
  options.surfaceRecombination = -1.0;
  DiffusedEnergyMatrix matrix;
  EXPECT_TRUE(DiffusedEnergyMatrixCalculator::needsUpdate(*sample, matrix, options)) << "a new matrix";
  matrix.recordedRecombination = -1.0;
  matrix.recordedLengths = {{1, 50.0}};
  EXPECT_FALSE(DiffusedEnergyMatrixCalculator::needsUpdate(*sample, matrix, options));
  // A region that was not recorded does not matter.
  auto* extra = new Region_Info();
  extra->regionId = 7;
  extra->diffusionLength = 3.0;
  sample->regions[7].reset(extra);
  EXPECT_FALSE(DiffusedEnergyMatrixCalculator::needsUpdate(*sample, matrix, options));
  sptest::setDiffusionLength(*sample, 1, 51.0);
  EXPECT_TRUE(DiffusedEnergyMatrixCalculator::needsUpdate(*sample, matrix, options));
  sptest::setDiffusionLength(*sample, 1, 50.0);
  options.surfaceRecombination = 0.5;
  EXPECT_TRUE(DiffusedEnergyMatrixCalculator::needsUpdate(*sample, matrix, options));
  // NaN read from a file equals itself, or calculations would repeat for ever.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  options.surfaceRecombination = nan;
  matrix.recordedRecombination = nan;
  matrix.recordedLengths[1] = nan;
  sptest::setDiffusionLength(*sample, 1, nan);
  EXPECT_FALSE(DiffusedEnergyMatrixCalculator::needsUpdate(*sample, matrix, options));
}

DiffusedEnergyMatrix filledMatrix(const simulation_options& options) {
  DiffusedEnergyMatrix m(options, 0, 0, 0);
  for (size_t c = 0; c < m.voxels.values.size(); ++c) m.voxels.values[c] = 0.25 * c + 1e-3;
  m.recordedRecombination = -1.0;
  m.recordedLengths = {{1, 50.0}, {4, 12.5}};
  m.regionTotals = {{1, 3.5, 0.0}, {4, 0.125, 2.0}};
  return m;
}

TEST(DiffusedEnergyMatrixBlock, RoundTripsByteForByte) {
  const simulation_options options = sptest::cartesianGrid(2, 3, 2, 1.0, {0, 0, 0});
  const DiffusedEnergyMatrix original = filledMatrix(options);
  std::stringstream first;
  original.writeBlock(first);
  // 20 tag + 4 version + 12 cells + 2 doubles + 4 + 2 x 12 + 4 + 2 x 24 + 20 end tag.
  EXPECT_EQ(first.str().size(), 20u + 4 + 96 + 16 + 4 + 24 + 4 + 48 + 20);
  DiffusedEnergyMatrix back(options, 0, 0, 0);
  back.readBlock(first);
  std::stringstream second;
  back.writeBlock(second);
  EXPECT_EQ(first.str(), second.str());
  EXPECT_EQ(back.recordedLengths, original.recordedLengths);
  ASSERT_EQ(back.regionTotals.size(), 2u);
  EXPECT_EQ(back.regionTotals[1].secondValue, 2.0);
  // The copy through the holder's function is deep.
  std::unique_ptr<DiffusedEnergyMatrix> copy(manageDiffusedEnergyMatrix(&back, 1));
  std::stringstream third;
  copy->writeBlock(third);
  EXPECT_EQ(third.str(), first.str());
  EXPECT_EQ(manageDiffusedEnergyMatrix(copy.release(), 0), nullptr);
}

// A one-cell block of the given version with one region total of record version rv.
std::string oneCellBlock(int32_t version, int32_t recordVersion) {
  BlockBuilder b;
  b.tag("Diffused%Energy").i32(version).f64(7.5);
  if (version < 30107000) b.i32(3);
  if (version < 30104080) b.f64(99.0);
  b.f64(-1.0).f64(0.0).i32(1).i32(1).f64(50.0);
  b.i32(1).i32(recordVersion).f64(2.5).i32(1);
  if (recordVersion >= 30105022) b.f64(4.0);
  b.tag("Diffused%%End");
  return b.bytes();
}

TEST(DiffusedEnergyMatrixBlock, OlderVersions) {
  const simulation_options options = sptest::cartesianGrid(1, 1, 1, 1.0, {0, 0, 0});
  struct Case {
    int32_t version;
    int32_t recordVersion;
    double secondValue;
  };
  for (const Case& c : {Case{30107000, 30300004, 4.0}, Case{30105000, 30105021, 0.0}, Case{30104096, 30105022, 4.0}}) {
    DiffusedEnergyMatrix m(options, 0, 0, 0);
    std::istringstream in(oneCellBlock(c.version, c.recordVersion));
    m.readBlock(in);
    EXPECT_EQ(m.voxels.at(0, 0, 0), 7.5) << c.version;
    ASSERT_EQ(m.regionTotals.size(), 1u);
    EXPECT_EQ(m.regionTotals[0].energy, 2.5);
    EXPECT_EQ(m.regionTotals[0].secondValue, c.secondValue) << c.version;
  }
  // Too old: error 9 with its full text, after the cells and parameters were read.
  for (int32_t version : {30104095, 30104079}) {
    DiffusedEnergyMatrix m(options, 0, 0, 0);
    std::istringstream in(oneCellBlock(version, 30105021));
    try {
      m.readBlock(in);
      FAIL() << version;
    } catch (const quivex_error& error) {
      EXPECT_EQ(error.code, ErrorFileVersion);
      EXPECT_EQ(error.detail,
                "DiffusedMatrix loading prior to version 3.1.5.0 not supported since version 3.1.7.0. Try loading it "
                "with a newer version and saving it in a newer format.");
    }
    EXPECT_EQ(m.voxels.at(0, 0, 0), 7.5);
    EXPECT_EQ(m.recordedLengths.at(1), 50.0);
  }
}

TEST(DiffusedEnergyMatrixBlock, DamagedBlocks) {
  const simulation_options options = sptest::cartesianGrid(1, 1, 1, 1.0, {0, 0, 0});
  const std::string good = oneCellBlock(30107000, 30300004);
  struct Case {
    const char* what;
    std::string bytes;
    int32_t code;
  };
  std::string hugeLengths = good;
  // The length count sits after tag, version, one cell and two doubles.
  const size_t lengthCount = 20 + 4 + 8 + 16;
  hugeLengths.replace(lengthCount, 4, std::string("\xff\xff\xff\x7f", 4));
  std::string negativeTotals = good;
  negativeTotals.replace(lengthCount + 4 + 12, 4, std::string("\xff\xff\xff\xff", 4));
  const Case cases[] = {
      {"truncated cells", good.substr(0, 28), ErrorInvalidStream},
      {"huge length count", hugeLengths, ErrorInvalidStream},
      {"negative total count", negativeTotals, ErrorInvalidStream},
      {"cut before the end tag", good.substr(0, good.size() - 20), ErrorTagNotFound},
      {"no opening tag", good.substr(20), ErrorTagNotFound},
  };
  for (const Case& c : cases) {
    DiffusedEnergyMatrix m(options, 0, 0, 0);
    std::istringstream in(c.bytes);
    EXPECT_EQ(errorCode([&] { m.readBlock(in); }), c.code) << c.what;
  }
}

TEST(DiffusedEnergyMatrix, AbsorbedEnergyCountsCheckedRegionsOfTheSample) {
  auto sample = slab();  // region 1 checked, region 2 not
  DiffusedEnergyMatrix m;
  EXPECT_EQ(m.absorbedEnergy(*sample), 0.0);
  m.regionTotals = {{1, 2.0, 0}, {2, 30.0, 0}, {9, 400.0, 0}};
  EXPECT_EQ(m.absorbedEnergy(*sample), 2.0);
  sample->findRegion(1)->checkedFlag = 0;
  EXPECT_EQ(m.absorbedEnergy(*sample), 0.0);
}

TEST(DiffusedEnergyMatrix, MemorySize) {
  const simulation_options options = sptest::cartesianGrid(2, 2, 2, 1.0, {0, 0, 0});
  DiffusedEnergyMatrix m = filledMatrix(options);
  m.regionTotals.shrink_to_fit();
  m.voxels.values.shrink_to_fit();
  EXPECT_EQ(m.memorySize(), 292 + 8 * (3 * (2 + 2 * 2) + 8));
}

}  // namespace
