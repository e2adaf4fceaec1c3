#pragma once
// Estimates of the memory a simulation holds and a run of it will take, for commands
// that are about to copy it many times or to run it and must refuse first when that
// cannot fit.

#include <cstddef>
#include <cstdint>

class OptionsRuntime;
class quivex_sample;
class simulation_;
struct electron_trajectory;

// Bytes a sample holds: its objects (a mesh with its triangles), its regions, and the
// oct-tree's triangles and cells.
std::int64_t estimateSampleBytes(const quivex_sample& sample);

// Bytes a deep copy of the simulation (simulation_::clone) takes: both options, both
// samples, both position lists, the simulation-wide results, and every scan point
// with its results, distributions, matrices and kept trajectories, as far as they
// are in memory (a swapped-out point counts for what it keeps in memory). Walks the
// samples' trees and the points once; no point is brought into memory. Each point is
// read under its lock, so not for a running or paused simulation (a paused worker
// sleeps holding its point).
std::int64_t estimateCopyBytes(const simulation_& simulation);

// Bytes of results the simulation holds now: its scan points with their distributions,
// matrices and kept trajectories, and its own energy matrices. A new run frees them
// before it makes its own. Each point is read under its lock, as estimateCopyBytes.
std::int64_t estimateResultsBytes(const simulation_& simulation);

// Bytes a kept trajectory holds: its record, its list of points and every point.
std::int64_t keptTrajectoryBytes(const electron_trajectory& trajectory);

// Points a kept trajectory is counted at before its run: what an electron of that beam
// energy (keV) makes in a bulk sample with the default models, about 6 and 18 more a
// keV (bulk copper: 22 at 1 keV, 100 at 5, 398 at 20, 1644 at 100; carbon 15 % fewer,
// gold 15 % more; vacuum is crossed in a flight or a few). A thin sample makes fewer, secondary electrons kept add their own.
double estimatedTrajectoryPoints(double beamEnergy);
// The fewest points a kept trajectory holds: where the electron started and where it
// stopped or left.
constexpr double kLeastTrajectoryPoints = 2.0;

// Bytes a run of the simulation adds to it, judged from its options and positions and
// the simulator's runtime settings, before anything is allocated.
struct RunMemoryEstimate {
  // Held after the run for as long as the results are: the simulation's energy
  // matrices, and per scan point what it keeps (distributions and matrices when the
  // options keep them per point, the detector's angles, kept trajectories). With
  // pointsSwapped, a point's matrices and angles count as written to its swap file.
  double kept = 0.0;
  // Held besides only while the run goes on: the points being calculated, one a thread.
  double working = 0.0;
  // The worker threads the run starts (their stacks and allocator arenas take address
  // space besides these bytes).
  std::size_t workerThreads = 0;
  // Part of kept: the trajectories the run keeps, their number and their bytes at
  // estimatedTrajectoryPoints each; and the same trajectories at the fewest points.
  double trajectories = 0.0;
  double trajectoryBytes = 0.0;
  double leastTrajectoryBytes = 0.0;
  // What the run is made of: its scan points, the electrons of each, its beam energy.
  double points = 0.0;
  double electrons = 0.0;
  double beamEnergy = 0.0;
  // Bytes the run's points write to their swap files when pointsSwapped (their
  // matrices and detector angles, as kept does not count them); 0 otherwise.
  double swapped = 0.0;
  // Bytes a results file (".qvx") of the simulation holds at the least after the run:
  // the simulation's energy matrices, a block per scan point with its region deposits
  // and detector histogram, and the distributions and matrices kept per point. Kept
  // trajectories and the detector's kept angles are not counted: how many there are is
  // known only as the run goes.
  double leastFileBytes = 0.0;
};
// Which settings a run uses: the in-force ones (a run launched now) or the defined ones
// (a run the graphical program is about to start, which applies them first).
enum class RunSettings { InForce, Defined };
RunMemoryEstimate estimateRunBytes(const simulation_& simulation, const OptionsRuntime& runtime, bool pointsSwapped,
                                   RunSettings settings = RunSettings::InForce);
