/*
 * Tests the scan-point result record. releaseContainers frees only the owned graph and matrix
 * pointers, and clear then resets the counters, deposits and detector state. memorySize adds
 * container capacities and owned objects to a fixed base, but leaves out the detected-angle graph.
 * The strict absorbed-energy query depends on whether both matrices exist and whether the diffused
 * one has been calculated.
 */
#include "Results/scan_point_results.h"

#include <gtest/gtest.h>

#include "support/ErrorCode.h"
#include "support/ScanPointTestSupport.h"
#include "support/TestProgramDir.h"

namespace {

// Calling useTestProgramDirectory during static initialization runs it once before any test in
// this file.
static const std::string& kProgramDir = useTestProgramDirectory();

TEST(ScanPointResults, ClearAndReleaseContainers) {
  scan_point_results r;
  // -1.0 is the "not set" value of a fresh detector; clear must restore the same value (checked
  // for countedMinAngle below).
  EXPECT_EQ(r.adfDetector.countedMaxAngle, -1.0);
  r.backscatteredCount = 3;
  r.sensorSignal = 1.5;
  r.regionDeposits[1] = RegionDeposit{1, 2.0, 0.0};
  r.adfDetector.keptAngles = {0.5};
  r.adfDetector.countedMinAngle = 0.25;
  r.zMax.reset(new GraphData(3, "Z Max", "x", "y"));
  r.energyMatrix.reset(new EnergyMatrix());
  r.releaseContainers();
  EXPECT_FALSE(r.zMax);
  EXPECT_FALSE(r.energyMatrix);
  EXPECT_EQ(r.backscatteredCount, 3);
  r.clear();
  EXPECT_EQ(r.backscatteredCount, 0);
  EXPECT_EQ(r.sensorSignal, 0.0);
  EXPECT_TRUE(r.regionDeposits.empty());
  EXPECT_TRUE(r.adfDetector.keptAngles.empty());
  EXPECT_EQ(r.adfDetector.countedMinAngle, -1.0);
}

TEST(ScanPointResults, MemorySizeLeavesTheDetectedAngleGraphOut) {
  scan_point_results r;
  // An empty record costs exactly the fixed 400 bytes.
  EXPECT_EQ(r.memorySize(), 400);
  r.regionDeposits[1] = RegionDeposit{};
  r.adfDetector.keptAngles.reserve(10);
  r.adfDetector.histogram.reserve(5);
  // The expected size uses capacity rather than size, since reserve may round up. For example,
  // capacities 10 and 5 give 400 + 24 + 80 + 20 = 524.
  const int64_t base = 400 + 24 + 8 * static_cast<int64_t>(r.adfDetector.keptAngles.capacity()) +
                       4 * static_cast<int64_t>(r.adfDetector.histogram.capacity());
  EXPECT_EQ(r.memorySize(), base);
  // This graph is excluded from the sum, so adding 50 points leaves the size unchanged.
  r.detectedBackscatteredAngle.reset(new GraphData(50, "Detected Backscattered Angle", "a", "b"));
  EXPECT_EQ(r.memorySize(), base);
  r.zMax.reset(new GraphData(4, 0, 0, "Z Max", "x", "y", 0, 1));
  const GraphData& g = *r.zMax;
  // A graph costs 216 bytes plus 8 per reserved double in values and positions, plus the capacity
  // of its three strings.
  const int64_t graph = 216 + 8 * static_cast<int64_t>(g.values().capacity() + g.positions().capacity()) +
                        static_cast<int64_t>(g.title().capacity() + g.xLabel().capacity() + g.yLabel().capacity());
  EXPECT_EQ(r.memorySize(), base + graph);
  r.energyMatrix.reset(new EnergyMatrix());
  EXPECT_EQ(r.memorySize(), base + graph + 140);
}

TEST(ScanPointResults, StrictAbsorbedEnergyWithDiffusion) {
  sptest::TestOwner owner(sptest::cartesianGrid(1, 1, 1, 1.0, {0, 0, 1}),
                          sptest::boxSample({sptest::Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}}));
  scan_point_results r;
  // Without matrices, the call returns 0 instead of failing.
  EXPECT_EQ(r.absorbedEnergyWithDiffusionStrict(owner), 0.0) << "no matrices";
  r.energyMatrix.reset(new EnergyMatrix(owner.options, 0, 0, 0));
  r.diffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(owner.options, 0, 0, 0));
  // A newly built diffused matrix counts as not yet calculated, so the strict query throws.
  EXPECT_EQ(errorCode([&] { r.absorbedEnergyWithDiffusionStrict(owner); }), ErrorValueNeedsUpdate)
      << "a new diffused matrix needs a calculation";
  // These settings make the matrix count as calculated; the expected 2.5 is the stored total for
  // region 1, not region 2's 4.0.
  r.diffusedEnergyMatrix->recordedRecombination = -1.0;
  r.diffusedEnergyMatrix->regionTotals = {{1, 2.5, 0.0}, {2, 4.0, 0.0}};
  EXPECT_EQ(r.absorbedEnergyWithDiffusionStrict(owner), 2.5);
}

}  // namespace
