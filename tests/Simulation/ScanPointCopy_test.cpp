// Deep copies of simulations that hold results: the copy keeps every result and
// its kept trajectories, which point at the copy's own regions, so it outlives
// its source and can be written and run again. Both ways of keeping scan points.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "Options/OptionsPhysicModel.h"
#include "Options/OptionsRuntime.h"
#include "Results/electron_trajectory.h"
#include "Simulation/ScanPointCalculator.h"
#include "Simulation/ScanPointCopy.h"
#include "Simulation/SwapHolder.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "Threads/ThreadTestSupport.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

// Checks that cloning a simulation after a run gives a copy that stands on its own. The steps are:
// prepare sets up an aluminium substrate with two points, run calculates them on this thread, and
// factsOf reads each point into a record that can be compared. The typed suite runs each test
// twice, once with points held in memory and once with points swapped through a SwapHolder in a
// temporary folder. expectRegionsOwnedBy then checks, pointer by pointer, that every kept
// collision refers to the copy's own sample. Two plain tests call copyScanPoint directly and clone
// over a deliberately altered swap file.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// A function-local static, built on the first call and kept for the whole program, because every
// simulation here keeps its address.
ThreadableItemInterfaceCreator& plainCreator() {
  static ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
  return creator;
}

// Passes no swap holder to newSimulationHandle, so the points stay in the simulation.
class InMemory {
 public:
  simulation_* make() { return newSimulationHandle(nullptr, &plainCreator()); }
};

// dir_ is declared before holder_, so it is built first and destroyed last, and holder_ can take
// its path in its initialiser.
class Swapping {
 public:
  simulation_* make() { return newSimulationHandle(&holder_, &plainCreator()); }

 private:
  TempDir dir_;
  SwapHolder holder_{dir_.path()};
};

// What a copy must reproduce of one scan point, read from the point itself.
struct PointFacts {
  // The first three fields are the point's position, copied from position[0..2].
  double x, y, z;
  int32_t state, electronsDone, electronCount;
  double backscattered, energy;
  std::size_t deposits;
  std::vector<double> matrix, zMax;
  // The ADF detector's transmitted count.
  int32_t transmitted;
  // Per kept trajectory: flags, then per collision its position, energy and region id.
  std::vector<std::vector<double>> trajectories;

  // Doubles are compared exactly, so a copy must reproduce each value bit for bit, not just within
  // a tolerance.
  bool operator==(const PointFacts& o) const {
    return x == o.x && y == o.y && z == o.z && state == o.state && electronsDone == o.electronsDone &&
           electronCount == o.electronCount && backscattered == o.backscattered && energy == o.energy &&
           deposits == o.deposits && matrix == o.matrix && zMax == o.zMax && transmitted == o.transmitted &&
           trajectories == o.trajectories;
  }
};

// state and electronsDone are read with load(). matrix and zMax stay empty when the point has
// none, so such a point matches only another point whose matrix and zMax are absent or empty.
PointFacts factsOf(const scan_point& point) {
  PointFacts facts{point.position[0],
                   point.position[1],
                   point.position[2],
                   point.state.load(),
                   point.electronsDone.load(),
                   point.electronCount,
                   point.results.backscatteredCoefficient,
                   point.energy,
                   point.results.regionDeposits.size(),
                   {},
                   {},
                   point.results.adfDetector.transmittedCount,
                   {}};
  if (point.results.energyMatrix) facts.matrix = point.results.energyMatrix->voxels.values;
  if (point.results.zMax) facts.zMax = point.results.zMax->values();
  for (const electron_trajectory* trajectory : point.keptTrajectories) {
    std::vector<double> record{double(trajectory->flags)};
    for (const trajectory_collision* c : trajectory->collisions)
      record.insert(record.end(), {c->x, c->y, c->z, c->energy, double(c->region ? c->region->regionId : -99)});
    facts.trajectories.push_back(record);
  }
  return facts;
}

std::vector<PointFacts> factsOf(simulation_& simulation) {
  std::vector<PointFacts> all;
  // Comparing two of these vectors relies on both simulations visiting their points in the same
  // order.
  simulation.forEachScanPoint([&all](scan_point& point) { all.push_back(factsOf(point)); });
  return all;
}

// Aluminium substrate, analytic models, two points of 25 electrons with every
// trajectory kept and a small energy matrix kept per point.
void prepare(simulation_& simulation) {
  // ASSERT_* in a void helper returns from prepare only; the calling test carries on after a fatal
  // failure here.
  simulation_data& record = simulation.data();
  quivex_sample& sample = record.definedSample();
  sample.hasSubstrate = 1;
  // findRegion(1) finds the substrate region only after the regions have been generated.
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  ASSERT_NE(sample.findRegion(1), nullptr);
  sample.findRegion(1)->setComposition("Al");
  simulation_options& options = record.definedOptions();
  options.physicModel.totalCrossSectionModel = CrossSectionRutherford;
  options.physicModel.partialCrossSectionModel = CrossSectionRutherford;
  options.microscope.generateSecondaryElectrons = 0;
  options.microscope.beamEnergy = 3.0;
  options.microscope.electronCount = 25;
  options.microscope.keepPointDistributions = 1;
  options.distributions.energyByPositionEnabled = 1;
  // Four divisions of 200 on each axis give 4 x 4 x 4 = 64 cells in each point's energy matrix.
  for (int a = 0; a < 3; ++a) {
    options.distributions.cartesianDivisions[a] = 4;
    options.distributions.cartesianSize[a] = 200.0;
  }
  // Two points, 40 apart on x, which makes two PointFacts per simulation.
  record.definedPositions = {{0, 0, 0}, {40, 0, 0}};
  // After this the in-force sample, options and positions reflect the defined ones above, and the
  // rest of the test reads the in-force copies.
  simulation.applyDefinedSettings();
}

// What a run does with the simulation, point after point on this thread.
void run(simulation_& simulation) {
  simulation_data& record = simulation.data();
  simulation.createScanPoints();
  OptionsRuntime runtime;
  // KeepAll keeps every trajectory, so each point has trajectories for the copy to reproduce.
  runtime.keepTrajectoriesMode = KeepAll;
  runtime.displayedTrajectories = 1000;
  // The state is set around the loop as a run would set it, so the clone later sees a finished
  // simulation.
  simulation.setState(SimulationRunning);
  simulation.forEachScanPoint([&](scan_point& point) {
    ScanPointCalculator calculator(&point);
    EXPECT_EQ(calculator.calculate(record, runtime, nullptr), 2);
  });
  simulation.setState(SimulationFinished);
}

// Every collision of the simulation's kept trajectories points at a region of its
// own in-force sample with the same id, or at the vacuum record.
void expectRegionsOwnedBy(simulation_& simulation) {
  // Comparing against findRegion of this simulation's own sample, rather than only by id, is what
  // shows a copy does not point into its source's regions.
  const quivex_sample& sample = simulation.data().inForceSample();
  std::size_t collisions = 0;
  simulation.forEachScanPoint([&](scan_point& point) {
    for (const electron_trajectory* trajectory : point.keptTrajectories) {
      for (const trajectory_collision* c : trajectory->collisions) {
        ++collisions;
        // Inside the lambda an ASSERT leaves the current point only; the other points are still
        // checked.
        ASSERT_NE(c->region, nullptr);
        if (c->region == vacuumRegion()) continue;
        EXPECT_EQ(c->region, sample.findRegion(c->region->regionId));
      }
      std::ostringstream out;
      // Each trajectory is also written out, so the write path runs over the regions its
      // collisions point at.
      trajectory->write(out);
      EXPECT_FALSE(out.str().empty());
    }
  });
  // Without this check the test would pass with no collisions at all.
  EXPECT_GT(collisions, 0u);
}

template <class Kind>
class SimulationCopy : public ::testing::Test {
 protected:
  Kind kind_;
};

using Kinds = ::testing::Types<InMemory, Swapping>;
// Each TYPED_TEST runs once per Kind, each time with a fresh fixture and a fresh kind_.
TYPED_TEST_SUITE(SimulationCopy, Kinds);

TYPED_TEST(SimulationCopy, ACopyOfARunKeepsItsResultsAndOutlivesItsSource) {
  std::unique_ptr<simulation_> source(this->kind_.make());
  prepare(*source);
  run(*source);
  // The file name is set before cloning, so the copy must carry it over.
  source->setFileName("run.qvx");
  const std::vector<PointFacts> before = factsOf(*source);
  ASSERT_EQ(before.size(), 2u);
  ASSERT_FALSE(before[0].trajectories.empty());
  ASSERT_FALSE(before[0].matrix.empty());
  const simulation_data& sourceRecord = source->data();
  // These totals are read now, because the source is destroyed right after the clone.
  const int32_t kept = sourceRecord.getNbTrajectoriesKept();
  const double backscattered = sourceRecord.getBackscatteredCoefficient();
  const std::size_t totalCells = sourceRecord.results().totalEnergyMatrix->voxels.values.size();

  std::unique_ptr<simulation_> copy(source->clone());
  // From here on the source is gone, so any state the copy still shared with it would be freed
  // memory.
  source.reset();

  simulation_data& record = copy->data();
  EXPECT_EQ(copy->getState(), SimulationFinished);
  EXPECT_EQ(copy->getFileName(), "run.qvx");
  EXPECT_EQ(record.getScanPointCount(), 2);
  EXPECT_EQ(record.getScanPointsDone(), 2);
  EXPECT_EQ(record.getNbTrajectoriesKept(), kept);
  EXPECT_EQ(record.getBackscatteredCoefficient(), backscattered);
  ASSERT_TRUE(record.results().totalEnergyMatrix);
  EXPECT_EQ(record.results().totalEnergyMatrix->voxels.values.size(), totalCells);
  EXPECT_TRUE(factsOf(*copy) == before) << "every result, counter and kept trajectory is copied";
  expectRegionsOwnedBy(*copy);

  // And it runs again, as a SIM of a ranged copy does.
  record.inForceOptions().microscope.beamEnergy = 4.0;
  // The second run recalculates the same two points, so the done count is 2 again, not 4.
  run(*copy);
  EXPECT_EQ(record.getScanPointsDone(), 2);
  expectRegionsOwnedBy(*copy);
}

TYPED_TEST(SimulationCopy, CopiesOfCopiesAreIndependent) {
  std::unique_ptr<simulation_> source(this->kind_.make());
  prepare(*source);
  run(*source);
  std::unique_ptr<simulation_> first(source->clone());
  std::unique_ptr<simulation_> second(first->clone());
  // Emptying the first copy's points and sample must leave the second copy, which was cloned from
  // it, untouched.
  first->removeAllScanPoints();
  first->data().inForceSample().clear();
  EXPECT_EQ(second->scanPointCount(), 2u);
  // The comparison is made while the source still exists; both are then destroyed before the
  // region check.
  EXPECT_TRUE(factsOf(*second) == factsOf(*source));
  first.reset();
  source.reset();
  expectRegionsOwnedBy(*second);
}

TEST(ScanPointCopy, RegionsAreFoundByIdInTheNewSampleAndVacuumOtherwise) {
  quivex_sample oldSample, newSample;
  // The old sample has ids 1, 2 and 7; the new one lacks 7.
  for (int id : {1, 2, 7}) oldSample.regions[id].reset(new Region_Info());
  for (int id : {1, 2}) newSample.regions[id].reset(new Region_Info());
  for (auto& entry : oldSample.regions) entry.second->regionId = entry.first;
  for (auto& entry : newSample.regions) entry.second->regionId = entry.first;

  std::unique_ptr<simulation_> owner(newSimulationHandle(nullptr, &plainCreator()));
  scan_point source(1, 2, 3, &owner->data());
  source.results.adfDetector.keptAngles = {0.3, 0.4};
  source.results.adfDetector.transmittedCount = 2;
  auto* trajectory = new electron_trajectory();
  source.keptTrajectories.push_back(trajectory);
  // The four collisions point at region 2, which the new sample has, region 7, which it lacks, the
  // vacuum record and null. Only the first keeps a real region in the copy.
  for (const Region_Info* region :
       {static_cast<const Region_Info*>(oldSample.findRegion(2)), static_cast<const Region_Info*>(oldSample.findRegion(7)),
        vacuumRegion(), static_cast<const Region_Info*>(nullptr)}) {
    auto* collision = new trajectory_collision();
    collision->region = region;
    trajectory->collisions.push_back(collision);
  }

  // The copy is built against the owner's data but resolves regions in newSample, not in the
  // sample the collisions came from.
  std::unique_ptr<scan_point> copy(copyScanPoint(source, owner->data(), newSample));
  EXPECT_EQ(copy->owner, &owner->data());
  ASSERT_EQ(copy->keptTrajectories.size(), 1u);
  const auto& collisions = copy->keptTrajectories[0]->collisions;
  ASSERT_EQ(collisions.size(), 4u);
  EXPECT_NE(collisions[0], trajectory->collisions[0]) << "collisions are copied, not shared";
  EXPECT_EQ(collisions[0]->region, newSample.findRegion(2));
  EXPECT_EQ(collisions[1]->region, vacuumRegion()) << "an id the new sample lacks";
  EXPECT_EQ(collisions[2]->region, vacuumRegion());
  EXPECT_EQ(collisions[3]->region, vacuumRegion());
  // The source's collision still points into the old sample.
  EXPECT_EQ(trajectory->collisions[0]->region, oldSample.findRegion(2)) << "the source is left as it was";
  // The detector keeps its values but not the source's generator.
  EXPECT_EQ(copy->results.adfDetector.keptAngles, source.results.adfDetector.keptAngles);
  EXPECT_EQ(copy->results.adfDetector.transmittedCount, 2);
  EXPECT_FALSE(copy->results.adfDetector.hasGenerator());
}

// A copy (a RANGE of a run's results) needs every point back from its swap file: one
// that was altered fails the copy, and the user is told which file and what is wrong.
TEST(ScanPointCopy, ACopyOverADamagedSwapFileNamesTheFileAndWhatIsWrong) {
  TempDir dir;
  SwapHolder holder(dir.path());
  holder.thread->setBudget(1);  // every point goes out once released
  std::unique_ptr<simulation_> source(newSimulationHandle(&holder, &plainCreator()));
  prepare(*source);
  run(*source);
  std::string file;
  // The point goes out on the holder's thread, not this one, so the test polls until a .tmp file
  // appears. If there are several, the last one listed is used.
  ASSERT_TRUE(simtest::eventually([&] {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
      if (entry.path().extension() == ".tmp") file = entry.path().string();
    return !file.empty();
  }));
  std::string bytes = readWholeFile(file);
  // XOR with a non-zero value changes the last byte but keeps the file's length.
  bytes.back() = static_cast<char>(bytes.back() ^ 0x5a);
  // The altered bytes are written back under the same name in the same folder.
  dir.write(std::filesystem::path(file).filename().string(), bytes);

  try {
    std::unique_ptr<simulation_> copy(source->clone());
    // Reached only if clone returns, which the test counts as a failure.
    ADD_FAILURE() << "the copy was made";
  } catch (const quivex_error& error) {
    EXPECT_EQ(error.code, ErrorInvalidStream);
    // The message is the code's text, a newline, then the detail naming the file.
    EXPECT_EQ(getErrorMessage(error), "The stream is invalid.\nthe swap file " + file +
                                          " is damaged (its checksum does not match its contents)");
  }
}

}  // namespace
