#pragma once
// The RANGE command: every simulation entry, and the simulation behind it, is
// replaced by copies of that simulation, one per step of the command's ranges.
// The ranges of one command advance together and stop at the shortest; ranges
// written as successive commands multiply.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Platform/AvailableMemory.h"
#include "Script/QuivexScriptCommand.h"
#include "Script/SimulationEntry.h"
#include "Simulation/SimulationMemory.h"
#include "Simulation/simulation_.h"

class simulation_;

// The most simulations one RANGE or RANGE_SAMPLE command may leave (the sum over the
// entries of their copies): a sweep larger than this is a typing mistake in the step
// far more often than an intended run, and it filled the memory before any run began.
constexpr std::size_t kMostRangeCopies = 100000;
// The most memory (bytes) the copies may be estimated to take, whatever the machine
// has available; a copy is estimated from what its simulation holds (samples with
// their triangles and oct-trees, options, positions, results, scan points with their
// distributions and kept trajectories), and with what its run will keep when a SIM
// follows.
constexpr double kMostRangeCopyBytes = 4.0 * 1024 * 1024 * 1024;

// What RANGE needs of the simulator that holds the simulations.
class QuivexScriptRangeSimulations {
 public:
  virtual ~QuivexScriptRangeSimulations() = default;
  // Empties the simulator's list without destroying anything; the simulations it
  // held, in order.
  virtual std::vector<simulation_*> takeSimulations() = 0;
  // Appends to the end of the simulator's list, which then owns the simulation.
  virtual void appendSimulation(simulation_* simulation) = 0;
  // A deep copy of source (results, scan points and kept trajectories included),
  // owned by the caller.
  virtual simulation_* copySimulation(const simulation_& source) = 0;
  // Deletes a simulation that is in no list, scan points and handle included.
  virtual void destroySimulation(simulation_* simulation) = 0;
  // Bytes a copy of source will take (estimateCopyBytes).
  virtual double copyBytes(const simulation_& source) const;
  // Bytes a run of a copy of source will add (estimateRunBytes).
  virtual RunMemoryEstimate runBytes(const simulation_& source) const = 0;
  // Address space the threads of a run of that many workers will add besides: their
  // stacks and allocator arenas (Platform::threadsAddressSpace).
  virtual double runThreadsBytes(std::size_t workerThreads) const = 0;
  // What the process may still take (Platform::memoryRoom).
  virtual Platform::MemoryRoom memoryRoom() const;
};

// The simulator's own list and deletion, with copies made by the engine's deep
// copy. Simulator offers a list of simulation_* named simulations and
// deleteSimulation(simulation_*), which also frees the handle, its runtimeOptions()
// and whether it swapsScanPointsNow().
template <typename Simulator>
class SimulatorRangeSimulations : public QuivexScriptRangeSimulations {
 public:
  explicit SimulatorRangeSimulations(Simulator& simulator) : simulator_(simulator) {}
  std::vector<simulation_*> takeSimulations() override {
    std::vector<simulation_*> taken(simulator_.simulations.begin(), simulator_.simulations.end());
    simulator_.simulations.clear();
    return taken;
  }
  void appendSimulation(simulation_* simulation) override { simulator_.simulations.push_back(simulation); }
  simulation_* copySimulation(const simulation_& source) override { return source.clone(); }
  void destroySimulation(simulation_* simulation) override { simulator_.deleteSimulation(simulation); }
  RunMemoryEstimate runBytes(const simulation_& source) const override {
    return estimateRunBytes(source, simulator_.runtimeOptions(), simulator_.swapsScanPointsNow());
  }
  double runThreadsBytes(std::size_t workerThreads) const override {
    return static_cast<double>(
        Platform::threadsAddressSpace(workerThreads, workerThreads + simulator_.ownThreadCount()));
  }

 private:
  Simulator& simulator_;
};

// Carries out one RANGE command over the entries. Every range is made for every
// entry, and each of its values checked against the limits a run checks, before
// the first copy, as are the count and the memory of the copies (with what their
// runs will keep, as command.runsKept says, and under an address-space limit what
// their threads map). On an error (a tag, an unusable range, a value no run can use,
// an object that cannot be ranged, an unknown object name, copies too many or too
// large for the memory or the address space, all raised
// as QuivexScriptError) the entries and simulations made so far stay listed and
// everything else the command held is freed before it passes on.
void executeScriptRange(const QuivexScriptCommandRangeMulti& command, std::vector<SimulationEntry>& entries,
                        QuivexScriptRangeSimulations& simulations);
