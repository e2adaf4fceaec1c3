#pragma once
// Turns a validated simulation into running work and watches it to the end. Adding a
// simulation creates its scan points, deals them into groups and starts a pool of at
// most maxThreads workers that calculate the groups. The launcher's own thread marks
// simulations finished (or, when points failed, stopped with a report), drops
// those no longer running or paused (one last status and passMsg(1) each), counts the
// running time and reports each simulation's progress about once a cycle.
//
// Lock order: the launcher's mutex, then a simulation record's mutex, then the thread
// manager's and the items' mutexes (records are deleted under the launcher's mutex,
// waiting for their workers). Workers never take the launcher's mutex.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <boost/any.hpp>

#include "Simulation/simulation_.h"
#include "Threads/IExecutable.h"
#include "Threads/ThreadableItemGroup.h"
#include "Threads/WorkerPool.h"

class ThreadableItem;
class quivex_simulator;

// One scan point of a group: calculated through its swap wrapper (held in memory for
// the calculation and let go afterwards, also when the calculation throws).
struct LaunchedScanPoint {
  ScanPointWork* work;  // owned by the launch record

  int execute(const boost::any& param);
  // Back to new after a failed calculation.
  void abandon();
};

using ScanPointGroup = ThreadableItemGroup<LaunchedScanPoint>;

// What the launcher keeps of one launched simulation.
struct LaunchRecord {
  explicit LaunchRecord(simulation_* simulation) : simulation(simulation) {}
  // Stops the workers and waits for them, then deletes the groups and the scan-point
  // handles they used.
  ~LaunchRecord();
  LaunchRecord(const LaunchRecord&) = delete;
  LaunchRecord& operator=(const LaunchRecord&) = delete;

  std::vector<std::unique_ptr<ScanPointGroup>> groups;
  std::unique_ptr<WorkerPool> pool;
  std::vector<std::unique_ptr<ScanPointWork>> work;
  simulation_* simulation;
  // The launcher's running clock when the simulation was launched: its run's elapsed
  // time is the clock's since.
  int64_t clockAtLaunch = 0;
  // The clock when a first scan point of the run was taken up by a worker: the time
  // left is judged from the time it has calculated, not from the time it waited.
  std::optional<int64_t> clockAtBegin;
};

class SimulationLauncherThread : public IExecutable {
 public:
  static constexpr int kRunningCycleMilliseconds = 800;
  static constexpr int kIdlePollMilliseconds = 333;

  // ownItem is where the simulator keeps the item that runs this launcher.
  SimulationLauncherThread(quivex_simulator* simulator, ThreadableItem** ownItem);
  // Deletes every record, stopping and waiting for their groups; simulations still
  // running or paused are asked to stop first so the wait is short.
  ~SimulationLauncherThread() override;
  SimulationLauncherThread(const SimulationLauncherThread&) = delete;
  SimulationLauncherThread& operator=(const SimulationLauncherThread&) = delete;

  // Creates the scan points and queues the groups. A failure to create the points
  // (quivex_error) passes on and leaves no record behind; the state is not changed.
  void addSimulation(simulation_* simulation);
  // When the simulation has a record: sets its state to stop requested (so paused or
  // running calculations return at their next look at it), sends the progress, then
  // deletes the record, waiting for its groups.
  void stopSimulation(simulation_* simulation);
  // Number of simulations still in the launcher (read under its mutex).
  int getLaunchedCount();
  bool isLaunched(simulation_* simulation);
  // The mutex guarding the launch map.
  std::recursive_mutex& mutex() { return mutex_; }

  // Sends the front end one status per launched simulation, each of that simulation
  // alone (its state, coefficients, share of its points done and the time since its
  // launch) and naming it; sends nothing when nothing is launched.
  void getProgress();
  // The supervision loop.
  int execute(boost::any param) override;
  // Cuts the current sleep of the loop short (after its item was asked to stop).
  void wake();

  // Looks the loop took at an all-paused or empty launcher; tests use it to know the
  // loop has seen a pause.
  int64_t getIdlePollCount() const { return idlePolls_.load(); }
  // Progress reports sent (one per getProgress that found something launched); the
  // program's test script waits for the next ones.
  int64_t getProgressReportCount() const { return progressReports_.load(); }

  // Seconds of calendar time; tests replace it to control elapsed time.
  static void setClockForTesting(std::function<int64_t()> clock);

 private:
  void launchSimulation(LaunchRecord* record);
  void updateTime();
  bool stopRequested();
  // One turn of the supervision loop: ends what has ended, reports the progress, then
  // sleeps (while something runs) or waits while everything is paused.
  void cycle();
  // Sleeps up to ms, less when woken.
  void pause(int ms);
  // Pass 1 of a cycle: marks finished simulations, and stopped those whose points
  // failed (reporting how many and why); true when one runs.
  bool markFinished();
  // Pass 2: drops every record whose simulation is neither running nor paused.
  void dropEnded();
  bool everythingPaused();
  void eraseRecord(std::map<simulation_*, LaunchRecord*>::iterator position);

  std::map<simulation_*, LaunchRecord*> launchMap_;
  quivex_simulator* simulator_;
  ThreadableItem** ownItem_;
  std::recursive_mutex mutex_;
  int64_t lastTime_ = 0;
  int64_t elapsed_ = 0;
  int64_t currentTime_ = 0;

  std::mutex wakeMutex_;
  std::condition_variable wakeSignal_;
  bool woken_ = false;
  std::atomic<int64_t> idlePolls_{0};
  std::atomic<int64_t> progressReports_{0};
};
