/*
 * Implements the simulation record: copying one record into another, validating the in-force
 * settings in a fixed order, preparing a run's scan points through the owning handle, and
 * accounting for the memory given to kept trajectories. State, counters, coefficients, file name
 * and unsaved flags are read and written under the recursive mutex. The trajectory room and the
 * memory promise are atomics, so workers take from them without the mutex. A process-wide atomic
 * sums what every record has promised its run; each record's promised_ is its share, added by
 * setTrajectoryRoom and taken out by releaseMemoryPromise and by each kept trajectory.
 */
#include "Simulation/simulation_data.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <string>

#include "Models/MaximumElectronRange.h"
#include "Models/PhysicsData.h"
#include "Options/OptionsRuntime.h"
#include "Options/OptionsValidation.h"
#include "Results/electron_trajectory.h"
#include "Results/DiffusedCalculationRequest.h"
#include "Platform/Log.h"
#include "Base/Utilities.h"
#include "Simulation/ScanPointBatch.h"
#include "Simulation/SimulationMemory.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"

namespace {

// The same message is given by validate and by checkDefinedValues for a sample without regions.
constexpr char kNoSample[] = "Please create a sample.";

using Lock = std::lock_guard<std::recursive_mutex>;

// Bits of a trajectory's flags. The first is set when the record takes the trajectory over. The
// second marks a secondary electron, which is kept but not counted in nbTrajectoriesKept_.
constexpr int32_t kTrajectoryKept = 0x100;
constexpr int32_t kTrajectorySecondary = 0x8;

// True when either cross-section model reads tabulated per-element data; validate then loads that
// data for every element of the in-force sample.
bool usesTabulatedCrossSections(const simulation_options& options) {
  auto tabulated = [](int32_t model) { return model == CrossSectionMottInterpolation || model == CrossSectionElsepa; };
  return tabulated(options.physicModel.totalCrossSectionModel) ||
         tabulated(options.physicModel.partialCrossSectionModel);
}

// What every simulation's run was promised and has not taken (promisedMemory).
std::atomic<std::int64_t> promisedToRuns{0};

// Pre-increments from 0, so the first record gets 1; being atomic, records built on different
// threads still get distinct numbers.
uint64_t nextSerial() {
  static std::atomic<uint64_t> last{0};
  return ++last;
}

}  // namespace

// owner may be null; createScanPoints then throws, and computeDiffusedEnergyMatrices returns
// false.
simulation_data::simulation_data(simulation_* owner, ThreadableItemInterfaceCreator* creator)
    : results_(new simulation_results()),
      creator_(creator),
      inForceOptions_(new simulation_options()),
      definedOptions_(new simulation_options()),
      inForceSample_(new quivex_sample()),
      definedSample_(new quivex_sample()),
      owner_(owner),
      serial_(nextSerial()) {
  setState(SimulationNotStarted);
}

simulation_data::~simulation_data() {
  // The calculation reads the in-force sample and options and writes the results.
  totalDiffusionGate_.waitUntilFree();
  // Takes this record's share out of the process-wide total, so a destroyed record is no longer
  // counted there.
  releaseMemoryPromise();
}

// Copies under the source's lock into locals, then assigns under this record's lock. The two
// mutexes are never held together, so copies in both directions between two records cannot
// deadlock.
void simulation_data::copyRecordFrom(const simulation_data& source) {
  ClonePtr<simulation_options> inForceOptions, definedOptions;
  ClonePtr<quivex_sample> inForceSample, definedSample;
  ClonePtr<simulation_results> results;
  ScanPositions inForce, defined;
  std::string fileName;
  bool concern = false;
  double energy = 0.0, range = 0.0;
  {
    Lock lock(source.mutex_);
    inForceOptions = source.inForceOptions_;
    definedOptions = source.definedOptions_;
    inForceSample = source.inForceSample_;
    definedSample = source.definedSample_;
    results = source.results_;
    inForce = source.inForcePositions;
    defined = source.definedPositions;
    fileName = source.fileName_;
    concern = source.secondaryConcernReported;
    energy = source.beamEnergy;
    range = source.maximumElectronRange;
  }
  Lock lock(mutex_);
  inForceOptions_ = std::move(inForceOptions);
  definedOptions_ = std::move(definedOptions);
  inForceSample_ = std::move(inForceSample);
  definedSample_ = std::move(definedSample);
  results_ = std::move(results);
  inForcePositions = std::move(inForce);
  definedPositions = std::move(defined);
  fileName_ = std::move(fileName);
  secondaryConcernReported = concern;
  beamEnergy = energy;
  maximumElectronRange = range;
  // The copy starts with no scan points, so it starts not started; the handle's clone sets the
  // source's state afterwards.
  state_ = SimulationNotStarted;
}

SimulationState simulation_data::getState() const {
  Lock lock(mutex_);
  return state_;
}

void simulation_data::setState(SimulationState state) {
  Lock lock(mutex_);
  state_ = state;
}

std::string simulation_data::getFileName() const {
  Lock lock(mutex_);
  return fileName_;
}

void simulation_data::setFileName(const std::string& name) {
  Lock lock(mutex_);
  fileName_ = name;
}

// A holder that already holds the very same object as its defined counterpart is not reassigned.
void simulation_data::applyDefinedSettings() {
  inForcePositions = definedPositions;
  if (inForceOptions_.get() != definedOptions_.get()) inForceOptions_ = definedOptions_;
  if (inForceSample_.get() != definedSample_.get()) inForceSample_ = definedSample_;
}

// Checks run in this order: empty sample, values, tabulated data, secondary-electron concern,
// positions. A concern is returned once: validating again skips it because
// secondaryConcernReported stays set.
quivex_error simulation_data::validate(std::string& detail, const OptionsRuntime* runtime) {
  try {
    const quivex_sample& sample = *inForceSample_;
    const simulation_options& options = *inForceOptions_;
    if (sample.getRegionCount() == 0) {
      detail = kNoSample;
      return quivex_error(ErrorValidityCheckFailed, detail);
    }

    const quivex_error usable = checkValues(runtime);
    if (usable.code != ErrorNone) {
      detail = usable.detail;
      return usable;
    }

    if (usesTabulatedCrossSections(options)) {
      PhysicsData& data = PhysicsData::instance();
      for (const auto& entry : sample.regions) {
        for (const ElementPtr& element : entry.second->elements) {
          if (!data.loadElement(*element)) {
            detail = "Error loading interpolation files for element : " + element->symbolText() +
                     "\nTry using another model.";
            return quivex_error(ErrorValidityCheckFailed, detail);
          }
        }
      }
    }

    if (options.microscope.generateSecondaryElectrons && !secondaryConcernReported) {
      std::string message;
      if (!sample.checkSecondaryElectronElements(message)) {
        secondaryConcernReported = true;
        detail = message;
        return quivex_error(ErrorValidityCheckConcerns, detail);
      }
    }

    // With no positions, one is added at the origin and a concern is returned; the next validate
    // finds the list non-empty and passes.
    if (!inForcePositions.empty()) return quivex_error();
    inForcePositions.push_back({0.0, 0.0, 0.0});
    detail = "No scan point present one has been created at (0,0,0)";
    return quivex_error(ErrorValidityCheckConcerns, detail);
  } catch (const quivex_error& error) {
    // The element loader passes on damaged-file errors; a run must not start then.
    detail = error.detail;
    // Falls back to the code's generic message when the error carries no detail.
    if (detail.empty()) detail = getErrorMessage(error);
    return quivex_error(ErrorValidityCheckFailed, detail);
  } catch (const std::exception& error) {
    detail = "the simulation could not be prepared for its run: " + describeException(error);
    return quivex_error(ErrorValidityCheckFailed, detail);
  }
}

namespace {

// Values outside what a run can use would crash or stall it, or give a result that
// looks plausible and means nothing.
quivex_error checkUsable(const simulation_options& options, const quivex_sample& sample,
                         const ScanPositions& positions, const OptionsRuntime* runtime) {
  // Stops at the first failure. Positions are numbered from 1 in the message, so index 2 is
  // reported as "scan point 3".
  quivex_error usable = checkOptionsUsable(options);
  if (usable.code == ErrorNone && runtime) usable = checkRuntimeUsable(*runtime);
  if (usable.code == ErrorNone) {
    std::string message;
    if (!sample.checkObjectValues(message)) usable = quivex_error(ErrorValidityCheckFailed, message);
  }
  for (std::size_t i = 0; usable.code == ErrorNone && i < positions.size(); ++i) {
    const ScanPosition& p = positions[i];
    usable = checkScanPosition(p[0], p[1], p[2], "scan point " + std::to_string(i + 1));
  }
  return usable;
}

}  // namespace

quivex_error simulation_data::checkValues(const OptionsRuntime* runtime) const {
  return checkUsable(*inForceOptions_, *inForceSample_, inForcePositions, runtime);
}

quivex_error simulation_data::checkDefinedValues(const OptionsRuntime* runtime) const {
  // Only this check looks at emptiness; checkValues leaves it to validate, which tests it before
  // calling.
  if (definedSample_->getRegionCount() == 0) return quivex_error(ErrorValidityCheckFailed, kNoSample);
  return checkUsable(*definedOptions_, *definedSample_, definedPositions, runtime);
}

bool simulation_data::hasUnsavedWork() const {
  Lock lock(mutex_);
  return unsavedRun_ || unsavedSettings_;
}

// Sets or clears both parts at once, as a full save or a fresh read needs.
void simulation_data::setUnsavedWork(bool unsaved) {
  Lock lock(mutex_);
  unsavedRun_ = unsaved;
  unsavedSettings_ = unsaved;
}

bool simulation_data::hasUnsavedRun() const {
  Lock lock(mutex_);
  return unsavedRun_;
}

void simulation_data::setUnsavedRun(bool unsaved) {
  Lock lock(mutex_);
  unsavedRun_ = unsaved;
}

bool simulation_data::hasUnsavedSettings() const {
  Lock lock(mutex_);
  return unsavedSettings_;
}

void simulation_data::setUnsavedSettings(bool unsaved) {
  Lock lock(mutex_);
  unsavedSettings_ = unsaved;
}

void simulation_data::createScanPoints() {
  // Throws before anything is touched.
  if (!owner_) throw quivex_error(ErrorGeneric, "A simulation record without its handle has no scan points");
  quivex_sample& sample = *inForceSample_;
  // Regions are generated first, so a failure leaves the points, counters and results unchanged.
  const quivex_error generated = sample.generateRegions();
  if (generated.code != ErrorNone) throw generated;

  {
    Lock lock(mutex_);
    // Counters are zeroed under the lock, which is then released so the removal below can wait.
    scanPointCount_ = 0;
    scanPointsDone_ = 0;
    scanPointsFailed_ = 0;
    failureReason_.clear();
  }
  // Waits for the swap manager: never with the mutex held.
  owner_->removeAllScanPoints();
  {
    Lock lock(mutex_);
    results_->resetEnergyMatrices();
    state_ = SimulationNotStarted;
    maximumElectronRange = 0.0;
    nbTrajectoriesKept_ = 0;
  }

  // The batch collects every point and hands them to the owner's addScanPoints in one go, with a
  // single wait for the swap manager.
  ScanPointBatch batch(*owner_);
  for (const ScanPosition& position : inForcePositions)
    batch.add(std::make_unique<scan_point>(position[0], position[1], position[2], this));
  batch.handOver();

  const simulation_options& options = *inForceOptions_;
  // Beam energy is set only after the points exist; the maximum range needs it and the region
  // parameters just computed.
  beamEnergy = options.microscope.beamEnergy;
  sample.computeRegionParameters(options.physicModel);
  maximumElectronRange = computeMaximumElectronRange(beamEnergy);
  // Results are prepared last, under the lock, from the in-force options.
  Lock lock(mutex_);
  results_->prepare(options);
}

// Cost of a trajectory: its size plus two pointer slots. With 8-byte pointers, a 1000-byte
// trajectory costs 1016. If the room held 500 before the take, it drops to -516 and this one is
// refused; a later 100-byte one also sees -516 < 116.
bool simulation_data::keepTrajectory(std::vector<electron_trajectory*>& kept, electron_trajectory*& trajectory) {
  // Its place in the list too, twice over as the list grows by doubling.
  const std::int64_t bytes = keptTrajectoryBytes(*trajectory) + 2 * static_cast<std::int64_t>(sizeof(trajectory));
  // The room stays spent: a smaller trajectory later is not kept either, so the kept
  // ones are the first electrons'.
  if (trajectoryRoom_.fetch_sub(bytes, std::memory_order_relaxed) < bytes) {
    // Only the first refusal of a run is logged.
    if (trajectoriesLeftOut_.fetch_add(1, std::memory_order_relaxed) == 0)
      QUIVEX_LOG(2, "The kept trajectories have filled the memory left for them: no more are kept in this run");
    return false;
  }
  // Out of the promise only what it still holds: a run whose promise was released
  // (stopped) takes nothing from the others'.
  std::int64_t promised = promised_.load(std::memory_order_relaxed);
  // The loop takes bytes from this run's share only while the share still covers them. With 5000
  // promised, a 1016-byte trajectory leaves 3984; with 500 promised, nothing is taken.
  while (promised >= bytes && !promised_.compare_exchange_weak(promised, promised - bytes, std::memory_order_relaxed)) {
  }
  // The process-wide total drops only when this record's share did, so the two stay consistent.
  if (promised >= bytes) promisedToRuns.fetch_sub(bytes, std::memory_order_relaxed);
  trajectory->flags |= kTrajectoryKept;
  kept.push_back(trajectory);
  // Secondaries still count in trajectoriesKept_, which trajectoryReport uses.
  if ((trajectory->flags & kTrajectorySecondary) == 0) {
    Lock lock(mutex_);
    ++nbTrajectoriesKept_;
  }
  trajectoriesKept_.fetch_add(1, std::memory_order_relaxed);
  // Nulling the caller's pointer shows that ownership moved into kept.
  trajectory = nullptr;
  return true;
}

// A room at or above the largest int64, infinity included, leaves the room unlimited.
void simulation_data::setTrajectoryRoom(double bytes, double otherBytes) {
  const double most = static_cast<double>(std::numeric_limits<std::int64_t>::max());
  trajectoryRoom_ = bytes >= most ? std::numeric_limits<std::int64_t>::max() : static_cast<std::int64_t>(bytes);
  trajectoriesKept_ = 0;
  trajectoriesLeftOut_ = 0;
  // The previous promise is dropped first, so launching again does not count twice.
  releaseMemoryPromise();
  const double promise = bytes + std::max(otherBytes, 0.0);
  // Room 2e9 plus other bytes 5e8 promises 2.5e9 to this run and to the total. A negative sum
  // promises 0; an infinite or oversized one promises nothing.
  if (std::isfinite(promise) && promise < most) {
    const std::int64_t whole = static_cast<std::int64_t>(std::max(promise, 0.0));
    promised_.store(whole);
    promisedToRuns.fetch_add(whole);
  }
  Lock lock(mutex_);
  // Kept as a double so that an unlimited room stays infinite for trajectoryRoomLeft and the
  // report.
  trajectoryRoomGiven_ = bytes;
}

// exchange zeroes the share atomically, so a second release (stop, then destructor) subtracts 0.
void simulation_data::releaseMemoryPromise() { promisedToRuns.fetch_sub(promised_.exchange(0)); }

double simulation_data::promisedMemory() {
  // Floored at 0 for callers that read the total.
  return static_cast<double>(std::max<std::int64_t>(promisedToRuns.load(), 0));
}

double simulation_data::trajectoryRoomLeft() const {
  {
    Lock lock(mutex_);
    // An unlimited room is returned as infinity rather than as the int64 maximum.
    if (!std::isfinite(trajectoryRoomGiven_)) return trajectoryRoomGiven_;
  }
  // Floored at 0, since refused takes drive the room negative.
  return static_cast<double>(std::max<std::int64_t>(trajectoryRoom_.load(std::memory_order_relaxed), 0));
}

std::string simulation_data::trajectoryReport() const {
  const std::int64_t leftOut = trajectoriesLeftOut_.load();
  // Returns empty without taking the lock when nothing was left out.
  if (leftOut == 0) return std::string();
  Lock lock(mutex_);
  return "The trajectories kept filled the " + memorySizeText(trajectoryRoomGiven_) +
         " of memory left for them when the run started: " + std::to_string(trajectoriesKept_.load()) +
         " were kept, " + std::to_string(leftOut) + " more were not; the results count every electron.";
}

int32_t simulation_data::getNbTrajectoriesKept() const {
  Lock lock(mutex_);
  return nbTrajectoriesKept_;
}

void simulation_data::setNbTrajectoriesKept(int32_t count) {
  Lock lock(mutex_);
  nbTrajectoriesKept_ = count;
}

void simulation_data::addScanPointResults(scan_point& point) {
  Lock lock(mutex_);
  EnergyMatrix* total = results_->totalEnergyMatrix.get();
  const EnergyMatrix* own = point.results.energyMatrix.get();
  // Nothing is added unless both matrices exist and are consistent.
  if (total && own && total->voxels.consistent() && own->voxels.consistent()) {
    // By index over the total's dimensions; the reference points are not compared.
    const VoxelArray& from = own->voxels;
    VoxelArray& to = total->voxels;
    // Loops over the smaller size on each axis. A 10×10×10 total and a 12×8×10 point add 10×8×10
    // voxels; nothing is read or written out of range.
    const int ni = std::min(to.di, from.di), nj = std::min(to.dj, from.dj), nk = std::min(to.dk, from.dk);
    for (int i = 0; i < ni; ++i)
      for (int j = 0; j < nj; ++j)
        for (int k = 0; k < nk; ++k) to.at(i, j, k) += from.at(i, j, k);
  }
}

void simulation_data::countScanPointDone() {
  Lock lock(mutex_);
  ++scanPointsDone_;
}

bool simulation_data::computeDiffusedEnergyMatrices(QuivexUIMessageInterface* ui) {
  // Returns false without an owner or creator.
  if (!owner_ || !creator_) return false;
  bool allDone = true;
  // Reads only each point's atomic state, so no point is brought back into memory.
  owner_->forEachScanPointUnlocked([&allDone](scan_point& point) {
    if (point.state.load() != ScanPointDone) allDone = false;
  });
  if (!allDone) return false;
  EnergyMatrix* source = results_->totalEnergyMatrix.get();
  DiffusedEnergyMatrix* destination = results_->totalDiffusedEnergyMatrix.get();
  // Returns false when either total matrix is missing.
  if (!source || !destination) return false;
  // The gate passed here is the one the destructor and waitForDiffusedCalculation wait on.
  return requestDiffusedCalculation(totalDiffusionGate_, *creator_, *inForceSample_, *inForceOptions_, *source,
                                    *destination, ui);
}

void simulation_data::waitForDiffusedCalculation() { totalDiffusionGate_.waitUntilFree(); }

int32_t simulation_data::getScanPointCount() const {
  Lock lock(mutex_);
  return scanPointCount_;
}

void simulation_data::setScanPointCount(int32_t count) {
  Lock lock(mutex_);
  scanPointCount_ = count;
}

int32_t simulation_data::getScanPointsDone() const {
  Lock lock(mutex_);
  return scanPointsDone_;
}

void simulation_data::setScanPointsDone(int32_t count) {
  Lock lock(mutex_);
  scanPointsDone_ = count;
}

int32_t simulation_data::getScanPointsFailed() const {
  Lock lock(mutex_);
  return scanPointsFailed_;
}

void simulation_data::addScanPointsFailed(int32_t count, const std::string& reason) {
  Lock lock(mutex_);
  scanPointsFailed_ += count;
  // The first non-empty reason is kept; later reasons are dropped, but their counts still add.
  if (failureReason_.empty()) failureReason_ = reason;
}

std::string simulation_data::getFailureReason() const {
  Lock lock(mutex_);
  return failureReason_;
}

std::string simulation_data::failureReport() const {
  Lock lock(mutex_);
  if (scanPointsFailed_ == 0) return std::string();
  // Reports "unknown reason" when no call gave a reason.
  return std::to_string(scanPointsFailed_) + " of " + std::to_string(scanPointCount_) +
         " scan point(s) could not be calculated: " + (failureReason_.empty() ? "unknown reason" : failureReason_);
}

void simulation_data::setCoefficients(double backscatteredCoefficient, double secondaryYield) {
  Lock lock(mutex_);
  backscatteredCoefficient_ = backscatteredCoefficient;
  secondaryYield_ = secondaryYield;
}

double simulation_data::getBackscatteredCoefficient() const {
  Lock lock(mutex_);
  return backscatteredCoefficient_;
}

double simulation_data::getSecondaryYield() const {
  Lock lock(mutex_);
  return secondaryYield_;
}

const Region_Info* simulation_data::vacuum() { return vacuumRegion(); }

double simulation_data::computeMaximumElectronRange(double energy) const {
  // Uses the in-force sample's regions and the in-force options' distributions at the given
  // energy.
  return ::maximumElectronRange(energy, inForceSample_->regions, inForceOptions_->distributions);
}
