#pragma once
// "Distributions": which result distributions a simulation records, their divisions,
// scales and bounds, how the maximum range is chosen, and the energy-by-position
// grid. The Min/Max edits are read only when left (or at OK, for the one being
// typed in), so that a bound shown with six digits is never parsed back over the
// stored value.

#include <string>
#include <vector>

#include "Dialogs/SettingsDialog.h"
#include "Options/OptionsDistributions.h"

class quivex_sample;
class ViewTransform;

// What the dialog asks of the sample preview beside it.
class DistributionPreview {
 public:
  virtual ~DistributionPreview() = default;
  virtual void aim(double /*x*/, double /*y*/, double /*z*/, double /*extent*/) {}
  // The energy-by-position volume follows the working group.
  virtual void rebuildVolume() {}
};

class Distribution_Dlg : public SettingsDialog {
 public:
  enum Control : int {
    IdRangeSimulated = 1200,
    IdRangeKanaya = 1441,
    IdRangeHovington = 1202,
    IdRangeFixed = 1205,
    IdEnergyByPosition = 1192,
    IdPointSpreadFunction = 1525,
    IdGridLayout = 1450,
    IdCentreX = 1223,
    IdCentreY = 1224,
    IdCentreZ = 1225,
    IdAbsolute = 1470,
    IdRelative = 1469,
    IdCartesianSizeX = 1453,
    IdCartesianSizeY = 1454,
    IdCartesianSizeZ = 1455,
    IdCartesianDivisionsX = 1193,
    IdCartesianDivisionsY = 1194,
    IdCartesianDivisionsZ = 1456,
    IdCartesianLogX = 1445,
    IdCartesianLogY = 1446,
    IdCartesianLogZ = 1447,
    IdSphereSize = 1232,
    IdSphereDivisions = 1198,
    IdSphereLog = 1448,
    IdCylinderRadiusSize = 1452,
    IdCylinderRadiusDivisions = 1196,
    IdCylinderRadiusLog = 1449,
    IdCylinderHeightSize = 1233,
    IdCylinderHeightDivisions = 1197,
    IdCylinderHeightLog = 1451,
    IdXRayEnabled = 1439,
    IdXRayLog = 1052,
    IdXRayDivisions = 1120,
    IdSaveDefaults = 1231,
  };
  struct Row {
    const char* label;
    DistributionRange OptionsDistributions::*range;
    int enable, log, divisions, minimum, maximum;
  };
  static const std::vector<Row>& rows();
  static const std::vector<int> kRangeModeGroup;
  static const std::vector<int> kPositionGroup;
  static const std::vector<int> kCartesianControls, kSphericControls, kCylindricControls;
  static const std::vector<const char*> kGridLayouts;
  static constexpr const char* kAutoText = "auto";
  static constexpr const char* kCaption = "Distributions";
  static constexpr const char* kDefaultsFile = "Distribution_Settings_Defaults.dat";

  Distribution_Dlg(const quivex_sample& sample, OptionsDistributions& distributions, ViewTransform& camera,
                   int* wizardMode);

  void setPreview(DistributionPreview* preview) { preview_ = preview ? preview : &noPreview_; }

  void initDialog() override;
  End onOk() override;
  void onLoadDefaults() override;
  void onSaveDefaults() override;

  // A Min or Max edit left with the focus.
  void onBoundFocusLost(int id);
  void onRangeMode();
  void onLogScale();
  // A click of 1192 or a selection in the layout list.
  void onEnergyByPosition();
  // A centre or size edit left with the focus.
  void onGridEditFocusLost();

  OptionsDistributions& working() { return working_; }
  ViewTransform& camera() { return camera_; }
  const quivex_sample& sample() const { return sample_; }

  static std::string boundText(double value);

 private:
  bool exchange(bool taking) override;
  void showBounds();
  void readBound(int id);
  // Reads the edits typed in since they were shown.
  void readEditedBounds();
  void checkRow(const Row& row);
  void applyRangeModeRules();
  void applyLogRules();
  void applyEnergyByPositionRules();
  // The controls of the fields of d that a run checks.
  static std::vector<OptionControl> fieldControls(const OptionsDistributions& d);

  const quivex_sample& sample_;
  OptionsDistributions& target_;
  OptionsDistributions working_;
  ViewTransform& camera_;
  DistributionPreview noPreview_;
  DistributionPreview* preview_ = &noPreview_;
};
