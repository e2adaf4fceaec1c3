#pragma once
// The intensity profile of one simulation as the console's exports read it: a
// fresh set of display settings with the export's value kind, the graph built
// from them, and its analysis.

#include <functional>
#include <memory>
#include <string>

#include "Options/DisplaySettings.h"
#include "Simulation/Intensity2DGraph.h"
#include "Script/IntensityProfileAnalysis.h"

class IntensityScanSource;
class QuivexUIMessageInterface;
class SimulationEntry;

// What the exports need of an entry's simulation: its scan points and options,
// and the file name written in the analysis results.
struct IntensityExportSimulation {
  IntensityScanSource* scans = nullptr;
  std::string fileName;
};

// Gives the view of an entry's simulation.
using IntensityExportResolver = std::function<IntensityExportSimulation(const SimulationEntry&)>;

// The view of the entry's own simulation: its scan points and its current file
// name (the path it was loaded from or last saved to as ".qvx" or ".sim").
IntensityExportSimulation simulationExportView(const SimulationEntry& entry);

// Display settings read afresh from the defaults files in the settings folder (or
// built-in values where a file is missing), with the value kind set to `type`.
// The graph settings' normalise flag decides between counts (clear, the built-in
// value) and coefficients (set).
std::unique_ptr<DisplaySettings> intensityExportSettings(int type);

// The profile of a simulation under `settings`, which must outlive it. Absorbed
// energy with diffusion is read only after every diffused calculation it starts
// has ended, so the values are the finished sums and no calculation outlives the
// command.
std::unique_ptr<Intensity2DGraph> buildIntensityProfile(const DisplaySettings& settings,
                                                        IntensityScanSource& simulation, QuivexUIMessageInterface* ui);

// Runs the profile analysis on the graph (smoothing it in place) with the
// simulation's in-force scan-point spacing; its return code is not looked at:
// after a failed fit the record holds not-a-number results. Raises quivex_error
// code 12 for a profile of fewer than three usable values.
IntensityProfileAnalysis analyseIntensityExportProfile(Intensity2DGraph& graph, const IntensityScanSource& simulation);

// The line said on standard error, beside the file, when the profile left out scan
// points that hold no result: "COMMAND: 3 of 9 scan point(s) of "F" hold no result
// (its run did not finish them) and are left out of TARGET". Empty when it left out
// none.
std::string pointsLeftOutNote(const std::string& command, const Intensity2DGraph& graph,
                              const IntensityExportSimulation& simulation, const std::string& target);
