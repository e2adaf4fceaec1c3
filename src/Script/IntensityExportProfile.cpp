/*
 * Connects a simulation entry to the profile exports. It resolves the entry's simulation and
 * builds fresh display settings. It then builds the graph, finishing the diffused energy first
 * when that value kind is requested, and runs the analysis with the simulation's microscope.
 * Finally, it words the note about scan points that were left out.
 */
#include "Script/IntensityExportProfile.h"

#include "Options/simulation_options.h"
#include "Simulation/IntensityScanSource.h"
#include "Script/FinishDiffusedEnergy.h"
#include "Script/SimulationEntry.h"
#include "Simulation/simulation_.h"

IntensityExportSimulation simulationExportView(const SimulationEntry& entry) {
  // An entry without a simulation gives an empty view: null scans and an empty file name.
  if (!entry.simulation) return IntensityExportSimulation{};
  return IntensityExportSimulation{entry.simulation, entry.simulation->getFileName()};
}

std::unique_ptr<DisplaySettings> intensityExportSettings(int type) {
  auto settings = std::make_unique<DisplaySettings>();
  settings->intensity.intensityType = type;
  return settings;
}

std::unique_ptr<Intensity2DGraph> buildIntensityProfile(const DisplaySettings& settings,
                                                        IntensityScanSource& simulation, QuivexUIMessageInterface* ui) {
  if (settings.intensity.intensityType == IntensityAbsorbedEnergyWithDiffusion) finishDiffusedEnergy(simulation, ui);
  return std::make_unique<Intensity2DGraph>(settings, simulation, ui);
}

IntensityProfileAnalysis analyseIntensityExportProfile(Intensity2DGraph& graph, const IntensityScanSource& simulation) {
  IntensityProfileAnalysis record;
  record.graph = &graph;
  // The record keeps addresses into the simulation's options and into graph, so both must outlive
  // it.
  record.microscope = &simulation.inForceOptions().microscope;
  analyseIntensityProfile(record);
  return record;
}

std::string pointsLeftOutNote(const std::string& command, const Intensity2DGraph& graph,
                              const IntensityExportSimulation& simulation, const std::string& target) {
  const size_t missing = graph.pointsWithoutResult();
  // The total counts every scan point of the simulation, and simulation.scans is dereferenced
  // here, so it must not be null.
  if (missing == 0) return std::string();
  return command + ": " + std::to_string(missing) + " of " + std::to_string(simulation.scans->scanPoints().size()) +
         " scan point(s) of \"" + simulation.fileName +
         "\" hold no result (its run did not finish them) and are left out of " + target + "\n";
}
