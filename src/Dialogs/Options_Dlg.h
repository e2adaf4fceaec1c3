/*
 * Declares the Options dialog: its control ids, the button ids of its two radio groups, and a
 * reference to the caller's OptionsRuntime kept beside the working copy that is edited in its
 * place.
 */
#pragma once
// "Options": the simulator's run options (displayed trajectories, scan points per
// thread, kept trajectories, threads, priority), edited on a working copy.

#include <vector>

#include "Dialogs/SettingsDialog.h"
#include "Options/OptionsRuntime.h"

class Options_Dlg : public SettingsDialog {
 public:
  enum Control : int {
    IdDisplayedTrajectories = 1066,
    IdPointsPerThread = 1067,
    IdMaxThreads = 1231,
    IdSaveDefaults = 1232,
    IdRefreshTime = 1326,  // shown, never stored
    IdKeepNone = 1061,
    IdKeepAll = 1062,
    IdKeepDisplayed = 1063,
    IdPriorityAboveNormal = 1347,
    IdPriorityNormal = 1349,
    IdPriorityBelowNormal = 1350,
    IdPriorityIdle = 1351,
    IdRefreshLabel = 1492,
    IdRefreshUnit = 1503,
    IdPriorityBox = 1504,
  };
  // The ids are listed in the order the radio exchange pairs with the stored mode.
  static const std::vector<int> kKeepGroup;
  static const std::vector<int> kPriorityGroup;
  static constexpr const char* kCaption = "Options";
  static constexpr const char* kDefaultsFile = "Runtime_Settings_Defaults.dat";

  Options_Dlg(int* wizardMode, OptionsRuntime& runtime);

  void initDialog() override;
  End onOk() override;
  void onLoadDefaults() override;
  void onSaveDefaults() override;

  const OptionsRuntime& working() const { return working_; }

 private:
  bool exchange(bool taking) override;
  // A reference to the runtime passed in, so the dialog must not outlive it.
  OptionsRuntime& target_;
  // Copied from the runtime at construction; only onOk copies it back.
  OptionsRuntime working_;
};
