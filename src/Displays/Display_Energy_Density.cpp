/*
 * Builds the energy-density display's data from one scan point's or the whole scan's deposited
 * energy. The constructor stores the pointers and the copied lock, runs update, then sets up the
 * camera. update clears the shown map, has chooseMatrix pick the raw or diffused matrix (waiting
 * for a diffused calculation when needed), then lets EnergyDensityMap build the map or surface.
 * For the whole scan it does this under the record mutex. Export and clipboard work from matrix_
 * and shown_ as the last update left them.
 */
#include "Displays/Display_Energy_Density.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "Displays/CameraSteps.h"
#include "Displays/DisplayKind.h"
#include "Options/simulation_options.h"
#include "Results/DiffusedEnergyMatrix.h"
#include "Results/DiffusedEnergyMatrixCalculator.h"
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
  // Example: a tree of size 3 puts the eye at depth 2. Without a sample or tree, the eye stays
  // where reset left it.
  if (sample_ && sample_->tree) view.eyeTranslation[2] = sample_->tree->size() / 1.5;
}

const OptionsEnergyByPosition& Display_Energy_Density::energyOptions() const { return options_->energyByPosition; }

// Example: 1000 cells holding energy in a matrix of 100000 cells give 1e8 steps, above 5e7, so a
// refusal is returned. A matrix with no energy gives 0 steps and an empty string.
std::string diffusionRefusal(const EnergyMatrix& source) {
  const std::vector<double>& cells = source.voxels.values;
  const double holding =
      static_cast<double>(std::count_if(cells.begin(), cells.end(), [](double e) { return e != 0.0; }));
  const double steps = holding * static_cast<double>(cells.size());
  if (steps <= kMostDiffusionSteps) return std::string();
  return "Diffusing the energy of " + std::to_string(static_cast<long long>(holding)) + " cells into " +
         std::to_string(cells.size()) + " would take " + std::to_string(static_cast<long long>(steps)) +
         " steps; at most " + std::to_string(static_cast<long long>(kMostDiffusionSteps)) +
         " are taken while the display waits. Use fewer divisions of the energy grid.";
}

// Without "Diffuse", the source is returned as it is, possibly null. The step limit is checked
// only when the source, the diffused matrix and the sample all exist and the diffused matrix needs
// recalculating. A refusal returns null, so update builds an empty map and shows the refusal text.
EnergyMatrix* Display_Energy_Density::chooseMatrix(std::string& refusal) {
  const bool diffuse = options_->energyByPosition.diffuse != 0;
  simulation_results& results = simulationShown_->data().results();
  EnergyMatrix* source = wholeScan_ ? results.totalEnergyMatrix.get() : scanPoint_->results.energyMatrix.get();
  if (!diffuse) return source;
  DiffusedEnergyMatrix* diffused =
      wholeScan_ ? results.totalDiffusedEnergyMatrix.get() : scanPoint_->results.diffusedEnergyMatrix.get();
  // Judged before a calculation starts, which the display would then wait for.
  if (source && diffused && sample_ && DiffusedEnergyMatrixCalculator::needsUpdate(*sample_, *diffused, energyOptions()))
    refusal = diffusionRefusal(*source);
  if (!refusal.empty()) return nullptr;
  // The diffused calculations only post redraws to the GUI thread, so waiting for
  // them here cannot stall on the GUI.
  if (wholeScan_) {
    simulationShown_->computeDiffusedEnergyMatrices(ui_);
    simulationShown_->data().waitForDiffusedCalculation();
    // The pointer is read only after the wait, so it is the one the finished calculation left in
    // the results.
    return results.totalDiffusedEnergyMatrix.get();
  }
  scan_point& point = *scanPoint_;
  EnergyMatrix* computed = point.computeDiffusedEnergyMatrix(ui_);
  // The matrix is returned only once the point's diffusion gate is free, so the caller never reads
  // a matrix still being filled.
  point.diffusionGate.waitUntilFree();
  return computed;
}

void Display_Energy_Density::update() {
  shown_.clear();
  matrix_ = nullptr;
  // Leaves an empty map and a null matrix when the scan point, simulation or options are missing.
  if (!scanPoint_ || !simulationShown_ || !options_) return;
  std::string refusal;
  matrix_ = chooseMatrix(refusal);
  if (wholeScan_) {
    // Workers still add their points into the whole scan's matrix.
    std::lock_guard<std::recursive_mutex> guard(simulationShown_->data().recordMutex());
    shown_.update(matrix_, options_->energyByPosition);
  } else {
    shown_.update(matrix_, options_->energyByPosition);
  }
  // Set after shown_.update, because that call clears the map, refusal included.
  if (!refusal.empty()) shown_.refusal = refusal;
}

void Display_Energy_Density::exportData(const std::string& path, char code) {
  // Only the text code is handled; any other code, TIFF included, writes nothing.
  if (code != '\n') return;
  if (wholeScan_ && simulationShown_) {
    // The same lock as update, so the table is not read while workers add points into it.
    std::lock_guard<std::recursive_mutex> guard(simulationShown_->data().recordMutex());
    exportEnergyMatrixText(path, matrix_);
  } else {
    exportEnergyMatrixText(path, matrix_);
  }
}

void Display_Energy_Density::copyDataToClipboard(std::string& clipboardText) {
  clipboardText += shown_.clipboardText();
}
