#pragma once
// Whether runs fit in the memory the process may still take, judged from their
// settings before anything is allocated, and how much of it a run's kept trajectories
// may then take. A trajectory's points are only known as its electron makes them (a
// thin sample makes a few, a bulk one hundreds, secondary electrons add their own):
// a run is refused when its trajectories cannot fit even at the fewest points each,
// and otherwise stops keeping them once they fill the room judged for them.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Platform/AvailableMemory.h"
#include "Simulation/SimulationMemory.h"

// Address space a run maps besides its results and its threads' stacks and arenas:
// blocks rounded up to pages, the heap grown past each request, the run's own
// bookkeeping. A run over a 200^3 grid mapped about 0.3 MB of it.
constexpr double kRunAddressSpaceSlack = 4.0 * 1024 * 1024;

// One run as it is judged.
struct JudgedRun {
  std::string name;  // names the simulation in the refusal of a run among several
  RunMemoryEstimate estimate;
  double freed = 0.0;                // results the simulation holds, freed as it starts (estimateResultsBytes)
  double threadsAddressSpace = 0.0;  // its workers' stacks and arenas (Platform::threadsAddressSpace)
  double freedSwap = 0.0;            // its swap files on the disk, deleted as it starts
};

// How the runs of a list follow each other.
enum class RunOrder {
  Alone,            // one at a time, each one's results gone before the next (SIM DELETE)
  OneAfterAnother,  // one at a time, each keeping its results while the next runs (SIM)
  AtOnce,           // side by side (Run in the graphical program)
};

// What a run may take: the smaller of the memory the system can still give and the
// address space left under ulimit -v less what the threads map, plus the results its
// start frees, less what runs already going may still take (promised). A room that
// cannot be read counts as no limit.
double runRoom(const Platform::MemoryRoom& room, double threadsAddressSpace, double freed, double promised);

// What the room of a refusal does not hold, said beside it so that the user sees where
// the memory went: what the other open simulations hold (their results, kept
// trajectories and the points of theirs in memory), and the reserve kept out of the room
// for drawing the windows (Platform::memoryReserve).
struct RoomHeld {
  double otherSimulations = 0.0;
  double reserve = 0.0;
};

// Empty when every run fits; otherwise the sentence saying so for the first that does
// not: its scan points and electrons, the trajectories it keeps, the memory it would
// take at the least (with the runs before it that keep their results), the memory
// available (and what held), and what to change (closing other simulations only when
// what they hold would make the room).
std::string runMemoryRefusal(const std::vector<JudgedRun>& runs, RunOrder order, const Platform::MemoryRoom& room,
                             double promised = 0.0, const RoomHeld& held = {});

// The disk a swapping program writes its scan points to: its swap folder, the bytes
// still free there (none: unknown, no limit), and how much of the points the swap
// manager keeps in memory at the most (its budget).
struct SwapDiskRoom {
  std::string folder;
  std::optional<double> free;
  double keptInMemory = 0.0;
};

// Empty when the swap files of the runs (RunMemoryEstimate::swapped, less what the
// swap manager keeps in memory and the swap files their start deletes) fit in the
// room of the swap disk; otherwise the sentence saying so for the first that does
// not, with both figures and what to change.
std::string swapDiskRefusal(const std::vector<JudgedRun>& runs, RunOrder order, const SwapDiskRoom& disk);

// Bytes the kept trajectories of a run that fits may take: three quarters of the room
// left by its other results and its calculations, the rest kept for the program
// (drawing the trajectories, saving them). Unlimited when the room cannot be read.
double trajectoryRoom(const JudgedRun& run, const Platform::MemoryRoom& room, double promised);

// Empty when a results file of the run, named name, fits under the process's file-size
// limit (bytes; none: unlimited) at the least it will hold; otherwise the sentence
// saying that it cannot be written, with both sizes and what to change.
std::string resultsFileRefusal(const std::string& name, const RunMemoryEstimate& run,
                               std::optional<std::uint64_t> fileSizeLimit);
