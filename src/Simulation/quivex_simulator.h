#pragma once
// The engine's root object: a front end creates one at start-up with its message
// interface and deletes it at shutdown. It owns the runtime options, the user layer
// library, the thread manager and its item factory, the swap manager with its thread
// and folder (when scan points are swapped), and the launcher with its thread. It
// creates, validates, runs, stops and deletes simulations.

#include <atomic>
#include <cstddef>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Base/quivex_error.h"
#include "Platform/AvailableMemory.h"
#include "Simulation/RunMemoryJudgement.h"

class OptionsRuntime;
class QuivexUIMessageInterface;
class Region_Library;
class SimulationLauncherThread;
class SwapFolder;
class SwapHolder;
class ThreadManager;
class ThreadableItem;
class ThreadableItemInterfaceCreator;
class simulation_;

class quivex_simulator {
 public:
  // swapScanPoints: keep scan points in swappable groups written to a numbered
  // folder of "temp" within a memory budget (GUI, swapping console), or in plain
  // vectors always in memory (console). That "temp" is the program folder's, else
  // (an installed program's folder the user may not write) the one in the user's
  // cache folder; the log says which. ui must outlive the simulator; the constructor
  // may call its report_error ("temp" holding what no running program claims, no
  // folder that can be made in either) and wait for the answer.
  quivex_simulator(QuivexUIMessageInterface* ui, bool swapScanPoints);
  // Stops the launcher and everything it runs, deletes the simulations of the list,
  // then the thread manager and the swap manager (which deletes the swap folder).
  ~quivex_simulator();
  quivex_simulator(const quivex_simulator&) = delete;
  quivex_simulator& operator=(const quivex_simulator&) = delete;

  // A new simulation, state not started, keeping its scan points the simulator's way.
  // The caller owns it (delete it through deleteSimulation).
  simulation_* newSimulation();
  quivex_error validateSimulation(simulation_* simulation);
  // Validates (telling the user each concern, code 8, and validating again), then
  // launches. Never throws: every failure comes back as the result, and a simulation
  // that could not be launched keeps its state. Without a launcher thread, or a swap
  // manager thread where scan points are swapped, nothing is launched: the result is
  // code 1 with the reason.
  // The run keeps trajectories only within the room judged for them as it starts
  // (trajectoryRoom, simulation_data::setTrajectoryRoom).
  quivex_error runSimulation(simulation_* simulation);
  // Code 2 (memory allocation) with the sentence of runMemoryRefusal when the runs of
  // the simulations, with the settings named and following each other as order says,
  // would not fit in the memory the process may still take; code 0 when they fit.
  // Judged from their settings and counts, before anything is allocated; what the
  // runs already going may still keep counts as taken. A run among several is named
  // by its entry of names, else by its file name. The front ends ask it before they
  // discard anything for a run (runSimulation does not judge again: a second look,
  // after the first run of a list, counted the stacks its threads left for reuse).
  // A refusal while simulations are still being deleted aside waits for them and judges
  // again: what they free is the runs'.
  quivex_error judgeRunMemory(const std::vector<simulation_*>& runs, RunSettings settings, RunOrder order,
                              const std::vector<std::string>& names = {});
  // The room judgeRunMemory reads instead of the process's (the program tests give a
  // run more memory than the process has, or less); none puts the process's back.
  void setMemoryRoomForTesting(std::optional<Platform::MemoryRoom> room) { roomForTesting_ = room; }
  // A run whose points are swapped is also refused (code 5, with the sentence of
  // swapDiskRefusal) when its swap files cannot fit on the swap folder's disk. The
  // room read there instead of the disk's (a test's); none puts the disk's back.
  void setSwapDiskRoomForTesting(std::optional<double> bytes) { swapDiskRoomForTesting_ = bytes; }
  // Stops a launched simulation: its state becomes stop requested, its calculations
  // return at their next electron, its groups are waited for. Nothing for a
  // simulation that is not in the launcher.
  void stopSimulation(simulation_* simulation);
  // Stops it when still launched, waits for its diffused calculations, deletes its
  // scan points and frees it (and forgets it when it is in the list).
  void deleteSimulation(simulation_* simulation);
  // deleteSimulation for a front end whose loop must go on meanwhile: the simulation
  // leaves the launcher and the list at once, and a thread of its own waits for its
  // diffused calculations, deletes its scan points (their swap files with them) and
  // frees it, then gives the memory freed back to the system. The simulator waits for
  // these deletions before it goes.
  void deleteSimulationAside(simulation_* simulation);
  // Bytes the results of the simulations of the list hold (estimateResultsBytes), but
  // those of except and of runs going (they change their points meanwhile): what
  // closing them would give back.
  double heldBySimulations(const std::vector<simulation_*>& except = {}) const;
  // Deletions aside not finished yet.
  std::size_t deletionsAside() const;
  // Returns once every deletion aside has finished.
  void waitForDeletionsAside();
  // Called on the waiting thread when waitForDeletionsAside is about to wait for a
  // deletion still going (tests let the deletion go from there); none: nothing.
  void setDeletionWaitHookForTesting(std::function<void()> hook) { deletionWaitHook_ = std::move(hook); }
  // The thread manager's maximum, then the runtime option. Running items finish.
  void setMaxNbOfThread(int n);
  // setMaxNbOfThread(processors) when the maximum is above it: a run never has more
  // workers than the machine has processors. A maximum below is the user's choice.
  void keepThreadsWithin(unsigned processors);

  // Simulations still in the launcher, and the mutex that count is read under (the
  // console waits for the count to drop to 0).
  int getLaunchedSimulationCount();
  std::recursive_mutex& launcherMutex();

  QuivexUIMessageInterface* ui() const { return ui_; }
  OptionsRuntime& runtimeOptions() { return *runtime_; }
  Region_Library& userLayers() { return *library_; }
  ThreadManager& threadManager() { return *threadManager_; }
  ThreadableItemInterfaceCreator& threadItemCreator() { return *creator_; }
  SimulationLauncherThread& launcher() { return *launcher_; }
  bool swapsScanPoints() const { return swapScanPoints_; }
  // Whether a run's points can be written out now: a swapping program with its swap
  // manager serving and a swap folder to write to. Otherwise they stay in memory, and
  // a run is judged as in a program that does not swap.
  bool swapsScanPointsNow() const;
  // Its own threads, which allocate beside a run's workers: the launcher's, the thread
  // manager's and, where scan points are swapped, the swap manager's.
  std::size_t ownThreadCount() const { return swapScanPoints_ ? 3 : 2; }
  // Null when scan points are kept in memory.
  SwapHolder* swapHolder() const { return swapHolder_.get(); }
  // The numbered folder swap files go to; empty when nothing is swapped.
  std::string swapFolder() const;
  // Why scan points can no longer be swapped out (a swap file could not be written);
  // empty when they can, or when this simulator does not swap.
  std::string swapFailure() const;
  // Lets swapping try the disk again (a new run, after room was made).
  void clearSwapFailure();
  // Whether the launcher tells the user (tellUser) of a run that ended with points
  // left uncalculated or trajectories left out for want of memory; a front end that
  // reports them itself turns it off. On by default.
  void setTellsFailedPoints(bool tells) { tellsFailedPoints_.store(tells); }
  bool tellsFailedPoints() const { return tellsFailedPoints_.load(); }

  // Simulations the front end wants deleted with the simulator; it never adds any.
  std::list<simulation_*> simulations;

 private:
  void settleTemporaryFolder();
  void refuseRuns(const std::string& reason);
  void useDataFolders();
  // judgeRunMemory as the room stands, without waiting for deletions aside or logging.
  quivex_error judgeRunMemoryNow(const std::vector<simulation_*>& runs, RunSettings settings, RunOrder order,
                                 const std::vector<std::string>& names);
  // A run as judgeRunMemory weighs it.
  JudgedRun judgedRun(const simulation_& simulation, RunSettings settings) const;
  // Bytes the kept trajectories of the runs going, but those of runs, may still take.
  double promisedRoom(const std::vector<simulation_*>& runs) const;
  // What a refusal of runs says is held besides them: the other simulations' results
  // and the reserve for drawing.
  RoomHeld roomHeld(const std::vector<simulation_*>& runs) const;
  Platform::MemoryRoom memoryRoom() const;
  SwapDiskRoom swapDiskRoom() const;
  // Bytes of the simulation's swap files in the swap folder.
  double swapFileBytes(const simulation_& simulation) const;

  QuivexUIMessageInterface* ui_;
  bool swapScanPoints_;
  std::unique_ptr<ThreadManager> threadManager_;
  std::unique_ptr<ThreadableItemInterfaceCreator> creator_;
  std::unique_ptr<SwapHolder> swapHolder_;
  std::unique_ptr<SwapFolder> swapFolder_;
  std::unique_ptr<SimulationLauncherThread> launcher_;
  ThreadableItem* launcherItem_ = nullptr;
  // Why no run can be launched (the launcher's or the swap manager's thread could not
  // be made); empty when runs can be.
  std::string runFailure_;
  std::atomic<bool> tellsFailedPoints_{true};
  std::optional<Platform::MemoryRoom> roomForTesting_;
  std::optional<double> swapDiskRoomForTesting_;
  std::unique_ptr<OptionsRuntime> runtime_;
  std::unique_ptr<Region_Library> library_;
  // The threads of deleteSimulationAside, each with the flag it sets when done.
  struct DeletionAside {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  mutable std::mutex deletionsMutex_;
  std::function<void()> deletionWaitHook_;
  std::list<DeletionAside> deletions_;
};
