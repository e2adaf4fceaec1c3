#pragma once
// "Display Options": how trajectories, collisions and the sample are drawn and how
// the mouse steers the camera. Edits a working copy of the view's OptionsDisplay,
// assigned on OK only. The wheel step is shown halved and stored doubled.

#include <vector>

#include "Base/Constants.h"
#include "Dialogs/SettingsDialog.h"
#include "Options/OptionsDisplay.h"

class Display_Option_Dlg : public GroupSettingsDialog<OptionsDisplay> {
 public:
  enum Control : int {
    IdHighlight = 1079,
    IdTrajectoryOpacity = 1233,
    IdSampleOpacity = 1235,
    IdInvertX = 1432,
    IdInvertY = 1434,
    IdSensitivityX = 1326,
    IdSensitivityY = 1327,
    IdWheel = 1328,
    IdSaveDefaults = 1231,
  };
  // Radio groups, in the stored values' order.
  static const std::vector<int> kTrajectoryGroup;
  static const std::vector<int> kCollisionGroup;
  static const std::vector<int> kSampleGroup;
  static constexpr const char* kCaption = "Display Options";
  static constexpr const char* kDefaultsFile = DisplayDefaultsFiles::kDisplay;

  explicit Display_Option_Dlg(OptionsDisplay& caller);

  End onOk() override;

 private:
  bool exchange(bool taking) override;
};
