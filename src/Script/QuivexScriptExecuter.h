#pragma once
// Carries the script's commands out against the engine, one record at a time,
// in script order. Keeps the list of simulation entries the commands work on;
// each command works on every entry in list order, one after the other.

#include <string>
#include <vector>

#include "Script/QuivexScriptCommand.h"
#include "Script/QuivexScriptNameTables.h"
#include "Script/QuivexScriptRunChecks.h"
#include "Script/SimulationEntry.h"

class quivex_simulator;
class simulation_;

class QuivexScriptExecuter : public QuivexScriptCommandRunner {
 public:
  // The simulator is not owned; it must outlive the executer.
  explicit QuivexScriptExecuter(quivex_simulator* simulator);

  void operator()(const QuivexScriptCommandLoad& command) override;
  void operator()(const QuivexScriptCommandSim& command) override;
  void operator()(const QuivexScriptCommandExport& command) override;
  void operator()(const QuivexScriptCommandSet& command) override;
  void operator()(const QuivexScriptCommandRangeMulti& command) override;
  void operator()(const QuivexScriptCommandDataAnalyse& command) override;
  void operator()(const QuivexScriptCommandAddScanPoint& command) override;
  void operator()(const QuivexScriptCommandImportScanPoint& command) override;
  void operator()(const QuivexScriptCommandEraseAllScanPoint& command) override;
  void setCommandsAhead(QuivexScriptCommandsAhead ahead) override { ahead_ = ahead; }

  std::vector<SimulationEntry>& entries() { return entries_; }
  const std::vector<SimulationEntry>& entries() const { return entries_; }
  quivex_simulator* simulator() const { return simulator_; }

 private:
  // Reads one simulation file and appends its simulations, in file order, to
  // the simulator's list and to the entries.
  void loadFile(const std::string& path);
  // Loads the ".qvx" and ".sim" files of a folder, depth first, in listing order.
  void loadFolder(const std::string& path);
  void runAndSave(SimulationEntry& entry, const QuivexScriptCommandSim& command);

  std::vector<SimulationEntry> entries_;
  quivex_simulator* simulator_;
  QuivexScriptCommandsAhead ahead_;
  // The files LOAD read and SIM saved: no export may replace them.
  ScriptSimulationFiles simulationFiles_;
  // Whether a run was said to have fewer threads than processors: once is enough.
  bool fewThreadsTold_ = false;
};

// The names the console's script accepts in SET, RANGE and RANGE_SAMPLE.
QuivexScriptNameTables consoleScriptNameTables();
