#include "Script/QuivexScriptRunChecks.h"

#include <algorithm>
#include <filesystem>
#include <map>

#include "Base/SimulationFileRefusal.h"
#include "Base/quivex_error.h"
#include "Platform/ReplaceFile.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"

namespace {

// A run's results go only into a ".qvx" file: the other kinds a save knows would
// keep the settings and throw the run away.
void refuseResultlessKind(const std::string& name) {
  const std::string extension = scriptPathExtension(name);
  const char* held = nullptr;
  if (extension == ".sim") held = "settings and sample";
  if (extension == ".cop") held = "options";
  if (extension == ".sam") held = "sample";
  if (held)
    throw QuivexScriptError("SIM: \"" + name + "\" would hold only the simulation's " + held +
                            ", not the results of its run (a result file's name ends in .qvx)");
}

bool readsRangedField(const QuivexScriptTaggedString& path) {
  for (const QuivexScriptTag& tag : path.tags)
    if (tag.kind >= TagRangedValue1 && tag.kind <= TagRangedValue3) return true;
  return false;
}

// Whether a scan point of the simulation holds a result an export can write.
bool holdsResults(const simulation_& simulation) {
  bool any = false;
  simulation.forEachScanPointUnlocked([&](scan_point& point) { any = any || point.state == ScanPointDone; });
  return any;
}

// Refuses an export's file that the save cannot write, as SIM's save check does; a
// device, a pipe or standard output is written as it is, tried when its command comes,
// unless it is one another user planted where others may write.
void checkExportSaveTarget(const std::string& command, const std::string& path) {
  const std::string problem =
      Platform::savedInPlace(path) ? Platform::inPlaceSaveProblem(path) : Platform::saveTargetProblem(path);
  if (!problem.empty()) throw quivex_error(ErrorFileWrite, command + ": cannot write \"" + path + "\": " + problem);
}

}  // namespace

void ScriptSimulationFiles::addLoaded(const std::string& path) {
  holders_.emplace(Platform::savedFileKey(path), "the simulation file \"" + path + "\" the script loaded");
}

void ScriptSimulationFiles::addSaved(const std::string& path) {
  holders_.emplace(Platform::savedFileKey(path), "the results file \"" + path + "\" of a SIM");
}

std::string ScriptSimulationFiles::holder(const std::string& path) const {
  if (holders_.empty()) return std::string();
  const auto found = holders_.find(Platform::savedFileKey(path));
  return found == holders_.end() ? std::string() : found->second;
}

std::string scriptPathExtension(const std::string& path) {
  const std::string name = scriptPathFileName(path);
  const std::size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

void checkSaveTarget(const std::string& name) {
  if (name.empty()) throw quivex_error(ErrorNoFileName);
  quivex_simulator_rw::checkSaveExtension(scriptPathExtension(name), name);
  const std::string problem = Platform::saveTargetProblem(name);
  if (!problem.empty()) throw quivex_error(ErrorFileWrite, "cannot save \"" + name + "\": " + problem);
}

void refuseSharedFile(const std::string& command, const std::vector<std::string>& paths) {
  const std::vector<std::size_t> fileOf = Platform::filesNamed(paths);
  std::map<std::size_t, std::size_t> counts;
  for (const std::size_t file : fileOf) ++counts[file];
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const std::size_t count = counts[fileOf[i]];
    if (count < 2) continue;
    // The file's other spellings, so that the user sees which paths meet.
    std::vector<std::string> others;
    for (std::size_t k = i + 1; k < paths.size(); ++k)
      if (fileOf[k] == fileOf[i] && paths[k] != paths[i] &&
          std::find(others.begin(), others.end(), paths[k]) == others.end())
        others.push_back(paths[k]);
    std::string alsoNamed;
    for (std::size_t k = 0; k < others.size(); ++k)
      alsoNamed += (k == 0 ? ", also named \"" : k + 1 == others.size() ? " and \"" : ", \"") + others[k] + "\"";
    throw QuivexScriptError(command + ": " + std::to_string(count) + " simulations would go to the same file \"" +
                            paths[i] + "\"" + alsoNamed + ", each replacing the one before; a tag such as " +
                            "$(ranged_value1) or $(sim_name) in the name tells them apart");
  }
}

ScriptRunOutlook::ScriptRunOutlook(const std::vector<SimulationEntry>& entries, const ScriptSimulationFiles& files)
    : entries_(entries), files_(files) {
  outlook_.reserve(entries.size());
  for (const SimulationEntry& entry : entries)
    outlook_.push_back({entry.simulation && !entry.simulation->data().inForcePositions.empty(),
                        entry.simulation && holdsResults(*entry.simulation), entry.deletedResultsFile});
}

bool ScriptRunOutlook::pathsAhead(const QuivexScriptTaggedString& path, std::vector<std::string>& paths) const {
  if (fieldsSet_ && readsRangedField(path)) return false;
  try {
    paths = pathPerEntry(path);
  } catch (const QuivexScriptError&) {
    return false;  // a tag without value, said when its command comes
  }
  return true;
}

std::vector<std::string> ScriptRunOutlook::pathPerEntry(const QuivexScriptTaggedString& path) const {
  std::vector<std::string> paths;
  paths.reserve(entries_.size());
  for (const SimulationEntry& entry : entries_) paths.push_back(evaluateTaggedString(path, entry));
  return paths;
}

void ScriptRunOutlook::refuseDeletedResults(const std::string& command) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::string& saved = outlook_[i].deletedResultsFile;
    if (!saved.empty())
      throw QuivexScriptError(command + ": the simulation of \"" + entries_[i].path +
                              "\" holds no results to export: SIM DELETE removes them once saved in \"" + saved +
                              "\" (export before SIM DELETE, or LOAD \"" + saved + "\" in a script of its own)");
  }
}

void ScriptRunOutlook::refuseResultless(const std::string& command) const {
  refuseDeletedResults(command);
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (!outlook_[i].hasResults)
      throw QuivexScriptError(command + ": the simulation of \"" + entries_[i].path +
                              "\" holds no results to export: none of its scan points has run (a SIM before the "
                              "export runs them)");
}

void refuseExportOverSimulation(const std::string& command, const std::string& path) {
  // An export replaces an existing file only when the process may write it; whether it
  // holds a simulation (or cannot be read, so may) is the check every export shares.
  if (!Platform::savedInPlace(path)) {
    const std::string unwritable = Platform::unwritableFileProblem(path);
    if (!unwritable.empty()) throw QuivexScriptError(command + ": " + unwritable);
  }
  const std::string refusal = simulationFileRefusalOf(path);
  if (!refusal.empty()) throw QuivexScriptError(command + ": " + refusal);
}

void exportedFileUnlessSimulation(const std::string& command, const std::string& path, std::ostream* contents) {
  // In the writer of a save: the file that save holds locked. Written in place, the
  // file is judged by its name, as the command's checks judged it.
  const std::string refusal = simulationFileRefusalOf(path, std::nullopt, contents);
  if (!refusal.empty()) throw QuivexScriptError(command + ": " + refusal);
}

// An export replaces its file (or appends to it): never one that holds a simulation,
// nor one the save cannot write. A named pipe or a device is written as it is, when
// the export comes.
void ScriptRunOutlook::refuseExportTarget(const std::string& command, const std::string& path) const {
  std::error_code error;
  if (std::filesystem::is_directory(path, error))
    throw QuivexScriptError(command + ": cannot write \"" + path + "\": it is a folder");
  std::string holder = files_.holder(path);
  if (holder.empty()) holder = filesAhead_.holder(path);
  if (!holder.empty())
    throw QuivexScriptError(command + ": cannot write \"" + path + "\": it is " + holder);
  refuseExportOverSimulation(command, path);
  checkExportSaveTarget(command, path);
}

void ScriptRunOutlook::check(const QuivexScriptCommandSim& command) { checkSim(command, pathPerEntry(command.path)); }

void ScriptRunOutlook::check(const QuivexScriptCommandExport& command) {
  if (writes(command)) checkExport(command, pathPerEntry(command.path));
}

void ScriptRunOutlook::check(const QuivexScriptCommandDataAnalyse& command) {
  if (!entries_.empty()) checkDataAnalyse(evaluateTaggedString(command.path, entries_.front()));
}

void ScriptRunOutlook::checkSim(const QuivexScriptCommandSim& command, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    refuseResultlessKind(name);
    checkSaveTarget(name);
  }
  refuseSharedFile("SIM", names);
  // The engine would run a scan nobody gave, one point at (0, 0, 0).
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (!outlook_[i].hasPositions)
      throw QuivexScriptError("SIM: the simulation of \"" + entries_[i].path +
                              "\" has no scan point to run (ADD_SCANPOINT or IMPORT_SCANPOINTS gives it some)");
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    outlook_[i].deletedResultsFile = command.deleteResults ? names[i] : std::string();
    outlook_[i].hasResults = !command.deleteResults;
    filesAhead_.addSaved(names[i]);
  }
}

bool ScriptRunOutlook::writes(const QuivexScriptCommandExport& command) {
  return !command.tiff || command.dataAnalyse;  // TIFF alone writes nothing in the console
}

void ScriptRunOutlook::checkExport(const QuivexScriptCommandExport& command, const std::vector<std::string>& paths) {
  for (const std::string& path : paths) refuseExportTarget("EXPORT INTENSITY", path);
  // Only the table replaces the file; the analysis block alone is appended.
  if (!command.tiff) refuseSharedFile("EXPORT INTENSITY", paths);
  refuseResultless("EXPORT INTENSITY");
}

void ScriptRunOutlook::checkDataAnalyse(const std::string& path) {
  refuseExportTarget("DATA_ANALYSE", path);
  refuseResultless("DATA_ANALYSE");
}

void ScriptRunOutlook::checkAhead(QuivexScriptCommandsAhead ahead) {
  std::vector<std::string> paths;
  for (const QuivexScriptCommand* command = ahead.begin; command != ahead.end; ++command) {
    if (std::holds_alternative<QuivexScriptCommandLoad>(*command) ||
        std::holds_alternative<QuivexScriptCommandRangeMulti>(*command))
      return;
    if (std::holds_alternative<QuivexScriptCommandSet>(*command)) {
      fieldsSet_ = true;
    } else if (std::holds_alternative<QuivexScriptCommandAddScanPoint>(*command) ||
               std::holds_alternative<QuivexScriptCommandImportScanPoint>(*command)) {
      for (Outlook& entry : outlook_) entry.hasPositions = true;
    } else if (std::holds_alternative<QuivexScriptCommandEraseAllScanPoint>(*command)) {
      for (Outlook& entry : outlook_) entry.hasPositions = false;
    } else if (const auto* sim = std::get_if<QuivexScriptCommandSim>(command)) {
      if (!pathsAhead(sim->path, paths)) return;
      checkSim(*sim, paths);
    } else if (const auto* exported = std::get_if<QuivexScriptCommandExport>(command)) {
      if (!writes(*exported)) continue;
      if (!pathsAhead(exported->path, paths)) return;
      checkExport(*exported, paths);
    } else if (const auto* analysed = std::get_if<QuivexScriptCommandDataAnalyse>(command)) {
      if (entries_.empty() || !pathsAhead(analysed->path, paths)) return;
      checkDataAnalyse(paths.front());
    }
  }
}
