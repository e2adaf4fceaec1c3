#pragma once
// The handle of one simulation that front ends, the launcher and the file reader and
// writer hold: its record (data()) and its scan points. How the points are kept (in a
// swappable group served by the simulator's swap manager, or in a plain vector) is the
// business of simulation_impl<Policy>; everything that depends on it is virtual here,
// so code over simulations is compiled once for both.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Simulation/IntensityScanSource.h"
#include "Simulation/ScanPosition.h"
#include "Threads/SimulationState.h"
#include "Simulation/simulation_data.h"

class SwapHolder;
class SwapManager;
class ThreadableItemInterfaceCreator;
class scan_point;

// One scan point as the launcher hands it to a worker.
class ScanPointWork {
 public:
  virtual ~ScanPointWork() = default;
  // Brings the point into memory and holds it there until release(); waits for the
  // swap manager. Throws quivex_error (and holds nothing) when it cannot be read back.
  virtual scan_point* acquire() = 0;
  // Lets the point go without waiting; nothing when it is not held.
  virtual void release() = 0;
  // The point without holding it: only fields that never leave memory (state,
  // counters, position) may be read through it.
  virtual scan_point* point() const = 0;
};

class simulation_ : public IntensityScanSource {
 public:
  using ScanPointFunction = std::function<void(scan_point&)>;

  ~simulation_() override;
  simulation_(const simulation_&) = delete;
  simulation_& operator=(const simulation_&) = delete;

  simulation_data& data() { return *data_; }
  const simulation_data& data() const { return *data_; }

  // Forwards to the record.
  std::string getFileName() const { return data_->getFileName(); }
  void setFileName(const std::string& name) { data_->setFileName(name); }
  SimulationState getState() const { return data_->getState(); }
  void setState(SimulationState state) { data_->setState(state); }
  void applyDefinedSettings() { data_->applyDefinedSettings(); }
  quivex_error validate(std::string& detail, const OptionsRuntime* runtime = nullptr) {
    return data_->validate(detail, runtime);
  }
  void createScanPoints() { data_->createScanPoints(); }
  bool computeDiffusedEnergyMatrices(QuivexUIMessageInterface* ui) { return data_->computeDiffusedEnergyMatrices(ui); }

  // --- Depending on how the points are kept ---

  // True when the points live in a swappable group.
  virtual bool swapsScanPoints() const = 0;
  virtual std::size_t scanPointCount() const = 0;
  // Every point in creation order, each held in memory while fn runs. An exception of
  // fn, or a point that cannot be read back (quivex_error), ends the walk and passes on.
  virtual void forEachScanPoint(const ScanPointFunction& fn) = 0;
  // The same for writing results: a point whose contents cannot be read back (its swap
  // file damaged or gone) does not end the walk. fn gets an uncalculated point at its
  // position in its place, and a point that was done counts, once, as failed with the
  // reason, so that what was saved is not taken for a whole run.
  virtual void forEachScanPointToSave(const ScanPointFunction& fn) { forEachScanPoint(fn); }
  // Every point in creation order without bringing any into memory: fn may read only
  // what never leaves memory (state, counters, position, kept trajectories). Besides the
  // atomic state and counter and the position, what a worker writes is read under the
  // point's mutex, or of a point Done: it turns Done after its worker's last write.
  virtual void forEachScanPointUnlocked(const ScanPointFunction& fn) const = 0;
  // Takes ownership of point (owned by this simulation's record) and appends it. Waits
  // for the swap manager; must not be called with the record's mutex held.
  virtual void addScanPoint(scan_point* point) = 0;
  // addScanPoint for each point, in order, with one wait per batch (see ScanPointBatch,
  // through which createScanPoints and the file reader add theirs).
  virtual void addScanPoints(std::vector<std::unique_ptr<scan_point>> points);
  // Deletes every point, first created first (swapped-out ones are read back and their
  // files deleted first). Waits for the swap manager and for diffused calculations of
  // the points; must not be called with the record's mutex held.
  virtual void removeAllScanPoints() = 0;
  // One handle per point, in creation order; the handles must not outlive the points.
  virtual std::vector<std::unique_ptr<ScanPointWork>> scanPointWork() = 0;
  // The address of the swap manager pointer the points are served by; null when they
  // are never swapped.
  virtual SwapManager** swapManagerReference() const = 0;

  // A deep copy with the same way of keeping points: the record as
  // simulation_data::copyRecordFrom makes it, each point through copyScanPoint
  // (ScanPointCopy.h), then the source's counters, coefficients and state. The caller
  // owns it. Waits for the swap manager.
  virtual simulation_* clone() const = 0;

  // IntensityScanSource
  const simulation_options& inForceOptions() const override { return data_->inForceOptions(); }
  std::vector<scan_point*> scanPoints() override;
  bool hasSwapManager() const override { return swapManagerReference() != nullptr; }

 protected:
  explicit simulation_(ThreadableItemInterfaceCreator* creator);

 private:
  std::unique_ptr<simulation_data> data_;
};

// Back to a simulation that never ran, as a new run (GUI) or a cleared console entry
// needs it: no scan points (one waiting request to the swap manager each), empty
// energy matrices, state not started, zero counters. The positions stay, so that a
// next run covers the same scan; what was defined or saved is not touched. Must not
// be called with the record's mutex held.
void resetForNewRun(simulation_& simulation);

// A new simulation keeping its points in holder's swappable group, or in a plain
// vector when holder is null. The caller owns it; holder and creator must outlive it.
simulation_* newSimulationHandle(SwapHolder* holder, ThreadableItemInterfaceCreator* creator);
