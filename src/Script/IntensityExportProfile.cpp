#include "Script/IntensityExportProfile.h"

#include "Options/simulation_options.h"
#include "Results/IntensityScanSource.h"
#include "Script/FinishDiffusedEnergy.h"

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
