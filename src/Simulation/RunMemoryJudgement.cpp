/*
 * Judges from the runs' estimates, before anything is allocated, whether they fit the memory,
 * address space, swap disk and file-size limit left to the process, and otherwise builds the
 * sentence that refuses the first run that does not fit. runRoom gives the bytes one run may take.
 * runMemoryRefusal and swapDiskRefusal add up what the runs need in the way their RunOrder
 * dictates and compare that with the room. trajectoryRoom gives a fitting run the share its kept
 * trajectories may fill. An empty string always means the runs fit.
 */
#include "Simulation/RunMemoryJudgement.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Base/Utilities.h"

namespace {

// Infinity needs no special case: std::min, the sums and the comparisons all work with it, and
// trajectoryRoom tests for it with std::isinf.
constexpr double kUnlimited = std::numeric_limits<double>::infinity();
// The share of a run's room its kept trajectories may fill.
constexpr double kTrajectoryShare = 0.75;

std::string countText(double count) { return std::to_string(static_cast<long long>(std::llround(count))); }

// What a run takes at the least: its results without the trajectories, the trajectories
// at the fewest points each, and its calculations while it goes.
double leastBytes(const RunMemoryEstimate& run) {
  // kept counts the trajectories at their estimated points, so that part is swapped for the
  // fewest-points figure. E.g. kept 100 MB holding 40 MB of trajectories (10 MB at the fewest
  // points), with 20 MB working, gives 100 − 40 + 10 + 20 = 90 MB.
  return run.kept - run.trajectoryBytes + run.leastTrajectoryBytes + run.working;
}

// Builds the sentence for one run. before is what the other runs need beside it, others says which
// runs those are, need is the total and room what is available. held is only mentioned, never
// subtracted.
std::string refusal(const JudgedRun& run, bool alone, double before, const char* others, double need, double room,
                    const RoomHeld& held) {
  const RunMemoryEstimate& e = run.estimate;
  const bool trajectories = e.trajectories > 0.0;
  std::string text = alone ? std::string("The run") : "The run of \"" + run.name + "\"";
  text += std::string(" would need ") + (trajectories ? "at least " : "about ") + memorySizeText(need) +
          " of memory: " + countText(e.points) + " scan point(s) of " + countText(e.electrons) + " electron(s)";
  if (trajectories)
    text += ", keeping " + countText(e.trajectories) + " trajectories of at least " +
            countText(kLeastTrajectoryPoints) + " points each (" + memorySizeText(e.leastTrajectoryBytes) +
            "; about " + memorySizeText(e.trajectoryBytes) + " at the " +
            countText(estimatedTrajectoryPoints(e.beamEnergy)) + " points a " + countText(e.beamEnergy) +
            " keV electron makes in a bulk sample)";
  // The run's own share of the total, less its trajectories at the fewest points, and never below
  // 0. E.g. need 90 MB, before 30 MB and 10 MB of trajectories leave 50 MB for the other results.
  const double rest = std::max(need - before - (trajectories ? e.leastTrajectoryBytes : 0.0), 0.0);
  text += ", with " + memorySizeText(rest) + (trajectories ? " for the other results" : " for the results") +
          " and the calculations";
  if (before > 0.0) text += ", besides " + memorySizeText(before) + others;
  // A room driven below 0, when more is promised than there is, prints as 0.
  text += "; " + memorySizeText(std::max(room, 0.0)) + " are available";
  const bool othersHold = held.otherSimulations > 0.0;
  if (othersHold || held.reserve > 0.0) {
    text += " (";
    if (othersHold) text += "the other open simulations hold " + memorySizeText(held.otherSimulations);
    if (othersHold && held.reserve > 0.0) text += ", and ";
    if (held.reserve > 0.0) text += memorySizeText(held.reserve) + " are kept for drawing the windows";
    text += ")";
  }
  // The trajectory advice is given only when the trajectories at their fewest points weigh at
  // least as much as everything else the run needs; otherwise the grid and distributions are what
  // to cut.
  text += trajectories && e.leastTrajectoryBytes >= rest
              ? ". Keep fewer trajectories or run fewer electrons"
              : ". Use fewer scan points or energy-grid divisions, or keep fewer distributions per point";
  // Only when closing them would make the room: advice that cannot help sends the user
  // closing work for nothing.
  text += othersHold && room + held.otherSimulations >= need ? ", or close other simulations." : ".";
  return text;
}

}  // namespace

double runRoom(const Platform::MemoryRoom& room, double threadsAddressSpace, double freed, double promised) {
  double most = kUnlimited;
  // Either bound may be unread and then bounds nothing. The address-space bound loses what the
  // threads map and the slack: 8 GB left with 1 GB for the threads gives 8 GB − 1 GB − 4 MB.
  if (room.memory) most = static_cast<double>(*room.memory);
  if (room.addressSpace)
    most = std::min(most, static_cast<double>(*room.addressSpace) - threadsAddressSpace - kRunAddressSpaceSlack);
  // The simulation's old results go as the run starts, so they are added back; promised is what
  // runs already going may still take. With both bounds unread the result stays infinite, whatever
  // freed and promised are.
  return most + freed - promised;
}

std::string runMemoryRefusal(const std::vector<JudgedRun>& runs, RunOrder order, const Platform::MemoryRoom& room,
                             double promised, const RoomHeld& held) {
  // A single run is called "The run"; among several the simulation is named.
  const bool alone = runs.size() == 1;
  if (order == RunOrder::AtOnce) {
    // Side by side, every run holds its least at the same time and all their threads map together,
    // so needs, freed results and thread mappings are summed into one comparison.
    double need = 0.0, freed = 0.0, threads = 0.0;
    for (const JudgedRun& run : runs) {
      need += leastBytes(run.estimate);
      freed += run.freed;
      threads += run.threadsAddressSpace;
    }
    const double available = runRoom(room, threads, freed, promised);
    if (need <= available) return std::string();
    // Named by the largest: the one to change first.
    const auto largest = std::max_element(runs.begin(), runs.end(), [](const JudgedRun& a, const JudgedRun& b) {
      return leastBytes(a.estimate) < leastBytes(b.estimate);
    });
    // before is the total less the named run's own least, so the sentence shows the named run's
    // share beside what the others need.
    return refusal(*largest, alone, need - leastBytes(largest->estimate), " for the runs beside it", need, available,
                   held);
  }
  // One at a time: the threads of one run are gone when the next starts.
  double before = 0.0, freed = 0.0;
  for (const JudgedRun& run : runs) {
    // Alone, each run frees only its own old results. One after another, the freed results of
    // every start so far add up, just as the kept results do.
    freed = order == RunOrder::Alone ? run.freed : freed + run.freed;
    const double need = before + leastBytes(run.estimate);
    const double available = runRoom(room, run.threadsAddressSpace, freed, promised);
    if (need > available)
      return refusal(run, alone, before, " for the results of the runs before it", need, available, held);
    // Only OneAfterAnother carries a run's results into the judgement of the next. Its working
    // memory is dropped, since it ends with the run: a run with a least of 90 MB, 20 MB of it
    // working, leaves 70 MB before the next.
    if (order == RunOrder::OneAfterAnother) before += leastBytes(run.estimate) - run.estimate.working;
  }
  return std::string();
}

std::string swapDiskRefusal(const std::vector<JudgedRun>& runs, RunOrder order, const SwapDiskRoom& disk) {
  // An unknown free size sets no limit, so nothing is refused.
  if (!disk.free) return std::string();
  // Side by side, or one after another keeping their points: the swap files add up.
  const bool addUp = order != RunOrder::Alone;
  double written = 0.0, freed = 0.0;
  for (const JudgedRun& run : runs) {
    const RunMemoryEstimate& e = run.estimate;
    // Alone, each run's swap files are judged by themselves, against only the swap files its own
    // start deletes.
    written = addUp ? written + e.swapped : e.swapped;
    freed = addUp ? freed + run.freedSwap : run.freedSwap;
    // Side by side, the sum is judged once, at the last run, after every run has been added.
    if (order == RunOrder::AtOnce && &run != &runs.back()) continue;
    // What the swap manager keeps in memory is never written to the disk, so it comes off the
    // total.
    const double need = written - disk.keptInMemory;
    const double room = *disk.free + freed;
    // A run whose estimate writes no swap files is passed over.
    if (e.swapped <= 0.0 || need <= room) continue;
    // Side by side, the run writing the most swap files is named, as the one to change first.
    const JudgedRun& named = order == RunOrder::AtOnce
                                 ? *std::max_element(runs.begin(), runs.end(),
                                                     [](const JudgedRun& a, const JudgedRun& b) {
                                                       return a.estimate.swapped < b.estimate.swapped;
                                                     })
                                 : run;
    const RunMemoryEstimate& n = named.estimate;
    std::string text = runs.size() == 1 ? std::string("The run") : "The run of \"" + named.name + "\"";
    text += " would need at least " + memorySizeText(need) + " of room for its swap files in " + disk.folder + ": " +
            countText(n.points) + " scan point(s) of " + countText(n.electrons) + " electron(s) keeping " +
            memorySizeText(n.swapped) + " of energy matrices and detector angles";
    // The other runs are mentioned only when they add to the total.
    if (written > n.swapped)
      text += ", besides " + memorySizeText(written - n.swapped) +
              (order == RunOrder::AtOnce ? " for the runs beside it" : " for the runs before it");
    text += "; at most " + memorySizeText(disk.keptInMemory) + " of them stay in memory, and " +
            memorySizeText(std::max(room, 0.0)) +
            " are free on that disk. Use fewer scan points or energy-grid divisions, keep fewer distributions per "
            "point, or make room on that disk.";
    return text;
  }
  return std::string();
}

double trajectoryRoom(const JudgedRun& run, const Platform::MemoryRoom& room, double promised) {
  const RunMemoryEstimate& e = run.estimate;
  const double available = runRoom(room, run.threadsAddressSpace, run.freed, promised);
  // An unreadable room leaves the trajectories unlimited too.
  if (std::isinf(available)) return kUnlimited;
  // The room less the run's results without trajectories and its calculations; three quarters of
  // that, never below 0. E.g. a room of 1000 MB with kept 300 MB (100 MB of it trajectories) and
  // 100 MB working gives 0.75 × (1000 − 300) = 525 MB.
  return std::max(0.0, kTrajectoryShare * (available - (e.kept - e.trajectoryBytes + e.working)));
}

std::string resultsFileRefusal(const std::string& name, const RunMemoryEstimate& run,
                               std::optional<std::uint64_t> fileSizeLimit) {
  // No limit, or a least file size within the limit, gives no sentence.
  if (!fileSizeLimit || run.leastFileBytes <= static_cast<double>(*fileSizeLimit)) return std::string();
  return "the results file \"" + name + "\" cannot be written: it would hold at least " +
         countText(run.leastFileBytes) + " bytes of results of " + countText(run.points) +
         " scan point(s), more than the " + std::to_string(*fileSizeLimit) +
         " bytes the process may write to a file (its file-size limit, ulimit -f). Use fewer scan points or "
         "energy-grid divisions, keep fewer distributions per point, or raise the limit.";
}
