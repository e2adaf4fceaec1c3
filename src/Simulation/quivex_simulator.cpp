#include "Simulation/quivex_simulator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <system_error>

#include <boost/any.hpp>

#include "Base/Constants.h"
#include "Models/ElementData.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsPath.h"
#include "Options/OptionsRuntime.h"
#include "Platform/AvailableMemory.h"
#include "Platform/Log.h"
#include "Platform/PickedNames.h"
#include "Platform/Platform.h"
#include "Platform/ReplaceFile.h"
#include "Platform/SettingsFolders.h"
#include "Models/Region_Library.h"
#include "Threads/QuivexUIMessageInterface.h"
#include "Simulation/SimulationLauncherThread.h"
#include "Simulation/SimulationMemory.h"
#include "Simulation/SwapFolder.h"
#include "Simulation/SwapHolder.h"
#include "Simulation/SwapManagerThread.h"
#include "Threads/ThreadManager.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Threads/ThreadableItemManaged.h"
#include "Simulation/simulation_.h"
#include "Simulation/simulation_impl.h"
#include "Base/StreamUtils.h"
#include "Base/Utilities.h"

namespace {

// Whether the environment variable is set to something: the program tests make the
// system refuse a thread through one.
bool setForTesting(const char* variable) {
  const char* value = std::getenv(variable);
  return value && *value;
}

// Saves killed before their rename leave "<name>.tmp<pid>_<n>" beside their target. In
// the program's own folders nobody may save that file again to clear them: they go at
// start (those of processes still running, another instance saving, stay), before the
// temporary folder is settled, so that none of them counts as something left in it.
// The swap folder itself is always a new one.
void removeStaleSaveTemporaries() {
  const std::string program = Platform::programDirectory();
  for (const std::string& folder : {program, joinPath(program, "temp"), Platform::programSettingsFolder(),
                                    Platform::userSettingsFolder()}) {
    // Never in a folder another user's link leads to, where others may write.
    std::string refusal;
    if (!folder.empty() && (folder == program || !Platform::pickedNameTarget(folder, Platform::PickedUse::Folder,
                                                                             refusal).empty()))
      Platform::removeStaleSaveTemporaries(folder);
  }
}

// The program folder's "temp" where this user may swap there: not where it is another
// user's doing in a program folder that others may write (Platform/PickedNames), which
// is said once, naming where the swap files go instead; empty then.
std::string programSwapRoot(const std::string& instead) {
  const std::string root = joinPath(Platform::programDirectory(), "temp");
  std::string refusal;
  if (!Platform::pickedNameTarget(root, Platform::PickedUse::Folder, refusal).empty()) return root;
  Platform::sayPickedNameMoved(refusal + ": the swap files go to " +
                               (instead.empty() ? std::string("memory") : "\"" + instead + "\"") + " instead");
  return std::string();
}

}  // namespace

quivex_simulator::quivex_simulator(QuivexUIMessageInterface* ui, bool swapScanPoints)
    : ui_(ui), swapScanPoints_(swapScanPoints) {
  removeStaleSaveTemporaries();
  settleTemporaryFolder();
  QUIVEX_LOG(3, "version: " + std::to_string(kCurrentFileVersion));
  useDataFolders();

  runtime_ = std::make_unique<OptionsRuntime>();
  runtime_->readFile(defaultsFilePath(OptionDefaultsFiles::kRuntime));  // defaults stay on failure
  // The program tests give a run the memory they name, whatever the process has left.
  if (const char* room = std::getenv("QUIVEX_MEMORY_ROOM_FOR_TESTING"); room && *room)
    roomForTesting_ = Platform::MemoryRoom{std::strtoull(room, nullptr, 10), std::nullopt};

  threadManager_ = std::make_unique<ThreadManager>(runtime_->maxThreads);
  creator_ = std::make_unique<ThreadableItemInterfaceCreator_impl<ThreadableItemManaged>>(
      boost::any(threadManager_.get()));

  library_ = std::make_unique<Region_Library>(Region_Library::defaultPath());
  library_->load();

  launcher_ = std::make_unique<SimulationLauncherThread>(this, &launcherItem_);
  launcherItem_ = new ThreadableItem(launcher_.get(), boost::any(false));
  // The console tests make the system refuse this one thread, as a process limit would.
  if (setForTesting("QUIVEX_LAUNCHER_THREAD_FAILS_FOR_TESTING") || launcherItem_->start(boost::any(this), -1) != 0) {
    // Nothing would ever end a launched run: every run is refused with the reason.
    refuseRuns("the simulation launcher could not be started: the system refused it a thread");
    QUIVEX_LOG(1, "The simulation launcher could not be started: no simulation can run");
  }
}

void quivex_simulator::refuseRuns(const std::string& reason) {
  // The first reason stands: a process limit refuses every thread, the first asked for
  // says so.
  if (runFailure_.empty()) runFailure_ = reason;
}

void quivex_simulator::settleTemporaryFolder() {
  const std::string root = joinPath(Platform::programDirectory(), "temp");
  if (!swapScanPoints_) {
    std::string refusal;
    if (Platform::pickedNameTarget(root, Platform::PickedUse::Folder, refusal).empty()) return;
    std::error_code error;
    std::filesystem::create_directories(root, error);
    if (error) QUIVEX_LOG(1, "Cannot create the temporary folder " + root + ": " + error.message());
    return;
  }
  // The swap thread runs from here on, on a folder that is not yet its own. The console
  // tests make the system refuse it, as a process limit would.
  const bool refusedForTesting = setForTesting("QUIVEX_SWAP_THREAD_FAILS_FOR_TESTING");
  if (refusedForTesting) ThreadableItem::setThreadCreationFailsForTesting(true);
  swapHolder_ = std::make_unique<SwapHolder>(SwapFolder::numberedFolder(root, 0));
  if (refusedForTesting) ThreadableItem::setThreadCreationFailsForTesting(false);
  // Points stay in memory only in the room no run was promised: a run's kept
  // trajectories filled three quarters of a room whose half the swap manager took too,
  // and points failed for want of memory.
  swapHolder_->thread->setMemoryRoomSource([]() -> std::optional<std::uint64_t> {
    std::optional<std::uint64_t> room = Platform::availableMemoryBytes();
    if (!room) return room;
    const double left = static_cast<double>(*room + Platform::allocatorFreeBytes()) - simulation_data::promisedMemory();
    return static_cast<std::uint64_t>(std::max(left, 0.0));
  });
  // Without it every scan point would stay in memory, which a program that swaps was
  // chosen to avoid: its runs are refused, as they are without a launcher.
  if (!swapHolder_->thread->isServing())
    refuseRuns("the swap manager could not be started: the system refused it a thread");
  // An installed program's folder is not the user's to write: the user's own cache
  // folder takes the swap files then, as the user's settings folder takes the settings.
  swapFolder_ = std::make_unique<SwapFolder>();
  const std::string userCache = Platform::userCacheFolder();
  const std::string userRoot = userCache.empty() ? std::string() : joinPath(userCache, "temp");
  const std::string programRoot = programSwapRoot(userRoot);
  std::string failures;
  bool settled = !programRoot.empty() && swapFolder_->take(programRoot, *ui_, failures);
  if (!settled && !userRoot.empty()) {
    // Names the program picks in the user's base folder too.
    std::string failure;
    for (const std::string& folder : {userCache, userRoot})
      if (failure.empty()) Platform::pickedNameTarget(folder, Platform::PickedUse::Folder, failure);
    settled = failure.empty() && swapFolder_->take(userRoot, *ui_, failure);
    if (!settled) failures += (failures.empty() ? "" : ", nor ") + failure;
  }
  if (settled) {
    QUIVEX_LOG(3, "Swap folder: " + swapFolder_->path());
    swapHolder_->thread->setSwapFolder(swapFolder_->path(), true);
  } else {
    SwapFolder::reportNoFolder(failures, *ui_);
    swapHolder_->thread->setSwapFolder("", false);  // contents stay in memory
  }
  // The room the program tests give the swap disk when a run is judged.
  if (const char* room = std::getenv("QUIVEX_SWAP_FOLDER_ROOM_FOR_TESTING"); room && *room)
    swapDiskRoomForTesting_ = std::strtod(room, nullptr);
  // The program tests hold the removal of each point until a file they name appears (10 s
  // at most), as a slow disk would delete a large swap file, to see the window go on
  // meanwhile.
  if (const char* gate = std::getenv("QUIVEX_SWAP_REMOVAL_WAITS_FOR_TESTING"); gate && *gate) {
    swapHolder_->thread->setRemovalHookForTesting([path = std::string(gate)] {
      const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      std::error_code ignored;
      while (!std::filesystem::exists(path, ignored) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    });
  }
  // The program tests make the swap disk look almost full, everything being swapped out.
  if (const char* room = std::getenv("QUIVEX_SWAP_DISK_ROOM_FOR_TESTING"); room && *room) {
    swapHolder_->thread->setBudget(1);
    swapHolder_->thread->limitDiskRoomForTesting(std::atoll(room));
  }
}

void quivex_simulator::useDataFolders() {
  OptionsPath paths;
  paths.readFileTextMode(defaultsFilePath(kOptionsPathDefaultsFile));  // defaults stay on failure
  // Relative folders are below the program folder; absolute ones are used as they are.
  ElementData::setElsepaPath(OptionsPath::resolveFolder(paths.getFolderElsepa()));
  ElementData::setMottPath(OptionsPath::resolveFolder(paths.getFolderCzyzewski90()));
}

quivex_simulator::~quivex_simulator() {
  // The launcher's loop, then its records with their groups.
  if (launcherItem_) {
    launcherItem_->stop(false);
    launcher_->wake();
    delete launcherItem_;
    launcherItem_ = nullptr;
  }
  launcher_.reset();
  // Diffused calculations still running are stopped before their simulations go;
  // deleting a simulation then waits until their exit callbacks have freed them.
  threadManager_->stopAll();
  // Those deleted aside go while the swap manager still serves their points.
  waitForDeletionsAside();
  std::list<simulation_*> owned;
  owned.swap(simulations);
  for (simulation_* simulation : owned) deleteSimulation(simulation);
  creator_.reset();
  threadManager_.reset();
  // The swap thread deletes its folder; the folder's lock goes after it.
  swapHolder_.reset();
  swapFolder_.reset();
  library_.reset();
  runtime_.reset();
}

simulation_* quivex_simulator::newSimulation() {
  return newSimulationHandle(swapScanPoints_ ? swapHolder_.get() : nullptr, creator_.get());
}

quivex_error quivex_simulator::validateSimulation(simulation_* simulation) {
  std::string detail;
  // With the runtime options, values that would divide by zero or start no thread (so
  // that a run would never end) are refused too.
  return simulation->validate(detail, runtime_.get());
}

quivex_error quivex_simulator::runSimulation(simulation_* simulation) {
  try {
    quivex_error result = validateSimulation(simulation);
    while (result.code == ErrorValidityCheckConcerns) {
      ui_->tellUser(result.detail, "Error");
      result = validateSimulation(simulation);
    }
    if (result.code == ErrorValidityCheckFailed) result.code = ErrorGeneric;
    if (result.code != ErrorNone) return result;
    if (!runFailure_.empty()) return quivex_error(ErrorGeneric, runFailure_);
    // Whether the run fits was judged by the front end before it discarded anything;
    // what its trajectories may take is judged now, with the room as it stands. That
    // room and the rest of what the run takes are promised to it: the swap manager keeps
    // points in memory only in what is left.
    const JudgedRun judged = judgedRun(*simulation, RunSettings::InForce);
    const RunMemoryEstimate& estimate = judged.estimate;
    simulation->data().setTrajectoryRoom(trajectoryRoom(judged, memoryRoom(), promisedRoom({simulation})),
                                         estimate.kept - estimate.trajectoryBytes + estimate.working);
    try {
      launcher_->addSimulation(simulation);
    } catch (...) {
      simulation->data().releaseMemoryPromise();
      throw;
    }
    return result;
  } catch (const quivex_error& error) {
    return error;
  } catch (const std::exception& error) {
    QUIVEX_LOG(1, std::string("Launching a simulation failed: ") + error.what());
    return quivex_error(ErrorGeneric, "the simulation could not be started: " + describeException(error));
  } catch (...) {
    QUIVEX_LOG(1, "Launching a simulation failed: unknown exception");
    return quivex_error(ErrorGeneric, "unknown exception");
  }
}

quivex_error quivex_simulator::judgeRunMemory(const std::vector<simulation_*>& runs, RunSettings settings,
                                              RunOrder order, const std::vector<std::string>& names) {
  quivex_error refused = judgeRunMemoryNow(runs, settings, order, names);
  // Simulations closed just before may still be being deleted aside: their memory and
  // swap files are the run's once they are gone, so a refusal waits for them and looks
  // again (a run that fits meanwhile starts without waiting).
  if (refused.code != ErrorNone && deletionsAside() > 0) {
    waitForDeletionsAside();
    refused = judgeRunMemoryNow(runs, settings, order, names);
  }
  if (refused.code != ErrorNone) QUIVEX_LOG(1, refused.detail);
  return refused;
}

quivex_error quivex_simulator::judgeRunMemoryNow(const std::vector<simulation_*>& runs, RunSettings settings,
                                                 RunOrder order, const std::vector<std::string>& names) {
  std::vector<JudgedRun> judged;
  judged.reserve(runs.size());
  for (std::size_t i = 0; i < runs.size(); ++i) {
    judged.push_back(judgedRun(*runs[i], settings));
    if (i < names.size()) judged.back().name = names[i];
  }
  const std::string refusal = runMemoryRefusal(judged, order, memoryRoom(), promisedRoom(runs), roomHeld(runs));
  if (!refusal.empty()) return quivex_error(ErrorMemoryAllocation, refusal);
  if (!swapsScanPointsNow()) return quivex_error();
  for (std::size_t i = 0; i < runs.size(); ++i) judged[i].freedSwap = swapFileBytes(*runs[i]);
  const std::string diskRefusal = swapDiskRefusal(judged, order, swapDiskRoom());
  if (diskRefusal.empty()) return quivex_error();
  return quivex_error(ErrorFileWrite, diskRefusal);
}

bool quivex_simulator::swapsScanPointsNow() const {
  return swapHolder_ && swapHolder_->thread->isServing() && !swapFolder().empty();
}

SwapDiskRoom quivex_simulator::swapDiskRoom() const {
  SwapDiskRoom disk;
  disk.folder = swapFolder();
  disk.keptInMemory = static_cast<double>(std::max<std::int64_t>(swapHolder_->thread->getBudget(), 0));
  if (swapDiskRoomForTesting_) {
    disk.free = *swapDiskRoomForTesting_;
  } else {
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(disk.folder, error);
    if (!error) disk.free = static_cast<double>(space.available);
  }
  return disk;
}

double quivex_simulator::swapFileBytes(const simulation_& simulation) const {
  const auto* swapping = dynamic_cast<const SwappingSimulation*>(&simulation);
  const std::string folder = swapFolder();
  if (!swapping || folder.empty()) return 0.0;
  // A run going writes and deletes them meanwhile: its points are not freed.
  const SimulationState state = simulation.getState();
  if (state == SimulationRunning || state == SimulationPaused) return 0.0;
  const std::string prefix = SwapManagerThread::swapFilePrefix(swapping->container().group().getId());
  double bytes = 0.0;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
    if (entry->path().filename().string().rfind(prefix, 0) != 0) continue;
    std::error_code sizeError;
    const std::uintmax_t size = entry->file_size(sizeError);
    if (!sizeError) bytes += static_cast<double>(size);
  }
  return bytes;
}

JudgedRun quivex_simulator::judgedRun(const simulation_& simulation, RunSettings settings) const {
  JudgedRun run;
  run.name = simulation.getFileName();
  run.estimate = estimateRunBytes(simulation, *runtime_, swapsScanPointsNow(), settings);
  // A run going changes its points meanwhile: what it holds is not walked (and not
  // counted, the run stopping only when restarted).
  const SimulationState state = simulation.getState();
  if (state != SimulationRunning && state != SimulationPaused)
    run.freed = static_cast<double>(estimateResultsBytes(simulation));
  const std::size_t workers = run.estimate.workerThreads;
  run.threadsAddressSpace = static_cast<double>(Platform::threadsAddressSpace(workers, workers + ownThreadCount()));
  return run;
}

double quivex_simulator::promisedRoom(const std::vector<simulation_*>& runs) const {
  double promised = 0.0;
  for (simulation_* simulation : simulations) {
    if (std::find(runs.begin(), runs.end(), simulation) != runs.end()) continue;
    const SimulationState state = simulation->getState();
    if (state != SimulationRunning && state != SimulationPaused) continue;
    // A run never judged (a room that could not be read) promised nothing.
    const double left = simulation->data().trajectoryRoomLeft();
    if (std::isfinite(left)) promised += left;
  }
  return promised;
}

RoomHeld quivex_simulator::roomHeld(const std::vector<simulation_*>& runs) const {
  RoomHeld held;
  // A test's room is the whole room a run may take.
  if (roomForTesting_) return held;
  held.reserve = static_cast<double>(Platform::memoryReserve());
  held.otherSimulations = heldBySimulations(runs);
  return held;
}

double quivex_simulator::heldBySimulations(const std::vector<simulation_*>& except) const {
  double held = 0.0;
  for (simulation_* simulation : simulations) {
    if (std::find(except.begin(), except.end(), simulation) != except.end()) continue;
    // A run going changes its points meanwhile (its promise is counted apart).
    const SimulationState state = simulation->getState();
    if (state == SimulationRunning || state == SimulationPaused) continue;
    held += static_cast<double>(estimateResultsBytes(*simulation));
  }
  return held;
}

Platform::MemoryRoom quivex_simulator::memoryRoom() const {
  if (roomForTesting_) return *roomForTesting_;
  // What the allocator holds free (the results of a run just reset, say) is taken again
  // before the system is asked for more memory. Not so for address space: blocks freed
  // between others that live on, or in another thread's arena, stay mapped and serve no
  // larger block nor the run's own threads. A closed simulation's trajectories, counted
  // as room, let a run start that then failed for want of memory.
  Platform::MemoryRoom room = Platform::memoryRoom();
  if (room.memory) *room.memory += Platform::allocatorFreeBytes();
  return room;
}

void quivex_simulator::stopSimulation(simulation_* simulation) { launcher_->stopSimulation(simulation); }

namespace {

// What deleteSimulation does once the simulation is out of the launcher and the list.
void freeSimulation(simulation_* simulation) {
  simulation->data().waitForDiffusedCalculation();
  delete simulation;
}

}  // namespace

void quivex_simulator::deleteSimulation(simulation_* simulation) {
  if (!simulation) return;
  if (launcher_) launcher_->stopSimulation(simulation);
  simulations.remove(simulation);
  freeSimulation(simulation);
}

void quivex_simulator::deleteSimulationAside(simulation_* simulation) {
  if (!simulation) return;
  if (launcher_) launcher_->stopSimulation(simulation);
  simulations.remove(simulation);
  const std::lock_guard<std::mutex> lock(deletionsMutex_);
  // The threads done by now are joined here rather than kept till the end.
  for (auto it = deletions_.begin(); it != deletions_.end();) {
    if (!it->done->load()) {
      ++it;
      continue;
    }
    it->thread.join();
    it = deletions_.erase(it);
  }
  deletions_.push_back({std::thread(), std::make_shared<std::atomic<bool>>(false)});
  DeletionAside& deletion = deletions_.back();
  try {
    deletion.thread = std::thread([simulation, done = deletion.done] {
      freeSimulation(simulation);
      // Blocks freed between others that live on stay in the process otherwise: a large
      // run's and its displays' would be held to the end.
      Platform::giveFreeMemoryBack();
      done->store(true);
    });
  } catch (const std::system_error& error) {
    deletions_.pop_back();
    QUIVEX_LOG(1, std::string("No thread to delete a simulation aside (") + error.what() + "): deleted at once");
    freeSimulation(simulation);
  }
}

std::size_t quivex_simulator::deletionsAside() const {
  const std::lock_guard<std::mutex> lock(deletionsMutex_);
  return static_cast<std::size_t>(std::count_if(deletions_.begin(), deletions_.end(),
                                                [](const DeletionAside& deletion) { return !deletion.done->load(); }));
}

void quivex_simulator::waitForDeletionsAside() {
  std::list<DeletionAside> going;
  {
    const std::lock_guard<std::mutex> lock(deletionsMutex_);
    going.swap(deletions_);
  }
  const bool unfinished = std::any_of(going.begin(), going.end(), [](const DeletionAside& deletion) {
    return !deletion.done->load();
  });
  if (unfinished && deletionWaitHook_) deletionWaitHook_();
  for (DeletionAside& deletion : going) deletion.thread.join();
}

void quivex_simulator::setMaxNbOfThread(int n) {
  threadManager_->setMaxNbThreads(n);
  runtime_->maxThreads = n;
  QUIVEX_LOG(3, "Maximum number of threads: " + std::to_string(n));
}

void quivex_simulator::keepThreadsWithin(unsigned processors) {
  if (processors > 0 && static_cast<long long>(processors) < runtime_->maxThreads)
    setMaxNbOfThread(static_cast<int>(processors));
}

int quivex_simulator::getLaunchedSimulationCount() { return launcher_->getLaunchedCount(); }

std::recursive_mutex& quivex_simulator::launcherMutex() { return launcher_->mutex(); }

std::string quivex_simulator::swapFailure() const {
  return swapHolder_ ? swapHolder_->thread->writeFailure() : std::string();
}

void quivex_simulator::clearSwapFailure() {
  if (swapHolder_) swapHolder_->thread->clearWriteFailure();
}

std::string quivex_simulator::swapFolder() const { return swapFolder_ ? swapFolder_->path() : std::string(); }
