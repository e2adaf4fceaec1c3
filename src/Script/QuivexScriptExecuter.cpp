#include "Script/QuivexScriptExecuter.h"

#include <sys/stat.h>

#include <filesystem>
#include <iostream>
#include <list>
#include <sstream>

#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Script/QuivexScriptDataAnalyse.h"
#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptEvaluation.h"
#include "Script/QuivexScriptIntensityExport.h"
#include "Script/QuivexScriptSetOptionTable.h"
#include "Script/ScanPointFile.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/simulation_.h"
#include "Utilities.h"


QuivexScriptExecuter::QuivexScriptExecuter(quivex_simulator* simulator) : simulator_(simulator) {}

// ---------------------------------------------------------------- LOAD and SIM

void QuivexScriptExecuter::operator()(const QuivexScriptCommandLoad&) {
  throw QuivexScriptError("LOAD is not yet available");
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandSim&) {
  throw QuivexScriptError("SIM is not yet available");
}

void QuivexScriptExecuter::loadFile(const std::string&) {}
void QuivexScriptExecuter::loadFolder(const std::string&) {}
void QuivexScriptExecuter::runAndSave(const SimulationEntry&, const QuivexScriptCommandSim&) {}

// ---------------------------------------------------------------- options and positions

void QuivexScriptExecuter::operator()(const QuivexScriptCommandSet& command) {
  for (SimulationEntry& entry : entries_) (*command.setter)(&entry.simulation->data().inForceOptions(), command.value);
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandAddScanPoint& command) {
  for (SimulationEntry& entry : entries_)
    entry.simulation->data().inForcePositions.push_back({command.x, command.y, command.z});
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandEraseAllScanPoint&) {
  for (SimulationEntry& entry : entries_) entry.simulation->data().inForcePositions.clear();
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandImportScanPoint& command) {
  for (SimulationEntry& entry : entries_) {
    const std::string path = evaluateTaggedString(command.path, entry);
    ScanPositions& positions = entry.simulation->data().inForcePositions;
    // Read into a working list: a file that fails leaves the positions as they were.
    std::vector<std::vector<double>> working;
    working.reserve(positions.size());
    for (const ScanPosition& p : positions) working.push_back({p[0], p[1], p[2]});
    readScanPointFile(path, working, std::cout);
    ScanPositions replaced;
    replaced.reserve(working.size());
    for (const std::vector<double>& p : working) replaced.push_back({p[0], p[1], p[2]});
    positions.swap(replaced);
  }
}

// ---------------------------------------------------------------- built elsewhere

void QuivexScriptExecuter::operator()(const QuivexScriptCommandRangeMulti&) {
  throw QuivexScriptError("RANGE is not yet available");
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandExport& command) {
  exportIntensity(command, entries_, simulationExportView, simulator_ ? simulator_->ui() : nullptr);
}

void QuivexScriptExecuter::operator()(const QuivexScriptCommandDataAnalyse& command) {
  dataAnalyse(command, entries_, simulationExportView, simulator_ ? simulator_->ui() : nullptr);
}

// ---------------------------------------------------------------- name tables

QuivexScriptNameTables consoleScriptNameTables() {
  QuivexScriptNameTables tables;
  tables.setOptions = scriptSetOptionTable();
  // The RANGE and RANGE_SAMPLE tables come with the rangers.
  return tables;
}
