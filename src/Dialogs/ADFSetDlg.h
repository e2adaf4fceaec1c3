#pragma once
// "ADF Sensor Settings": the annular dark-field detector. Efficiency shown in
// percent, semi-angles in mrad; OK refuses semi-angles a run cannot use (0 <= min
// <= max <= pi/2) and then assigns the six fields to the caller's group.

#include "Base/Constants.h"
#include "Dialogs/SettingsDialog.h"
#include "Options/OptionsADFSet.h"

class simulation_;

class ADFSetDlg : public GroupSettingsDialog<OptionsADFSet> {
 public:
  enum Control : int {
    IdKeepAngles = 1417,
    IdEnabled = 1418,
    IdMaxKeptAngles = 1435,
    IdEfficiency = 1128,
    IdMinAngle = 1326,
    IdMaxAngle = 1327,
    IdSaveDefaults = 1231,
  };
  static constexpr const char* kCaption = "ADF Sensor Settings";
  static constexpr const char* kDefaultsFile = OptionDefaultsFiles::kADF;

  ADFSetDlg(OptionsADFSet& caller, simulation_* simulation);

  End onOk() override;

 private:
  bool exchange(bool taking) override;
  simulation_* owner_;  // kept for the caller; the dialog does not use it
};
