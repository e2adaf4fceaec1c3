#include "Dialogs/Options_Dlg.h"

#include "Options/FeatureSwitches.h"

const std::vector<int> Options_Dlg::kKeepGroup{IdKeepNone, IdKeepAll, IdKeepDisplayed};
const std::vector<int> Options_Dlg::kPriorityGroup{IdPriorityAboveNormal, IdPriorityNormal, IdPriorityBelowNormal,
                                                   IdPriorityIdle};

Options_Dlg::Options_Dlg(int* wizardMode, OptionsRuntime& runtime)
    : SettingsDialog(wizardMode, kCaption), target_(runtime), working_(runtime) {}

bool Options_Dlg::exchange(bool taking) {
  DataExchange dx(controls_, taking, sink(), caption());
  dx.integer(IdDisplayedTrajectories, working_.displayedTrajectories, 2, 10000000);
  dx.integer(IdPointsPerThread, working_.scanPointsPerThread, 1, 10000000);
  dx.radio(kKeepGroup, working_.keepTrajectoriesMode);
  dx.integer(IdMaxThreads, working_.maxThreads, 1, 32);
  dx.radio(kPriorityGroup, working_.threadPriority);
  int32_t refreshTime = 0;  // the field starts at 0 at every exchange
  dx.integer(IdRefreshTime, refreshTime);
  return !dx.failed();
}

void Options_Dlg::initDialog() {
  exchange(false);
  applyWizardButtons(true);
  if (!isAdvancedModeEnabled())
    controls_.show({IdRefreshTime, IdPriorityAboveNormal, IdPriorityNormal, IdPriorityBelowNormal, IdPriorityIdle,
                    IdPriorityBox, IdRefreshLabel, IdRefreshUnit},
                   false);
}

SettingsDialog::End Options_Dlg::onOk() {
  if (!takeData()) return End::Open;
  target_ = working_;
  return End::Accepted;
}

void Options_Dlg::onLoadDefaults() { loadDefaultsAndShow(working_, kDefaultsFile); }

void Options_Dlg::onSaveDefaults() { saveDefaultsIfTaken(working_, kDefaultsFile); }
