/*
 * Runs the electrons of one scan point and turns them into its results. execute unpacks the
 * parameters and calls calculate. calculate locks the point and prepares empty results: region
 * deposits, the ADF histogram, the extents, the graphs and the energy matrices. It then follows
 * each primary electron and every secondary left pending, counting each exit and adding it to the
 * distributions. After the last electron, the coefficients are computed, the distributions
 * normalised and merged into the simulation record, and the per-point distributions released
 * unless they are kept. The point is marked done last. A failure discards the point's unfinished
 * results before the exception goes on.
 */
#include "Simulation/ScanPointCalculator.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "Base/Constants.h"
#include "Options/OptionsRuntime.h"
#include "Options/simulation_options.h"
#include "Results/DistributionRecorders.h"
#include "Results/EnergyFilter.h"
#include "Results/EnergyMatrixCalculator.h"
#include "Results/electron_trajectory.h"
#include "Simulation/ElectronTransport.h"
#include "Threads/QuivexUIMessageInterface.h"
#include "Simulation/RecordedTrajectoryOf.h"
#include "Simulation/TrajectoryContext.h"
#include "Simulation/process_simulation_param.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "Simulation/simulation_data.h"

namespace {

// Counts the workers of every calculator that are sleeping in a pause; pausedWorkerCount reads it.
std::atomic<int> pausedWorkers{0};

// Guards the hold function, which can be swapped while workers call it.
std::mutex holdMutex;
// Lets holdForTesting return without taking the lock when no hold is set.
std::atomic<bool> holdSet{false};
ScanPointCalculator::HoldFunction& holdFunction() {
  static ScanPointCalculator::HoldFunction hold;
  return hold;
}

// The extents are 1.5 times the furthest reach, both in measureExtent and in updateDepthExtent.
constexpr double kExtentFactor = 1.5;

// A point counts as in material when it has a region and that region has elements.
bool inMaterial(const trajectory_collision& point) { return point.region && !point.region->elements.empty(); }

// The largest z of the points inside material, 0 when there is none.
double deepestMaterialZ(const electron_trajectory& trajectory) {
  const auto& points = trajectory.collisions;
  size_t n = 0;
  while (n < points.size() && !inMaterial(*points[n])) ++n;
  if (n == points.size()) return 0.0;
  double deepest = points[n]->z;
  // Most points lie no deeper than the deepest so far: their region is not looked at.
  for (++n; n < points.size(); ++n) {
    const trajectory_collision& point = *points[n];
    if (point.z > deepest && inMaterial(point)) deepest = point.z;
  }
  return deepest;
}

// The polar angle of the exit direction from +z, radians.
double exitAngle(const electron_trajectory& trajectory) {
  // atan2 of the transverse length over w gives 0 straight along +z, π/2 sideways and π straight
  // back; u = 1, v = 0, w = 1 gives π/4.
  return std::atan2(std::sqrt(trajectory.u * trajectory.u + trajectory.v * trajectory.v), trajectory.w);
}

Vector3 positionOf(const scan_point& point) { return Vector3(point.position[0], point.position[1], point.position[2]); }

bool keepsDetectedAngle(const simulation_options& options) { return options.advBackSet.useSensor != 0; }

// How much of an electron leaving at its last point in its last direction the
// backscattered-electron sensor sees.
double exitSensorEfficiency(const OptionsAdvBackSet& sensor, const electron_trajectory& trajectory) {
  // Needs at least one point; countExit and accumulateDistributions check for that before they
  // call.
  const trajectory_collision& last = *trajectory.collisions.back();
  const double u = trajectory.u, v = trajectory.v, w = trajectory.w;
  // x and y of the last point are divided by 1e6 before the sensor lookup. The two angles passed
  // are the absolute elevation from the xy plane and the absolute atan of v over u.
  return sensorEfficiency(sensor.sensorMatrix, last.x / 1000000.0, last.y / 1000000.0, u, v,
                          std::fabs(std::atan(w / std::sqrt(u * u + v * v))), std::fabs(std::atan(v / u)),
                          sensor.matrixDivisionX, sensor.matrixDivisionY, sensor.workingDistance);
}

}  // namespace

ScanPointCalculator::ScanPointCalculator(scan_point* point) : point_(point) {}

ScanPointCalculator::~ScanPointCalculator() = default;

int ScanPointCalculator::execute(boost::any param) {
  // any_cast throws when the parameter is of another type; that throw comes before the try, so the
  // point is left untouched.
  const process_simulation_param parameters = boost::any_cast<process_simulation_param>(param);
  try {
    if (parameters.runtime) return calculate(parameters.simulation->data(), *parameters.runtime, parameters.ui);
    // Built once: building the defaults logs them, which per point flooded the log of large scans.
    static const OptionsRuntime defaults;
    return calculate(parameters.simulation->data(), defaults, parameters.ui);
  } catch (...) {
    // Most often the memory ran out: what the point holds goes at once, or the rest of
    // the program (the report of the failure included) finds none either.
    discardResults();
    // The same exception goes on to the caller once the results are gone.
    throw;
  }
}

void ScanPointCalculator::discardResults() {
  scan_point& point = *point_;
  // Takes the point's lock, so nothing reads the point while it is being emptied.
  std::lock_guard<std::recursive_mutex> pointLock(point.mutex);
  energyDepositCalculator_.reset();
  // A finished point keeps its results; only the energy calculator is dropped.
  if (point.state == ScanPointDone) return;
  point.deleteKeptTrajectories();
  point.results.clear();
  point.hasResults = false;
  point.electronsDone = 0;
  point.state = ScanPointNew;
}

int ScanPointCalculator::pausedWorkerCount() { return pausedWorkers.load(); }

// Setting an empty function turns the holds off again, and holdSet follows it.
void ScanPointCalculator::setHoldForTesting(HoldFunction hold) {
  std::lock_guard<std::mutex> lock(holdMutex);
  holdFunction() = std::move(hold);
  holdSet = static_cast<bool>(holdFunction());
}

void ScanPointCalculator::holdForTesting(PointHold where, scan_point& point) {
  // The relaxed read is only a fast exit. The function is copied under the lock and called outside
  // it, so a hold that blocks does not block setHoldForTesting.
  if (!holdSet.load(std::memory_order_relaxed)) return;
  HoldFunction hold;
  {
    std::lock_guard<std::mutex> lock(holdMutex);
    hold = holdFunction();
  }
  if (hold) hold(where, point);
}

int ScanPointCalculator::calculate(simulation_data& record, const OptionsRuntime& runtime,
                                   QuivexUIMessageInterface* ui) {
  scan_point& point = *point_;
  // Held for the point's whole run: anyone else who locks the point waits until it finishes or
  // stops.
  std::lock_guard<std::recursive_mutex> pointLock(point.mutex);
  const simulation_options& options = record.inForceOptions();
  TrajectoryContext context;
  context.configure(runtime, options, record.inForceSample());
  prepareResults(context, record);
  point.state = ScanPointRunning;

  const bool perPointData = options.microscope.keepPointDistributions != 0;
  const int32_t keepMode = runtime.keepTrajectoriesMode;
  const int32_t displayed = runtime.displayedTrajectories;
  const Vector3 position = positionOf(point);
  const int32_t count = point.electronCount;
  const bool needsDepth =
      options.distributions.maximumRangeMode == RangeSimulated || options.distributions.maximumDepth.enabled;

  PendingSecondaries pending;
  std::unique_ptr<electron_trajectory> current;
  int32_t i = 0;
  // With no electrons requested the loop is skipped, and the point finishes with empty
  // distributions.
  if (count >= 1) {
    do {
      SimulationState state = record.getState();
      // Polled every kPausePollMilliseconds; the worker counts as paused for as long as it waits.
      if (state == SimulationPaused) {
        ++pausedWorkers;
        while (state == SimulationPaused) {
          std::this_thread::sleep_for(std::chrono::milliseconds(kPausePollMilliseconds));
          state = record.getState();
        }
        --pausedWorkers;
      }
      // Any state other than running ends the point as new. A return of 0 tells the caller the
      // point did not finish.
      if (state != SimulationRunning) {
        // What was accumulated stays as it is; nothing is normalised, merged or reported.
        point.state = ScanPointNew;
        return 0;
      }

      bool secondary = false;
      if (!pending.empty()) {
        // The pending secondary runs in this pass. This --i and the ++i below leave the count of
        // primaries unchanged, and the loop goes on while secondaries wait.
        --i;  // a secondary electron is not one of the requested electrons
        current = std::move(pending.back());
        pending.pop_back();
        secondary = true;
      } else {
        // The previous trajectory object is reset and reused only when it was neither kept nor a
        // secondary; in both of those cases current is empty by now, so a new one is made.
        if (current) {
          current->clearCollisions();
          current->flags = 0;
          current->u = current->v = current->w = 0.0;
          current->order = 1;
        } else {
          current = std::make_unique<electron_trajectory>();
        }
        emitPrimaryElectron(position, point.energy, *current, context);
        ++point.electronsDone;
      }

      // Decided before the run: the primary already counts in electronsDone.
      bool keep = false;
      if (keepMode == KeepAll) {
        keep = true;
      } else if (keepMode == KeepDisplayedOnly) {
        // electronsDone already counts this primary. With per-point data and displayed 3,
        // primaries 1 and 2 pass and the third does not; secondaries are judged by the same count.
        // Otherwise the count is of the trajectories the whole record keeps.
        keep = perPointData ? point.electronsDone.load() < displayed : record.getNbTrajectoriesKept() < displayed;
      }

      // runTrajectory may push secondaries into pending; they run in the passes that follow.
      runTrajectory(context, this, *current, &pending);
      // Worked out once and shared by the depth extent and the distributions.
      const double deepest = needsDepth ? deepestMaterialZ(*current) : 0.0;
      updateDepthExtent(deepest, options);
      countExit(options, context.random(), *current);
      accumulateDistributions(options, *current, deepest);

      if (keep) {
        electron_trajectory* kept = current.get();
        // Ownership passes to the record only when it takes the trajectory; otherwise current
        // keeps it, for reuse or reset.
        if (record.keepTrajectory(point.keptTrajectories, kept)) static_cast<void>(current.release());
      }
      // A secondary's object is never reused for the next primary.
      if (secondary) current.reset();
      ++i;
    } while (i < count || !pending.empty());
  }

  current.reset();
  pending.clear();
  point.computeCoefficients();
  normaliseDistributions(options);
  // Merged into the record while the point's distributions still exist; they are released only
  // afterwards.
  record.addScanPointResults(point);
  holdForTesting(PointHold::BeforeRelease, point);
  // Without per-point data, only the record's merged distributions are left.
  if (!perPointData) releasePointDistributions(options);
  energyDepositCalculator_.reset();
  // Done only once nothing of the point changes any more: whoever goes by its state (a
  // display, the memory judgement, the total's diffusion) reads it while this worker
  // goes on to its next point. The run counts it last, after the message.
  point.state = ScanPointDone;
  if (ui) ui->passMsg(PassMsgStateChanged);
  record.countScanPointDone();
  holdForTesting(PointHold::Counted, point);
  // 2 tells the caller the point finished, as against the 0 of a point that stopped.
  return 2;
}

void ScanPointCalculator::prepareResults(TrajectoryContext& context, simulation_data& record) {
  scan_point& point = *point_;
  scan_point_results& results = point.results;
  simulation_options& options = record.inForceOptions();
  // The point always takes the record's beam energy.
  point.energy = record.beamEnergy;
  for (const auto& entry : record.inForceSample().regions) {
    const int32_t id = entry.first;
    // A zero deposit for each region of the sample, so that addDepositedEnergy finds every id;
    // emplace leaves an entry that is already there.
    results.regionDeposits.emplace(id, RegionDeposit{id, 0.0, 0.0});
  }
  // With noise simulated, the count is worked out for each point; otherwise it is the fixed count
  // from the options.
  point.electronCount = options.microscope.simulateNoise == 1 ? computeNumberOfElectrons(options, context)
                                                               : options.microscope.electronCount;
  results.adfDetector.resetAll();
  results.adfDetector.sizeHistogram(options.adf);

  OptionsDistributions& distributions = options.distributions;
  const int32_t rangeMode = distributions.maximumRangeMode;
  // The simulated and fixed range modes measure the reach with trial electrons; the other modes
  // give both extents the record's maximum range.
  if (rangeMode == RangeSimulated || rangeMode == RangeFixed) {
    measureExtent(context);
  } else {
    point.depthExtent = point.radialExtent = record.maximumElectronRange;
  }
  results.energyMatrix.reset();
  results.diffusedEnergyMatrix.reset();

  // In "Fixed" mode the range is written back into the shared options: every worker
  // reads and writes it under the record's mutex (scan point, then record).
  auto makeGraphs = [&](DistributionRange& range, double defaultMaximum, ClonePtr<GraphData>& first,
                        const char* firstTitle, const char* xLabel, const char* firstYLabel, ClonePtr<GraphData>* second,
                        const char* secondTitle, const char* secondYLabel) {
    double minimum = 0.0, maximum = 0.0;
    int32_t divisions = 0, logarithmic = 0;
    {
      std::lock_guard<std::recursive_mutex> lock(record.recordMutex());
      computeDistributionRange(range, rangeMode, defaultMaximum, minimum, maximum);
      // A negative division count gives 0 bins.
      divisions = std::max(range.divisions, 0);
      logarithmic = range.logarithmic;
    }
    const auto bins = static_cast<unsigned>(divisions);
    first.reset(new GraphData(bins, logarithmic, 0, firstTitle, xLabel, firstYLabel, minimum, maximum));
    // The second graph shares the first graph's bins, scale and range.
    if (second) second->reset(new GraphData(bins, logarithmic, 0, secondTitle, xLabel, secondYLabel, minimum, maximum));
  };

  if (distributions.maximumDepth.enabled) {
    // Each distribution passes its own default maximum: the depth extent here, the beam energy for
    // energies, the radial extent for radii and 90 degrees for angles.
    makeGraphs(distributions.maximumDepth, point.depthExtent, results.zMax, "Z Max", "Depth (nm)", "Hits (Normalized)",
               &results.zMaxBackscattered, "Z Max Backscattered", "Hits (Normalized)");
  }
  if (distributions.backscatteredEnergy.enabled) {
    makeGraphs(distributions.backscatteredEnergy, point.energy, results.backscatteredEnergy, "Backscattered Energy",
               "Energy (KeV)", "Hits (Normalized)", nullptr, nullptr, nullptr);
  }
  if (distributions.transmittedEnergy.enabled) {
    makeGraphs(distributions.transmittedEnergy, point.energy, results.transmittedEnergy, "Transmitted Energy",
               "Energy (KeV)", "Hits (Normalized)", nullptr, nullptr, nullptr);
  }
  if (distributions.backscatteredRadius.enabled) {
    makeGraphs(distributions.backscatteredRadius, point.radialExtent, results.surfaceRadius, "Surface Radius of BE",
               "Radius (nm)", "Hits (Normalized) / nm\xC2\xB2", &results.surfaceRadiusEnergy,
               "Energy of Surface Radius of BE", "KeV / nm\xC2\xB2");
  }
  if (distributions.backscatteredAngle.enabled) {
    // The detected-angle graph is made only when the sensor is in use.
    makeGraphs(distributions.backscatteredAngle, 90.0, results.backscatteredAngle, "Backscattered Angle",
               "Angle (degree)", "Hits (Normalized)",
               keepsDetectedAngle(options) ? &results.detectedBackscatteredAngle : nullptr,
               "Detected Backscattered Angle", "Hits (Normalized)");
  }

  if (distributions.energyByPositionEnabled) {
    results.maxEnergyDensity = 0.0;
    results.energyMatrix.reset(new EnergyMatrix(options, point.position[0], point.position[1], point.position[2]));
    results.diffusedEnergyMatrix.reset(
        new DiffusedEnergyMatrix(options, point.position[0], point.position[1], point.position[2]));
    // Deposits the primary trajectories into the matrix just made, and lasts until the point ends
    // or is discarded.
    energyDepositCalculator_ = std::make_unique<EnergyMatrixCalculator>(*results.energyMatrix);
  }
  point.hasResults = true;
}

void ScanPointCalculator::measureExtent(TrajectoryContext& context) {
  scan_point& point = *point_;
  const Vector3 position = positionOf(point);
  double mx = 0.0, my = 0.0, mz = 0.0;
  // kExtentElectrons trial electrons, each starting in vacuum at the point's energy with its first
  // point marked for recalculation; runExtentTrajectory updates mx, my and mz, from which the
  // extents are taken.
  for (int n = 0; n < kExtentElectrons; ++n) {
    electron_trajectory trajectory;
    auto* first = new trajectory_collision();
    first->type = CollisionKind::Recalc;
    trajectory.collisions.push_back(first);
    trajectory.flags = 0;
    initPrimaryElectron(context, position, *first, trajectory);
    first->energy = point.energy;
    first->region = context.vacuum;
    first->segmentLength = TrajectoryContext::kVacuumSegmentLength;
    runExtentTrajectory(context, trajectory, mx, my, mz);
  }
  // E.g. mz = 200, mx = 30 and my = 40 give a depth extent of 300 and a radial extent of 1.5 × 50
  // = 75.
  point.depthExtent = kExtentFactor * mz;
  point.radialExtent = kExtentFactor * std::sqrt(mx * mx + my * my);
}

void ScanPointCalculator::updateDepthExtent(const electron_trajectory& trajectory, const simulation_options& options) {
  updateDepthExtent(deepestMaterialZ(trajectory), options);
}

void ScanPointCalculator::updateDepthExtent(double deepest, const simulation_options& options) {
  // Only in simulated-range mode, and it only grows: the depth extent ends at least 1.5 times the
  // deepest point seen.
  if (options.distributions.maximumRangeMode == RangeSimulated && point_->depthExtent < kExtentFactor * deepest)
    point_->depthExtent = kExtentFactor * deepest;
}

void ScanPointCalculator::countExit(const simulation_options& options, IRandomNumberGenerator& generator,
                                    electron_trajectory& trajectory) {
  // A trajectory without points is not counted.
  if (trajectory.collisions.empty()) return;
  scan_point_results& results = point_->results;
  const double energy = trajectory.collisions.back()->energy;

  if (trajectory.flags & TrajectoryBackscattered) {
    // With secondary generation on, a backscattered electron below the minimum energy counts as a
    // secondary, not as backscattered.
    if (options.microscope.generateSecondaryElectrons && options.physicModel.minimumElectronEnergy > energy) {
      ++results.secondaryCount;
      return;
    }
    ++results.backscatteredCount;
    const OptionsAdvBackSet& sensor = options.advBackSet;
    if (!sensor.useSensor) return;
    const double efficiency = exitSensorEfficiency(sensor, trajectory);
    if (!sensor.filterByEnergy) {
      // Without the energy filter, the signal adds the efficiency itself.
      results.sensorSignal += efficiency;
      return;
    }
    // The filter interpolates by the fraction between its table entries; the same
    // helper weights the detected-angle distribution.
    const std::optional<double> transmission = energyFilterTransmission(sensor, energy * efficiency);
    // An energy for which the filter gives no transmission adds nothing.
    if (transmission) results.sensorSignal += efficiency * *transmission;
  } else if (trajectory.flags & TrajectoryTransmitted) {
    // Transmitted electrons go to the ADF detector by their exit angle; a hit marks the trajectory
    // as detected.
    if (results.adfDetector.record(options.adf, generator, exitAngle(trajectory)))
      trajectory.flags |= TrajectoryDetected;
  }
}

void ScanPointCalculator::accumulateDistributions(const simulation_options& options,
                                                  const electron_trajectory& trajectory) {
  accumulateDistributions(options, trajectory,
                          options.distributions.maximumDepth.enabled ? deepestMaterialZ(trajectory) : 0.0);
}

void ScanPointCalculator::accumulateDistributions(const simulation_options& options,
                                                  const electron_trajectory& trajectory, double deepest) {
  scan_point_results& results = point_->results;
  const OptionsDistributions& distributions = options.distributions;
  // In degrees, for the angle distributions.
  const double angle = exitAngle(trajectory) * PhysicsConstants::kRadianInDegrees;
  const bool backscattered = (trajectory.flags & TrajectoryBackscattered) != 0;
  const bool transmitted = (trajectory.flags & TrajectoryTransmitted) != 0;
  const double energy = trajectory.collisions.empty() ? 0.0 : trajectory.collisions.back()->energy;

  if (distributions.maximumDepth.enabled) {
    // Backscattered electrons go into their own depth graph; a graph the point lacks is skipped.
    GraphData* graph = backscattered ? results.zMaxBackscattered.get() : results.zMax.get();
    if (graph) graph->add(deepest, 1.0);
  }
  if (distributions.backscatteredEnergy.enabled && backscattered && results.backscatteredEnergy)
    results.backscatteredEnergy->add(energy, 1.0);
  if (distributions.transmittedEnergy.enabled && transmitted && results.transmittedEnergy)
    results.transmittedEnergy->add(energy, 1.0);

  const bool needsRecord = distributions.backscatteredRadius.enabled || distributions.backscatteredAngle.enabled;
  if (needsRecord) {
    // Built once and shared by the radius and angle recorders.
    const RecordedTrajectory recorded = recordedTrajectoryOf(trajectory);
    if (distributions.backscatteredRadius.enabled)
      recordSurfaceRadius(results.surfaceRadius.get(), results.surfaceRadiusEnergy.get(), recorded);
    if (distributions.backscatteredAngle.enabled) {
      // The detected entries carry what the sensor sees of the electron, as the
      // sensor signal counts it.
      const double weight = backscattered && options.advBackSet.useSensor && !trajectory.collisions.empty()
                                ? exitSensorEfficiency(options.advBackSet, trajectory)
                                : 0.0;
      recordBackscatterAngle(recorded, angle, weight, results.backscatteredAngle.get(),
                             results.detectedBackscatteredAngle.get(), options.advBackSet);
    }
  }
  // Only primaries, of order 1, deposit into the energy matrix.
  if (distributions.energyByPositionEnabled && trajectory.order == 1) depositPrimaryEnergy(trajectory);
}

void ScanPointCalculator::depositPrimaryEnergy(const electron_trajectory& trajectory) {
  if (!energyDepositCalculator_) return;
  energyDepositCalculator_->depositTrajectory(trajectory);
}

void ScanPointCalculator::normaliseDistributions(const simulation_options& options) {
  scan_point_results& results = point_->results;
  const OptionsDistributions& distributions = options.distributions;
  auto normalise = [](ClonePtr<GraphData>& graph) {
    if (graph) graph->normalise();
  };
  if (distributions.maximumDepth.enabled) {
    normalise(results.zMax);
    normalise(results.zMaxBackscattered);
  }
  if (distributions.backscatteredEnergy.enabled) normalise(results.backscatteredEnergy);
  if (distributions.transmittedEnergy.enabled) normalise(results.transmittedEnergy);
  if (distributions.backscatteredRadius.enabled) normaliseSurfaceRadius();
  if (distributions.backscatteredAngle.enabled) {
    normalise(results.backscatteredAngle);
    if (keepsDetectedAngle(options)) normalise(results.detectedBackscatteredAngle);
  }
  // The matrix is normalised only when this run made its calculator, which is to say a matrix of
  // its own.
  if (distributions.energyByPositionEnabled && energyDepositCalculator_) normaliseEnergyMatrix();
}

void ScanPointCalculator::normaliseSurfaceRadius() {
  scan_point_results& results = point_->results;
  GraphData* radius = results.surfaceRadius.get();
  GraphData* energy = results.surfaceRadiusEnergy.get();
  if (!radius || !energy) return;
  const unsigned n = radius->size();
  const double count = results.backscatteredCount;
  // Without a backscattered electron the (empty) bins stay 0 rather than 0/0.
  if (n < 2 || count == 0.0) return;
  double previous = 0.0;
  unsigned start = 0;
  // A first bin at radius 0 has no ring: its contents join the second bin's, over the disc up to
  // the second position. E.g. p1 = 2 divides bins 0 and 1 together by 4π × count, and bin 0
  // becomes 0.
  if (radius->getBinPosition(0) == 0.0) {
    const double p1 = radius->getBinPosition(1);
    const double area = PhysicsConstants::kPi * p1 * p1;
    for (GraphData* graph : {radius, energy}) {
      graph->at(1) = (graph->at(0) + graph->at(1)) / (area * count);
      graph->at(0) = 0.0;
    }
    previous = area;
    start = 2;
  }
  // Each further bin is divided by the area of its ring since the previous position, times the
  // backscattered count: positions 2 and 4 give π(16 − 4) = 12π.
  for (unsigned i = start; i < n; ++i) {
    const double p = radius->getBinPosition(i);
    const double area = PhysicsConstants::kPi * p * p;
    const double divisor = (area - previous) * count;
    radius->at(i) /= divisor;
    energy->at(i) /= divisor;
    previous = area;
  }
}

void ScanPointCalculator::normaliseEnergyMatrix() {
  scan_point_results& results = point_->results;
  const int32_t done = point_->electronsDone;
  // With no electrons done or no matrix, the voxels and maxEnergyDensity stay as they are.
  if (done == 0 || !results.energyMatrix) return;
  for (double& value : results.energyMatrix->voxels.values) {
    // Per electron; the peak is found along the way, starting from the 0 that prepareResults set.
    value /= done;
    results.maxEnergyDensity = std::max(results.maxEnergyDensity, value);
  }
}

void ScanPointCalculator::releasePointDistributions(const simulation_options& options) {
  scan_point_results& results = point_->results;
  const OptionsDistributions& distributions = options.distributions;
  auto release = [](ClonePtr<GraphData>& graph) {
    if (graph) graph->release();
  };
  if (distributions.maximumDepth.enabled) {
    release(results.zMax);
    release(results.zMaxBackscattered);
  }
  if (distributions.backscatteredEnergy.enabled) release(results.backscatteredEnergy);
  if (distributions.transmittedEnergy.enabled) release(results.transmittedEnergy);
  if (distributions.backscatteredRadius.enabled) {
    release(results.surfaceRadius);
    release(results.surfaceRadiusEnergy);
  }
  if (distributions.backscatteredAngle.enabled) {
    release(results.backscatteredAngle);
    if (keepsDetectedAngle(options)) release(results.detectedBackscatteredAngle);
  }
  if (distributions.energyByPositionEnabled) {
    // The matrices are cleared and then reset, so the point holds none afterwards.
    if (results.energyMatrix) results.energyMatrix->clear();
    results.energyMatrix.reset();
    if (results.diffusedEnergyMatrix) results.diffusedEnergyMatrix->clear();
    results.diffusedEnergyMatrix.reset();
  }
}

// Null for a region id with no deposit entry.
double* ScanPointCalculator::regionTotal(int32_t regionId) {
  auto& deposits = point_->results.regionDeposits;
  const auto it = deposits.find(regionId);
  return it == deposits.end() ? nullptr : &it->second.energy;
}

void ScanPointCalculator::addDepositedEnergy(int32_t regionId, double energy) {
  // Energy for a region without an entry is dropped.
  if (double* total = regionTotal(regionId)) *total += energy;
}
