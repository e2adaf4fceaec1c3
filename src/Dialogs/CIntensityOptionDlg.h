#pragma once
// "Intensity Graph Properties": which result the intensity map shows and how, and
// which regions the absorbed-energy intensity sums (one check item per region of
// the sample, in id order). OK writes the region flags into the sample itself and
// the seven fields and the theme into the caller's group.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Constants.h"
#include "Dialogs/SettingsDialogPresenter.h"
#include "Options/OptionsIntensity.h"

class quivex_sample;


class CIntensityOptionDlg : public SettingsDialogPresenter<CIntensityOptionDlg, OptionsIntensity> {
 public:
  static constexpr const char* kDefaultsFileName = DisplayDefaultsFiles::kDisplayIntensity;
  // "Intensity" radios, in value order 0..6.
  static constexpr int kIntensityRadioIds[7] = {1228, 1183, 1317, 1151, 1186, 1152, 1153};
  static constexpr int kProjectionId = 1229;
  static constexpr int kFlatId = 1187;
  static constexpr int kRainbowId = 1230;
  static constexpr int kBlackAndWhiteId = 1201;
  static constexpr int kMaxId = 1239;
  static constexpr int kMinId = 1240;
  static constexpr int kAutoscaleMaxId = 1437;
  static constexpr int kAutoscaleMinId = 1438;
  static constexpr int kRegionTreeId = 1227;
  static constexpr int kChooseThemeId = 1316;
  static constexpr int kLoadDefaultsId = 1231;
  static constexpr int kSaveDefaultsId = 1232;

  // sample may be null: the list is then empty and OK touches no region. The
  // region flags are written under regionLock when one is given (the sample is
  // an in-force copy a run reads).
  CIntensityOptionDlg(quivex_sample* sample, OptionsIntensity& caller, int passed = 0,
                      std::recursive_mutex* regionLock = nullptr);

  struct RegionItem {
    std::string name;
    bool checked = false;
  };
  struct Controls {
    int intensityType = 0;
    int displayMode = 0;
    int scaleColouring = 0;
    std::string maximum;
    bool autoscaleMaximum = false;
    std::string minimum;
    bool autoscaleMinimum = false;
    std::vector<RegionItem> regions;  // filled once, at construction
  };
  Controls controls;

  // False for the radios the build's feature switches hide; a hidden radio keeps
  // a stored value and writes it back.
  static bool isShown(int controlId);

  // "Choose Theme..." edits this theme.
  OptionsIntensityTheme& workingTheme() { return working_->theme; }
  void loadControls();
  FieldError takeControls();
  DialogOutcome ok();

 private:
  quivex_sample* sample_;
  int passed_;  // kept for the caller
  std::recursive_mutex* regionLock_;
};
