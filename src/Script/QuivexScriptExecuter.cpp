#include "Script/QuivexScriptExecuter.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <sstream>

#include "Base/Constants.h"
#include "Base/FileSaving.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsRuntime.h"
#include "Options/OptionsValidation.h"
#include "Platform/AvailableMemory.h"
#include "Platform/FileSizeLimit.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Platform/RescueFile.h"
#include "Script/QuivexScriptDataAnalyse.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Script/QuivexScriptIntensityExport.h"
#include "Script/QuivexScriptRangeExecution.h"
#include "Script/QuivexScriptRangeTables.h"
#include "Script/QuivexScriptRunChecks.h"
#include "Script/QuivexScriptSetOptionTable.h"
#include "Sample/quivex_sample.h"
#include "Script/ScanPointFile.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/RunMemoryJudgement.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/simulation_.h"
#include "Base/Utilities.h"

namespace {

const char* const kOperatorFunction = "QuivexScriptExecuter::operator ()";
constexpr unsigned kSimulationPollMs = 250;

std::string secondsText(std::int64_t milliseconds) {
  std::ostringstream text;
  text << milliseconds / 1000.0;
  return text.str();
}

// The mutex is held only for the read, so the launcher is never kept waiting.
int launchedCount(quivex_simulator& simulator) {
  std::lock_guard<std::recursive_mutex> lock(simulator.launcherMutex());
  return simulator.getLaunchedSimulationCount();
}

void waitUntilNoSimulationRuns(quivex_simulator& simulator) {
  while (launchedCount(simulator) != 0) Platform::sleepMilliseconds(kSimulationPollMs);
}

// Why a save failed: the system's reason of a file not written, else what the error says.
std::string saveFailureReason(const quivex_error& error, const std::string& path) {
  const std::string reason = fileNotWrittenReason(error, path);
  if (!reason.empty()) return reason;
  return error.detail.empty() ? getErrorMessage(error) : error.detail;
}

// A finished run whose save failed is saved once more where the user's own files go,
// so that its results are not lost with the save; says where, or why not.
std::string rescueRun(quivex_simulator_rw& writer, simulation_& simulation, const std::string& name) {
  std::string stem = scriptPathFileName(name);
  stem = stem.substr(0, stem.rfind('.'));
  if (stem.empty()) stem = "run";
  std::string failure;
  const std::string rescued = Platform::saveRescueFile(
      stem, ".qvx",
      [&](const std::string& path, std::string& reason) {
        try {
          writer.save({&simulation}, path, ".qvx");
          return true;
        } catch (const quivex_error& error) {
          reason = saveFailureReason(error, path);
          return false;
        }
      },
      failure);
  if (!rescued.empty()) return "the run is saved in \"" + rescued + "\"";
  return "the run could not be rescued either: " + failure;
}

// A command that works per entry has nothing to act on without one: a script that
// forgot its LOAD, or loaded an empty folder, is told so instead of ending as a success.
void requireEntries(const std::vector<SimulationEntry>& entries, const std::string& command) {
  if (entries.empty()) throw QuivexScriptError(command + ": no simulation is loaded");
}


// A scan from this many points on is worth every processor.
constexpr std::size_t kManyScanPoints = 100;

// Said when a scan of many points gets fewer worker threads than the machine has
// processors; empty otherwise. The threads follow a setting only the graphical program
// writes: a console user who never opened it runs every scan on one thread.
std::string fewThreadsNote(std::size_t points, int maxThreads, unsigned processors) {
  const std::size_t threads = std::min(points, static_cast<std::size_t>(std::max(maxThreads, 1)));
  if (points < kManyScanPoints || threads >= processors) return std::string();
  return "Worker threads requested: " + std::to_string(threads) + ", for " + std::to_string(points) +
         " scan points, on a machine of " + std::to_string(processors) +
         " processors: the most a run may take (maxThreads) is read from \"" +
         defaultsFilePath(OptionDefaultsFiles::kRuntime) +
         "\", which the graphical program writes (Advanced Settings > Runtime Option, \"Maximum # of CPU used\")\n";
}

}  // namespace

QuivexScriptExecuter::QuivexScriptExecuter(quivex_simulator* simulator) : simulator_(simulator) {}

// ---------------------------------------------------------------- LOAD

void QuivexScriptExecuter::operator()(const QuivexScriptCommandLoad& command) {
  // An empty entry: no tag has a value for it.
  const std::string path = evaluateTaggedString(command.path, SimulationEntry());
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::file_status status = fs::status(path, error);
  if (fs::is_directory(status)) {
    const std::size_t before = entries_.size();
    loadFolder(path);
    if (entries_.size() == before)
      throw QuivexScriptError("LOAD: the folder \"" + path + "\" holds no simulation file (.qvx or .sim)");
    return;
  }
  // A FIFO or a device would block or read garbage: only regular files are read.
  if (fs::exists(status) && !fs::is_regular_file(status))
    throw quivex_error(ErrorFileOpen, "\nIn File : " + path + " (not a regular file)");
  loadFile(path);
}

void QuivexScriptExecuter::loadFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  for (const fs::directory_entry& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    const std::string path = joinPath(folder, name);
    // Links to folders are not followed: a link to a parent would never end.
    if (item.is_symlink() && item.is_directory()) continue;
    if (item.is_directory()) {
      loadFolder(path);
      continue;
    }
    if (!item.is_regular_file()) continue;
    const std::string extension = scriptPathExtension(name);
    if (extension == ".qvx" || extension == ".sim") loadFile(path);
  }
}

void QuivexScriptExecuter::loadFile(const std::string& path) {
  SimulatorFactory<quivex_simulator> factory(*simulator_);
  quivex_simulator_rw reader(factory);
  std::vector<simulation_*> read;
  reader.open(path, scriptPathExtension(path), read);
  // A file holding nothing to run (a save made with no simulation) is not a load.
  if (read.empty()) throw quivex_error(ErrorFileRead, "\"" + path + "\" holds no simulation");
  for (simulation_* simulation : read) {
    simulator_->simulations.push_back(simulation);
    entries_.emplace_back(simulation, path);
  }
  simulationFiles_.addLoaded(path);
}

// ---------------------------------------------------------------- SIM

void QuivexScriptExecuter::operator()(const QuivexScriptCommandSim& command) {
  requireEntries(entries_, "SIM");
  // Every entry's values are checked before the first run: a sweep holding one
  // value that no run can use runs nothing (the run itself refuses it the same way).
  // The same for what the run is for: a result nobody can write, or one the next
  // entry's save would replace, is not worth computing, nor is a run whose results
  // a later command of the script will fail to use.
  for (const SimulationEntry& entry : entries_) {
    const quivex_error refused = entry.simulation->data().checkValues(&simulator_->runtimeOptions());
    if (refused.code != ErrorNone) throw QuivexScriptError(refused.detail);
  }
  ScriptRunOutlook outlook(entries_, simulationFiles_);
  outlook.check(command);
  outlook.checkAhead(ahead_);
  // So is the memory the runs take, each keeping its results unless they are deleted
  // after the save.
  std::vector<simulation_*> runs;
  std::vector<std::string> names;
  for (const SimulationEntry& entry : entries_) {
    runs.push_back(entry.simulation);
    names.push_back(evaluateTaggedString(command.path, entry));
  }
  const quivex_error memory = simulator_->judgeRunMemory(
      runs, RunSettings::InForce, command.deleteResults ? RunOrder::Alone : RunOrder::OneAfterAnother, names);
  if (memory.code != ErrorNone) throw memory;
  // A results file larger than the process may write (a batch system's ulimit -f) would
  // lose the run at its save.
  const std::optional<std::uint64_t> fileSizeLimit = Platform::fileSizeLimit();
  for (std::size_t i = 0; i < runs.size() && fileSizeLimit; ++i) {
    if (scriptPathExtension(names[i]) != ".qvx") continue;
    const std::string refusal = resultsFileRefusal(
        names[i], estimateRunBytes(*runs[i], simulator_->runtimeOptions(), false), fileSizeLimit);
    if (!refusal.empty()) throw quivex_error(ErrorFileWrite, refusal);
  }
  for (SimulationEntry& entry : entries_) runAndSave(entry, command);
}

void QuivexScriptExecuter::runAndSave(SimulationEntry& entry, const QuivexScriptCommandSim& command) {
  const std::string name = evaluateTaggedString(command.path, entry);
  // Checked again: an earlier entry's run may have taken the folder away.
  checkSaveTarget(name);
  const std::string extension = scriptPathExtension(name);

  const std::int64_t start = Platform::monotonicMilliseconds();
  QUIVEX_LOG_AS(__FILE__, kOperatorFunction, 3, "Start simulation: " + name);

  simulation_& simulation = *entry.simulation;
  if (!fewThreadsTold_) {
    const std::string note = fewThreadsNote(simulation.data().inForcePositions.size(),
                                            simulator_->runtimeOptions().maxThreads, Platform::processorCount());
    std::cerr << note << std::flush;
    fewThreadsTold_ = !note.empty();
  }
  // A simulation the engine refuses to run is an error, not an empty result. Its
  // reason is the whole message: the heading of the engine's code 1, "Generic
  // failure", says nothing.
  const quivex_error refused = simulator_->runSimulation(&simulation);
  if (refused.code == ErrorGeneric && !refused.detail.empty()) throw QuivexScriptError(refused.detail);
  if (refused.code != ErrorNone) throw refused;
  waitUntilNoSimulationRuns(*simulator_);
  // The results are whole; only the trajectories kept for display stopped short.
  const std::string trajectories = simulation.data().trajectoryReport();
  if (!trajectories.empty()) std::cerr << "\"" << name << "\": " << trajectories << '\n' << std::flush;

  SimulatorFactory<quivex_simulator> factory(*simulator_);
  quivex_simulator_rw writer(factory);
  try {
    writer.save({&simulation}, name, extension);
  } catch (const quivex_error& error) {
    quivex_error lost(error.code, "SIM could not save \"" + name + "\" (" + saveFailureReason(error, name) + "); " +
                                      rescueRun(writer, simulation, name));
    // A swap file past the file-size limit stops the run, and its results then pass the
    // limit too: both are said.
    const std::string failures = simulation.data().failureReport();
    if (!failures.empty()) lost.detail += "\n" + failures;
    throw lost;
  }
  simulationFiles_.addSaved(name);
  // What was calculated is kept, but a run with points left out is no success.
  const std::string failures = simulation.data().failureReport();
  if (!failures.empty())
    throw QuivexScriptError(failures + "\nThe points that were calculated are saved in \"" + name + "\".");

  QUIVEX_LOG_AS(__FILE__, kOperatorFunction, 3,
                "Simulation running time " + name + ": " + secondsText(Platform::monotonicMilliseconds() - start) +
                    " s");
  entry.deletedResultsFile = command.deleteResults ? name : std::string();
  if (command.deleteResults) {
    resetForNewRun(simulation);
    // The run generated its sample's triangles (millions for a copy ranged in its
    // divisions); the next run generates them again.
    simulation.data().inForceSample().releaseTriangles();
  }
}

// ---------------------------------------------------------------- options and positions

void QuivexScriptExecuter::operator()(const QuivexScriptCommandSet& command) {
  requireEntries(entries_, "SET");
  for (SimulationEntry& entry : entries_) (*command.setter)(&entry.simulation->data().inForceOptions(), command.value);
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandAddScanPoint& command) {
  requireEntries(entries_, "ADD_SCANPOINT");
  const quivex_error refused = checkScanPosition(command.x, command.y, command.z, "scan point");
  if (refused.code != ErrorNone) throw QuivexScriptError("ADD_SCANPOINT: " + refused.detail);
  // The same ceiling as an import's: each position becomes a scan point with results.
  for (const SimulationEntry& entry : entries_) {
    const std::size_t count = entry.simulation->data().inForcePositions.size() + 1;
    if (count > kMostScanPositions)
      throw QuivexScriptError("ADD_SCANPOINT: the simulation of \"" + entry.path + "\" would hold " +
                              std::to_string(count) + " scan points, more than the " +
                              std::to_string(kMostScanPositions) + " a simulation may hold");
  }
  for (SimulationEntry& entry : entries_)
    entry.simulation->data().inForcePositions.push_back({command.x, command.y, command.z});
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandEraseAllScanPoint&) {
  requireEntries(entries_, "ERASE_ALL_SCANPOINTS");
  for (SimulationEntry& entry : entries_) entry.simulation->data().inForcePositions.clear();
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandImportScanPoint& command) {
  requireEntries(entries_, "IMPORT_SCANPOINTS");
  for (SimulationEntry& entry : entries_) {
    const std::string path = evaluateTaggedString(command.path, entry);
    ScanPositions& positions = entry.simulation->data().inForcePositions;
    // Read into a working list: a file that fails leaves the positions as they were.
    std::vector<std::vector<double>> working;
    working.reserve(positions.size());
    for (const ScanPosition& p : positions) working.push_back({p[0], p[1], p[2]});
    // A bad point is named by its line in the file, where the user can find it.
    std::vector<std::size_t> lines;
    readScanPointFile(path, working, &lines, Platform::availableMemoryBytes());
    const std::size_t held = working.size() - lines.size();
    ScanPositions replaced;
    replaced.reserve(working.size());
    for (const std::vector<double>& p : working) {
      const std::size_t index = replaced.size();
      const std::string where = index < held ? "scan point " + std::to_string(index + 1)
                                             : "scan point on line " + std::to_string(lines[index - held]) + " of " + path;
      const quivex_error refused = checkScanPosition(p[0], p[1], p[2], where);
      if (refused.code != ErrorNone) throw QuivexScriptError("IMPORT_SCANPOINTS: " + refused.detail);
      replaced.push_back({p[0], p[1], p[2]});
    }
    positions.swap(replaced);
  }
}

// ---------------------------------------------------------------- built elsewhere

void QuivexScriptExecuter::operator()(const QuivexScriptCommandRangeMulti& command) {
  requireEntries(entries_, commandKeyword(command));
  SimulatorRangeSimulations<quivex_simulator> simulations(*simulator_);
  executeScriptRange(command, entries_, simulations);
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandExport& command) {
  requireEntries(entries_, "EXPORT INTENSITY");
  ScriptRunOutlook(entries_, simulationFiles_).check(command);
  exportIntensity(command, entries_, simulationExportView, simulator_ ? simulator_->ui() : nullptr);
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandDataAnalyse& command) {
  requireEntries(entries_, "DATA_ANALYSE");
  ScriptRunOutlook(entries_, simulationFiles_).check(command);
  dataAnalyse(command, entries_, simulationExportView, simulator_ ? simulator_->ui() : nullptr);
}

// ---------------------------------------------------------------- name tables

QuivexScriptNameTables consoleScriptNameTables() {
  QuivexScriptNameTables tables;
  tables.setOptions = scriptSetOptionTable();
  tables.rangeOptions = scriptRangeOptionTable();
  tables.rangeSampleOptions = scriptRangeSampleTable();
  return tables;
}
