// The simulation record and its handle: validation, preparing a run under both ways
// of keeping scan points, kept-trajectory counting, merging a point's results and
// deep copies.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "Options/OptionsRuntime.h"
#include "Simulation/SimulationMemory.h"
#include "Results/electron_trajectory.h"
#include "Simulation/ScanPointCopy.h"
#include "Simulation/SwapHolder.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "Simulation/simulation_impl.h"
#include "support/RecordingUI.h"
#include "support/ScanPointTestSupport.h"
#include "support/TempDir.h"
#include "Threads/ThreadTestSupport.h"
#include "support/TestProgramDir.h"

// Set during static initialisation, so every test here uses the test program directory, which
// holds no cross-section or element energy files.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// One creator, built on the first call and shared by every handle in these tests.
ThreadableItemInterfaceCreator& plainCreator() {
  static ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
  return creator;
}

// A substrate of the given formula (region 1) under vacuum (region 2), the defined
// sample of the simulation, already in force.
void giveSubstrate(simulation_& simulation, const std::string& formula) {
  // Generates regions on the defined sample, checks that region 1 exists and gives it the formula;
  // applyDefinedSettings then copies the defined settings to the in-force ones. Because the
  // ASSERTs sit in a void helper, a failure returns from this helper only, not from the calling
  // test.
  quivex_sample& sample = simulation.data().definedSample();
  sample.hasSubstrate = 1;
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  ASSERT_NE(sample.findRegion(1), nullptr);
  sample.findRegion(1)->setComposition(formula);
  simulation.applyDefinedSettings();
}

// Model-independent settings a run can use: analytic cross sections, no secondaries.
void useAnalyticModels(simulation_options& options) {
  // Rutherford models need no tabulated files, and turning secondaries off avoids the
  // secondary-electron concern seen in validation.
  options.physicModel.totalCrossSectionModel = CrossSectionRutherford;
  options.physicModel.partialCrossSectionModel = CrossSectionRutherford;
  options.microscope.generateSecondaryElectrons = 0;
}

class InMemory {
 public:
  // No swap holder is passed, so scan points stay in memory and there is no swap manager.
  simulation_* make() { return newSimulationHandle(nullptr, &plainCreator()); }
};

class Swapping {
 public:
  // Passing the holder makes the handle swap scan points into files in the temporary folder.
  simulation_* make() { return newSimulationHandle(&holder_, &plainCreator()); }

 private:
  // dir_ is declared before holder_, so the folder exists before the holder takes its path, and
  // the holder is destroyed before the folder.
  TempDir dir_;
  SwapHolder holder_{dir_.path()};
};

template <class Kind>
class SimulationRecord : public ::testing::Test {
 protected:
  // kind_ is declared before handle_, so make() runs on a fully built kind, and the handle is
  // destroyed before the holder it was given.
  Kind kind_;
  std::unique_ptr<simulation_> handle_{kind_.make()};
};

// True only for the swapping kind; it states what swapsScanPoints and hasSwapManager should
// report.
template <class Kind>
constexpr bool kSwaps = std::is_same<Kind, Swapping>::value;

using Kinds = ::testing::Types<InMemory, Swapping>;
// Each TYPED_TEST below runs twice, once in memory and once swapping.
TYPED_TEST_SUITE(SimulationRecord, Kinds);

std::vector<ScanPosition> positionsOf(simulation_& simulation) {
  // Positions are collected in the order forEachScanPoint visits the points, so comparing them
  // with inForcePositions checks order as well.
  std::vector<ScanPosition> positions;
  simulation.forEachScanPoint([&positions](scan_point& point) {
    positions.push_back({point.position[0], point.position[1], point.position[2]});
  });
  return positions;
}

TEST(SimulationValidation, ChecksInOrderWithTheirTexts) {
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &plainCreator()));
  simulation_data& record = simulation->data();
  std::string detail;

  // No region comes first, even with an unusable option.
  record.inForceOptions().microscope.beamEnergy = std::numeric_limits<double>::quiet_NaN();
  // The missing sample is reported first and alone. detail and the error's own detail carry the
  // same text, and getErrorMessage places it under the generic message on a new line.
  quivex_error result = record.validate(detail);
  EXPECT_EQ(result.code, ErrorValidityCheckFailed);
  EXPECT_EQ(detail, "Please create a sample.");
  EXPECT_EQ(result.detail, "Please create a sample.");
  EXPECT_EQ(getErrorMessage(quivex_error(ErrorGeneric, detail)), "Generic failure\nPlease create a sample.");

  giveSubstrate(*simulation, "C");
  // The models and the infinite beam energy go on the defined options, so they reach the in-force
  // options only through applyDefinedSettings.
  useAnalyticModels(record.definedOptions());
  record.definedOptions().microscope.beamEnergy = std::numeric_limits<double>::infinity();
  record.definedPositions = {{1.0, 2.0, 3.0}};
  simulation->applyDefinedSettings();
  result = record.validate(detail);
  EXPECT_EQ(result.code, ErrorValidityCheckFailed);
  EXPECT_NE(detail.find("beamEnergy"), std::string::npos) << detail;

  // Runtime values are checked when given.
  record.inForceOptions().microscope.beamEnergy = 10.0;
  OptionsRuntime runtime;
  runtime.maxThreads = 0;
  // The runtime block is optional. When it is given, maxThreads 0 is rejected; without it, the
  // same record passes.
  result = record.validate(detail, &runtime);
  EXPECT_EQ(result.code, ErrorValidityCheckFailed);
  EXPECT_NE(detail.find("maxThreads"), std::string::npos) << detail;
  EXPECT_EQ(record.validate(detail).code, ErrorNone);

  // Tabulated models need every element's files; the test program folder has none.
  record.inForceOptions().physicModel.totalCrossSectionModel = CrossSectionMottInterpolation;
  // Either tabulated model fails on its own: Mott interpolation as the total model, or Elsepa as
  // the partial model. Rutherford for both passes.
  result = record.validate(detail);
  EXPECT_EQ(result.code, ErrorValidityCheckFailed);
  EXPECT_EQ(detail, "Error loading interpolation files for element : C\nTry using another model.");
  record.inForceOptions().physicModel.totalCrossSectionModel = CrossSectionRutherford;
  record.inForceOptions().physicModel.partialCrossSectionModel = CrossSectionElsepa;
  EXPECT_EQ(record.validate(detail).code, ErrorValidityCheckFailed);
  record.inForceOptions().physicModel.partialCrossSectionModel = CrossSectionRutherford;
  EXPECT_EQ(record.validate(detail).code, ErrorNone);
}

TEST(SimulationValidation, MissingPositionGivesOneConcernThenPasses) {
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &plainCreator()));
  simulation_data& record = simulation->data();
  giveSubstrate(*simulation, "Si");
  useAnalyticModels(record.inForceOptions());
  std::string detail;
  // With no position the check only raises a concern. It adds one point at the origin to the
  // in-force positions and leaves the defined ones empty, so a second check passes without adding
  // another.
  const quivex_error first = record.validate(detail);
  EXPECT_EQ(first.code, ErrorValidityCheckConcerns);
  EXPECT_EQ(detail, "No scan point present one has been created at (0,0,0)");
  ASSERT_EQ(record.inForcePositions.size(), 1u);
  EXPECT_EQ(record.inForcePositions[0], (ScanPosition{0.0, 0.0, 0.0}));
  EXPECT_TRUE(record.definedPositions.empty());
  EXPECT_EQ(record.validate(detail).code, ErrorNone);
  EXPECT_EQ(record.inForcePositions.size(), 1u);
}

TEST(SimulationValidation, SecondaryElectronConcernIsReportedOncePerRecord) {
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &plainCreator()));
  simulation_data& record = simulation->data();
  giveSubstrate(*simulation, "Si");
  useAnalyticModels(record.inForceOptions());
  record.inForceOptions().microscope.generateSecondaryElectrons = 1;
  record.inForcePositions = {{0.0, 0.0, 0.0}};
  std::string expected;
  // The test program folder has no element energy table, so no element qualifies.
  ASSERT_FALSE(record.inForceSample().checkSecondaryElectronElements(expected));

  std::string detail;
  // The first check raises the concern with exactly the sample's text and marks the record, and
  // the next check passes.
  EXPECT_EQ(record.validate(detail).code, ErrorValidityCheckConcerns);
  EXPECT_EQ(detail, expected);
  EXPECT_TRUE(record.secondaryConcernReported);
  EXPECT_EQ(record.validate(detail).code, ErrorNone);
  // A second run of the same record is not told again.
  simulation->applyDefinedSettings();
  record.inForcePositions = {{0.0, 0.0, 0.0}};
  useAnalyticModels(record.inForceOptions());
  record.inForceOptions().microscope.generateSecondaryElectrons = 1;
  EXPECT_EQ(record.validate(detail).code, ErrorNone);
}

TEST(SimulationRecordSettings, ApplyDefinedSettingsMakesIndependentCopies) {
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &plainCreator()));
  simulation_data& record = simulation->data();
  record.definedPositions = {{1, 2, 3}, {4, 5, 6}};
  record.definedOptions().microscope.beamEnergy = 12.5;
  record.definedSample().hasSubstrate = 1;
  record.results().pointSpreadFunction.reset(new GraphData(3, "psf", "x", "y"));
  // Copies positions, options and sample from defined to in-force as separate objects. The
  // results, here a point spread function, are left alone.
  simulation->applyDefinedSettings();
  EXPECT_EQ(record.inForcePositions, record.definedPositions);
  EXPECT_EQ(record.inForceOptions().microscope.beamEnergy, 12.5);
  EXPECT_EQ(record.inForceSample().hasSubstrate, 1);
  EXPECT_NE(&record.inForceOptions(), &record.definedOptions());
  EXPECT_NE(&record.inForceSample(), &record.definedSample());
  EXPECT_TRUE(record.results().pointSpreadFunction) << "results are not touched";

  // Later edits to the defined settings do not reach the in-force copies.
  record.definedOptions().microscope.beamEnergy = 30.0;
  record.definedPositions.clear();
  EXPECT_EQ(record.inForceOptions().microscope.beamEnergy, 12.5);
  EXPECT_EQ(record.inForcePositions.size(), 2u);
}

TEST(SimulationRecordSettings, KeepTrajectoryCountsPrimariesOnly) {
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &plainCreator()));
  simulation_data& record = simulation->data();
  std::vector<electron_trajectory*> kept;
  auto* primary = new electron_trajectory();
  auto* secondary = new electron_trajectory();
  secondary->flags = 0x8 | 0x1;
  electron_trajectory* held = primary;
  // The record takes the trajectory and nulls the caller's pointer. Both trajectories are kept in
  // order and both gain flag 0x100, but the one flagged 0x8 | 0x1 does not raise the count.
  record.keepTrajectory(kept, held);
  EXPECT_EQ(held, nullptr);
  EXPECT_EQ(record.getNbTrajectoriesKept(), 1);
  held = secondary;
  record.keepTrajectory(kept, held);
  EXPECT_EQ(record.getNbTrajectoriesKept(), 1);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], primary);
  EXPECT_EQ(kept[1], secondary);
  EXPECT_EQ(primary->flags, 0x100);
  EXPECT_EQ(secondary->flags, 0x100 | 0x8 | 0x1);
  for (electron_trajectory* t : kept) delete t;
}

// What a run was judged to take is promised to it, so that the swap manager leaves it:
// its trajectory room shrinks as trajectories are kept (one that no longer fits takes
// nothing), a new run's promise replaces the old one, and it goes with the run or the
// simulation. A room that could not be read promises nothing.
TEST(SimulationRecordSettings, ARunsPromiseShrinksAsItKeepsTrajectoriesAndGoesWithTheRun) {
  // promisedMemory is shared by all records, so the test measures against its value beforehand.
  const double before = simulation_data::promisedMemory();
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &plainCreator()));
  simulation_data& record = simulation->data();
  // Both amounts are promised together: 1000000 + 500000 = 1500000.
  record.setTrajectoryRoom(1000000.0, 500000.0);
  EXPECT_EQ(simulation_data::promisedMemory(), before + 1500000.0);

  std::vector<electron_trajectory*> kept;
  electron_trajectory* held = new electron_trajectory();
  held->collisions.resize(100);
  // A kept trajectory takes its own bytes plus two pointer sizes off the promise.
  const double bytes = static_cast<double>(keptTrajectoryBytes(*held) + 2 * sizeof(held));
  ASSERT_TRUE(record.keepTrajectory(kept, held));
  EXPECT_EQ(simulation_data::promisedMemory(), before + 1500000.0 - bytes);
  // Larger than what is left of the room: not kept, nothing taken.
  held = new electron_trajectory();
  held->collisions.resize(100000);
  // A trajectory of 100000 collisions does not fit what is left. It is refused, the promise is
  // unchanged and the caller still owns it.
  EXPECT_FALSE(record.keepTrajectory(kept, held));
  EXPECT_EQ(simulation_data::promisedMemory(), before + 1500000.0 - bytes);
  delete held;

  // A new room replaces the old promise rather than adding to it.
  record.setTrajectoryRoom(2000.0, 0.0);
  EXPECT_EQ(simulation_data::promisedMemory(), before + 2000.0);
  // An infinite room promises nothing, even with the second amount given.
  record.setTrajectoryRoom(std::numeric_limits<double>::infinity(), 1000000.0);
  EXPECT_EQ(simulation_data::promisedMemory(), before);
  record.setTrajectoryRoom(3000.0, 0.0);
  // Releasing the promise, or destroying the simulation, gives the memory back.
  record.releaseMemoryPromise();
  EXPECT_EQ(simulation_data::promisedMemory(), before);
  record.setTrajectoryRoom(4000.0, 0.0);
  simulation.reset();
  EXPECT_EQ(simulation_data::promisedMemory(), before);
  for (electron_trajectory* t : kept) delete t;
}

TEST(SimulationRecordSettings, StateAndCoefficientsGoThroughTheRecord) {
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &plainCreator()));
  EXPECT_EQ(simulation->getState(), SimulationNotStarted);
  for (SimulationState state : {SimulationRunning, SimulationPaused, SimulationStopRequested, SimulationFinished,
                                SimulationNotStarted, SimulationFinished}) {
    // Any state can follow any other, including a return from finished to not started.
    simulation->setState(state);
    EXPECT_EQ(simulation->getState(), state);
  }
  simulation_data& record = simulation->data();
  ScanPointOwner& owner = record;
  // Coefficients set through the ScanPointOwner base are what the record reports.
  owner.setCoefficients(0.25, 1.5);
  EXPECT_EQ(record.getBackscatteredCoefficient(), 0.25);
  EXPECT_EQ(record.getSecondaryYield(), 1.5);
  simulation->setFileName("/tmp/a.sim");
  EXPECT_EQ(simulation->getFileName(), "/tmp/a.sim");
  // One vacuum record for every calculation and every reader.
  EXPECT_EQ(simulation_data::vacuum(), vacuumRegion());
  EXPECT_NE(simulation_data::vacuum(), nullptr);
}

TYPED_TEST(SimulationRecord, CreateScanPointsMakesOnePointPerPositionAndResetsTheRun) {
  simulation_& simulation = *this->handle_;
  simulation_data& record = simulation.data();
  giveSubstrate(simulation, "Cu");
  record.definedPositions = {{0, 0, 0}, {10, 0, 0}, {20, 5, -1}};
  useAnalyticModels(record.definedOptions());
  record.definedOptions().microscope.beamEnergy = 15.0;
  record.definedOptions().distributions.maximumRangeMode = RangeKanayaOkayama;
  simulation.applyDefinedSettings();

  // Makes one point per in-force position, in order. The record takes the beam energy, a finite
  // positive maximum range from the Kanaya-Okayama mode, and a fresh point spread function and
  // total energy matrix.
  simulation.createScanPoints();
  EXPECT_EQ(simulation.swapsScanPoints(), kSwaps<TypeParam>);
  EXPECT_EQ(simulation.scanPointCount(), 3u);
  EXPECT_EQ(record.getScanPointCount(), 3);
  EXPECT_EQ(positionsOf(simulation), record.inForcePositions);
  EXPECT_EQ(record.beamEnergy, 15.0);
  EXPECT_GT(record.maximumElectronRange, 0.0);
  EXPECT_TRUE(std::isfinite(record.maximumElectronRange));
  EXPECT_TRUE(record.results().pointSpreadFunction);
  EXPECT_TRUE(record.results().totalEnergyMatrix);
  // Each new point belongs to the record and starts as ScanPointNew.
  simulation.forEachScanPointUnlocked([&record](scan_point& point) {
    EXPECT_EQ(point.owner, &record);
    EXPECT_EQ(point.state.load(), ScanPointNew);
  });
  std::vector<scan_point*> listed = simulation.scanPoints();
  ASSERT_EQ(listed.size(), 3u);
  EXPECT_EQ(listed[2]->position[1], 5.0);

  // A finished run prepared again starts from zero with fresh points.
  record.setScanPointsDone(3);
  record.addScanPointsFailed(1);
  record.setNbTrajectoriesKept(7);
  simulation.setState(SimulationFinished);
  record.inForcePositions.pop_back();
  // Creating points again after a finished run replaces the old points, zeroes the done, failed
  // and kept counts, and returns the state to not started.
  simulation.createScanPoints();
  EXPECT_EQ(simulation.scanPointCount(), 2u);
  EXPECT_EQ(record.getScanPointCount(), 2);
  EXPECT_EQ(record.getScanPointsDone(), 0);
  EXPECT_EQ(record.getScanPointsFailed(), 0);
  EXPECT_EQ(record.getNbTrajectoriesKept(), 0);
  EXPECT_EQ(simulation.getState(), SimulationNotStarted);
  EXPECT_EQ(positionsOf(simulation), record.inForcePositions);
}

TYPED_TEST(SimulationRecord, WorkHandlesHoldPointsUntilReleased) {
  simulation_& simulation = *this->handle_;
  // Each added point is counted by the record.
  simulation.addScanPoint(new scan_point(1, 2, 3, &simulation.data()));
  simulation.addScanPoint(new scan_point(4, 5, 6, &simulation.data()));
  EXPECT_EQ(simulation.data().getScanPointCount(), 2);
  // One work handle per point, in the order the points were added.
  auto work = simulation.scanPointWork();
  ASSERT_EQ(work.size(), 2u);
  EXPECT_EQ(work[1]->point()->position[0], 4.0);
  // acquire returns the point itself, and a second acquire on the same handle returns the same
  // point.
  scan_point* held = work[0]->acquire();
  EXPECT_EQ(held, work[0]->point());
  EXPECT_EQ(work[0]->acquire(), held) << "acquiring twice holds once";
  work[0]->release();
  work[0]->release();
  // holdForWriting and postRelease are called in both kinds, but only the swapping kind has a swap
  // manager.
  simulation.holdForWriting(*held);
  simulation.postRelease(*held);
  EXPECT_EQ(simulation.hasSwapManager(), kSwaps<TypeParam>);
  // The work handles are dropped before the points are removed.
  work.clear();
  simulation.removeAllScanPoints();
  EXPECT_EQ(simulation.scanPointCount(), 0u);
}

TYPED_TEST(SimulationRecord, CloneCopiesTheRecordAndThePoints) {
  simulation_& simulation = *this->handle_;
  simulation_data& record = simulation.data();
  giveSubstrate(simulation, "Al");
  record.definedPositions = {{3, 4, 5}};
  record.inForcePositions = {{1, 1, 1}, {2, 2, 2}};
  record.definedOptions().microscope.beamEnergy = 7.0;
  record.secondaryConcernReported = true;
  simulation.setFileName("run.sim");
  simulation.setState(SimulationFinished);
  for (const ScanPosition& p : record.inForcePositions)
    simulation.addScanPoint(new scan_point(p[0], p[1], p[2], &record));

  // The copy keeps the swapping kind, state, file name, positions, options, sample regions and
  // concern flag. It has its own option and sample objects, and its points are owned by the copied
  // record.
  std::unique_ptr<simulation_> copy(simulation.clone());
  simulation_data& copied = copy->data();
  EXPECT_EQ(copy->swapsScanPoints(), simulation.swapsScanPoints());
  EXPECT_EQ(copied.getState(), SimulationFinished);
  EXPECT_EQ(copy->getFileName(), "run.sim");
  EXPECT_EQ(copied.definedPositions, record.definedPositions);
  EXPECT_EQ(copied.inForcePositions, record.inForcePositions);
  EXPECT_EQ(copied.definedOptions().microscope.beamEnergy, 7.0);
  EXPECT_NE(&copied.definedOptions(), &record.definedOptions());
  EXPECT_NE(&copied.inForceSample(), &record.inForceSample());
  EXPECT_EQ(copied.inForceSample().getRegionCount(), record.inForceSample().getRegionCount());
  EXPECT_TRUE(copied.secondaryConcernReported);
  EXPECT_EQ(positionsOf(*copy), record.inForcePositions);
  EXPECT_EQ(copied.getScanPointCount(), 2);
  copy->forEachScanPointUnlocked([&copied](scan_point& point) { EXPECT_EQ(point.owner, &copied); });

  // The copy lives on its own.
  simulation.removeAllScanPoints();
  EXPECT_EQ(copy->scanPointCount(), 2u);
}

TEST(SimulationRecordResults, AddScanPointResultsSumsVoxelsByIndex) {
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &plainCreator()));
  simulation_data& record = simulation->data();
  simulation_options& options = record.inForceOptions();
  // A 2 x 2 x 2 Cartesian grid with 20-unit sides gives both the total matrix and the point matrix
  // 8 cells.
  options.distributions.energyGridLayout = GridCartesian;
  for (int a = 0; a < 3; ++a) {
    options.distributions.cartesianDivisions[a] = 2;
    options.distributions.cartesianSize[a] = 20.0;
  }
  record.results().prepare(options);
  scan_point point(100.0, 0.0, 0.0, &record);
  // A different reference point: the voxels still add by index.
  point.results.energyMatrix.reset(new EnergyMatrix(options, 100.0, 0.0, 0.0));
  ASSERT_EQ(point.results.energyMatrix->cellCount(), 8);
  point.results.energyMatrix->voxels.at(1, 0, 1) = 2.5;
  record.results().totalEnergyMatrix->voxels.at(1, 0, 1) = 1.0;
  // Each merge adds the point's cell by index, so 1.0 + 2.5 + 2.5 = 6.0, while the untouched cell
  // stays 0.
  record.addScanPointResults(point);
  record.addScanPointResults(point);
  EXPECT_EQ(record.results().totalEnergyMatrix->voxels.at(1, 0, 1), 6.0);
  EXPECT_EQ(record.results().totalEnergyMatrix->voxels.at(0, 0, 0), 0.0);
  // Merging does not count the point: the worker merges, marks the point done, says
  // so, and only then counts it.
  EXPECT_EQ(record.getScanPointsDone(), 0);

  // Without matrices nothing changes.
  scan_point bare(0, 0, 0, &record);
  // A point with no energy matrix leaves the total as it was.
  record.addScanPointResults(bare);
  EXPECT_EQ(record.results().totalEnergyMatrix->voxels.at(1, 0, 1), 6.0);
  // Counting a point done is a separate call and adds one.
  record.countScanPointDone();
  EXPECT_EQ(record.getScanPointsDone(), 1);
}

TEST(SimulationRecordResults, TotalDiffusedMatrixWaitsForEveryPoint) {
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &plainCreator()));
  simulation_data& record = simulation->data();
  record.results().prepare(record.inForceOptions());
  simulation->addScanPoint(new scan_point(0, 0, 0, &record));
  // The only point is not done, so no calculation starts and there is nothing to wait for.
  EXPECT_FALSE(record.computeDiffusedEnergyMatrices(nullptr));
  record.waitForDiffusedCalculation();
}

TEST(SimulationRecordResults, TotalDiffusedMatrixRunsOnceWhenEveryPointIsDone) {
  std::unique_ptr<simulation_> simulation(newSimulationHandle(nullptr, &plainCreator()));
  simulation_data& record = simulation->data();
  // The grid options and box sample match the scan point fixture. The total cells hold 1 .. 8 and
  // the single point is marked done.
  record.inForceOptions() = sptest::cartesianGrid(2, 2, 2, 1.0, {0, 0, 1});
  record.inForceSampleHolder().reset(sptest::boxSample({sptest::Box{{-100, -100, 0}, {100, 100, 100}, 1, 2}}).release());
  record.results().prepare(record.inForceOptions());
  std::vector<double>& cells = record.results().totalEnergyMatrix->voxels.values;
  for (size_t c = 0; c < cells.size(); ++c) cells[c] = 1.0 + c;
  simulation->addScanPoint(new scan_point(0, 0, 0, &record));
  simulation->forEachScanPoint([](scan_point& point) { point.state = ScanPointDone; });

  RecordingUI ui;
  // With every point done the calculation starts and the call returns true. The redraw is polled
  // for because the message may arrive after the wait returns.
  EXPECT_TRUE(simulation->computeDiffusedEnergyMatrices(&ui));
  record.waitForDiffusedCalculation();
  ASSERT_TRUE(simtest::eventually([&] { return ui.messageCount(PassMsgRedraw) == 1; }));
  double sum = 0.0;
  for (double v : record.results().totalDiffusedEnergyMatrix->voxels.values) sum += v;
  EXPECT_GT(sum, 0.0);
  // Up to date: nothing starts again.
  EXPECT_FALSE(simulation->computeDiffusedEnergyMatrices(&ui));
  record.waitForDiffusedCalculation();
  EXPECT_EQ(ui.messageCount(PassMsgRedraw), 1);
}

}  // namespace
