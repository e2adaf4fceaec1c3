#include "Displays/Display_Energy_Density.h"

#include <mutex>

#include "Displays/CameraSteps.h"
#include "Displays/DisplayKind.h"
#include "Options/simulation_options.h"
#include "Results/EnergyMatrix.h"
#include "Results/simulation_results.h"
#include "Sample/quivex_sample.h"
#include "Simulation/simulation_.h"

Display_Energy_Density::Display_Energy_Density(simulation_* simulation, const ScanPointLock& lock,
                                               simulation_options* options, quivex_sample* sample,
                                               QuivexUIMessageInterface* ui, DisplaySettings* settings, int width,
                                               int height, bool wholeScan)
    : Display3D(DisplayKind::EnergyScan, settings, width, height),
      wholeScan_(wholeScan),
      simulationShown_(simulation),
      scanPoint_(lock),
      sample_(sample),
      options_(options),
      ui_(ui) {
  update();
  axes_ = 1;
  ViewTransform& view = camera();
  view.projectionMode = 0;
  view.reset();
  if (sample_ && sample_->tree) view.eyeTranslation[2] = sample_->tree->size() / 1.5;
}

const OptionsEnergyByPosition& Display_Energy_Density::energyOptions() const { return options_->energyByPosition; }

EnergyMatrix* Display_Energy_Density::chooseMatrix() {
  const bool diffuse = options_->energyByPosition.diffuse != 0;
  // The diffused calculations only post redraws to the GUI thread, so waiting for
  // them here cannot stall on the GUI.
  if (wholeScan_) {
    simulation_results& results = simulationShown_->data().results();
    if (!diffuse) return results.totalEnergyMatrix.get();
    simulationShown_->computeDiffusedEnergyMatrices(ui_);
    simulationShown_->data().waitForDiffusedCalculation();
    return results.totalDiffusedEnergyMatrix.get();
  }
  scan_point& point = *scanPoint_;
  if (!diffuse) return point.results.energyMatrix.get();
  EnergyMatrix* diffused = point.computeDiffusedEnergyMatrix(ui_);
  point.diffusionGate.waitUntilFree();
  return diffused;
}

void Display_Energy_Density::update() {
  shown_.clear();
  matrix_ = nullptr;
  if (!scanPoint_ || !simulationShown_ || !options_) return;
  matrix_ = chooseMatrix();
  if (wholeScan_) {
    // Workers still add their points into the whole scan's matrix.
    std::lock_guard<std::recursive_mutex> guard(simulationShown_->data().recordMutex());
    shown_.update(matrix_, options_->energyByPosition);
  } else {
    shown_.update(matrix_, options_->energyByPosition);
  }
}

void Display_Energy_Density::exportData(const std::string& path, char code) {
  if (code != '\n') return;
  if (wholeScan_ && simulationShown_) {
    std::lock_guard<std::recursive_mutex> guard(simulationShown_->data().recordMutex());
    exportEnergyMatrixText(path, matrix_);
  } else {
    exportEnergyMatrixText(path, matrix_);
  }
}

void Display_Energy_Density::copyDataToClipboard(std::string& clipboardText) {
  clipboardText += shown_.clipboardText();
}
