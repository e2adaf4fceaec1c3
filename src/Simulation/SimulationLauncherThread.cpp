#include "Simulation/SimulationLauncherThread.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <string>
#include <utility>

#include "Options/OptionsRuntime.h"
#include "Platform/Log.h"
#include "Threads/QuivexUIMessageInterface.h"
#include "Simulation/ScanPointDealing.h"
#include "Threads/LoggedExceptions.h"
#include "Threads/SimulationStatus.h"
#include "Threads/ThreadableItem.h"
#include "Simulation/process_simulation_param.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/scan_point.h"
#include "Simulation/scan_point_swap_wrapper.h"
#include "Simulation/simulation_.h"

namespace {

std::recursive_mutex& clockMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

std::function<int64_t()>& clockOverride() {
  static std::function<int64_t()> clock;
  return clock;
}

int64_t now() {
  std::lock_guard<std::recursive_mutex> lock(clockMutex());
  if (clockOverride()) return clockOverride()();
  return static_cast<int64_t>(std::time(nullptr));
}

bool isRunningOrPaused(SimulationState state) { return state == SimulationRunning || state == SimulationPaused; }

}  // namespace

int LaunchedScanPoint::execute(const boost::any& param) {
  scan_point_swap_wrapper wrapper(*work);
  return wrapper.execute(param);
}

void LaunchedScanPoint::abandon() { work->point()->state = ScanPointNew; }

LaunchRecord::~LaunchRecord() {
  pool.reset();
  groups.clear();
  work.clear();
  // No worker keeps anything for the run any more.
  simulation->data().releaseMemoryPromise();
}

void SimulationLauncherThread::setClockForTesting(std::function<int64_t()> clock) {
  std::lock_guard<std::recursive_mutex> lock(clockMutex());
  clockOverride() = std::move(clock);
}

SimulationLauncherThread::SimulationLauncherThread(quivex_simulator* simulator, ThreadableItem** ownItem)
    : simulator_(simulator), ownItem_(ownItem) {}

SimulationLauncherThread::~SimulationLauncherThread() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Calculations leave only on a state change, paused ones included.
  for (auto& entry : launchMap_) {
    simulation_* simulation = entry.first;
    std::lock_guard<std::recursive_mutex> recordLock(simulation->data().recordMutex());
    if (isRunningOrPaused(simulation->getState())) simulation->setState(SimulationStopRequested);
  }
  for (auto& entry : launchMap_) delete entry.second;
  launchMap_.clear();
}

void SimulationLauncherThread::addSimulation(simulation_* simulation) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (launchMap_.count(simulation) != 0) throw quivex_error(ErrorGeneric, "The simulation is already running.");
  if (launchMap_.empty()) {
    elapsed_ = 0;
    lastTime_ = now();
  } else if (!everythingPaused()) {
    updateTime();
  }
  auto* record = new LaunchRecord(simulation);
  record->clockAtLaunch = elapsed_;
  launchMap_.emplace(simulation, record);
  try {
    launchSimulation(record);
  } catch (...) {
    // A simulation that could not be prepared must not look finished to the next cycle.
    launchMap_.erase(simulation);
    delete record;
    throw;
  }
}

void SimulationLauncherThread::launchSimulation(LaunchRecord* record) {
  simulation_* simulation = record->simulation;
  // A run alone gives the swap disk another chance; one beside a failed run would only
  // hide that failure.
  if (launchMap_.size() == 1) simulator_->clearSwapFailure();
  simulation->createScanPoints();
  simulation->setState(SimulationRunning);

  const OptionsRuntime& runtime = simulator_->runtimeOptions();
  QUIVEX_LOG(3, "Maximum number of threads: " + std::to_string(runtime.maxThreads));
  QUIVEX_LOG(3, "Maximum number of scan points per thread: " + std::to_string(runtime.scanPointsPerThread));

  record->work = simulation->scanPointWork();
  std::vector<LaunchedScanPoint> points;
  points.reserve(record->work.size());
  for (const auto& work : record->work) points.push_back(LaunchedScanPoint{work.get()});

  process_simulation_param param;
  param.simulator = simulator_;
  param.simulation = simulation;
  param.runtime = &runtime;
  param.ui = simulator_->ui();
  simulation_data* data = &simulation->data();
  const auto addFailed = [data](int32_t count, const std::string& reason) { data->addScanPointsFailed(count, reason); };
  for (auto& share : dealScanPoints(points, runtime.scanPointsPerThread, runtime.maxThreads))
    record->groups.push_back(std::make_unique<ScanPointGroup>(std::move(share), addFailed));

  auto& groups = record->groups;
  record->pool = std::make_unique<WorkerPool>(
      groups.size(), [&groups](std::size_t index, const boost::any& work, const std::function<bool()>& stop) {
        groups[index]->run(work, stop);
      });
  // Queued ones start when the thread manager has a free slot, if the system lets them:
  // how many ran is logged when the run leaves the launcher.
  const int accepted = record->pool->start(simulator_->threadItemCreator(), runtime.maxThreads, boost::any(param));
  QUIVEX_LOG(3, "Worker threads requested: " + std::to_string(accepted));
}

void SimulationLauncherThread::stopSimulation(simulation_* simulation) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  auto position = launchMap_.find(simulation);
  if (position == launchMap_.end()) return;
  {
    std::lock_guard<std::recursive_mutex> recordLock(simulation->data().recordMutex());
    simulation->setState(SimulationStopRequested);
  }
  // The front end hears of the stop, as it hears of a finish.
  updateTime();
  getProgress();
  eraseRecord(position);
}

int SimulationLauncherThread::getLaunchedCount() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return static_cast<int>(launchMap_.size());
}

bool SimulationLauncherThread::isLaunched(simulation_* simulation) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return launchMap_.count(simulation) != 0;
}

void SimulationLauncherThread::eraseRecord(std::map<simulation_*, LaunchRecord*>::iterator position) {
  LaunchRecord* record = position->second;
  launchMap_.erase(position);
  if (record->pool) QUIVEX_LOG(3, "Worker threads started: " + std::to_string(record->pool->startedCount()));
  delete record;
}

void SimulationLauncherThread::updateTime() {
  currentTime_ = now();
  elapsed_ += currentTime_ - lastTime_;
  lastTime_ = currentTime_;
}

void SimulationLauncherThread::getProgress() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Nothing launched speaks of no run: a stop between a cycle's look and its report
  // has said "Stopped" already, and a report now would say "Ready" over it.
  if (launchMap_.empty()) return;
  ++progressReports_;
  // Each simulation's own figures: a front end shows each beside the simulation it
  // names, and a run shown must not take another's progress or state.
  for (auto& entry : launchMap_) {
    simulation_* simulation = entry.first;
    simulation_data& data = simulation->data();
    LaunchRecord& record = *entry.second;
    double sum = 0.0;
    bool begun = data.getScanPointsFailed() > 0;
    const int64_t total = data.getScanPointCount();
    const int32_t electronsPerPoint = data.inForceOptions().microscope.electronCount;
    simulation->forEachScanPointUnlocked([&](scan_point& point) {
      const int32_t state = point.state.load();
      if (state & (ScanPointDone | ScanPointRunning)) begun = true;
      if (state & ScanPointDone)
        sum += 1.0;
      else if ((state & ScanPointRunning) && electronsPerPoint > 0)
        sum += static_cast<double>(point.electronsDone.load()) / electronsPerPoint;
    });
    if (begun && !record.clockAtBegin) record.clockAtBegin = elapsed_;
    const double progress = total > 0 ? std::min(1.0, sum / static_cast<double>(total)) : 0.0;
    SimulationStatus status =
        makeSimulationStatus(simulation->getState(), progress, elapsed_ - record.clockAtBegin.value_or(elapsed_),
                             data.getBackscatteredCoefficient(), data.getSecondaryYield());
    status.elapsedSeconds = elapsed_ - record.clockAtLaunch;
    status.waiting = !begun && status.state == SimulationRunning;
    status.simulation = data.serial();
    simulator_->ui()->updateStatusBar(status);
  }
}

bool SimulationLauncherThread::markFinished() {
  bool somethingRuns = false;
  // Contents that can no longer be swapped out are not the launcher's to count: each
  // worker fails its points from then on (scan_point_swap_wrapper), whenever this loop
  // looks.
  for (auto& entry : launchMap_) {
    simulation_* simulation = entry.first;
    simulation_data& data = simulation->data();
    std::lock_guard<std::recursive_mutex> recordLock(data.recordMutex());
    const int32_t count = data.getScanPointCount();
    int32_t ended = data.getScanPointsDone() + data.getScanPointsFailed();
    const bool running = simulation->getState() == SimulationRunning;
    WorkerPool* pool = entry.second->pool.get();
    if (running && ended < count && (!pool || !pool->isActive())) {
      // Every worker gone while points are missing (no thread could be made for them):
      // nothing will ever calculate them.
      data.addScanPointsFailed(count - ended, "no thread could be created to calculate them");
      ended = count;
    }
    // Every point counted is not yet every point let go: a worker may still be between
    // counting its last point and returning, and whatever reads the points once the run
    // has ended must not meet it.
    if (ended >= count && simulation->getState() != SimulationFinished && !(pool && pool->holdsTask())) {
      const int32_t failed = data.getScanPointsFailed();
      std::string text = data.trajectoryReport();
      if (failed == 0) {
        simulation->setState(SimulationFinished);
      } else {
        // A run with points left uncalculated is not a finished run: it stops and says so.
        text = text.empty() ? data.failureReport() : data.failureReport() + "\n" + text;
        simulation->setState(SimulationStopRequested);
      }
      if (!text.empty()) {
        QUIVEX_LOG(failed == 0 ? 2 : 1, text);
        // Told, not asked: the launcher holds its locks and must not wait for an answer.
        if (simulator_->tellsFailedPoints()) simulator_->ui()->tellUser(text, failed == 0 ? "Warning" : "Error");
      }
    }
    if (simulation->getState() == SimulationRunning) somethingRuns = true;
  }
  return somethingRuns;
}

void SimulationLauncherThread::dropEnded() {
  for (auto position = launchMap_.begin(); position != launchMap_.end();) {
    if (isRunningOrPaused(position->first->getState())) {
      ++position;
      continue;
    }
    updateTime();
    getProgress();
    simulator_->ui()->passMsg(PassMsgStateChanged);
    eraseRecord(position);
    position = launchMap_.begin();
  }
}

bool SimulationLauncherThread::everythingPaused() {
  return std::all_of(launchMap_.begin(), launchMap_.end(),
                     [](const auto& entry) { return entry.first->getState() == SimulationPaused; });
}

bool SimulationLauncherThread::stopRequested() {
  ThreadableItem* item = *ownItem_;
  return item != nullptr && item->isStopRequested();
}

void SimulationLauncherThread::wake() {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  woken_ = true;
  wakeSignal_.notify_all();
}

void SimulationLauncherThread::pause(int ms) {
  std::unique_lock<std::mutex> lock(wakeMutex_);
  wakeSignal_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return woken_; });
  woken_ = false;
}

int SimulationLauncherThread::execute(boost::any /*param*/) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    lastTime_ = now();
  }
  while (!stopRequested()) {
    // A cycle that throws (the memory ran out while it told the front end) is tried
    // again: a launcher whose loop ended would leave every run going for ever.
    if (!runLoggingExceptions("A cycle of the simulation launcher", [this] { cycle(); }))
      pause(kRunningCycleMilliseconds);
  }
  return 0;
}

void SimulationLauncherThread::cycle() {
  bool somethingRuns = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    somethingRuns = markFinished();
    dropEnded();
  }
  if (somethingRuns) {
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      updateTime();
      getProgress();
    }
    pause(kRunningCycleMilliseconds);
    return;
  }
  // Paused or idle: wait without counting the time. The front end hears once that
  // everything is paused. The clock stands only over a pause: a run launched while the
  // loop waited on an empty launcher started its clock at its launch, however late the
  // loop looks at it.
  bool sawPause = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!launchMap_.empty() && everythingPaused()) {
      updateTime();
      getProgress();
      sawPause = true;
    }
  }
  for (;;) {
    if (stopRequested()) break;
    bool allPaused = false;
    {
      std::lock_guard<std::recursive_mutex> lock(mutex_);
      allPaused = everythingPaused();
      if (!allPaused && sawPause) lastTime_ = now();
      sawPause = allPaused && !launchMap_.empty();
    }
    ++idlePolls_;
    if (!allPaused) break;
    pause(kIdlePollMilliseconds);
  }
}
