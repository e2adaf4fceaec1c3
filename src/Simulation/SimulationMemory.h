#pragma once
// Estimates of the memory a simulation holds, for commands that are about to copy
// it many times and must refuse first when the copies cannot fit.

#include <cstddef>
#include <cstdint>

class OptionsRuntime;
class quivex_sample;
class simulation_;

// Bytes a sample holds: its objects (a mesh with its triangles), its regions, and the
// oct-tree's triangles and cells.
std::int64_t estimateSampleBytes(const quivex_sample& sample);

// Bytes a deep copy of the simulation (simulation_::clone) takes: both options, both
// samples, both position lists, the simulation-wide results, and every scan point
// with its results, distributions, matrices and kept trajectories, as far as they
// are in memory (a swapped-out point counts for what it keeps in memory). Walks the
// samples' trees and the points once; no point is brought into memory.
std::int64_t estimateCopyBytes(const simulation_& simulation);

// Bytes a run of the simulation adds to it, judged from its in-force options and
// positions and the simulator's runtime settings, before anything is allocated.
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
};
RunMemoryEstimate estimateRunBytes(const simulation_& simulation, const OptionsRuntime& runtime, bool pointsSwapped);
