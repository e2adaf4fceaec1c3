#pragma once
// "ADF Sensor Settings": the annular dark-field detector. Efficiency shown in
// percent, semi-angles in mrad; OK keeps 0 <= min and min <= max <= pi/2 and then
// assigns the six fields to the caller's group.

#include <memory>
#include <string>

#include "Constants.h"
#include "Dialogs/SettingsDialogPresenter.h"
#include "Options/OptionsADFSet.h"

class simulation_;


class ADFSetDlg : public SettingsDialogPresenter<ADFSetDlg, OptionsADFSet> {
 public:
  static constexpr const char* kDefaultsFileName = OptionDefaultsFiles::kADF;
  static constexpr int kKeepAnglesId = 1417;
  static constexpr int kEnabledId = 1418;
  static constexpr int kMaxKeptAnglesId = 1435;
  static constexpr int kEfficiencyId = 1128;
  static constexpr int kMinAngleId = 1326;
  static constexpr int kMaxAngleId = 1327;
  static constexpr int kLoadDefaultsId = 1230;
  static constexpr int kSaveDefaultsId = 1231;
  // The largest semi-angle kept, in radians.
  static constexpr double kMaximumSemiAngle = 1.57079632695;

  ADFSetDlg(OptionsADFSet& caller, simulation_* simulation);

  struct Controls {
    bool enabled = false;
    bool keepAngles = false;
    std::string maxKeptAngles;
    std::string efficiencyPercent;
    std::string minAngleMrad;
    std::string maxAngleMrad;
  };
  Controls controls;

  void loadControls();
  FieldError takeControls();
  DialogOutcome ok();

 private:
  simulation_* owner_;  // kept for the caller; the dialog does not use it
};
