/*
 * Edits an OptionsRuntime through a working copy. The constructor copies the caller's runtime into
 * working_, and exchange moves each field between the controls and working_ in the direction
 * asked. onOk writes working_ back to the caller only after the controls are taken and the runtime
 * checks pass. initDialog fills the controls and, outside advanced mode, hides the refresh-time
 * and priority controls; the defaults files load into or save from working_ alone.
 */
#include "Dialogs/Options_Dlg.h"

#include "Options/FeatureSwitches.h"
#include "Options/OptionsValidation.h"

const std::vector<int> Options_Dlg::kKeepGroup{IdKeepNone, IdKeepAll, IdKeepDisplayed};
const std::vector<int> Options_Dlg::kPriorityGroup{IdPriorityAboveNormal, IdPriorityNormal, IdPriorityBelowNormal,
                                                   IdPriorityIdle};

Options_Dlg::Options_Dlg(int* wizardMode, OptionsRuntime& runtime)
    : SettingsDialog(wizardMode, kCaption), target_(runtime), working_(runtime) {}

bool Options_Dlg::exchange(bool taking) {
  // taking true reads the controls into working_, false writes working_ into them; dx keeps any
  // failure and reports it under the dialog's caption.
  DataExchange dx(controls_, taking, sink(), caption());
  // The counts within the limits a run checks.
  const auto runLimit = [this](const int32_t& field) -> const OptionLimit& {
    return *findRuntimeLimit(working_, &field);
  };
  dx.limitedInteger(IdDisplayedTrajectories, working_.displayedTrajectories, runLimit(working_.displayedTrajectories));
  dx.limitedInteger(IdPointsPerThread, working_.scanPointsPerThread, runLimit(working_.scanPointsPerThread));
  dx.radio(kKeepGroup, working_.keepTrajectoriesMode);
  dx.limitedInteger(IdMaxThreads, working_.maxThreads, runLimit(working_.maxThreads));
  dx.radio(kPriorityGroup, working_.threadPriority);
  // Whatever is taken into refreshTime is dropped when exchange returns.
  int32_t refreshTime = 0;  // the field starts at 0 at every exchange
  dx.integer(IdRefreshTime, refreshTime);
  return !dx.failed();
}

void Options_Dlg::initDialog() {
  // The controls are filled before the wizard buttons are set and the advanced-only controls
  // hidden.
  exchange(false);
  applyWizardButtons(true);
  if (!isAdvancedModeEnabled())
    controls_.show({IdRefreshTime, IdPriorityAboveNormal, IdPriorityNormal, IdPriorityBelowNormal, IdPriorityIdle,
                    IdPriorityBox, IdRefreshLabel, IdRefreshUnit},
                   false);
}

SettingsDialog::End Options_Dlg::onOk() {
  // When the controls cannot be taken, the dialog stays open and nothing is written.
  if (!takeData()) return End::Open;
  // An untouched field keeps what a defaults file gave, which a run may refuse; a
  // kept-trajectories code no button shows is named as the run names it.
  if (refuseUnusableRuntime(working_, {{&working_.displayedTrajectories, IdDisplayedTrajectories},
                                       {&working_.scanPointsPerThread, IdPointsPerThread},
                                       {&working_.maxThreads, IdMaxThreads}}))
    return End::Open;
  // This is the only write to the caller's options; each earlier return leaves them as they were.
  target_ = working_;
  return End::Accepted;
}

void Options_Dlg::onLoadDefaults() { loadDefaultsAndShow(working_, kDefaultsFile); }

void Options_Dlg::onSaveDefaults() { saveDefaultsIfTaken(working_, kDefaultsFile); }
