// The simulator with its launcher: the temporary folder it settles, what it logs and
// where it finds the databases, and simulations run through it to the end, paused,
// resumed, stopped and deleted, keeping scan points in memory or swapping them.

#include "Simulation/quivex_simulator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Models/ElementData.h"
#include "Options/OptionsRuntime.h"
#include "Platform/Platform.h"
#include "Platform/SettingsFolders.h"
#include "Sample/OctTree.h"
#include "Simulation/ScanPointCalculator.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/SimulationLauncherThread.h"
#include "Simulation/SwapFolder.h"
#include "Simulation/SwapHolder.h"
#include "Simulation/SwapManagerThread.h"
#include "Threads/ThreadManager.h"
#include "Threads/ThreadableItem.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "SimulatorTestSupport.h"
#include "support/CapturedLog.h"
#include "support/GoneProcess.h"
#include "support/HangGuard.h"
#include "support/RecordingUI.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

using namespace simtest;
namespace fs = std::filesystem;

namespace {

TEST_F(Simulator, FirstStartCreatesTempAndFolderZeroAndDestructionKeepsOnlyTemp) {
  {
    quivex_simulator simulator(&ui, true);
    EXPECT_EQ(simulator.swapFolder(), tempRoot() + "/temp_0");
    EXPECT_TRUE(fs::is_directory(simulator.swapFolder()));
    EXPECT_TRUE(ui.errors().empty());
  }
  EXPECT_TRUE(fs::is_directory(tempRoot()));
  EXPECT_TRUE(entries(tempRoot()).empty());
}

TEST_F(Simulator, ANonEmptyTempIsAskedAboutAndOnlyAnswer33EmptiesIt) {
  struct Case {
    int answer;
    std::string folder;
    std::vector<std::string> left;  // after the simulator is gone
  };
  for (const Case& c : {Case{-1, "temp_2", {"temp_0", "temp_1"}},  // the console answers 17
                        Case{32, "temp_2", {"temp_0", "temp_1"}},
                        Case{33, "temp_0", {}}}) {
    SCOPED_TRACE(c.answer);
    fs::remove_all(tempRoot());
    fs::create_directories(tempRoot() + "/temp_0");
    fs::create_directories(tempRoot() + "/temp_1");
    std::ofstream(tempRoot() + "/temp_1/temp_0_7.tmp") << "no process claims it";
    ui.clear();
    ui.answerErrorsWith(c.answer);
    {
      quivex_simulator simulator(&ui, true);
      EXPECT_EQ(simulator.swapFolder(), tempRoot() + "/" + c.folder);
      ASSERT_EQ(ui.errors().size(), 1u);
      EXPECT_EQ(ui.errors()[0].code, ErrorTemporaryDirectoryInUse);
    }
    EXPECT_EQ(entries(tempRoot()), c.left);
  }
}

// Saves killed before their rename left temporaries in the program's own folders: they
// go at start, without the question a non-empty temporary folder asks.
TEST_F(Simulator, StartRemovesStaleSaveTemporariesOfTheProgramsFolders) {
  const std::string gone = ".tmp" + goneProcessId() + "_0";
  ASSERT_NE(gone, ".tmp-1_0");
  fs::create_directories(tempRoot());
  fs::create_directories(testSettingsDirectory());
  const std::vector<std::string> stale = {programDir() + "/DoNotAsk.ini" + gone, tempRoot() + "/export.txt" + gone,
                                          testSettingsDirectory() + "/Runtime_Settings_Defaults.dat" + gone};
  // Another process saving, which holds its temporary while it writes it.
  const std::string living = programDir() + "/DoNotAsk.ini.tmp1_0";
  for (const std::string& path : stale) std::ofstream(path) << "half";
  std::ofstream(living) << "half";
  const int holding = ::open(living.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_EQ(::flock(holding, LOCK_EX), 0);
  {
    quivex_simulator simulator(&ui, true);
    EXPECT_TRUE(ui.errors().empty());
    EXPECT_EQ(simulator.swapFolder(), tempRoot() + "/temp_0");
  }
  ::close(holding);
  for (const std::string& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  EXPECT_TRUE(fs::exists(living));
  fs::remove(living);
}

TEST_F(Simulator, InMemoryScanPointsNeedOnlyTempAndNoQuestion) {
  fs::create_directories(tempRoot() + "/temp_0");
  quivex_simulator simulator(&ui, false);
  EXPECT_EQ(simulator.swapFolder(), "");
  EXPECT_EQ(simulator.swapHolder(), nullptr);
  EXPECT_TRUE(ui.errors().empty());
  EXPECT_EQ(entries(tempRoot()), (std::vector<std::string>{"temp_0"}));
}

// A program folder whose "temp" cannot be made (an installed program's, here a file
// in its place) swaps in the user's cache folder, under the same rules: a folder left
// there by a process that has ended is taken over, the program's own is deleted at
// the end, and nothing is said but the folder used, in the log.
TEST_F(Simulator, AnUnusableTempSwapsInTheUsersCacheFolder) {
  const std::string userTemp = Platform::userCacheFolder() + "/temp";
  ASSERT_EQ(userTemp, programDir() + "/cache/quivex/temp");
  { std::ofstream(tempRoot()) << "a file where the folder should be"; }
  fs::create_directories(userTemp + "/temp_0");
  { std::ofstream(userTemp + "/temp_0/" + SwapFolder::kLockFileName) << ""; }
  {
    CapturedLog log;
    quivex_simulator simulator(&ui, true);
    EXPECT_EQ(simulator.swapFolder(), userTemp + "/temp_0");
    EXPECT_TRUE(ui.errors().empty());
    EXPECT_EQ(log.find(3, "Swap folder: " + userTemp + "/temp_0").size(), 1u);
    EXPECT_EQ(log.find(1, "Taking over the temporary folder " + userTemp + "/temp_0").size(), 1u);
    EXPECT_TRUE(SwapFolder::isHeldByLiveProcess(simulator.swapFolder()));

    SimulationPtr simulation = newSimulation(simulator);
    prepareRun(*simulation, line(2), 20);
    simulator.swapHolder()->thread->setBudget(1);
    ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
    ASSERT_TRUE(leavesTheLauncher(simulator));
    EXPECT_EQ(simulation->data().getScanPointsDone(), 2);
  }
  EXPECT_TRUE(entries(userTemp).empty());
  fs::remove(tempRoot());
  fs::remove_all(programDir() + "/cache");
}

TEST_F(Simulator, AnUnusableTempEndsStartUpPromptlyAndRunsWithoutSwapping) {
  TempDir dir;
  { std::ofstream(tempRoot()) << "a file where the folder should be"; }
  { std::ofstream(programDir() + "/cache") << "a file where the folder should be"; }
  CapturedLog log;
  quivex_simulator simulator(&ui, true);
  EXPECT_EQ(simulator.swapFolder(), "");
  ASSERT_EQ(ui.errors().size(), 1u);
  EXPECT_EQ(ui.errors()[0].code, ErrorFileOpen);
  EXPECT_EQ(ui.errors()[0].detail, "Cannot create the swap folder " + tempRoot() + ": Not a directory, nor " +
                                       programDir() + "/cache/quivex/temp: Not a directory; scan points stay in memory");
  EXPECT_FALSE(log.find(1, "Cannot create the swap folder").empty());
  fs::remove(programDir() + "/cache");

  SimulationPtr simulation = newSimulation(simulator);
  prepareRun(*simulation, line(2), 20);
  simulator.swapHolder()->thread->setBudget(1);  // would swap everything out if it could
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(leavesTheLauncher(simulator));
  EXPECT_EQ(simulation->getState(), SimulationFinished);
  EXPECT_EQ(simulation->data().getScanPointsDone(), 2);
  fs::remove(tempRoot());
}

// ---- Start-up settings ----

TEST_F(Simulator, LogsItsVersionAndUsesDataFoldersBelowTheProgramFolderUnlessAbsolute) {
  {
    CapturedLog log;
    quivex_simulator simulator(&ui, false);
    EXPECT_EQ(log.find(3, "version: 30300004").size(), 1u);
    EXPECT_EQ(ElementData::getElsepaPath(), kProgramDir + "/Tabulated/Elsepa");
    EXPECT_EQ(ElementData::getMottPath(), kProgramDir + "/Tabulated/MottCzyzewski90");
    EXPECT_EQ(log.find(3, "ELSEPA path used: " + kProgramDir + "/Tabulated/Elsepa").size(), 1u);
    EXPECT_EQ(log.find(3, "Czyzewski90 path used: " + kProgramDir + "/Tabulated/MottCzyzewski90").size(), 1u);
  }
  { std::ofstream(testSettingsDirectory() + "/Options_Path_Defaults.txt") << "folderElsepa=/data/elsepa\r\nfolderCzyzewski90=mott\\cz\r\n"; }
  quivex_simulator simulator(&ui, false);
  EXPECT_EQ(ElementData::getElsepaPath(), "/data/elsepa");
  EXPECT_EQ(ElementData::getMottPath(), kProgramDir + "/mott/cz");
}

TEST_F(Simulator, SetMaxNbOfThreadSetsTheManagerAndTheRuntimeOption) {
  quivex_simulator simulator(&ui, false);
  CapturedLog log;
  simulator.setMaxNbOfThread(3);
  EXPECT_EQ(simulator.threadManager().getMaxNbThreads(), 3);
  EXPECT_EQ(simulator.runtimeOptions().maxThreads, 3);
  EXPECT_EQ(log.find(3, "Maximum number of threads: 3").size(), 1u);
}

// ---- Runs ----

TEST_F(Simulator, SmallRunsEndUnderBothWaysOfKeepingScanPoints) {
  for (bool swap : {false, true}) {
    for (int threads : {2, 4}) {
      SCOPED_TRACE(testing::Message() << "swap " << swap << ", threads " << threads);
      fs::remove_all(tempRoot());
      ui.clear();
      CapturedLog log;
      quivex_simulator simulator(&ui, swap);
      simulator.setMaxNbOfThread(threads);
      simulator.runtimeOptions().scanPointsPerThread = 1;
      SimulationPtr simulation = newSimulation(simulator);
      prepareRun(*simulation, line(5), 30);
      const std::size_t defaultsLogged = log.find(3, "Maximum number of threads: 1").size();
      const quivex_error result = simulator.runSimulation(simulation.get());
      ASSERT_EQ(result.code, ErrorNone) << result.detail;
      ASSERT_TRUE(leavesTheLauncher(simulator));
      EXPECT_EQ(simulation->getState(), SimulationFinished);
      EXPECT_EQ(simulation->data().getScanPointsDone(), 5);
      simulation->forEachScanPointUnlocked([](scan_point& point) { EXPECT_EQ(point.state.load(), ScanPointDone); });
      // One per finished point, one when the simulation left the launcher.
      EXPECT_EQ(ui.messageCount(PassMsgStateChanged), 6);
      ASSERT_FALSE(ui.statuses().empty());
      EXPECT_EQ(ui.statuses().back().progress, 100.0);
      EXPECT_EQ(ui.statuses().back().remainingSeconds, 0);
      EXPECT_EQ(log.find(3, "Maximum number of threads: " + std::to_string(threads)).size(), 2u);
      // Not once per point: the run reads the simulator's runtime options only.
      EXPECT_EQ(log.find(3, "Maximum number of threads: 1").size(), defaultsLogged) << log.contents();
      EXPECT_EQ(log.find(3, "Maximum number of scan points per thread: 1").size(), 1u);
      EXPECT_TRUE(log.find(1, "").empty()) << log.contents();
    }
  }
}


TEST_F(Simulator, ARunDividesItsSamplesTreeOnceWhateverItsPointsAndThreads) {
  quivex_simulator simulator(&ui, false);
  simulator.setMaxNbOfThread(4);
  simulator.runtimeOptions().scanPointsPerThread = 1;
  SimulationPtr simulation = newSimulation(simulator);
  prepareRun(*simulation, line(6), 10);
  simulation->data().definedSample().tilt = 20;
  simulation->applyDefinedSettings();
  const size_t divisions = OctTree::divisionCount();
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(leavesTheLauncher(simulator));
  EXPECT_EQ(simulation->data().getScanPointsDone(), 6);
  // The run's preparation builds the in-force sample's tree; the points and their
  // threads only read it.
  EXPECT_EQ(OctTree::divisionCount() - divisions, 1u);
}

TEST_F(Simulator, StopEndsRunningAndPausedSimulationsAndPutsTheirPointsBack) {
  for (SimulationState before : {SimulationRunning, SimulationPaused}) {
    for (bool swap : {false, true}) {
      SCOPED_TRACE(testing::Message() << "state " << before << ", swap " << swap);
      fs::remove_all(tempRoot());
      quivex_simulator simulator(&ui, swap);
      simulator.setMaxNbOfThread(2);
      simulator.runtimeOptions().scanPointsPerThread = 1;
      SimulationPtr simulation = newSimulation(simulator);
      prepareRun(*simulation, line(3), kEndless);
      ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
      ASSERT_TRUE(somePointRuns(*simulation));
      simulation->setState(before);
      // No one sets the state to stop first: stopping alone must not wait for ever.
      callGuarded("stopSimulation of a running simulation", [&] { simulator.stopSimulation(simulation.get()); });
      EXPECT_EQ(simulator.getLaunchedSimulationCount(), 0);
      EXPECT_EQ(simulation->getState(), SimulationStopRequested);
      EXPECT_EQ(simulation->data().getScanPointsDone(), 0);
      simulation->forEachScanPointUnlocked([](scan_point& point) { EXPECT_EQ(point.state.load(), ScanPointNew); });
    }
  }
}

TEST_F(Simulator, AStoppedSimulationRunsAgainFromTheStart) {
  quivex_simulator simulator(&ui, true);
  simulator.setMaxNbOfThread(2);
  SimulationPtr simulation = newSimulation(simulator);
  prepareRun(*simulation, line(3), kEndless);
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(somePointRuns(*simulation));
  simulator.stopSimulation(simulation.get());

  simulation->data().definedOptions().microscope.electronCount = 15;
  simulation->applyDefinedSettings();
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(leavesTheLauncher(simulator));
  EXPECT_EQ(simulation->getState(), SimulationFinished);
  EXPECT_EQ(simulation->data().getScanPointsDone(), 3);
  simulation->forEachScanPoint([](scan_point& point) { EXPECT_EQ(point.electronsDone.load(), 15); });
}

TEST_F(Simulator, ElapsedTimeCountsOnlyWhileSomethingRuns) {
  std::atomic<int64_t> seconds{1000};
  SimulationLauncherThread::setClockForTesting([&seconds] { return seconds.load(); });
  quivex_simulator simulator(&ui, false);
  SimulationPtr simulation = newSimulation(simulator);
  prepareRun(*simulation, line(1), kEndless);
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  auto lastElapsedIs = [&](int64_t expected) {
    return eventually([&] {
      const auto statuses = ui.statuses();
      return !statuses.empty() && statuses.back().elapsedSeconds == expected;
    });
  };
  ASSERT_TRUE(lastElapsedIs(0));
  seconds += 5;
  ASSERT_TRUE(lastElapsedIs(5));

  const int64_t polls = simulator.launcher().getIdlePollCount();
  simulation->setState(SimulationPaused);
  ASSERT_TRUE(eventually([&] { return simulator.launcher().getIdlePollCount() > polls; }));
  seconds += 100;  // paused: not counted
  simulation->setState(SimulationRunning);
  const std::size_t seen = ui.statuses().size();
  ASSERT_TRUE(eventually([&] { return ui.statuses().size() > seen; }));
  EXPECT_EQ(ui.statuses().back().elapsedSeconds, 5);
  seconds += 3;
  EXPECT_TRUE(lastElapsedIs(8));
  simulator.stopSimulation(simulation.get());
}

// A run's clock starts at its launch, also when the launcher's loop, waiting on an
// empty launcher, looks at it only later: here it cannot look until the launcher is
// let go, seconds after the launch. The same for a run and the one after it.
TEST_F(Simulator, ARunsClockStartsAtItsLaunchHoweverLateTheLauncherLooks) {
  std::atomic<int64_t> seconds{1000};
  SimulationLauncherThread::setClockForTesting([&seconds] { return seconds.load(); });
  quivex_simulator simulator(&ui, false);
  SimulationPtr simulation = newSimulation(simulator);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_TRUE(launcherIdledSince(simulator, simulator.launcher().getIdlePollCount()));
    resetForNewRun(*simulation);
    prepareRun(*simulation, line(1), kEndless);
    const std::size_t seen = ui.statuses().size();
    {
      std::lock_guard<std::recursive_mutex> held(simulator.launcherMutex());
      ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
      seconds += 4;
    }
    ASSERT_TRUE(eventually([&] { return ui.statuses().size() > seen; }));
    EXPECT_EQ(ui.statuses().at(seen).elapsedSeconds, 4);
    seconds += 3;
    simulator.stopSimulation(simulation.get());
    EXPECT_EQ(ui.statuses().back().elapsedSeconds, 7);
  }
}

TEST_F(Simulator, TheStatusSaysWhetherTheRunGoesIsPausedOrStopped) {
  quivex_simulator simulator(&ui, false);
  SimulationPtr simulation = newSimulation(simulator);
  prepareRun(*simulation, line(2), kEndless);
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  auto lastStateIs = [&](int32_t state) {
    return eventually([&] {
      const auto statuses = ui.statuses();
      return !statuses.empty() && statuses.back().state == state;
    });
  };
  ASSERT_TRUE(lastStateIs(SimulationRunning));

  simulation->setState(SimulationPaused);
  ASSERT_TRUE(lastStateIs(SimulationPaused));
  // Said once: the paused launcher polls on without repeating it.
  const std::size_t seen = ui.statuses().size();
  const int64_t polls = simulator.launcher().getIdlePollCount();
  ASSERT_TRUE(eventually([&] { return simulator.launcher().getIdlePollCount() > polls + 2; }));
  EXPECT_EQ(ui.statuses().size(), seen);

  simulation->setState(SimulationRunning);
  ASSERT_TRUE(lastStateIs(SimulationRunning));
  simulator.stopSimulation(simulation.get());
  EXPECT_EQ(ui.statuses().back().state, SimulationStopRequested);
}

// A stop may come between the launcher's look at a cycle and the cycle's report: the
// report then finds nothing launched and must not say "Ready" over the stop's
// "Stopped".
TEST_F(Simulator, AStopJustBeforeTheCyclesReportStaysTheLastWord) {
  std::atomic<bool> stopAtNextReport{false};
  quivex_simulator simulator(&ui, false);
  SimulationPtr simulation = newSimulation(simulator);
  prepareRun(*simulation, line(1), kEndless);
  // A running cycle reads the clock just before its report.
  SimulationLauncherThread::setClockForTesting([&] {
    if (stopAtNextReport.exchange(false)) simulator.stopSimulation(simulation.get());
    return int64_t{1000};
  });
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(eventually([&] {
    const auto statuses = ui.statuses();
    return !statuses.empty() && statuses.back().state == SimulationRunning;
  }));
  const int64_t polls = simulator.launcher().getIdlePollCount();
  stopAtNextReport = true;
  ASSERT_TRUE(leavesTheLauncher(simulator));
  ASSERT_TRUE(launcherIdledSince(simulator, polls));  // the cycle is over
  EXPECT_EQ(ui.statuses().back().state, SimulationStopRequested);
}

TEST_F(Simulator, DeletingARunningSimulationOrTheSimulatorStopsItFirst) {
  auto simulator = std::make_unique<quivex_simulator>(&ui, true);
  simulator->setMaxNbOfThread(2);
  simulation_* deleted = simulator->newSimulation();
  prepareRun(*deleted, line(2), kEndless);
  ASSERT_EQ(simulator->runSimulation(deleted).code, ErrorNone);
  ASSERT_TRUE(somePointRuns(*deleted));
  callGuarded("deleteSimulation of a running simulation", [&] { simulator->deleteSimulation(deleted); });
  EXPECT_EQ(simulator->getLaunchedSimulationCount(), 0);

  simulation_* listed = simulator->newSimulation();
  prepareRun(*listed, line(2), kEndless);
  ASSERT_EQ(simulator->runSimulation(listed).code, ErrorNone);
  ASSERT_TRUE(somePointRuns(*listed));
  simulator->simulations.push_back(listed);  // deleted with the simulator
  const std::string folder = simulator->swapFolder();
  callGuarded("the simulator's destruction", [&] { simulator.reset(); });
  EXPECT_FALSE(fs::exists(folder));
}


namespace {

// Holds the swap thread at each removal until opened, or for `limit` at most, so that a
// deletion that waits for it ends: whether that happened says the deletion waited.
class RemovalGate {
 public:
  explicit RemovalGate(quivex_simulator& simulator, std::chrono::seconds limit = std::chrono::seconds(5)) {
    simulator.swapHolder()->thread->setRemovalHookForTesting([this, limit] {
      std::unique_lock<std::mutex> lock(mutex_);
      ++held_;
      if (!changed_.wait_for(lock, limit, [this] { return open_; })) timedOut_ = true;
    });
  }
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  int held() {
    std::lock_guard<std::mutex> lock(mutex_);
    return held_;
  }
  bool timedOut() {
    std::lock_guard<std::mutex> lock(mutex_);
    return timedOut_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false, timedOut_ = false;
  int held_ = 0;
};

std::size_t swapFileCount(const std::string& folder) {
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".tmp";
  return count;
}

}  // namespace

// A simulation deleted aside leaves the list at once, and its points and swap files go
// on a thread of its own: the caller goes on while their removal is held up, the files
// go once it is let go, and the simulator's end waits for a deletion still going.
TEST_F(Simulator, ASimulationDeletedAsideGoesOnAThreadOfItsOwn) {
  auto simulator = std::make_unique<quivex_simulator>(&ui, true);
  simulator->setMaxNbOfThread(1);
  simulator->swapHolder()->thread->setBudget(1);
  const std::string folder = simulator->swapFolder();
  const auto swappedRun = [&] {
    simulation_* simulation = simulator->newSimulation();
    simulation->data().definedOptions().microscope.keepPointDistributions = 1;
    prepareRun(*simulation, line(3), 20);
    EXPECT_EQ(simulator->runSimulation(simulation).code, ErrorNone);
    EXPECT_TRUE(leavesTheLauncher(*simulator));
    simulator->simulations.push_back(simulation);
    return simulation;
  };
  simulation_* first = swappedRun();
  ASSERT_TRUE(eventually([&] { return swapFileCount(folder) == 3; }));

  {
    RemovalGate gate(*simulator);
    simulator->deleteSimulationAside(first);
    EXPECT_FALSE(gate.timedOut()) << "the deletion waited for the removal of the points";
    EXPECT_TRUE(simulator->simulations.empty());
    EXPECT_TRUE(eventually([&] { return gate.held() > 0; }));
    EXPECT_EQ(simulator->deletionsAside(), 1u);
    EXPECT_EQ(swapFileCount(folder), 3u);
    gate.open();
    callGuarded("waiting for a deletion aside", [&] { simulator->waitForDeletionsAside(); });
    EXPECT_EQ(simulator->deletionsAside(), 0u);
    EXPECT_EQ(swapFileCount(folder), 0u);
    simulator->swapHolder()->thread->setRemovalHookForTesting(nullptr);
  }

  // Held before it reaches the points (by a diffused calculation not done yet), the
  // deletion goes on once let go, the swap manager still there. It is let go once the
  // simulator's end waits for it, or once that end came without waiting.
  simulation_* second = swappedRun();
  DiffusionGate& calculation = second->data().totalDiffusionGate();
  calculation.acquire();
  simulator->deleteSimulationAside(second);
  std::atomic<bool> ended{false}, endWaits{false}, endedWhileHeld{false};
  simulator->setDeletionWaitHookForTesting([&] { endWaits = true; });
  std::thread letGo([&] {
    EXPECT_TRUE(eventually([&] { return endWaits || ended; }));
    endedWhileHeld = ended.load();
    calculation.release();
  });
  callGuarded("the simulator's end during a deletion aside", [&] {
    simulator.reset();
    ended = true;
  });
  letGo.join();
  EXPECT_FALSE(endedWhileHeld) << "the simulator ended before the deletion";
  EXPECT_FALSE(fs::exists(folder));
}

// Each launched simulation reports its own figures, naming it: the share of its own
// points done, its own coefficients, the time since its own launch and the time left
// judged from the time since its first point began, whatever the other runs beside it
// do; a run none of whose points has begun says it waits.
TEST_F(Simulator, EachLaunchedSimulationReportsItsOwnProgress) {
  std::atomic<int64_t> seconds{1000};
  SimulationLauncherThread::setClockForTesting([&seconds] { return seconds.load(); });
  quivex_simulator simulator(&ui, false);
  simulator.threadManager().setMaxNbThreads(0);  // launched, but no point starts
  SimulationPtr a = newSimulation(simulator);
  SimulationPtr b = newSimulation(simulator);
  prepareRun(*a, line(2), 100);
  prepareRun(*b, line(3), 100);
  ASSERT_EQ(simulator.runSimulation(a.get()).code, ErrorNone);
  // The launcher's first cycle: from here on its clock counts.
  ASSERT_TRUE(eventually([&] { return !ui.statuses().empty(); }));
  seconds += 3;
  ASSERT_EQ(simulator.runSimulation(b.get()).code, ErrorNone);
  {
    std::lock_guard<std::recursive_mutex> lock(a->data().recordMutex());
    a->data().setCoefficients(0.1, 0.2);
  }
  {
    std::lock_guard<std::recursive_mutex> lock(b->data().recordMutex());
    b->data().setCoefficients(0.3, 0.4);
  }
  ASSERT_NE(a->data().serial(), b->data().serial());

  const auto lastStatusOf = [&](const SimulationPtr& simulation) {
    const std::vector<SimulationStatus> statuses = ui.statuses();
    for (auto status = statuses.rbegin(); status != statuses.rend(); ++status)
      if (status->simulation == simulation->data().serial()) return *status;
    return SimulationStatus{};
  };
  // Each row: the simulation, its percent done, elapsed and remaining seconds, its
  // coefficient, and whether it waits for a worker.
  struct Expected {
    const SimulationPtr& simulation;
    double percent;
    int64_t elapsed;
    int64_t remaining;
    double coefficient;
    bool waiting;
  };
  const auto reportsAre = [&](const std::vector<Expected>& expected) {
    const bool seen = eventually([&] {
      simulator.launcher().getProgress();
      for (const Expected& e : expected) {
        const SimulationStatus status = lastStatusOf(e.simulation);
        if (std::fabs(status.progress - e.percent) > 1e-9 || status.elapsedSeconds != e.elapsed ||
            status.remainingSeconds != e.remaining || status.backscatteringCoefficient != e.coefficient ||
            status.state != SimulationRunning || status.waiting != e.waiting)
          return false;
      }
      return true;
    });
    for (const Expected& e : expected) {
      const SimulationStatus status = lastStatusOf(e.simulation);
      if (!seen)
        ADD_FAILURE() << status.progress << " " << status.elapsedSeconds << " " << status.remainingSeconds << " "
                      << status.backscatteringCoefficient << " " << status.waiting;
    }
    return seen;
  };
  // No point taken up yet: both wait, and the time they wait is no time of their own
  // to judge the rest by.
  EXPECT_TRUE(reportsAre({{a, 1e-8, 3, 0, 0.1, true}, {b, 1e-8, 0, 0, 0.3, true}}));
  seconds += 2;
  EXPECT_TRUE(reportsAre({{a, 1e-8, 5, 0, 0.1, true}, {b, 1e-8, 2, 0, 0.3, true}}));

  // One point of a done (1 of 2), one of b half done (0.5 of 3): from here on the time
  // left follows the time since.
  std::vector<scan_point*> pointsOfA = a->scanPoints();
  std::vector<scan_point*> pointsOfB = b->scanPoints();
  pointsOfA[0]->state = ScanPointDone;
  pointsOfB[2]->electronsDone = 50;
  pointsOfB[2]->state = ScanPointRunning;
  EXPECT_TRUE(reportsAre({{a, 50.0, 5, 0, 0.1, false}, {b, 100.0 / 6, 2, 0, 0.3, false}}));
  seconds += 4;
  EXPECT_TRUE(reportsAre({{a, 50.0, 9, 4, 0.1, false}, {b, 100.0 / 6, 6, 20, 0.3, false}}));

  // A running point of a simulation without electrons adds nothing (and no NaN): 0
  // counts as 1e-10, so the remaining time is its time since * (1e10 - 1).
  {
    std::lock_guard<std::recursive_mutex> lock(simulator.launcherMutex());
    b->data().inForceOptions().microscope.electronCount = 0;
  }
  EXPECT_TRUE(reportsAre(
      {{a, 50.0, 9, 4, 0.1, false}, {b, 1e-8, 6, static_cast<int64_t>(4 / 1e-10 - 4), 0.3, false}}));
  simulator.stopSimulation(a.get());
  simulator.stopSimulation(b.get());
}

TEST_F(Simulator, AFinishedSimulationLeavesWithOneLastStatusAndMessage) {
  quivex_simulator simulator(&ui, false);
  SimulationPtr simulation = newSimulation(simulator);
  prepareRun(*simulation, line(1), 1);  // one electron: the point is done at once
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(leavesTheLauncher(simulator));
  EXPECT_EQ(simulation->getState(), SimulationFinished);
  EXPECT_EQ(ui.messageCount(PassMsgStateChanged), 2);
  const std::size_t statuses = ui.statuses().size();
  ASSERT_GE(statuses, 1u);
  EXPECT_EQ(ui.statuses().back().progress, 100.0);
  EXPECT_EQ(ui.statuses().back().state, SimulationFinished);
  // Gone from the launcher: nothing more is reported for it.
  const int64_t polls = simulator.launcher().getIdlePollCount();
  ASSERT_TRUE(eventually([&] { return simulator.launcher().getIdlePollCount() > polls + 1; }));
  EXPECT_EQ(ui.statuses().size(), statuses);
  EXPECT_EQ(ui.messageCount(PassMsgStateChanged), 2);
}

// The worker of the last point is held at either end of its wrap-up: before it releases
// the point's distributions the point is not done and nothing finishes; after the run
// counted it, the point is done with its distributions released, yet the run is
// finished only once the worker has let the point go.
TEST_F(Simulator, ARunIsFinishedOnlyWhenItsWorkerIsDoneWithItsPoints) {
  using Hold = ScanPointCalculator::PointHold;
  for (Hold where : {Hold::BeforeRelease, Hold::Counted}) {
    SCOPED_TRACE(testing::Message() << "held " << (where == Hold::Counted ? "after the count" : "before release"));
    ui.clear();
    quivex_simulator simulator(&ui, false);
    SimulationPtr simulation = newSimulation(simulator);
    prepareRun(*simulation, line(1), 5);
    simulation->data().definedOptions().distributions.maximumDepth.enabled = 1;
    simulation->applyDefinedSettings();
    std::atomic<bool> held{false}, letGo{false};
    ScanPointCalculator::setHoldForTesting([&](Hold at, scan_point&) {
      if (at != where) return;
      held = true;
      while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    // A failed assertion lets the worker go before the simulator waits for it.
    struct Unhold {
      std::atomic<bool>& letGo;
      ~Unhold() {
        ScanPointCalculator::setHoldForTesting(nullptr);
        letGo = true;
      }
    } unhold{letGo};
    ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
    ASSERT_TRUE(eventually([&] { return held.load(); }));
    // Two cycles of the launcher (a status each) see the worker still at the point. The
    // launcher's own mutex is left alone: a launcher that took the run for finished
    // would hold it while it waits for the held worker.
    const std::size_t statuses = ui.statuses().size();
    ASSERT_TRUE(eventually(
        [&] { return ui.statuses().size() >= statuses + 2 || simulation->getState() != SimulationRunning; }))
        << "the launcher went through fewer than two cycles while the worker was held";
    EXPECT_EQ(simulation->getState(), SimulationRunning);
    simulation->forEachScanPoint([&](scan_point& point) {
      const bool counted = where == Hold::Counted;
      EXPECT_EQ(point.state.load() == ScanPointDone, counted);
      EXPECT_EQ(simulation->data().getScanPointsDone(), counted ? 1 : 0);
      ASSERT_TRUE(point.results.zMax);
      EXPECT_EQ(point.results.zMax->size() == 0, counted);
    });
    letGo = true;
    ASSERT_TRUE(leavesTheLauncher(simulator));
    EXPECT_EQ(simulation->getState(), SimulationFinished);
  }
}

TEST_F(Simulator, RunSimulationAnswersValidationAndUnusableValuesWithoutLaunching) {
  quivex_simulator simulator(&ui, false);
  SimulationPtr simulation = newSimulation(simulator);

  quivex_error result = simulator.runSimulation(simulation.get());
  EXPECT_EQ(result.code, ErrorGeneric);
  EXPECT_EQ(result.detail, "Please create a sample.");
  EXPECT_EQ(getErrorMessage(result), "Generic failure\nPlease create a sample.");

  prepareRun(*simulation, {}, 10);
  simulation->data().inForceOptions().microscope.beamEnergy = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(simulator.runSimulation(simulation.get()).code, ErrorGeneric);

  simulation->applyDefinedSettings();
  simulator.runtimeOptions().scanPointsPerThread = 0;
  EXPECT_EQ(simulator.runSimulation(simulation.get()).code, ErrorGeneric);
  simulator.runtimeOptions().scanPointsPerThread = 5;
  EXPECT_EQ(simulator.getLaunchedSimulationCount(), 0);
  EXPECT_EQ(simulation->getState(), SimulationNotStarted);

  // No position: the user is told once, and the run goes on with one point at the origin.
  ui.clear();
  simulation->applyDefinedSettings();
  result = simulator.runSimulation(simulation.get());
  EXPECT_EQ(result.code, ErrorNone) << result.detail;
  ASSERT_EQ(ui.told().size(), 1u);
  EXPECT_EQ(ui.told()[0].text, "No scan point present one has been created at (0,0,0)");
  EXPECT_EQ(ui.told()[0].caption, "Error");
  ASSERT_TRUE(leavesTheLauncher(simulator));
  EXPECT_EQ(simulation->data().getScanPointsDone(), 1);
  EXPECT_TRUE(simulation->data().definedPositions.empty());
  EXPECT_EQ(simulation->scanPoints()[0]->position[0], 0.0);
}

// Everything a run leaves in a scan point that swapping could lose, as text.
std::vector<std::string> pointResults(simulation_& simulation) {
  std::vector<std::string> described;
  simulation.forEachScanPoint([&described](scan_point& point) {
    std::ostringstream out;
    const scan_point_results& r = point.results;
    out.precision(17);
    out << point.state.load() << ' ' << point.electronsDone.load() << ' ' << r.backscatteredCoefficient << ' '
        << r.backscatteredCount << ' ' << r.transmittedCoefficient << ' ' << r.maxEnergyDensity << ' '
        << point.keptTrajectories.size();
    for (const auto& deposit : r.regionDeposits) out << ' ' << deposit.first << ':' << deposit.second.energy;
    out << " matrix ";
    if (r.energyMatrix) r.energyMatrix->writeVoxels(out);
    described.push_back(out.str());
  });
  return described;
}

TEST_F(Simulator, SwappingWithinATinyBudgetGivesTheResultsOfARunInMemory) {
  auto run = [this](bool swap) {
    fs::remove_all(tempRoot());
    Platform::setSeedOverride(4242);
    CapturedLog log;
    quivex_simulator simulator(&ui, swap);
    simulator.setMaxNbOfThread(1);
    simulator.runtimeOptions().scanPointsPerThread = 2;
    if (swap) simulator.swapHolder()->thread->setBudget(1);
    SimulationPtr simulation = newSimulation(simulator);
    simulation->data().definedOptions().microscope.keepPointDistributions = 1;
    prepareRun(*simulation, line(6), 40);
    EXPECT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
    EXPECT_TRUE(leavesTheLauncher(simulator));
    EXPECT_EQ(simulation->data().getScanPointsDone(), 6);
    if (swap) {
      EXPECT_TRUE(eventually([&] {
        for (const auto& entry : fs::directory_iterator(simulator.swapFolder()))
          if (entry.path().extension() == ".tmp") return true;
        return false;
      }));
    }
    std::vector<std::string> results = pointResults(*simulation);
    EXPECT_TRUE(log.find(1, "").empty()) << log.contents();
    return results;
  };
  const std::vector<std::string> inMemory = run(false);
  const std::vector<std::string> swapped = run(true);
  ASSERT_EQ(inMemory.size(), 6u);
  EXPECT_EQ(swapped, inMemory);
}

}  // namespace

namespace {

TEST_F(Simulator, AFullSwapDiskStopsTheRunWithTheReasonAndLeavesNoSwapFiles) {
  std::string folder;
  {
    CapturedLog log;
    quivex_simulator simulator(&ui, true);
    folder = simulator.swapFolder();
    simulator.setMaxNbOfThread(1);
    simulator.runtimeOptions().scanPointsPerThread = 1;
    simulator.swapHolder()->thread->setBudget(1);
    // Room for a few points only; far more are needed.
    simulator.swapHolder()->thread->limitDiskRoomForTesting(20000);
    SimulationPtr simulation = newSimulation(simulator);
    simulation->data().definedOptions().microscope.keepPointDistributions = 1;  // something to write
    prepareRun(*simulation, line(200), 20);
    ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
    ASSERT_TRUE(leavesTheLauncher(simulator));
    EXPECT_NE(simulation->getState(), SimulationFinished);
    const simulation_data& data = simulation->data();
    EXPECT_GT(data.getScanPointsFailed(), 0);
    EXPECT_LT(data.getScanPointsDone(), 200);
    const std::string report = data.failureReport();
    for (const std::string& part : {std::string("could not be calculated"), std::string("No space left on device"),
                                    folder + "/temp_", std::string("bytes")})
      EXPECT_NE(report.find(part), std::string::npos) << part << "\n" << report;
    ASSERT_FALSE(ui.told().empty());
    EXPECT_EQ(ui.told().back().text, report);
    // One failed write, not one per point: the disk is not tried again.
    EXPECT_EQ(log.find(1, "Swapping stopped").size(), 1u) << log.contents();
    EXPECT_EQ(simulator.swapFailure(), report.substr(report.find("the swap file")));
  }
  EXPECT_FALSE(fs::exists(folder));
}

// A run shorter than the launcher's cycle used to end as finished while its swap
// writes failed: the workers see the failure before their next point, whenever the
// launcher looks.
TEST_F(Simulator, AShortRunOnAFullSwapDiskFailsWhateverTheLauncherSaw) {
  quivex_simulator simulator(&ui, true);
  simulator.setMaxNbOfThread(1);
  simulator.runtimeOptions().scanPointsPerThread = 1;
  simulator.swapHolder()->thread->setBudget(1);
  simulator.swapHolder()->thread->limitDiskRoomForTesting(0);
  SimulationPtr simulation = newSimulation(simulator);
  simulation->data().definedOptions().microscope.keepPointDistributions = 1;
  prepareRun(*simulation, line(5), 1);
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(leavesTheLauncher(simulator));
  // The first point is calculated; writing it out fails before the second begins.
  EXPECT_EQ(simulation->getState(), SimulationStopRequested);
  EXPECT_EQ(simulation->data().getScanPointsDone(), 1);
  EXPECT_EQ(simulation->data().failureReport(),
            "4 of 5 scan point(s) could not be calculated: " + simulator.swapFailure());
  EXPECT_NE(simulator.swapFailure().find("No space left on device"), std::string::npos);
}

// Swap files damaged between the run and the save: a cut one and one overwritten with
// garbage of its own size. The points they held are saved uncalculated and counted as
// failed, once however often the run is saved; the others keep their results.
TEST_F(Simulator, DamagedSwapFilesFailTheirPointsAndTheOthersAreSaved) {
  TempDir dir;
  quivex_simulator simulator(&ui, true);
  simulator.setMaxNbOfThread(1);
  simulator.swapHolder()->thread->setBudget(1);
  SimulationPtr simulation = newSimulation(simulator);
  simulation->data().definedOptions().microscope.keepPointDistributions = 1;
  prepareRun(*simulation, line(4), 20);
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(leavesTheLauncher(simulator));
  ASSERT_EQ(simulation->getState(), SimulationFinished);
  const auto swapFile = [&](int point) {
    for (const auto& entry : fs::directory_iterator(simulator.swapFolder())) {
      const std::string name = entry.path().filename().string();
      if (name.size() > 6 && name.substr(name.size() - 6) == "_" + std::to_string(point) + ".tmp")
        return entry.path().string();
    }
    return std::string();
  };
  ASSERT_TRUE(eventually([&] { return !swapFile(1).empty() && !swapFile(2).empty(); }));
  const std::string cutFile = swapFile(1);
  const std::string cut = readWholeFile(cutFile);
  std::ofstream(cutFile, std::ios::binary | std::ios::trunc) << cut.substr(0, cut.size() - 1);
  const std::size_t size = fs::file_size(swapFile(2));
  std::ofstream(swapFile(2), std::ios::binary | std::ios::trunc) << std::string(size, '\x5a');

  SimulatorFactory<quivex_simulator> factory(simulator);
  const std::string path = dir.file("run.qvx");
  // The first failure names its swap file and what is wrong with it.
  const std::size_t payload = cut.size() - SwapManagerThread::kRecordHeaderBytes;
  const std::string report = "2 of 4 scan point(s) could not be calculated: the results of the scan point at (10, 0, "
                             "0) could not be read back: the swap file " +
                             cutFile + " is damaged (holds " + std::to_string(payload - 1) +
                             " payload bytes instead of " + std::to_string(payload) + ")";
  for (int save = 0; save < 2; ++save) {
    SCOPED_TRACE(save);
    quivex_simulator_rw writer(factory);
    ASSERT_NO_THROW(writer.save({simulation.get()}, path, ".qvx"));
    EXPECT_EQ(simulation->data().failureReport(), report);
    EXPECT_EQ(simulation->data().getScanPointsDone(), 2);
  }

  quivex_simulator_rw reader(factory);
  std::vector<simulation_*> read;
  reader.open(path, ".qvx", read);
  ASSERT_EQ(read.size(), 1u);
  SimulationPtr saved(read.front(), SimulationDeleter{&simulator});
  std::vector<std::pair<int32_t, int32_t>> points;  // state, electrons done
  std::vector<double> xs;
  saved->forEachScanPointUnlocked([&](scan_point& point) {
    points.emplace_back(point.state.load(), point.electronsDone.load());
    xs.push_back(point.position[0]);
  });
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {ScanPointDone, 20}, {ScanPointNew, 0}, {ScanPointNew, 0}, {ScanPointDone, 20}};
  EXPECT_EQ(points, expected);
  EXPECT_EQ(xs, (std::vector<double>{0, 10, 20, 30}));
}

// The launcher's or the swap manager's thread refused by the system (a process limit):
// no run is launched, since nothing would ever end it or serve its scan points; each
// says why instead. Without the swap manager nothing waits on its queues: simulations
// are made, hold their points in memory and are deleted.
TEST_F(Simulator, WithoutItsLauncherOrSwapThreadEveryRunIsRefusedWithTheReason) {
  const std::string launcherRefused = "the simulation launcher could not be started: the system refused it a thread";
  const std::string swapRefused = "the swap manager could not be started: the system refused it a thread";
  const struct {
    const char* label;
    bool swapping;
    const char* variable;  // the one thread refused; every thread when null
    std::string reason;
    const char* logged;
  } cases[] = {
      {"every thread refused, in memory", false, nullptr, launcherRefused,
       "The simulation launcher could not be started"},
      {"the launcher's thread refused", false, "QUIVEX_LAUNCHER_THREAD_FAILS_FOR_TESTING", launcherRefused,
       "The simulation launcher could not be started"},
      {"every thread refused, swapping", true, nullptr, swapRefused, "The swap manager could not be started"},
      {"the swap manager's thread refused", true, "QUIVEX_SWAP_THREAD_FAILS_FOR_TESTING", swapRefused,
       "The swap manager could not be started"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    CapturedLog log;
    std::unique_ptr<quivex_simulator> simulator;
    if (!c.variable) {
      ThreadableItem::setThreadCreationFailsForTesting(true);
      simulator = std::make_unique<quivex_simulator>(&ui, c.swapping);
      ThreadableItem::setThreadCreationFailsForTesting(false);
    } else {
      setenv(c.variable, "1", 1);
      simulator = std::make_unique<quivex_simulator>(&ui, c.swapping);
      unsetenv(c.variable);
    }
    SimulationPtr simulation;
    callGuarded("registering a simulation's scan points", [&] {
      simulation = newSimulation(*simulator);
      simulation->addScanPoint(new scan_point(1.0, 2.0, 3.0, &simulation->data()));
      int points = 0;
      simulation->forEachScanPoint([&points](scan_point& point) { points += point.position[0] == 1.0; });
      EXPECT_EQ(points, 1);
      simulation->removeAllScanPoints();
    });
    prepareRun(*simulation, line(2), 5);
    const quivex_error result = simulator->runSimulation(simulation.get());
    EXPECT_EQ(result.code, ErrorGeneric);
    EXPECT_EQ(result.detail, c.reason);
    EXPECT_EQ(simulator->getLaunchedSimulationCount(), 0);
    EXPECT_EQ(simulation->getState(), SimulationNotStarted);
    EXPECT_EQ(log.find(1, c.logged).size(), 1u) << log.contents();
    simulation.reset();
    callGuarded("the simulator's destruction", [&] { simulator.reset(); });
  }
}

TEST_F(Simulator, ANewRunTriesTheSwapDiskAgain) {
  quivex_simulator simulator(&ui, true);
  simulator.setMaxNbOfThread(1);
  simulator.swapHolder()->thread->setBudget(1);
  simulator.swapHolder()->thread->limitDiskRoomForTesting(0);
  SimulationPtr first = newSimulation(simulator);
  first->data().definedOptions().microscope.keepPointDistributions = 1;
  prepareRun(*first, line(200), 20);
  ASSERT_EQ(simulator.runSimulation(first.get()).code, ErrorNone);
  ASSERT_TRUE(leavesTheLauncher(simulator));
  EXPECT_FALSE(simulator.swapFailure().empty());

  simulator.swapHolder()->thread->limitDiskRoomForTesting(-1);  // room was made
  SimulationPtr second = newSimulation(simulator);
  prepareRun(*second, line(4), 20);
  ASSERT_EQ(simulator.runSimulation(second.get()).code, ErrorNone);
  ASSERT_TRUE(leavesTheLauncher(simulator));
  EXPECT_EQ(second->getState(), SimulationFinished);
  EXPECT_EQ(simulator.swapFailure(), "");
}

}  // namespace
