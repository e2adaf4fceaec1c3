/*
 * Handlers of the Options menu, also called as the new-simulation wizard's pages. Each takes the
 * first displayed simulation, fingerprints its settings, and opens a dialog through opener_ that
 * edits the defined copies in place. A result of 0 (OK or a wizard button) lets the handler redraw
 * and report a change to the frame; any other result returns with nothing redrawn. The ADF,
 * intensity and energy-by-position handlers also copy values between the defined and in-force
 * copies, taking the record's lock when they write the in-force copy that workers read.
 */
#include "Application/OptionsMenuAction.h"

#include <mutex>

#include "Displays/QuivexView.h"
#include "Application/OpenDialogAction.h"
#include "Base/Constants.h"
#include "Options/DefaultsFile.h"
#include "Options/DisplaySettings.h"
#include "Options/OptionsRuntime.h"
#include "Application/QuivexMainFrame.h"
#include "Application/SettingsFingerprint.h"
#include "Platform/Platform.h"
#include "Sample/quivex_sample.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/simulation_.h"

namespace {

// True only when all five model fields hold exactly the values useMonselSet writes, so the Monsel
// question is skipped when the models already match.
bool isMonselSet(const OptionsPhysicModel& models) {
  return models.directionCosineModel == 1 && models.energyLossModel == 1 && models.partialCrossSectionModel == 2 &&
         models.totalCrossSectionModel == 2 && models.ionisationPotentialModel == 0;
}

void useMonselSet(OptionsPhysicModel& models) {
  models.directionCosineModel = 1;
  models.energyLossModel = 1;
  models.partialCrossSectionModel = 2;
  models.totalCrossSectionModel = 2;
  models.ionisationPotentialModel = 0;
}

}  // namespace

// Null when nothing is displayed; every handler that needs a simulation then returns without
// opening a dialog.
simulation_* OptionsMenuAction::displayedSimulation() const {
  const std::vector<simulation_*> displayed = frame_->getDisplayedSimulations();
  return displayed.empty() ? nullptr : displayed.front();
}

// While a wizard page is open the mode is nonzero, so every page counts as changed: "Next" on an
// untouched page still calls onOptionsChanged.
bool OptionsMenuAction::changedSince(simulation_& simulation, const SettingsFingerprint& before) const {
  return frame_->wizardMode() != 0 || SettingsFingerprint(simulation) != before;
}

void OptionsMenuAction::OnModifySample() {
  simulation_* simulation = displayedSimulation();
  quivex_simulator* simulator = frame_->simulator();
  if (!simulation || !simulator) return;
  simulation_data& data = simulation->data();
  const SettingsFingerprint before(*simulation);
  if (opener_->showLayers(&frame_->wizardMode(), simulator, data.definedSample(), data.definedOptions(),
                          frame_->mainView()->displaySettings().viewTransform, simulator->userLayers()) != 0)
    return;
  frame_->mainView()->draw();
  if (changedSince(*simulation, before)) frame_->onOptionsChanged();
}

void OptionsMenuAction::OnChangePhysicalModels() {
  simulation_* simulation = displayedSimulation();
  if (!simulation) return;
  simulation_options& options = simulation->data().definedOptions();
  const SettingsFingerprint before(*simulation);
  // The dialog edits options.physicModel in place and gets the whole options only to read the
  // other groups, so only the models group is written.
  if (opener_->showPhysicModels(&frame_->wizardMode(), options.physicModel, options) == 0 &&
      changedSince(*simulation, before))
    frame_->onOptionsChanged();
}

void OptionsMenuAction::OnSetUpMicroscope() {
  simulation_* simulation = displayedSimulation();
  if (!simulation) return;
  const SettingsFingerprint before(*simulation);
  if (opener_->showMicroscopeSettings(simulation, frame_->mainView()->displaySettings().viewTransform,
                                      &frame_->wizardMode()) != 0)
    return;
  simulation_options& options = simulation->data().definedOptions();
  // Asked only after OK and only when secondary electrons are generated with other models;
  // answering No keeps the user's models, and either answer still goes through the fingerprint
  // comparison below.
  if (options.microscope.generateSecondaryElectrons == 1 && !isMonselSet(options.physicModel) &&
      opener_->askYesNo("Do you want to set physic models settings to Monsel settings ?", "Physic models question"))
    useMonselSet(options.physicModel);
  if (changedSince(*simulation, before)) frame_->onOptionsChanged();
}

void OptionsMenuAction::OnRuntimeOptions() {
  quivex_simulator* simulator = frame_->simulator();
  if (!simulator) return;
  OptionsRuntime& runtime = simulator->runtimeOptions();
  if (opener_->showRuntimeOptions(&frame_->wizardMode(), runtime) != 0) return;
  // These belong to the program, not to a simulation: the next start finds them.
  saveDefaultsFile(runtime, OptionDefaultsFiles::kRuntime);
  // The requested count is set first so the processor clamp that follows applies to it; in the
  // other order the request would overwrite the clamped value.
  simulator->setMaxNbOfThread(runtime.maxThreads);
  // As at start: never more workers than processors.
  simulator->keepThreadsWithin(Platform::processorCount());
  frame_->mainView()->draw();
  // Runtime options belong to the simulator, not to a simulation, so no fingerprint is taken and
  // the change is always reported.
  frame_->onOptionsChanged(QuivexMainFrame::ChangedSettings::Program);
}

void OptionsMenuAction::OnBackscatteredSensorSettings() {
  simulation_* simulation = displayedSimulation();
  if (!simulation) return;
  const SettingsFingerprint before(*simulation);
  if (opener_->showBackscatteredSensorSettings(&frame_->wizardMode(),
                                               simulation->data().definedOptions().advBackSet) != 0)
    return;
  frame_->mainView()->updateDisplay();
  if (changedSince(*simulation, before)) frame_->onOptionsChanged();
}

void OptionsMenuAction::OnADFSensorSettings() {
  simulation_* simulation = displayedSimulation();
  if (!simulation) return;
  simulation_data& data = simulation->data();
  // Bound before the dialog runs: the dialog writes the defined ADF group, and this reference then
  // reads the values it left.
  const OptionsADFSet& defined = data.definedOptions().adf;
  const SettingsFingerprint before(*simulation);
  if (opener_->showADFSettings(data.definedOptions().adf, simulation) != 0) return;
  {
    // The window is shown at once: the in-force copy, which running workers read,
    // changes under the record's lock.
    std::lock_guard<std::recursive_mutex> lock(data.recordMutex());
    // Only these three fields are copied; any other ADF field in force keeps its value until the
    // next run copies the defined options.
    OptionsADFSet& inForce = data.inForceOptions().adf;
    inForce.maxAngle = defined.maxAngle;
    inForce.minAngle = defined.minAngle;
    inForce.quantumEfficiency = defined.quantumEfficiency;
  }
  frame_->mainView()->updateDisplay();
  if (changedSince(*simulation, before)) frame_->onOptionsChanged();
}

void OptionsMenuAction::OnSelectDistributions() {
  simulation_* simulation = displayedSimulation();
  if (!simulation) return;
  simulation_data& data = simulation->data();
  const SettingsFingerprint before(*simulation);
  if (opener_->showDistributions(data.definedSample(), data.definedOptions().distributions,
                                 frame_->mainView()->displaySettings().viewTransform, &frame_->wizardMode()) == 0 &&
      changedSince(*simulation, before))
    frame_->onOptionsChanged();
}

void OptionsMenuAction::OnIntensityDisplayOptions() {
  simulation_* simulation = displayedSimulation();
  if (!simulation) return;
  simulation_data& data = simulation->data();
  const SettingsFingerprint before(*simulation);
  // This dialog edits the in-force sample's region flags, not the defined one's; the loop below
  // carries them over.
  if (opener_->showIntensityOptions(&data.inForceSample(), frame_->mainView()->displaySettings().intensity) != 0)
    return;
  // The next run keeps the regions the intensity sums over. The defined sample may
  // have fewer regions than the in-force one after edits: those are skipped.
  const quivex_sample& inForce = data.inForceSample();
  quivex_sample& defined = data.definedSample();
  // Runs to the smaller region count: with 5 regions in force and 3 defined, only regions 0 to 2
  // are copied. Any nonzero flag is stored as 1.
  for (size_t i = 0; i < inForce.getRegionCount() && i < defined.getRegionCount(); ++i)
    defined.getRegion(i).checkedFlag = inForce.getRegion(i).checkedFlag != 0 ? 1 : 0;
  if (changedSince(*simulation, before)) frame_->markRunChanged({simulation});
  frame_->mainView()->updateDisplay();
}

// Called from the modeless energy-by-position dialog, so it fetches the displayed simulation again
// each time rather than keeping one.
void OptionsMenuAction::applyEnergyByPositionOptions() {
  simulation_* simulation = displayedSimulation();
  if (!simulation) return;
  simulation_data& data = simulation->data();
  const SettingsFingerprint before(*simulation);
  {
    std::lock_guard<std::recursive_mutex> lock(data.recordMutex());
    // The whole group is assigned under the lock, so workers never see a mix of old and new
    // energy-by-position values.
    data.inForceOptions().energyByPosition = data.definedOptions().energyByPosition;
  }
  if (changedSince(*simulation, before)) frame_->markRunChanged({simulation});
  frame_->mainView()->updateDisplay();
}
