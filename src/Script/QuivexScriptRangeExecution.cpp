#include "Script/QuivexScriptRangeExecution.h"

#include <algorithm>
#include <memory>
#include <string>
#include <stdexcept>
#include <utility>

#include "Base/Utilities.h"
#include "Platform/AvailableMemory.h"
#include "Sample/quivex_sample.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Script/ScriptSimulationAccess.h"
#include "Simulation/RunMemoryJudgement.h"
#include "Simulation/SimulationMemory.h"

namespace {

using RangerList = std::vector<std::unique_ptr<SimulationRangerAny>>;

// Destroys, through the simulator, a simulation that no list holds.
class SimulationGuard {
 public:
  SimulationGuard(QuivexScriptRangeSimulations& simulations, simulation_* simulation)
      : simulations_(simulations), held_(simulation) {}
  ~SimulationGuard() {
    if (held_) simulations_.destroySimulation(held_);
  }
  SimulationGuard(const SimulationGuard&) = delete;
  SimulationGuard& operator=(const SimulationGuard&) = delete;
  simulation_* get() const { return held_; }
  simulation_* release() { return std::exchange(held_, nullptr); }

 private:
  QuivexScriptRangeSimulations& simulations_;
  simulation_* held_;
};

// The old simulations, destroyed when the command ends, whether it completes or
// fails: none of them is listed any more.
class OldSimulations {
 public:
  OldSimulations(QuivexScriptRangeSimulations& simulations, std::vector<simulation_*> list)
      : simulations_(simulations), list_(std::move(list)) {}
  ~OldSimulations() {
    for (simulation_* simulation : list_) simulations_.destroySimulation(simulation);
  }
  OldSimulations(const OldSimulations&) = delete;
  OldSimulations& operator=(const OldSimulations&) = delete;

 private:
  QuivexScriptRangeSimulations& simulations_;
  std::vector<simulation_*> list_;
};

// Step, end, then begin, for the entry; the new ranger is already in the
// entry's list, so a tag for its own axis reads the field's value before the range.
void evaluateAndSetRange(SimulationRangerAny& ranger, const uncompiled_expression& begin,
                         const uncompiled_expression& end, const uncompiled_expression& step,
                         const SimulationEntry& entry) {
  const double stepValue = evaluateExpression(step, entry);
  const double endValue = evaluateExpression(end, entry);
  const double beginValue = evaluateExpression(begin, entry);
  ranger.checkBounds(entry.simulation, beginValue, endValue, stepValue);
  ranger.setRange(beginValue, endValue, stepValue);
}

SimulationRangerAny& createRangeRanger(const QuivexScriptCommandRange& range, SimulationEntry& entry) {
  entry.rangers.push_back(range.factory->newRanger());
  SimulationRangerAny& ranger = *entry.rangers.back();
  evaluateAndSetRange(ranger, range.begin, range.end, range.step, entry);
  return ranger;
}

// An unknown name is the script's fault: reported like any script error, naming it.
unsigned objectPosition(const std::string& name, const SimulationEntry& entry, const std::string& label) {
  try {
    if (entry.simulation) return scriptInForceSample(*entry.simulation).convertNameToId(name);
  } catch (const std::out_of_range&) {
  }
  throw QuivexScriptError(label + ": the sample holds no object named \"" + name + "\"");
}

SimulationRangerAny& createRangeSampleRanger(const QuivexScriptCommandRangeSample& range, SimulationEntry& entry) {
  std::unique_ptr<SimulationRangerAny> made = range.factory->newRanger();
  std::vector<unsigned> targets;
  targets.reserve(range.objectNames.size());
  for (const auto& name : range.objectNames)
    targets.push_back(objectPosition(evaluateTaggedString(name, entry), entry, made->rangeLabel()));
  entry.rangers.push_back(std::move(made));
  SimulationRangerAny& ranger = *entry.rangers.back();
  ranger.setTargets(targets);
  evaluateAndSetRange(ranger, range.begin, range.end, range.step, entry);
  return ranger;
}

SimulationRangerAny& createRanger(const QuivexScriptRangeAny& range, SimulationEntry& entry) {
  if (const auto* option = std::get_if<QuivexScriptCommandRange>(&range)) return createRangeRanger(*option, entry);
  return createRangeSampleRanger(std::get<QuivexScriptCommandRangeSample>(range), entry);
}

// Copies of the entry's own simulation, one per step, until a ranger runs out.
// Every ranger is advanced in every round, even after one ran out, so that they
// stay in step.
void rangeEntry(const SimulationEntry& entry, const RangerList& rangers, std::vector<SimulationEntry>& entries,
                QuivexScriptRangeSimulations& simulations) {
  bool allOk = true;
  for (;;) {
    SimulationGuard copy(simulations, simulations.copySimulation(*entry.simulation));
    for (const auto& ranger : rangers) allOk = ranger->applyNext(copy.get()) && allOk;
    if (!allOk) return;
    SimulationEntry newEntry(entry);
    newEntry.simulation = copy.get();
    entries.push_back(std::move(newEntry));
    simulations.appendSimulation(copy.get());
    copy.release();
  }
}

// How many copies of its entry the rangers of one entry make: the shortest range,
// refused when it gives none (a step of 0, or an end the step never reaches: every
// entry would be dropped without a word).
std::size_t copiesOfEntry(const RangerList& rangers) {
  // Counting stops a little beyond the ceiling; the message then says "more than".
  constexpr std::size_t kCountedAtMost = kMostRangeCopies * 100;
  std::size_t copies = kCountedAtMost + 1;
  for (const auto& ranger : rangers) {
    const std::size_t count = ranger->valueCount(kCountedAtMost);
    if (count == 0)
      throw QuivexScriptError(ranger->rangeLabel() + ": the range gives no copy: " + ranger->noValueReason());
    copies = std::min(copies, count);
  }
  return copies;
}

std::string copyCountText(std::size_t copies) {
  return copies > kMostRangeCopies * 100 ? "more than " + std::to_string(kMostRangeCopies * 100)
                                         : std::to_string(copies);
}

// What the runs of the copies will add on top of the copies, as the SIMs after the
// command keep them (perEntry copies of each old entry).
struct RunsMemory {
  double bytes = 0.0;
  // Address space that the threads of the largest run take besides (with the slack):
  // the runs go one at a time, and the threads of one are gone when the next starts.
  double threads = 0.0;
  std::string said;  // how the results' part is told
};

RunsMemory runsMemory(const std::vector<SimulationEntry>& oldEntries, const std::vector<std::size_t>& perEntry,
                      QuivexScriptRunsKept kept, const QuivexScriptRangeSimulations& simulations) {
  RunsMemory runs;
  if (kept == QuivexScriptRunsKept::None) return runs;
  double all = 0.0, working = 0.0, single = 0.0;
  std::size_t workers = 0;
  for (std::size_t i = 0; i < oldEntries.size(); ++i) {
    if (perEntry[i] == 0) continue;
    const RunMemoryEstimate run = simulations.runBytes(*oldEntries[i].simulation);
    all += static_cast<double>(perEntry[i]) * run.kept;
    working = std::max(working, run.working);
    single = std::max(single, run.kept + run.working);
    workers = std::max(workers, run.workerThreads);
  }
  const bool every = kept == QuivexScriptRunsKept::All;
  runs.bytes = every ? all + working : single;
  runs.threads = simulations.runThreadsBytes(workers) + kRunAddressSpaceSlack;
  runs.said = "about " + megabytesText(runs.bytes) +
              (every ? " for the results their runs keep" : " for the results of one run at a time");
  return runs;
}

// Refuses, before the first copy, a command whose copies are too many or would take
// more memory than a command may or than the machine has available, or more address
// space than the process's limit leaves, naming the count and the memory; each entry's
// number of copies otherwise.
std::vector<std::size_t> checkCopyCeiling(const std::vector<SimulationEntry>& oldEntries,
                                          const std::vector<RangerList>& working, QuivexScriptRunsKept kept,
                                          const QuivexScriptRangeSimulations& simulations) {
  std::vector<std::size_t> perEntry(oldEntries.size(), 0);
  std::size_t copies = 0;
  std::string label;
  for (std::size_t i = 0; i < oldEntries.size(); ++i) {
    if (!oldEntries[i].simulation || working[i].empty()) continue;
    if (label.empty()) label = working[i].front()->rangeLabel();
    perEntry[i] = copiesOfEntry(working[i]);
    copies += perEntry[i];
  }
  if (copies > kMostRangeCopies)
    throw QuivexScriptError(label + ": the command would make " + copyCountText(copies) + " copies (at most " +
                            std::to_string(kMostRangeCopies) + " are allowed)");
  // Estimated once per entry, not per copy: the walk over a large sample's tree
  // and points then takes milliseconds.
  double bytes = 0.0;
  for (std::size_t i = 0; i < oldEntries.size(); ++i)
    if (perEntry[i] != 0)
      bytes += static_cast<double>(perEntry[i]) * simulations.copyBytes(*oldEntries[i].simulation);
  // What the runs will keep is judged from the options alone: nothing is allocated.
  const RunsMemory runs = runsMemory(oldEntries, perEntry, kept, simulations);
  const std::string each =
      "about " + std::to_string(static_cast<long long>(bytes / static_cast<double>(copies) / 1024.0)) + " KB each";
  const std::string need = label + ": the " + std::to_string(copies) + " copies would need about ";
  const Platform::MemoryRoom room = simulations.memoryRoom();
  const bool machineLimits = room.memory && static_cast<double>(*room.memory) < kMostRangeCopyBytes;
  const double most = machineLimits ? static_cast<double>(*room.memory) : kMostRangeCopyBytes;
  if (bytes + runs.bytes > most)
    throw QuivexScriptError(need + megabytesText(bytes + runs.bytes) + " of memory (" + each +
                            (runs.said.empty() ? "" : ", and " + runs.said) + "), more than the " +
                            megabytesText(most) + (machineLimits ? " available" : " one command may take"));
  // Under ulimit -v what the threads map counts too, touched or not: accepted without
  // it, a run ran out of address space half way through the copies.
  const double space = bytes + runs.bytes + runs.threads;
  if (room.addressSpace && space > static_cast<double>(*room.addressSpace)) {
    const std::string threads =
        "about " + megabytesText(runs.threads) + " for the stacks and allocator arenas of its threads";
    throw QuivexScriptError(need + megabytesText(space) + " of address space (" + each +
                            (runs.said.empty() ? "" : ", " + runs.said + " and " + threads) + "), more than the " +
                            megabytesText(static_cast<double>(*room.addressSpace)) +
                            " left under the process's address-space limit (ulimit -v)");
  }
  return perEntry;
}

}  // namespace

double QuivexScriptRangeSimulations::copyBytes(const simulation_& source) const {
  return static_cast<double>(estimateCopyBytes(source));
}

Platform::MemoryRoom QuivexScriptRangeSimulations::memoryRoom() const { return Platform::memoryRoom(); }

void executeScriptRange(const QuivexScriptCommandRangeMulti& command, std::vector<SimulationEntry>& entries,
                        QuivexScriptRangeSimulations& simulations) {
  if (entries.empty()) return;
  std::vector<SimulationEntry> oldEntries = std::move(entries);
  entries.clear();
  OldSimulations oldSimulations(simulations, simulations.takeSimulations());

  // Every range of every entry is made and its values checked before the first
  // copy: a sweep holding one value that no run can use runs nothing.
  std::vector<RangerList> working(oldEntries.size());
  for (std::size_t i = 0; i < oldEntries.size(); ++i) {
    SimulationEntry& oldEntry = oldEntries[i];
    if (!oldEntry.simulation) continue;
    for (const auto& range : command.ranges) working[i].push_back(createRanger(range, oldEntry).clone());
  }
  // Counted first, and only the values the copies take are checked: a range in step
  // with a shorter one may hold billions more.
  const std::vector<std::size_t> copies = checkCopyCeiling(oldEntries, working, command.runsKept, simulations);
  for (std::size_t i = 0; i < oldEntries.size(); ++i)
    for (const auto& ranger : working[i]) ranger->checkValues(oldEntries[i].simulation, copies[i]);
  for (std::size_t i = 0; i < oldEntries.size(); ++i)
    if (oldEntries[i].simulation) rangeEntry(oldEntries[i], working[i], entries, simulations);
}
