/*
 * Exercises a scan point against a small test owner: coefficients derived from raw counts and
 * electrons done, absorbed energy over the checked sample regions, and the angle detector's strict
 * accessors versus its recounting ones. The swap tests first fill in bulky results, then write
 * them with swapOutResults and read them back with swapInResults, comparing the writeSwapData
 * bytes before and after. Order matters. A point needs results and something bulky before it can
 * swap out. After a swap in, the counted detector window must match the options so that nothing is
 * recounted. Memory size is checked as the results' own size plus a fixed remainder.
 */
#include "Simulation/scan_point.h"

#include <gtest/gtest.h>

#include <sstream>
#include <thread>

#include "Base/StreamUtils.h"
#include "support/ErrorCode.h"
#include "support/ScanPointTestSupport.h"
#include "support/TestProgramDir.h"

namespace {

// Set during static initialisation, so the test program directory is in use before any test body
// runs.
static const std::string& kProgramDir = useTestProgramDirectory();

using sptest::Box;

// Regions 1 (checked matter) and 2 (vacuum, not checked); a 2 x 2 x 2 grid.
struct Fixture {
  // The owner is built from the grid options and the box sample, and then the point at (1, 2, 3)
  // is attached to it. owner is declared before point, so this order always holds.
  Fixture()
      : owner(sptest::cartesianGrid(2, 2, 2, 1.0, {0, 0, 1}),
              sptest::boxSample({Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}})),
        point(1, 2, 3, &owner) {}
  // Shortcut to the owner's detector options, which the accessors compare with the window the
  // detector last counted.
  OptionsADFSet& adf() { return owner.options.adf; }

  sptest::TestOwner owner;
  scan_point point;
};

TEST(ScanPoint, CoefficientsFromTheCounts) {
  Fixture f;
  scan_point_results& r = f.point.results;
  r.backscatteredCount = 4;
  r.secondaryCount = 6;
  r.sensorSignal = 3.0;
  r.adfDetector.transmittedCount = 2;
  r.adfDetector.detectedCount = 1;
  r.regionDeposits[1] = RegionDeposit{1, 8.0, 123.0};
  r.backscatteredCoefficient = r.secondaryYield = 9.0;

  // Nothing done: the five coefficients become 0 and nothing else changes.
  f.point.computeCoefficients();
  EXPECT_EQ(r.backscatteredCoefficient, 0.0);
  EXPECT_EQ(r.backscatteredCoefficientWithSensor, 0.0);
  EXPECT_EQ(r.secondaryYield, 0.0);
  EXPECT_EQ(r.transmittedCoefficient, 0.0);
  EXPECT_EQ(r.detectedTransmittedCoefficient, 0.0);
  EXPECT_EQ(r.regionDeposits[1].energyPerElectron, 123.0);
  EXPECT_EQ(f.owner.coefficientCalls, 0);

  // With eight electrons each coefficient is its count over 8: 4/8 = 0.5, 6/8 = 0.75, sensor 3/8 =
  // 0.375, transmitted 2/8 = 0.25 and detected 1/8 = 0.125. Region 1's 8.0 deposited gives 1.0 per
  // electron.
  f.point.electronsDone = 8;
  f.point.computeCoefficients();
  EXPECT_EQ(r.backscatteredCoefficient, 0.5);
  EXPECT_EQ(r.secondaryYield, 0.75);
  EXPECT_EQ(r.backscatteredCoefficientWithSensor, 0.375);
  EXPECT_EQ(r.transmittedCoefficient, 0.25);
  EXPECT_EQ(r.detectedTransmittedCoefficient, 0.125);
  EXPECT_EQ(r.regionDeposits[1].energyPerElectron, 1.0);
  // The owner is told once, and only the backscattered coefficient and the secondary yield are
  // passed to it.
  EXPECT_EQ(f.owner.coefficientCalls, 1);
  EXPECT_EQ(f.owner.backscatteredCoefficient, 0.5);
  EXPECT_EQ(f.owner.secondaryYield, 0.75);
}

TEST(ScanPoint, AbsorbedEnergySumsCheckedRegionsOfTheSample) {
  Fixture f;
  EXPECT_EQ(f.point.absorbedEnergy(), 0.0);
  auto& deposits = f.point.results.regionDeposits;
  deposits[1] = RegionDeposit{1, 2.0, 0.5};
  deposits[2] = RegionDeposit{2, 40.0, 4.0};    // not checked
  deposits[9] = RegionDeposit{9, 300.0, 30.0};  // no longer in the sample
  // Only region 1 counts, giving 2.0: region 2 is in the sample but not checked, and region 9 is
  // not in the sample at all. The per-electron sum takes the stored 0.5.
  EXPECT_EQ(f.point.absorbedEnergy(), 2.0);
  EXPECT_EQ(f.point.absorbedEnergyPerElectron(), 0.5);
  // The checked flag is read from the sample on each call, so unchecking region 1 zeroes both
  // sums.
  f.owner.sample->findRegion(1)->checkedFlag = 0;
  EXPECT_EQ(f.point.absorbedEnergy(), 0.0);
  EXPECT_EQ(f.point.absorbedEnergyPerElectron(), 0.0);
}

// Ten electrons, six transmitted with kept angles, three detected in the window
// 0.1 .. 0.5 that was counted last.
void keptAngles(Fixture& f, int32_t keepAngles) {
  // Of the kept angles, 0.2, 0.3 and 0.45 lie inside 0.1 .. 0.5, which matches the stored detected
  // count of 3. The counted window and efficiency equal the options, so nothing is stale yet.
  OptionsADFSet& adf = f.adf();
  adf.enabled = 1;
  adf.keepAngles = keepAngles;
  adf.maxKeptAngles = 0;
  adf.minAngle = 0.1;
  adf.maxAngle = 0.5;
  adf.quantumEfficiency = 1.0;
  ADFDetector& d = f.point.results.adfDetector;
  d.keptAngles = {0.05, 0.2, 0.3, 0.6, 0.45, 1.0};
  d.transmittedCount = 6;
  d.detectedCount = 3;
  d.countedMinAngle = 0.1;
  d.countedMaxAngle = 0.5;
  d.countedEfficiency = 1.0;
  f.point.electronsDone = 10;
  f.point.results.backscatteredCount = 4;
  // Leaves the coefficients computed from these counts over ten electrons, for example 3/10 = 0.3
  // detected.
  f.point.computeCoefficients();
}

TEST(ScanPoint, UpdatingAccessorsRecountAfterAWindowChange) {
  Fixture f;
  keptAngles(f, 1);
  // The options and the counted window agree, so the strict accessors return the stored 3 and
  // 3/10.
  EXPECT_EQ(f.point.detectedCountStrict(), 3.0);
  EXPECT_EQ(f.point.detectedCoefficientStrict(), 0.3);
  // Widening the window to 0.1 .. 1.2 makes the stored count stale, because 0.2, 0.3, 0.6, 0.45
  // and 1.0 now lie inside.
  f.adf().maxAngle = 1.2;
  for (auto strict : {&scan_point::transmittedCoefficientStrict, &scan_point::detectedCoefficientStrict,
                      &scan_point::transmittedCountStrict, &scan_point::detectedCountStrict}) {
    // Every strict accessor, the transmitted ones included, throws ErrorValueNeedsUpdate with an
    // empty detail instead of recounting.
    try {
      (f.point.*strict)();
      ADD_FAILURE() << "no error for a changed window";
    } catch (const quivex_error& error) {
      EXPECT_EQ(error.code, ErrorValueNeedsUpdate);
      EXPECT_EQ(error.detail, "");
    }
  }
  EXPECT_EQ(f.point.results.adfDetector.detectedCount, 3) << "the strict accessors changed the stored value";
  // The non-strict accessor recounts the kept angles and gets 5. The coefficients are recomputed
  // over ten electrons: 5/10, 6/10 and backscattered 4/10.
  EXPECT_EQ(f.point.detectedCount(), 5.0);
  EXPECT_EQ(f.point.detectedCoefficient(), 0.5);
  EXPECT_EQ(f.point.transmittedCoefficient(), 0.6);
  EXPECT_EQ(f.point.results.backscatteredCoefficient, 0.4);
  // After the recount the counted window matches the options, so the strict accessor now succeeds.
  EXPECT_EQ(f.point.detectedCountStrict(), 5.0);
}

TEST(ScanPoint, WithoutKeptAnglesAWindowChangeChangesNothing) {
  Fixture f;
  keptAngles(f, 0);
  // Without kept angles there is nothing to recount from, so the stored counts stand for any
  // window and the strict accessors do not throw.
  f.adf().maxAngle = 1.2;
  EXPECT_EQ(f.point.detectedCountStrict(), 3.0);
  EXPECT_EQ(f.point.detectedCount(), 3.0);
  EXPECT_EQ(f.point.detectedCoefficient(), 0.3);
  EXPECT_EQ(f.point.transmittedCountStrict(), 6.0);
}

// Matrices with recognisable cells, a diffused matrix with totals and kept angles.
void bulkyResults(Fixture& f) {
  // canSwapOutResults needs hasResults as well as bulky data. The two eight-cell matrices, the
  // diffused totals and the kept angles give a swap something to write.
  f.point.hasResults = true;
  scan_point_results& r = f.point.results;
  r.energyMatrix.reset(new EnergyMatrix(f.owner.options, 0, 0, 0));
  r.diffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(f.owner.options, 0, 0, 0));
  for (size_t c = 0; c < 8; ++c) {
    r.energyMatrix->voxels.values[c] = 1.0 + c;
    r.diffusedEnergyMatrix->voxels.values[c] = 0.5 * c;
  }
  r.diffusedEnergyMatrix->recordedLengths = {{1, 50.0}};
  r.diffusedEnergyMatrix->recordedRecombination = -1.0;
  r.diffusedEnergyMatrix->regionTotals = {{1, 7.0, 0.0}};
  keptAngles(f, 1);
}

std::string swapBytes(scan_point& point) {
  // Captures exactly what a swap out would write, so the tests can compare bytes across a round
  // trip.
  std::ostringstream out;
  point.writeSwapData(out);
  return out.str();
}

TEST(ScanPointSwap, WhatCanBeSwappedOut) {
  Fixture f;
  f.point.results.adfDetector.histogram.assign(4, 1);
  // Bulky data alone is not enough; the point must also have results.
  EXPECT_FALSE(f.point.canSwapOutResults()) << "results never prepared";
  f.point.hasResults = true;
  EXPECT_TRUE(f.point.canSwapOutResults());
  {
    // Holding the point's recursive mutex stands for a running calculation. The question must come
    // from another thread, since this thread could simply relock the mutex.
    std::unique_lock<std::recursive_mutex> calculation(f.point.mutex);
    bool answer = true;
    std::thread other([&] { answer = f.point.canSwapOutResults(); });
    other.join();
    EXPECT_FALSE(answer) << "under calculation";
  }
  f.point.results.adfDetector.histogram.clear();
  EXPECT_FALSE(f.point.canSwapOutResults()) << "nothing bulky";
  std::ostringstream out;
  // With nothing bulky, swapping out throws ErrorNothingToSwapOut and writes no bytes.
  EXPECT_EQ(errorCode([&] { f.point.swapOutResults(out); }), ErrorNothingToSwapOut);
  EXPECT_TRUE(out.str().empty());
}

TEST(ScanPointSwap, OutAndBackInRestoresEverythingAndTheCountedWindow) {
  Fixture f;
  bulkyResults(f);
  // A recount with draws: the counted window must survive the round trip, or the
  // next access would count again with new draws.
  f.adf().quantumEfficiency = 0.5;
  // The efficiency of 0.5 no longer matches the counted 1.0, so this call recounts and stores the
  // new window and efficiency.
  const double detected = f.point.detectedCount();
  const std::string before = swapBytes(f.point);
  const int64_t fullSize = f.point.memorySize();

  std::stringstream file;
  // Swapping out returns the point's new, smaller memory size. The values and kept angles are
  // cleared, while the matrix geometry and the detector counts stay.
  const int64_t swappedSize = f.point.swapOutResults(file);
  EXPECT_LT(swappedSize, fullSize);
  EXPECT_EQ(swappedSize, f.point.memorySize());
  EXPECT_TRUE(f.point.results.energyMatrix->voxels.values.empty());
  EXPECT_EQ(f.point.results.energyMatrix->nx, 2) << "the geometry stays";
  EXPECT_TRUE(f.point.results.diffusedEnergyMatrix->voxels.values.empty());
  EXPECT_TRUE(f.point.results.adfDetector.keptAngles.empty());
  EXPECT_EQ(f.point.results.adfDetector.transmittedCount, 6) << "the counts stay";
  EXPECT_EQ(file.str(), before);

  // Swapping in returns the full size again and restores identical bytes, including the counted
  // efficiency of 0.5. The strict accessor therefore gives the earlier count without drawing
  // again.
  EXPECT_EQ(f.point.swapInResults(file), fullSize);
  EXPECT_EQ(swapBytes(f.point), before);
  EXPECT_EQ(f.point.results.adfDetector.countedEfficiency, 0.5);
  EXPECT_EQ(f.point.detectedCountStrict(), detected);
}

TEST(ScanPointSwap, AFailedWriteKeepsEverything) {
  Fixture f;
  bulkyResults(f);
  std::ostringstream broken;
  broken.setstate(std::ios::badbit);
  // A stream already in a bad state makes swapping out throw ErrorFileOpen, and all eight cells
  // and six angles remain in place.
  EXPECT_EQ(errorCode([&] { f.point.swapOutResults(broken); }), ErrorFileOpen);
  EXPECT_EQ(f.point.results.energyMatrix->voxels.values.size(), 8u);
  EXPECT_EQ(f.point.results.adfDetector.keptAngles.size(), 6u);
}

TEST(ScanPointSwap, AShortFileIsAnError) {
  Fixture f;
  bulkyResults(f);
  std::stringstream file;
  f.point.swapOutResults(file);
  const std::string whole = file.str();
  // Cuts near the start, partway in and just before the end must each throw one of the two stream
  // errors.
  for (size_t cut : {size_t(10), size_t(64 + 30), whole.size() - 4}) {
    std::istringstream shortFile(whole.substr(0, cut));
    const int code = errorCode([&] { f.point.swapInResults(shortFile); });
    EXPECT_TRUE(code == ErrorInvalidStream || code == ErrorTagNotFound) << cut << " " << code;
  }
}

TEST(ScanPoint, MemorySizeCountsResultsTrajectoriesAndTheRest) {
  Fixture f;
  const int64_t empty = f.point.memorySize();
  // An empty point costs its results' size plus a fixed 432.
  EXPECT_EQ(empty, f.point.results.memorySize() + 432);
  f.point.keptTrajectories.push_back(new electron_trajectory());
  f.point.keptTrajectories.push_back(new electron_trajectory());
  // The two kept trajectories add 112 in all.
  EXPECT_EQ(f.point.memorySize(), empty + 112);
}

}  // namespace
