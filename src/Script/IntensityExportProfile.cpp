#include "Script/IntensityExportProfile.h"

#include "Options/simulation_options.h"
#include "Simulation/IntensityScanSource.h"
#include "Script/FinishDiffusedEnergy.h"
#include "Script/SimulationEntry.h"
#include "Simulation/simulation_.h"

IntensityExportSimulation simulationExportView(const SimulationEntry& entry) {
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
  record.microscope = &simulation.inForceOptions().microscope;
  analyseIntensityProfile(record);
  return record;
}
