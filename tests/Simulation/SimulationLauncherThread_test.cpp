// The launcher around failures: a scan point whose calculation throws, a simulation
// whose scan points cannot be prepared, a front end that throws while it is told of a
// run, and a maximum lowered under running groups.
// A simulation stand-in decides what handing out its scan points does.

#include "Simulation/SimulationLauncherThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <memory>
#include <new>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Options/OptionsRuntime.h"
#include "Threads/ThreadManager.h"
#include "SimulatorTestSupport.h"
#include "support/CapturedLog.h"

static const std::string& kProgramDir = useTestProgramDirectory();

using namespace simtest;

namespace {

// Keeps its scan points in memory like the plain-vector simulation, but handing out a
// point may wait for the test (a gate per point) or fail as an unreadable swap file does.
class StandInSimulation : public simulation_ {
 public:
  class Work : public ScanPointWork {
   public:
    Work(StandInSimulation& owner, std::size_t index) : owner_(owner), index_(index) {}
    scan_point* acquire() override {
      owner_.noteAcquired(index_);
      if (owner_.gated) {
        // Also let go when the simulation stops, so a failing test cannot hang here.
        owner_.gates[index_].waitOpen([this] { return owner_.getState() != SimulationRunning; });
      }
      if (owner_.unreadable.count(index_))
        throw quivex_error(ErrorInvalidStream, "damaged swap file of point " + std::to_string(index_));
      return point();
    }
    void release() override {}
    scan_point* point() const override { return owner_.points_[index_].get(); }

   private:
    StandInSimulation& owner_;
    std::size_t index_;
  };

  explicit StandInSimulation(ThreadableItemInterfaceCreator* creator) : simulation_(creator) {}
  ~StandInSimulation() override { removeAllScanPoints(); }

  bool swapsScanPoints() const override { return false; }
  std::size_t scanPointCount() const override { return points_.size(); }
  void forEachScanPoint(const ScanPointFunction& fn) override { forEachScanPointUnlocked(fn); }
  void forEachScanPointUnlocked(const ScanPointFunction& fn) const override {
    for (const auto& point : points_) fn(*point);
  }
  void addScanPoint(scan_point* point) override {
    std::unique_ptr<scan_point> owned(point);
    if (addingFails) throw quivex_error(ErrorFileWrite, "no room for another scan point");
    points_.push_back(std::move(owned));
    data().setScanPointCount(data().getScanPointCount() + 1);
  }
  void removeAllScanPoints() override { points_.clear(); }
  std::vector<std::unique_ptr<ScanPointWork>> scanPointWork() override {
    std::vector<std::unique_ptr<ScanPointWork>> work;
    for (std::size_t i = 0; i < points_.size(); ++i) work.push_back(std::make_unique<Work>(*this, i));
    return work;
  }
  SwapManager** swapManagerReference() const override { return nullptr; }
  simulation_* clone() const override { return nullptr; }
  void holdForWriting(scan_point&) override {}
  void postRelease(scan_point&) override {}

  std::vector<std::size_t> acquired() {
    std::lock_guard<std::mutex> lock(mutex_);
    return acquired_;
  }

  bool addingFails = false;
  std::set<std::size_t> unreadable;
  bool gated = false;
  std::deque<Gate> gates = std::deque<Gate>(16);

 private:
  void noteAcquired(std::size_t index) {
    std::lock_guard<std::mutex> lock(mutex_);
    acquired_.push_back(index);
  }

  std::vector<std::unique_ptr<scan_point>> points_;
  std::mutex mutex_;
  std::vector<std::size_t> acquired_;
};

class Launcher : public Simulator {
 protected:
  SimulationPtr standIn(quivex_simulator& simulator, int points, int electrons) {
    auto* simulation = new StandInSimulation(&simulator.threadItemCreator());
    prepareRun(*simulation, line(points), electrons);
    return SimulationPtr(simulation, SimulationDeleter{&simulator});
  }
  static StandInSimulation& of(const SimulationPtr& simulation) { return static_cast<StandInSimulation&>(*simulation); }
};

TEST_F(Launcher, AFailingCalculationIsContainedAndTheRunEndsStoppedSayingWhatFailed) {
  struct Case {
    int perThread, threads;
    int done, failed;  // a group stops at its failing point
  };
  for (const Case& c : {Case{1, 2, 3, 1}, Case{4, 1, 1, 3}}) {
    SCOPED_TRACE(testing::Message() << c.perThread << " per thread, " << c.threads << " thread(s)");
    ui.clear();
    CapturedLog log;
    quivex_simulator simulator(&ui, false);
    simulator.setMaxNbOfThread(c.threads);
    simulator.runtimeOptions().scanPointsPerThread = c.perThread;
    SimulationPtr simulation = standIn(simulator, 4, 10);
    of(simulation).unreadable = {1};
    ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
    ASSERT_TRUE(leavesTheLauncher(simulator));
    // Points left out: the run is not finished, and the front end is told how many and why.
    EXPECT_EQ(simulation->getState(), SimulationStopRequested);
    EXPECT_EQ(simulation->data().getScanPointsDone(), c.done);
    EXPECT_EQ(simulation->data().getScanPointsFailed(), c.failed);
    EXPECT_EQ(simulation->scanPoints()[1]->state.load(), ScanPointNew);
    // The failure with its detail, on the line after the code's text.
    EXPECT_EQ(log.find(1, "left uncalculated: The stream is invalid.").size(), 1u) << log.contents();
    EXPECT_TRUE(log.holds("left uncalculated: The stream is invalid.\ndamaged swap file of point 1")) << log.contents();
    const std::string report = std::to_string(c.failed) + " of 4 scan point(s) could not be calculated: ";
    const auto told = ui.told();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].caption, "Error");
    EXPECT_EQ(told[0].text.rfind(report, 0), 0u) << told[0].text;
    EXPECT_NE(told[0].text.find("damaged swap file of point 1"), std::string::npos) << told[0].text;
    EXPECT_EQ(ui.messageCount(PassMsgStateChanged), c.done + 1);
  }
}

TEST_F(Launcher, ScanPointsThatCannotBePreparedLeaveNoRecordAndNoFinishedState) {
  quivex_simulator simulator(&ui, false);
  SimulationPtr simulation = standIn(simulator, 2, 10);
  of(simulation).addingFails = true;
  const quivex_error result = simulator.runSimulation(simulation.get());
  EXPECT_EQ(result.code, ErrorFileWrite);
  EXPECT_EQ(result.detail, "no room for another scan point");
  EXPECT_EQ(simulator.getLaunchedSimulationCount(), 0);
  // Later cycles find nothing to finish or report.
  ASSERT_TRUE(launcherIdledSince(simulator, simulator.launcher().getIdlePollCount(), 1));
  EXPECT_EQ(simulation->getState(), SimulationNotStarted);
  EXPECT_EQ(ui.messageCount(PassMsgStateChanged), 0);
}

// As on a machine out of threads: no worker can start, so no point is computed; the
// run ends (it used to end as finished) and says so, to a front end that wants to be
// told (the console's SIM reports the points itself and is not told a second time).
TEST_F(Launcher, ARunWithoutThreadsEndsStoppedNamingThePointsLeft) {
  for (const bool tells : {true, false}) {
    SCOPED_TRACE(tells ? "told" : "not told");
    CapturedLog log;
    RecordingUI seen;
    quivex_simulator simulator(&seen, false);
    simulator.setTellsFailedPoints(tells);
    simulator.setMaxNbOfThread(2);
    simulator.runtimeOptions().scanPointsPerThread = 1;
    SimulationPtr simulation = standIn(simulator, 4, 10);
    ThreadableItem::setThreadCreationFailsForTesting(true);
    const quivex_error launched = simulator.runSimulation(simulation.get());
    const bool left = leavesTheLauncher(simulator);
    ThreadableItem::setThreadCreationFailsForTesting(false);
    ASSERT_EQ(launched.code, ErrorNone);
    ASSERT_TRUE(left);
    EXPECT_EQ(simulation->getState(), SimulationStopRequested);
    EXPECT_EQ(simulation->data().getScanPointsDone(), 0);
    EXPECT_EQ(simulation->data().getScanPointsFailed(), 4);
    EXPECT_EQ(simulation->data().failureReport(),
              "4 of 4 scan point(s) could not be calculated: no thread could be created to calculate them");
    const auto told = seen.told();
    ASSERT_EQ(told.size(), tells ? 1u : 0u);
    if (tells) {
      EXPECT_EQ(told[0].text, simulation->data().failureReport());
    }
    // The workers were asked for; none of them ran.
    EXPECT_EQ(log.find(3, "Worker threads requested: 2").size(), 1u) << log.contents();
    EXPECT_EQ(log.find(3, "Worker threads started: ").size(), 1u) << log.contents();
    EXPECT_EQ(log.find(3, "Worker threads started: 0").size(), 1u) << log.contents();
  }
}

// A front end whose first reports of the progress throw, as when the memory has run
// out: the launcher tries its cycle again and the run still ends. Its loop used to end
// at the first throw, and every run it held then ran for ever.
TEST_F(Launcher, ACycleThatThrowsIsTriedAgainAndTheRunStillEnds) {
  class ThrowingUI : public RecordingUI {
   public:
    void updateStatusBar(const SimulationStatus& status) override {
      if (throwsLeft.fetch_sub(1) > 0) throw std::bad_alloc();
      RecordingUI::updateStatusBar(status);
    }
    std::atomic<int> throwsLeft{2};
  };
  CapturedLog log;
  ThrowingUI throwing;
  quivex_simulator simulator(&throwing, false);
  SimulationPtr simulation = standIn(simulator, 2, 10);
  of(simulation).gated = true;
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(eventually([&] { return throwing.throwsLeft.load() < 0; }));
  for (Gate& gate : of(simulation).gates) gate.open();
  ASSERT_TRUE(leavesTheLauncher(simulator));
  EXPECT_EQ(simulation->getState(), SimulationFinished);
  EXPECT_FALSE(throwing.statuses().empty());
  EXPECT_EQ(log.find(1, "A cycle of the simulation launcher failed: std::bad_alloc").size(), 2u) << log.contents();
}

TEST_F(Launcher, ARunKeepsItsWorkersAndEachTakesTheNextGroupWhenItsOwnIsDone) {
  quivex_simulator simulator(&ui, false);
  simulator.setMaxNbOfThread(3);
  simulator.runtimeOptions().scanPointsPerThread = 1;
  SimulationPtr simulation = standIn(simulator, 4, 10);
  StandInSimulation& standIn = of(simulation);
  standIn.gated = true;
  ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
  ASSERT_TRUE(eventually([&] { return standIn.acquired().size() == 3; }));
  EXPECT_EQ(simulator.threadManager().getRunningCount(), 3);

  // The run's threads were made at its start: a lowered maximum leaves them, and the
  // worker whose point is done takes the fourth without a new thread.
  simulator.setMaxNbOfThread(1);
  standIn.gates[0].open();
  ASSERT_TRUE(eventually([&] { return standIn.acquired().size() == 4; }));
  EXPECT_EQ(standIn.acquired()[3], 3u);
  EXPECT_EQ(simulator.threadManager().getRunningCount(), 3);
  for (std::size_t point : {1u, 2u, 3u}) standIn.gates[point].open();
  ASSERT_TRUE(leavesTheLauncher(simulator));
  EXPECT_EQ(simulation->getState(), SimulationFinished);
  EXPECT_EQ(simulation->data().getScanPointsDone(), 4);
  EXPECT_TRUE(ui.told().empty());
}

}  // namespace
