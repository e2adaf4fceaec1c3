// Calculating scan points: seeded runs through the record, the keep rules, pause and
// stop, and the exit counting and normalisation edge cases.

#include <gtest/gtest.h>

#include <atomic>
#include <boost/any.hpp>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Models/RandomNumberGenerator.h"
#include "Options/OptionsRuntime.h"
#include "Platform/Platform.h"
#include "Results/electron_trajectory.h"
#include "Simulation/ScanPointCalculator.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/process_simulation_param.h"
#include "Simulation/scan_point.h"
#include "Simulation/scan_point_swap_wrapper.h"
#include "Simulation/simulation_.h"
#include "Simulation/SwapHolder.h"
#include "Threads/ThreadTestSupport.h"
#include "support/RecordingUI.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

// Bound at static initialisation, so the program directory is set before any test runs.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// A single static creator shared by every simulation in this file, so it outlives each handle that
// is given a pointer to it.
ThreadableItemInterfaceCreator& plainCreator() {
  static ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
  return creator;
}

// Installs Platform's seed override for its lifetime and clears it on destruction; as a fixture
// member it is in force before SetUp builds the simulation.
class SeedOverride {
 public:
  explicit SeedOverride(int32_t seed) { Platform::setSeedOverride(seed); }
  ~SeedOverride() { Platform::setSeedOverride(std::nullopt); }
};

// A copper substrate under vacuum, screened Rutherford scattering, no secondaries,
// prepared for a run at the given positions (validated, points created, running).
class CalculatorRun : public ::testing::Test {
 protected:
  void SetUp() override { prepare(); }

  // Replaces any earlier handle, optionally with a SwapHolder, and only defines the sample,
  // options and runtime; nothing takes effect until launch. The ASSERT returns from prepare early
  // if region generation fails.
  void prepare(SwapHolder* holder = nullptr) {
    sim_.reset(newSimulationHandle(holder, &plainCreator()));
    simulation_data& record = sim_->data();
    quivex_sample& sample = record.definedSample();
    sample.hasSubstrate = 1;
    ASSERT_EQ(sample.generateRegions().code, ErrorNone);
    sample.findRegion(1)->setComposition("Cu");
    simulation_options& options = record.definedOptions();
    options.physicModel.totalCrossSectionModel = CrossSectionRutherford;
    options.physicModel.partialCrossSectionModel = CrossSectionRutherford;
    options.physicModel.randomNumberGenerator = 2;
    options.microscope.generateSecondaryElectrons = 0;
    options.microscope.beamEnergy = 10.0;
    options.microscope.electronCount = 300;
    options.microscope.simulateNoise = 0;
    options.microscope.beamRadius = 0.0;
    options.distributions.maximumRangeMode = RangeSimulated;
    for (int a = 0; a < 3; ++a) options.distributions.cartesianDivisions[a] = 10;
    record.definedPositions = {{0, 0, 0}, {50, 0, 0}, {0, 50, 0}};
    // By default: one worker, one point per thread and no kept trajectories; tests change the
    // runtime before launching.
    runtime_.keepTrajectoriesMode = KeepNone;
    runtime_.displayedTrajectories = 200;
    runtime_.maxThreads = 1;
    runtime_.scanPointsPerThread = 1;
  }

  // Applies the defined settings, validates and creates the points; state running.
  // The calculator's own guards are reached only without validation, which
  // refuses the values they guard against (no electron, one displayed trajectory).
  void launch(bool validated = true) {
    simulation_data& record = sim_->data();
    // launch may be called again after the options change, because each call reapplies the defined
    // settings and recreates the points; the range and keep-rule tests rely on this.
    sim_->applyDefinedSettings();
    std::string detail;
    if (validated) {
      ASSERT_EQ(record.validate(detail, &runtime_).code, ErrorNone) << detail;
    }
    sim_->createScanPoints();
    sim_->setState(SimulationRunning);
  }

  simulation_options& options() { return sim_->data().definedOptions(); }

  // Uses a fresh calculator for each call; the tests read a return of 2 as a finished point and 0
  // as a stopped one.
  int calculate(scan_point& point) {
    ScanPointCalculator calculator(&point);
    return calculator.calculate(sim_->data(), runtime_, &ui_);
  }

  std::vector<scan_point*> points() { return sim_->scanPoints(); }

  std::unique_ptr<simulation_> sim_;
  OptionsRuntime runtime_;
  RecordingUI ui_;
  SeedOverride seed_{12345};
};

double sumOf(const std::vector<double>& values) {
  double sum = 0.0;
  for (double v : values) sum += v;
  return sum;
}

TEST_F(CalculatorRun, SeededRunGivesPlausibleCoefficientsAndMergesEveryPoint) {
  launch();
  simulation_data& record = sim_->data();
  for (scan_point* point : points()) {
    // The points are calculated one after another on this thread, so all three are merged by the
    // end of the loop.
    EXPECT_EQ(calculate(*point), 2);
    EXPECT_EQ(point->state.load(), ScanPointDone);
    EXPECT_EQ(point->electronsDone.load(), 300);
    EXPECT_TRUE(point->hasResults);
    // Copper at 10 keV backscatters about 30 % of the electrons.
    const double eta = point->results.backscatteredCoefficient;
    // The tolerance is five binomial standard errors plus 0.05: sqrt(0.21 / 300) is about 0.026,
    // so eta must lie within about 0.18 of 0.3.
    const double standardError = std::sqrt(0.3 * 0.7 / 300);
    EXPECT_NEAR(eta, 0.3, 5 * standardError + 0.05);
    EXPECT_EQ(point->results.secondaryCount, 0);
    EXPECT_GT(point->depthExtent, 0.0);
    EXPECT_TRUE(std::isfinite(point->radialExtent));
    // Deposits: only the copper region takes energy, less than the beam brought in.
    const RegionDeposit& copper = point->results.regionDeposits.at(1);
    EXPECT_GT(copper.energyPerElectron, 0.0);
    EXPECT_LT(copper.energyPerElectron, 10.0);
    EXPECT_EQ(point->results.regionDeposits.at(2).energy, 0.0);
    // Per-point data not conserved: graphs stay without bins, matrices go.
    ASSERT_TRUE(point->results.backscatteredEnergy);
    EXPECT_EQ(point->results.backscatteredEnergy->size(), 0u);
    EXPECT_EQ(point->results.backscatteredEnergy->title(), "Backscattered Energy");
    EXPECT_FALSE(point->results.energyMatrix);
    EXPECT_FALSE(point->results.diffusedEnergyMatrix);
    EXPECT_GT(point->results.maxEnergyDensity, 0.0);
    EXPECT_TRUE(point->keptTrajectories.empty());
  }
  // Each finished point is merged once and posts one state-change message.
  EXPECT_EQ(record.getScanPointsDone(), 3);
  EXPECT_EQ(ui_.messageCount(PassMsgStateChanged), 3);
  // The record's coefficient equals that of the last point calculated.
  EXPECT_EQ(record.getBackscatteredCoefficient(), points().back()->results.backscatteredCoefficient);
  // The total matrix keeps the deposits, even though each point drops its own matrix.
  const std::vector<double>& total = record.results().totalEnergyMatrix->voxels.values;
  const double deposited = sumOf(total);
  EXPECT_GT(deposited, 0.0);
  EXPECT_TRUE(std::isfinite(deposited));
}

TEST_F(CalculatorRun, ConservedPointDataIsNormalised) {
  // Keeping point distributions leaves the bins and the energy matrix on the point, so the
  // assertions below can inspect them.
  options().microscope.keepPointDistributions = 1;
  options().microscope.electronCount = 100;
  options().advBackSet.useSensor = 1;
  launch();
  scan_point& point = *points().front();
  ASSERT_EQ(calculate(point), 2);
  const scan_point_results& r = point.results;
  const struct {
    const ClonePtr<GraphData>& graph;
    const char* title;
    const char* yLabel;
  } graphs[] = {
      {r.zMax, "Z Max", "Hits (Normalized)"},
      {r.zMaxBackscattered, "Z Max Backscattered", "Hits (Normalized)"},
      {r.backscatteredEnergy, "Backscattered Energy", "Hits (Normalized)"},
      {r.transmittedEnergy, "Transmitted Energy", "Hits (Normalized)"},
      {r.surfaceRadius, "Surface Radius of BE", "Hits (Normalized) / nm\xC2\xB2"},
      {r.surfaceRadiusEnergy, "Energy of Surface Radius of BE", "KeV / nm\xC2\xB2"},
      {r.backscatteredAngle, "Backscattered Angle", "Hits (Normalized)"},
      {r.detectedBackscatteredAngle, "Detected Backscattered Angle", "Hits (Normalized)"},
  };
  for (const auto& g : graphs) {
    ASSERT_TRUE(g.graph) << g.title;
    EXPECT_EQ(g.graph->title(), g.title);
    EXPECT_EQ(g.graph->yLabel(), g.yLabel);
    for (double v : g.graph->values()) EXPECT_TRUE(std::isfinite(v)) << g.title;
  }
  // Each recorded electron counts 1/addCount after normalisation.
  EXPECT_NEAR(sumOf(r.backscatteredAngle->values()), 1.0, 1e-9);
  EXPECT_NEAR(sumOf(r.zMax->values()), 1.0, 1e-9);
  ASSERT_TRUE(r.energyMatrix);
  double largest = 0.0;
  for (double v : r.energyMatrix->voxels.values) largest = std::max(largest, v);
  // maxEnergyDensity is exactly the largest voxel of the kept matrix.
  EXPECT_EQ(r.maxEnergyDensity, largest);
}

TEST_F(CalculatorRun, NoElectronsStillFinishesThePoint) {
  options().microscope.electronCount = 0;
  // Launched without validation, since validation refuses zero electrons.
  launch(false);
  scan_point& point = *points().front();
  EXPECT_EQ(calculate(point), 2);
  EXPECT_EQ(point.state.load(), ScanPointDone);
  EXPECT_EQ(point.electronsDone.load(), 0);
  // With no electrons the coefficients come out as 0 instead of a division by zero.
  EXPECT_EQ(point.results.backscatteredCoefficient, 0.0);
  EXPECT_EQ(point.results.secondaryYield, 0.0);
  EXPECT_EQ(point.results.transmittedCoefficient, 0.0);
  EXPECT_EQ(sim_->data().getScanPointsDone(), 1);
  EXPECT_EQ(ui_.messageCount(PassMsgStateChanged), 1);
}

TEST_F(CalculatorRun, ExtentsComeFromThePreRunOrTheComputedRange) {
  options().microscope.electronCount = 0;
  // Each pass relaunches and recreates the points under the new range mode. With no electrons,
  // only the range step can set the extents.
  for (int mode : {RangeSimulated, RangeKanayaOkayama, RangeHovington, RangeFixed}) {
    options().distributions.maximumRangeMode = mode;
    launch(false);
    scan_point& point = *points().front();
    ASSERT_EQ(calculate(point), 2);
    const double range = sim_->data().maximumElectronRange;
    // Kanaya-Okayama and Hovington compute a range, and that range becomes both extents; the other
    // two modes take their extents from the pre-run.
    if (mode == RangeKanayaOkayama || mode == RangeHovington) {
      EXPECT_GT(range, 0.0);
      EXPECT_EQ(point.depthExtent, range) << mode;
      EXPECT_EQ(point.radialExtent, range) << mode;
    } else {
      // The pre-run measured how deep the 20 electrons went; it counts nowhere.
      EXPECT_GT(point.depthExtent, 0.0) << mode;
      EXPECT_GT(point.radialExtent, 0.0) << mode;
      EXPECT_EQ(point.electronsDone.load(), 0);
    }
  }
}

TEST_F(CalculatorRun, KeepRulesCountPrimariesAsTheyAreDecided) {
  options().microscope.electronCount = 220;
  options().microscope.keepPointDistributions = 1;
  runtime_.keepTrajectoriesMode = KeepDisplayedOnly;
  launch();
  // Per point: kept while electronsDone, which already counts the primary, is below N.
  for (scan_point* point : points()) {
    ASSERT_EQ(calculate(*point), 2);
    // With N = 200 and 220 electrons, primaries 1 to 199 are kept; the 200th sees electronsDone at
    // 200, which is not below 200.
    EXPECT_EQ(point->keptTrajectories.size(), 199u);
    for (const electron_trajectory* t : point->keptTrajectories) EXPECT_TRUE(t->flags & TrajectoryDisplayed);
  }

  // Across the simulation: N = 1 keeps the first primary of the first point only.
  options().microscope.keepPointDistributions = 0;
  options().microscope.electronCount = 10;
  runtime_.displayedTrajectories = 1;
  launch(false);
  std::vector<size_t> kept;
  for (scan_point* point : points()) {
    ASSERT_EQ(calculate(*point), 2);
    kept.push_back(point->keptTrajectories.size());
  }
  // The first point keeps one trajectory, and the record's count then blocks the other two points.
  EXPECT_EQ(kept, (std::vector<size_t>{1, 0, 0}));
  EXPECT_EQ(sim_->data().getNbTrajectoriesKept(), 1);

  // KeepAll ignores the displayed limit of 1 and keeps all 10 primaries of the point.
  runtime_.keepTrajectoriesMode = KeepAll;
  launch(false);
  scan_point& point = *points().front();
  ASSERT_EQ(calculate(point), 2);
  EXPECT_EQ(point.keptTrajectories.size(), 10u);
  // Kept trajectories point at the record's vacuum, which outlives the calculation.
  EXPECT_EQ(point.keptTrajectories.front()->collisions.front()->region, simulation_data::vacuum());
}

TEST_F(CalculatorRun, StopRequestLeavesThePointNewAndUnmerged) {
  launch();
  // The stop is requested before the calculation starts.
  sim_->setState(SimulationStopRequested);
  scan_point& point = *points().front();
  EXPECT_EQ(calculate(point), 0);
  // The point goes back to New with nothing counted or merged and no message posted.
  EXPECT_EQ(point.state.load(), ScanPointNew);
  EXPECT_EQ(point.electronsDone.load(), 0);
  EXPECT_EQ(sim_->data().getScanPointsDone(), 0);
  EXPECT_EQ(ui_.messageCount(PassMsgStateChanged), 0);
}

TEST_F(CalculatorRun, PausedWorkerWaitsThenResumesOrStops) {
  options().microscope.electronCount = 20;
  launch();
  // The first pass resumes point 0 and the second stops point 1, each starting from a fresh pause.
  for (SimulationState after : {SimulationRunning, SimulationStopRequested}) {
    sim_->setState(SimulationPaused);
    scan_point& point = *points()[after == SimulationRunning ? 0 : 1];
    std::atomic<int> result{-1};
    // result stays -1 until calculate returns; it is atomic because the main thread reads it while
    // the worker runs.
    std::thread worker([&] { result = calculate(point); });
    // The worker is held before its first electron while paused.
    ASSERT_TRUE(simtest::eventually([] { return ScanPointCalculator::pausedWorkerCount() == 1; }));
    EXPECT_EQ(point.state.load(), ScanPointRunning);
    EXPECT_EQ(result.load(), -1);
    EXPECT_EQ(point.electronsDone.load(), 0);
    // Leaving the pause releases the worker, and join makes its writes visible before the checks
    // below.
    sim_->setState(after);
    worker.join();
    if (after == SimulationRunning) {
      EXPECT_EQ(result.load(), 2);
      EXPECT_EQ(point.electronsDone.load(), 20);
      EXPECT_EQ(point.state.load(), ScanPointDone);
    } else {
      EXPECT_EQ(result.load(), 0);
      EXPECT_EQ(point.state.load(), ScanPointNew);
    }
  }
  // Only the resumed point counts as done.
  EXPECT_EQ(sim_->data().getScanPointsDone(), 1);
}

TEST_F(CalculatorRun, SwapWrapperRunsThePointThroughItsWorkHandle) {
  TempDir swapFolder;
  // The holder and its folder are locals, so the simulation that points at them is torn down at
  // the end of the test while they still exist.
  SwapHolder holder(swapFolder.path());
  // prepare builds a new handle that swaps its points through the holder.
  prepare(&holder);
  options().microscope.electronCount = 30;
  launch();
  ASSERT_TRUE(sim_->swapsScanPoints());
  process_simulation_param parameters;
  parameters.simulation = sim_.get();
  parameters.runtime = &runtime_;
  parameters.ui = &ui_;
  auto work = sim_->scanPointWork();
  for (auto& item : work) {
    scan_point_swap_wrapper wrapper(*item);
    // The wrapper takes its parameters as a boost::any holding a process_simulation_param.
    EXPECT_EQ(wrapper.execute(boost::any(parameters)), 2);
    EXPECT_EQ(item->point()->state.load(), ScanPointDone);
  }
  scan_point_swap_wrapper wrapper(*work.front());
  // An any holding any other type is rejected with bad_any_cast.
  EXPECT_THROW(wrapper.execute(boost::any(3)), boost::bad_any_cast);
  EXPECT_EQ(sim_->data().getScanPointsDone(), 3);
  // The work items are cleared first and then the simulation, both before the holder and the
  // temporary folder are destroyed.
  work.clear();
  sim_.reset();
}

// --- Single steps on a bare point ---

class CalculatorSteps : public ::testing::Test {
 protected:
  CalculatorSteps() {
    // A bare simulation with one position. The options are kept apart from its record and passed
    // to each step directly, with secondaries on and a 0.05 energy limit.
    sim_->data().inForcePositions = {{0, 0, 0}};
    options_.microscope.generateSecondaryElectrons = 1;
    options_.physicModel.minimumElectronEnergy = 0.05;
  }

  // Builds a caller-owned trajectory whose only collision carries the exit energy, with the given
  // flags and exit direction (u, v, w).
  static electron_trajectory* exitWith(int flags, double energy, double u, double v, double w) {
    auto* t = new electron_trajectory();
    auto* last = new trajectory_collision();
    last->energy = energy;
    t->collisions.push_back(last);
    t->flags = flags;
    t->u = u;
    t->v = v;
    t->w = w;
    return t;
  }

  // The sensor on, seeing every exit with efficiency; its energy filter (off) spans
  // 0 to 1 keV with filter(i) at entry i. Secondary electrons off.
  template <class Filter>
  OptionsAdvBackSet& useUniformSensor(double efficiency, Filter filter) {
    OptionsAdvBackSet& sensor = options_.advBackSet;
    sensor.useSensor = 1;
    // A 101 by 101 matrix holding a single efficiency, so every exit direction sees the same
    // value; filterByEnergy is left to the caller.
    sensor.sensorMatrix = Matrix2D(101, 101, efficiency);
    sensor.matrixDivisionX = sensor.matrixDivisionY = 1.0;
    sensor.workingDistance = 10.0;
    sensor.filterMinimumEnergy = 0.0;
    sensor.filterMaximumEnergy = 1.0;
    for (int i = 0; i < OptionsAdvBackSet::kFilterValueCount; ++i) sensor.filterValues[i] = filter(i);
    options_.microscope.generateSecondaryElectrons = 0;
    return sensor;
  }

  // sim_ is declared before point_, which takes its record, and point_ before calculator_, which
  // takes the point; members are built in declaration order.
  std::unique_ptr<simulation_> sim_{newSimulationHandle(nullptr, &plainCreator())};
  simulation_options options_;
  scan_point point_{0, 0, 0, &sim_->data()};
  ScanPointCalculator calculator_{&point_};
  std::unique_ptr<IRandomNumberGenerator> generator_ = createRandomNumberGenerator(2, 7);
};

TEST_F(CalculatorSteps, ExitCountingAtTheEdges) {
  std::unique_ptr<electron_trajectory> atLimit(exitWith(TrajectoryBackscattered, 0.05, 0, 0, -1));
  calculator_.countExit(options_, *generator_, *atLimit);
  EXPECT_EQ(point_.results.backscatteredCount, 1) << "exactly the limit is backscattered";
  EXPECT_EQ(point_.results.secondaryCount, 0);

  // An exit just under the 0.05 limit counts as a secondary while secondary generation is on.
  std::unique_ptr<electron_trajectory> below(exitWith(TrajectoryBackscattered, 0.0499, 0, 0, -1));
  calculator_.countExit(options_, *generator_, *below);
  EXPECT_EQ(point_.results.secondaryCount, 1);
  options_.microscope.generateSecondaryElectrons = 0;
  calculator_.countExit(options_, *generator_, *below);
  EXPECT_EQ(point_.results.backscatteredCount, 2) << "no secondaries without their generation";

  // Leaving along the surface carries both flags: counted backscattered only, and in
  // both energy distributions.
  options_.distributions.backscatteredEnergy.divisions = 10;
  options_.distributions.transmittedEnergy.divisions = 10;
  point_.results.backscatteredEnergy.reset(new GraphData(10, 0, 0, "b", "x", "y", 0.0, 10.0));
  point_.results.transmittedEnergy.reset(new GraphData(10, 0, 0, "t", "x", "y", 0.0, 10.0));
  std::unique_ptr<electron_trajectory> grazing(
      exitWith(TrajectoryBackscattered | TrajectoryTransmitted, 5.0, 1.0, 0.0, 0.0));
  calculator_.countExit(options_, *generator_, *grazing);
  calculator_.accumulateDistributions(options_, *grazing);
  EXPECT_EQ(point_.results.backscatteredCount, 3);
  // The ADF detector sees none of the grazing exit.
  EXPECT_EQ(point_.results.adfDetector.transmittedCount, 0);
  EXPECT_EQ(sumOf(point_.results.backscatteredEnergy->values()), 1.0);
  EXPECT_EQ(sumOf(point_.results.transmittedEnergy->values()), 1.0);

  // A purely transmitted exit straight through (w = 1) reaches the ADF count.
  std::unique_ptr<electron_trajectory> through(exitWith(TrajectoryTransmitted, 5.0, 0.0, 0.0, 1.0));
  calculator_.countExit(options_, *generator_, *through);
  EXPECT_EQ(point_.results.adfDetector.transmittedCount, 1);
}

TEST_F(CalculatorSteps, EnergyFilterInterpolatesBetweenTableEntries) {
  OptionsAdvBackSet& sensor = useUniformSensor(1.0, [](int i) { return i; });
  sensor.filterByEnergy = 1;
  const double c = std::sqrt(0.5);
  const struct {
    double energy;
    double added;
  } cases[] = {{0.505, 50.5}, {1.0, 100.0}, {0.0, 0.0}, {1.5, 0.0}};
  for (const auto& c2 : cases) {
    point_.results.sensorSignal = 0.0;
    // (0.5, 0.5, -√0.5) is a unit vector, since 0.25 + 0.25 + 0.5 = 1.
    std::unique_ptr<electron_trajectory> exit(exitWith(TrajectoryBackscattered, c2.energy, 0.5, 0.5, -c));
    calculator_.countExit(options_, *generator_, *exit);
    EXPECT_NEAR(point_.results.sensorSignal, c2.added, 1e-9) << "E = " << c2.energy;
  }
  sensor.filterByEnergy = 0;
  point_.results.sensorSignal = 0.0;
  std::unique_ptr<electron_trajectory> exit(exitWith(TrajectoryBackscattered, 0.3, 0.5, 0.5, -c));
  calculator_.countExit(options_, *generator_, *exit);
  // Without the filter, the signal adds just the efficiency, 1.0.
  EXPECT_EQ(point_.results.sensorSignal, 1.0);
}

// The detected backscattered angles add up to the sensor signal, whatever the height
// of the point the electron leaves from.
TEST_F(CalculatorSteps, DetectedAnglesCarryTheSensorSignal) {
  OptionsAdvBackSet& sensor = useUniformSensor(0.25, [](int) { return 0.5; });
  options_.distributions.backscatteredAngle.enabled = 1;
  const double c = std::sqrt(0.5);
  for (const int filter : {0, 1}) {
    SCOPED_TRACE(filter);
    sensor.filterByEnergy = filter;
    point_.results.sensorSignal = 0.0;
    point_.results.backscatteredAngle.reset(new GraphData(90, 0, 0, "a", "x", "y", 0.0, 90.0));
    point_.results.detectedBackscatteredAngle.reset(new GraphData(90, 0, 0, "d", "x", "y", 0.0, 90.0));
    std::unique_ptr<electron_trajectory> exit(exitWith(TrajectoryBackscattered, 0.5, 0.5, 0.5, -c));
    // A point far from the surface checks that the detected angle still matches the signal.
    exit->collisions.back()->z = -17500.0;
    calculator_.countExit(options_, *generator_, *exit);
    calculator_.accumulateDistributions(options_, *exit);
    EXPECT_EQ(sumOf(point_.results.backscatteredAngle->values()), 1.0);
    EXPECT_GT(point_.results.sensorSignal, 0.0);
    // With efficiency 0.25, and the 0.5 filter either on or off, whatever the signal comes to is
    // what the detected angle graph holds.
    EXPECT_NEAR(sumOf(point_.results.detectedBackscatteredAngle->values()), point_.results.sensorSignal, 1e-12);
  }
}

TEST_F(CalculatorSteps, SurfaceRadiusNormalisationPerRingArea) {
  scan_point_results& r = point_.results;
  r.surfaceRadius.reset(new GraphData(4, 0, 0, "r", "x", "y", 0.0, 4.0));
  r.surfaceRadiusEnergy.reset(new GraphData(4, 0, 0, "e", "x", "y", 0.0, 4.0));
  for (unsigned i = 0; i < 4; ++i) r.surfaceRadius->at(i) = r.surfaceRadiusEnergy->at(i) = i + 1.0;

  // No backscattered electron: the bins stay as they are instead of 0/0.
  r.backscatteredCount = 0;
  calculator_.normaliseSurfaceRadius();
  EXPECT_EQ(r.surfaceRadius->values(), (std::vector<double>{1, 2, 3, 4}));

  r.backscatteredCount = 2;
  // Now each bin is divided by a ring area built from the bin positions and by the count 2; bin 0
  // sits at position 0 and comes out as 0.
  calculator_.normaliseSurfaceRadius();
  const double pi = 3.1415926539;
  auto pos = [&](unsigned i) { return r.surfaceRadius->getBinPosition(i); };
  ASSERT_EQ(pos(0), 0.0);
  const double a1 = pi * pos(1) * pos(1), a2 = pi * pos(2) * pos(2), a3 = pi * pos(3) * pos(3);
  // Both graphs get the same factors, since they started with equal values.
  const std::vector<double> expected = {0.0, 3.0 / (a1 * 2), 3.0 / ((a2 - a1) * 2), 4.0 / ((a3 - a2) * 2)};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_DOUBLE_EQ(r.surfaceRadius->at(i), expected[i]) << i;
    EXPECT_DOUBLE_EQ(r.surfaceRadiusEnergy->at(i), expected[i]) << i;
  }
}

TEST_F(CalculatorSteps, DepthExtentGrowsOnlyWhenSimulated) {
  Region_Info material;
  material.setComposition("Si");
  auto* entry = new trajectory_collision();
  auto* deep = new trajectory_collision();
  auto* vacuumDeeper = new trajectory_collision();
  entry->region = &material;
  deep->region = &material;
  deep->z = 100.0;
  vacuumDeeper->region = simulation_data::vacuum();
  vacuumDeeper->z = 500.0;
  electron_trajectory t;
  t.collisions = {entry, deep, vacuumDeeper};
  point_.depthExtent = 10.0;
  // With a fixed range, the extent stays at 10.
  options_.distributions.maximumRangeMode = RangeFixed;
  calculator_.updateDepthExtent(t, options_);
  EXPECT_EQ(point_.depthExtent, 10.0);
  options_.distributions.maximumRangeMode = RangeSimulated;
  // In simulated mode the material collision at z 100 leads to 150, and the deeper vacuum
  // collision at 500 is not counted.
  calculator_.updateDepthExtent(t, options_);
  EXPECT_EQ(point_.depthExtent, 150.0);
  // A second pass with the same trajectory leaves 150, so the extent never shrinks or
  // double-counts.
  calculator_.updateDepthExtent(t, options_);
  EXPECT_EQ(point_.depthExtent, 150.0);

  // Deposits go only to regions the point holds.
  point_.results.regionDeposits[1] = RegionDeposit{1, 0.0, 0.0};
  calculator_.addDepositedEnergy(1, 0.25);
  // Region 9 is not among the point's deposits, so its energy is dropped instead of being added as
  // a new entry.
  calculator_.addDepositedEnergy(9, 1.0);
  EXPECT_EQ(point_.results.regionDeposits.size(), 1u);
  EXPECT_EQ(point_.results.regionDeposits[1].energy, 0.25);
}

}  // namespace
