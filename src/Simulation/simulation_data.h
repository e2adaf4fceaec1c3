#pragma once
// The record of one simulation: the options, sample and scan positions twice (the
// defined copy the user edits and saves, the in-force copy a run uses), the file name,
// the simulation-wide results, the counters the launcher and the progress display
// read, and the state. The state, the counters, the coefficient fields, the file name
// and the accumulation into the total energy matrix are guarded by the record's
// recursive mutex, taken after a scan point's mutex, never before.

#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

#include "Base/ClonePtr.h"
#include "Options/simulation_options.h"
#include "Results/simulation_results.h"
#include "Sample/quivex_sample.h"
#include "Threads/DiffusionGate.h"
#include "Results/ScanPointOwner.h"
#include "Simulation/ScanPosition.h"
#include "Threads/SimulationState.h"
#include "Base/quivex_error.h"

class OptionsRuntime;
class QuivexUIMessageInterface;
class Region_Info;
class ThreadableItemInterfaceCreator;
class scan_point;
class simulation_;
struct electron_trajectory;

class simulation_data : public ScanPointOwner {
 public:
  // Both options from their defaults files, both samples empty, empty results, state
  // SimulationNotStarted. Neither pointer is owned; creator must outlive the record.
  simulation_data(simulation_* owner, ThreadableItemInterfaceCreator* creator);
  // Waits for a running calculation of the total diffused matrix first.
  ~simulation_data() override;
  simulation_data(const simulation_data&) = delete;
  simulation_data& operator=(const simulation_data&) = delete;

  // A copy of everything but the scan points and the counters: both options, both
  // samples, both positions, the file name, a clone of the results and the concern
  // flag; state SimulationNotStarted. For the handle's clone.
  void copyRecordFrom(const simulation_data& source);

  SimulationState getState() const;
  void setState(SimulationState state);

  std::string getFileName() const;
  // A number no other simulation of the process has had: the statuses of its runs
  // carry it, so that a front end shows each beside the simulation it names.
  uint64_t serial() const { return serial_; }
  void setFileName(const std::string& name);

  // In-force positions, options and sample := copies of the defined ones. The results
  // are not touched.
  void applyDefinedSettings();

  // Checks the in-force settings before a run; never throws. Code 7 stops the run,
  // code 8 is a concern to tell the user before validating again (see the .cpp for
  // the order). With runtime, its values are checked too.
  quivex_error validate(std::string& detail, const OptionsRuntime* runtime = nullptr);
  // The part of validate that checks values: code 7 with the message of the first
  // in-force option (or runtime option, when given) or sample value that no run
  // can use; code 0 otherwise. Front ends call it to refuse a batch before running
  // any of it.
  quivex_error checkValues(const OptionsRuntime* runtime = nullptr) const;
  // The same checks on the defined copies, which the next run takes over, and an
  // empty defined sample ("Please create a sample."): a front end refuses a run with
  // them before it discards the results in memory.
  quivex_error checkDefinedValues(const OptionsRuntime* runtime = nullptr) const;

  // Work held in memory and in no file, in the two parts the front end marks: the run
  // (its results and the in-force settings they came from: set when a run starts,
  // written by a save with results) and the defined settings changed since they were
  // last written (a save without results writes them). A record read from a file
  // starts without either.
  bool hasUnsavedWork() const;  // either part
  void setUnsavedWork(bool unsaved);  // both parts
  bool hasUnsavedRun() const;
  void setUnsavedRun(bool unsaved);
  bool hasUnsavedSettings() const;
  void setUnsavedSettings(bool unsaved);

  // Prepares a run: generates the in-force sample's regions (throws quivex_error
  // before anything changes when that fails), discards the scan points and counters,
  // creates one scan point per in-force position through the owner's addScanPoints,
  // then the beam energy, region parameters, maximum range and fresh results. Must not
  // be called with the record's mutex held (it waits for the swap manager).
  void createScanPoints();

  // Marks the trajectory kept (0x100), counts it unless it is a secondary electron
  // (0x8), appends it to kept (which takes it over), clears the caller's pointer and
  // returns true. Returns false, leaving the trajectory with the caller, when it does
  // not fit in the trajectory room; from then on none is kept for the rest of the run.
  bool keepTrajectory(std::vector<electron_trajectory*>& kept, electron_trajectory*& trajectory);
  int32_t getNbTrajectoriesKept() const;
  // Bytes the run's kept trajectories may take (RunMemoryJudgement's trajectoryRoom),
  // set as the run is launched; unlimited until then. Counts what is kept and left out
  // from 0 again. The room, and the other bytes the run was judged to take (its points
  // and calculations), are promised to the run (promisedMemory) until
  // releaseMemoryPromise; each trajectory kept takes its bytes out of the promise.
  void setTrajectoryRoom(double bytes, double otherBytes = 0.0);
  // Bytes the trajectories may still take: what runs going may yet add.
  double trajectoryRoomLeft() const;
  // The run is over (its workers have stopped): what it was promised and did not take
  // is no longer kept for it.
  void releaseMemoryPromise();
  // Bytes promised to the runs of every simulation and not yet taken by them: what the
  // swap manager must leave when it keeps points in memory. A room that could not be
  // read promises nothing.
  static double promisedMemory();
  // Empty unless trajectories were left out for want of room; else "The trajectories
  // kept filled the 2.1 GB of memory left for them when the run started: 61234 were
  // kept, 138766 more were not; the results count every electron."
  std::string trajectoryReport() const;

  // Adds the point's energy matrix voxel by voxel into the total (by index, over the
  // total's dimensions), under the mutex.
  void addScanPointResults(scan_point& point);
  // One more point done, under the mutex: its worker is done with it but for letting
  // it go (the launcher still waits for that before the run is finished).
  void countScanPointDone();

  // Starts the diffused calculation of the total energy matrix when every scan point
  // is done and the diffused total needs an update; one calculation at a time per
  // simulation. Returns true when one was started.
  bool computeDiffusedEnergyMatrices(QuivexUIMessageInterface* ui);
  // Blocks until no calculation of the total diffused matrix runs.
  void waitForDiffusedCalculation();

  // Counters, each read or written under the mutex.
  int32_t getScanPointCount() const;
  void setScanPointCount(int32_t count);
  int32_t getScanPointsDone() const;
  void setScanPointsDone(int32_t count);
  // Points a worker could not finish (its calculation threw, or no thread was left to
  // calculate them); the launcher ends a simulation when done + failed reaches the
  // scan-point count. The first reason given is kept for the report of the run.
  int32_t getScanPointsFailed() const;
  void addScanPointsFailed(int32_t count, const std::string& reason = std::string());
  std::string getFailureReason() const;
  // "3 of 200000 scan point(s) could not be calculated: there is not enough memory";
  // empty when none failed.
  std::string failureReport() const;
  void setNbTrajectoriesKept(int32_t count);
  double getBackscatteredCoefficient() const;
  double getSecondaryYield() const;

  // The record's vacuum region "VAC": immutable and alive for the whole process, so
  // kept trajectories that point at it outlive every calculation.
  static const Region_Info* vacuum();

  // Largest electron range of the in-force sample's elements at energy (nm); 0 unless
  // the in-force options select a computed range mode.
  double computeMaximumElectronRange(double energy) const;

  simulation_options& definedOptions() { return *definedOptions_; }
  const simulation_options& definedOptions() const { return *definedOptions_; }
  simulation_options& inForceOptions() { return *inForceOptions_; }
  quivex_sample& definedSample() { return *definedSample_; }
  const quivex_sample& definedSample() const { return *definedSample_; }
  quivex_sample& inForceSample() { return *inForceSample_; }
  simulation_results& results() { return *results_; }
  const simulation_results& results() const { return *results_; }

  // The holders themselves, for code that replaces a whole object (the file reader).
  ClonePtr<simulation_options>& definedOptionsHolder() { return definedOptions_; }
  ClonePtr<simulation_options>& inForceOptionsHolder() { return inForceOptions_; }
  ClonePtr<quivex_sample>& definedSampleHolder() { return definedSample_; }
  ClonePtr<quivex_sample>& inForceSampleHolder() { return inForceSample_; }
  ClonePtr<simulation_results>& resultsHolder() { return results_; }

  simulation_* owner() const { return owner_; }
  ThreadableItemInterfaceCreator* creator() const { return creator_; }
  DiffusionGate& totalDiffusionGate() { return totalDiffusionGate_; }

  // ScanPointOwner
  const simulation_options& inForceOptions() const override { return *inForceOptions_; }
  const quivex_sample& inForceSample() const override { return *inForceSample_; }
  std::recursive_mutex& recordMutex() override { return mutex_; }
  void setCoefficients(double backscatteredCoefficient, double secondaryYield) override;
  ThreadableItemInterfaceCreator& threadItemCreator() override { return *creator_; }

  // Set and read by the front end's thread and the launcher before the workers start.
  ScanPositions inForcePositions;
  ScanPositions definedPositions;
  double beamEnergy = 0.0;            // keV, from the in-force microscope options at launch
  double maximumElectronRange = 0.0;  // nm, computed at launch
  bool secondaryConcernReported = false;

 private:
  int32_t scanPointCount_ = 0;
  int32_t scanPointsDone_ = 0;
  int32_t scanPointsFailed_ = 0;
  std::string failureReason_;
  ClonePtr<simulation_results> results_;
  ThreadableItemInterfaceCreator* creator_;
  ClonePtr<simulation_options> inForceOptions_;
  ClonePtr<simulation_options> definedOptions_;
  ClonePtr<quivex_sample> inForceSample_;
  ClonePtr<quivex_sample> definedSample_;
  std::string fileName_;
  simulation_* owner_;
  const uint64_t serial_;
  int32_t nbTrajectoriesKept_ = 0;
  // Taken by the workers without the mutex: one trajectory at a time, from many threads.
  std::atomic<std::int64_t> trajectoryRoom_{std::numeric_limits<std::int64_t>::max()};
  std::atomic<std::int64_t> trajectoriesKept_{0};
  std::atomic<std::int64_t> trajectoriesLeftOut_{0};
  double trajectoryRoomGiven_ = std::numeric_limits<double>::infinity();
  // This run's part of promisedMemory.
  std::atomic<std::int64_t> promised_{0};
  double backscatteredCoefficient_ = 0.0;
  double secondaryYield_ = 0.0;
  SimulationState state_ = SimulationNotStarted;
  bool unsavedRun_ = false;
  bool unsavedSettings_ = false;
  mutable std::recursive_mutex mutex_;
  // Serialises the calculations of the total diffused matrix.
  DiffusionGate totalDiffusionGate_;
};
