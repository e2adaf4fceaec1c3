#pragma once
// "Intensity Graph Properties": which result the intensity map shows and how, and
// which regions the absorbed-energy intensity sums (one check item per region of
// the sample, in id order). OK writes the region flags into the sample itself and
// the seven fields and the theme into the caller's group.

#include <mutex>
#include <vector>

#include "Base/Constants.h"
#include "Dialogs/SettingsDialog.h"
#include "Options/OptionsIntensity.h"

class quivex_sample;

class CIntensityOptionDlg : public GroupSettingsDialog<OptionsIntensity> {
 public:
  enum Control : int {
    IdMax = 1239,
    IdMin = 1240,
    IdAutoscaleMax = 1437,
    IdAutoscaleMin = 1438,
    IdRegionList = 1227,
    IdChooseTheme = 1316,
    IdLoadIntensityDefaults = 1231,
    IdSaveDefaults = 1232,
  };
  // "Intensity" radios, in value order 0..6; "Display Mode"; "Scale Coloration".
  static const std::vector<int> kIntensityGroup;
  static const std::vector<int> kDisplayModeGroup;
  static const std::vector<int> kScaleGroup;
  static constexpr const char* kCaption = "Intensity Graph Properties";
  static constexpr const char* kDefaultsFile = DisplayDefaultsFiles::kDisplayIntensity;

  // sample may be null: the list is then empty and OK touches no region. The
  // region flags are written under regionLock when one is given (the sample is
  // an in-force copy a run reads).
  CIntensityOptionDlg(quivex_sample* sample, OptionsIntensity& caller, int passed = 0,
                      std::recursive_mutex* regionLock = nullptr);

  // False for the radios the build's feature switches hide; a hidden radio keeps
  // a stored value and writes it back.
  static bool isShown(int controlId);

  void initDialog() override;
  End onOk() override;
  // "Choose Theme..." edits this theme.
  OptionsIntensityTheme& workingTheme() { return working_.theme; }

 private:
  bool exchange(bool taking) override;
  quivex_sample* sample_;
  int passed_;  // kept for the caller
  std::recursive_mutex* regionLock_;
};
