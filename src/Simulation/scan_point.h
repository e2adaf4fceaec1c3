#pragma once
// One beam position of a simulation with everything computed for it: counts and
// coefficients, distributions and energy matrices, dark-field detector data,
// deposited energy per region and the trajectories kept for display.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <mutex>
#include <vector>

#include "Results/electron_trajectory.h"
#include "Results/scan_point_results.h"
#include "Threads/DiffusionGate.h"

class QuivexUIMessageInterface;
class ScanPointOwner;

enum ScanPointState : int32_t { ScanPointNew = 0, ScanPointRunning = 1, ScanPointDone = 2 };

class scan_point {
 public:
  // Bytes a point counts for besides its results and kept trajectories.
  static constexpr int64_t kBaseMemorySize = 432;

  scan_point(double x, double y, double z, ScanPointOwner* owner);
  // Waits for a diffused calculation of the point to end first.
  virtual ~scan_point();
  scan_point(const scan_point&) = delete;
  scan_point& operator=(const scan_point&) = delete;

  int64_t memorySize() const;
  // Deletes the kept trajectories and gives back the list's own memory.
  void deleteKeptTrajectories();

  void computeCoefficients();
  double absorbedEnergy() const;
  double absorbedEnergyPerElectron() const;

  // Strict accessors throw {16, ""} when kept angles must be recounted first; the
  // updating ones recount and recompute the coefficients.
  double transmittedCoefficientStrict() const;
  double detectedCoefficientStrict() const;
  double transmittedCountStrict() const;
  double detectedCountStrict() const;
  double transmittedCoefficient();
  double detectedCoefficient();
  double transmittedCount();
  double detectedCount();

  // Starts a new diffused calculation when the point's diffused matrix needs one
  // (waiting for an earlier one of this point first); returns the matrix.
  DiffusedEnergyMatrix* computeDiffusedEnergyMatrix(QuivexUIMessageInterface* ui);

  // Swap hooks. canSwapOutResults: not under calculation (neither the point's
  // mutex nor its diffusion gate busy), results prepared and something bulky held.
  bool canSwapOutResults();
  // Writes the energy-matrix cells, the diffused block and the detector block
  // without freeing anything; throws {15, ""} when there is nothing to swap out.
  void writeSwapData(std::ostream& out);
  // Frees what writeSwapData wrote (matrix cells, kept angles, histogram); returns
  // the new memory size.
  int64_t releaseSwapData();
  // writeSwapData, a flushed-stream check (throws {3, ...} and frees nothing on a
  // failed write), then releaseSwapData.
  int64_t swapOutResults(std::ostream& out);
  // Reads back what writeSwapData wrote; a short or damaged stream throws
  // quivex_error (10 or 11). The detector's counted window stays as it was in memory.
  int64_t swapInResults(std::istream& in);

  std::vector<electron_trajectory*> keptTrajectories;  // owned
  scan_point_results results;
  double position[3] = {0.0, 0.0, 0.0};
  double energy = 0.0;
  double depthExtent = 0.0;
  double radialExtent = 0.0;
  int32_t electronCount = 0;
  // Read without the point's mutex by the threads that report progress and collect
  // finished points while a worker updates them, hence atomic; the block holds them as
  // plain int32 fields.
  std::atomic<int32_t> state{ScanPointNew};
  std::atomic<int32_t> electronsDone{0};
  bool hasResults = false;
  mutable std::recursive_mutex mutex;
  DiffusionGate diffusionGate;
  ScanPointOwner* owner;

 private:
  // Whether the detected values must be recounted before they can be returned.
  bool adfNeedsRecount() const;
  void updateADF();
};
