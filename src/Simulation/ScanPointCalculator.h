#pragma once
// Computes every electron of one scan point and turns the trajectories into the
// point's results: counts and coefficients, distributions, deposits per region and in
// the energy matrix, dark-field detector counts and the trajectories kept for display.
// Lives on a worker's stack for one point.

#include <boost/any.hpp>
#include <cstdint>
#include <functional>
#include <memory>

#include "Simulation/IDepositedEnergySink.h"
#include "Threads/IExecutable.h"

class EnergyMatrixCalculator;
class IRandomNumberGenerator;
class OptionsRuntime;
class QuivexUIMessageInterface;
class TrajectoryContext;
class scan_point;
class simulation_data;
class simulation_options;
struct electron_trajectory;

class ScanPointCalculator : public IExecutable, public IDepositedEnergySink {
 public:
  // Time a worker sleeps between two looks at a paused simulation.
  static constexpr int kPausePollMilliseconds = 333;
  // Electrons of the pre-run that measures how far electrons go.
  static constexpr int kExtentElectrons = 20;

  // Workers of every simulation now held in a pause, before their next electron:
  // how a caller knows that a pause has taken hold.
  static int pausedWorkerCount();

  // Where a worker may be held by a test: before a completed point's distributions are
  // released, and after the run has counted the point, before the worker lets it go.
  enum class PointHold { BeforeRelease, Counted };
  using HoldFunction = std::function<void(PointHold, scan_point&)>;
  // Called on the worker at each of those places, until replaced by an empty function.
  static void setHoldForTesting(HoldFunction hold);

  // point is not owned and must be held in memory for the whole calculation.
  explicit ScanPointCalculator(scan_point* point);
  ~ScanPointCalculator() override;
  ScanPointCalculator(const ScanPointCalculator&) = delete;
  ScanPointCalculator& operator=(const ScanPointCalculator&) = delete;

  // param holds a process_simulation_param (else boost::bad_any_cast). Returns
  // calculate's result.
  int execute(boost::any param) override;
  // The whole point: 2 when every electron was done (the point is merged into the
  // record, then Done once nothing of it changes any more, reported with passMsg(1)
  // when ui is not null, and last counted done by the record), 0 when the
  // simulation left the running state (the point is New again, nothing merged).
  int calculate(simulation_data& record, const OptionsRuntime& runtime, QuivexUIMessageInterface* ui);

  // --- The steps, in the order calculate runs them ---

  // Energy, region deposits, electron count, detector reset, extents, graphs and
  // matrices of the point; then the point has results.
  void prepareResults(TrajectoryContext& context, simulation_data& record);
  // Twenty electrons from the context's generator that count nowhere: depth extent
  // := 1.5 max z, radial extent := 1.5 sqrt(max x^2 + max y^2), over points in
  // material.
  void measureExtent(TrajectoryContext& context);
  void updateDepthExtent(const electron_trajectory& trajectory, const simulation_options& options);
  // Backscattered, secondary or transmitted counting and the sensor signal.
  void countExit(const simulation_options& options, IRandomNumberGenerator& generator, electron_trajectory& trajectory);
  void accumulateDistributions(const simulation_options& options, const electron_trajectory& trajectory);
  // The primary's energy loss along its path into the point's energy matrix.
  void depositPrimaryEnergy(const electron_trajectory& trajectory);
  void normaliseDistributions(const simulation_options& options);
  // Per unit area of each ring; nothing without a backscattered electron.
  void normaliseSurfaceRadius();
  void normaliseEnergyMatrix();
  // Graphs keep their settings without bins; both matrices go.
  void releasePointDistributions(const simulation_options& options);

  // IDepositedEnergySink: into the point's deposit of that region, if it has one.
  void addDepositedEnergy(int32_t regionId, double energy) override;
  double* regionTotal(int32_t regionId) override;

  scan_point& point() { return *point_; }
  EnergyMatrixCalculator* energyDepositCalculator() const { return energyDepositCalculator_.get(); }

 private:
  // The same, given the largest z of the trajectory's points in material (found once
  // per electron for both).
  void updateDepthExtent(double deepest, const simulation_options& options);
  void accumulateDistributions(const simulation_options& options, const electron_trajectory& trajectory,
                               double deepest);

  // After a calculation that threw: the point's trajectories, distributions and
  // matrices are freed and it is new again (a point already done stays as it is).
  void discardResults();
  static void holdForTesting(PointHold where, scan_point& point);

  scan_point* point_;
  std::unique_ptr<EnergyMatrixCalculator> energyDepositCalculator_;
};

