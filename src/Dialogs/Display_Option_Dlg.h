#pragma once
// "Display Options": how trajectories, collisions and the sample are drawn and how
// the mouse steers the camera. Edits a working copy of the view's OptionsDisplay,
// assigned on OK only. The wheel step is shown halved and stored doubled.

#include <memory>
#include <string>

#include "Constants.h"
#include "Dialogs/SettingsDialogPresenter.h"
#include "Options/OptionsDisplay.h"


class Display_Option_Dlg : public SettingsDialogPresenter<Display_Option_Dlg, OptionsDisplay> {
 public:
  static constexpr const char* kDefaultsFileName = DisplayDefaultsFiles::kDisplay;
  static constexpr int kHighlightId = 1079;
  static constexpr int kTrajectoryOpacityId = 1233;
  static constexpr int kSampleOpacityId = 1235;
  static constexpr int kInvertXId = 1432;
  static constexpr int kInvertYId = 1434;
  static constexpr int kSensitivityXId = 1326;
  static constexpr int kSensitivityYId = 1327;
  static constexpr int kWheelId = 1328;
  static constexpr int kLoadDefaultsId = 1230;
  static constexpr int kSaveDefaultsId = 1231;

  explicit Display_Option_Dlg(OptionsDisplay& caller);

  struct Controls {
    bool highlightBackscattered = false;
    int trajectoryColouring = 0;  // radio indexes, in the groups' order
    int collisionDisplay = 0;
    int sampleColouring = 0;
    std::string trajectoryOpacity;
    std::string sampleOpacity;
    bool invertX = false;
    std::string sensitivityX;
    bool invertY = false;
    std::string sensitivityY;
    std::string wheel;  // half the stored step
  };
  Controls controls;

  void loadControls();
  FieldError takeControls();
  DialogOutcome ok();
};
