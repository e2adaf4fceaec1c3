#pragma once
// "Microscope and Simulation Properties": a simulation's defined microscope options,
// scan points and sample rotation, edited on working copies that reach the
// simulation only at OK.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Dialogs/ScanPointPreview.h"
#include "Dialogs/SettingsDialog.h"
#include "Options/OptionsMicroscope.h"
#include "Simulation/ScanPosition.h"

class ViewTransform;
class quivex_sample;
class simulation_;

class Micro_Dlg : public SettingsDialog {
 public:
  enum Control : int {
    IdSimulateNoise = 1004,
    IdEnergy = 1055,
    IdElectrons = 1058,
    IdBeamDiameter = 1060,
    IdKeepPointDistributions = 1160,
    IdSpacing = 1184,
    IdSaveDefaults = 1231,
    IdImport = 1301,
    IdImportHelp = 1302,
    IdMouseX = 1309,
    IdMouseY = 1310,
    IdAddPoint = 1311,
    IdRotationY = 1318,
    IdRotationZ = 1319,
    IdApplyRotation = 1320,
    IdSemiAngle = 1326,
    IdNoisePercentage = 1327,
    IdSecondaryElectrons = 1345,
    IdAdvanced = 1419,
    IdPlaneZ = 1420,
    IdUniform = 1421,
    IdGaussian = 1422,
    IdVariance = 1423,
    IdPlaneY = 1424,
    IdPlaneX = 1431,
    IdShotNoise = 1446,
    IdPercentageNoise = 1447,
    IdScanXY = 1464,
    IdScanXZ = 1465,
    IdScanYZ = 1466,
    IdMouseZ = 1467,
    IdPointCount = 1474,
    IdAdvancedLabel = 1476,  // 1476 to 1485: the advanced-beam labels
  };
  static const std::vector<int> kScanPlaneGroup;
  static constexpr const char* kCaption = "Microscope and Simulation Properties";
  static constexpr const char* kDefaultsFile = "Microscope_Settings_Defaults.dat";
  static constexpr const char* kImportDefaultExtension = "*.txt";
  static constexpr const char* kImportFilter = "Microscope Dialog Settings (*.txt)|*.txt||";

  Micro_Dlg(simulation_* simulation, ViewTransform& camera, int* wizardMode);
  ~Micro_Dlg() override;

  // The canvas that draws the working sample and points (not owned; it must not
  // outlive this dialog's working copies).
  void setPreview(ScanPointPreview* preview) { preview_ = preview ? preview : &noPreview_; }

  void initDialog() override;
  End onOk() override;
  void onLoadDefaults() override;
  void onSaveDefaults() override;

  // Handlers, run after the control's new state is in the controls.
  void onAdvancedToggled();
  void onNoiseToggled();
  void onScanPlane();
  void onGaussian();
  void onUniform();
  void onShotNoise();
  void onPercentageNoise();
  void onBeamDiameterChanged();
  void onSpacingChanged();
  void onAddPoint();
  void onApplyRotation();
  // The scan-point text import of the file chosen in the open dialog.
  void importScanPoints(const std::string& path);
  // One number of the import: the first of a pair waits for the second.
  void newNumber(const std::string& text);

  // From the preview's mouse: shown rounded down to hundredths.
  void setCursorPosition(double x, double y, double z);
  // Added only strictly inside the working sample's tree on all three axes.
  bool addScanPointIfInside(const ScanPosition& point);
  // "Number of Points:" after the working list changed elsewhere (the preview's tools).
  void showPointCount();

  OptionsMicroscope& working() { return working_; }
  quivex_sample& workingSample() { return *sample_; }
  ScanPositions& workingPoints() { return points_; }
  ViewTransform& camera() { return camera_; }
  ScanPointPreview& preview() { return *preview_; }
  const ScanPosition& cursor() const { return cursor_; }

 private:
  bool exchange(bool taking) override;
  // Turns the working sample by the dialog's angles; a refusal is shown.
  void turnSample();
  // Refuses, naming its field, a rotation that is not a finite number: no turn can be
  // made by it. True then.
  bool refuseUnturnableAngle();
  void refreshStates();
  void showBeamDistribution();
  void showNoiseKind();
  void applyAdvanced(bool on);
  void applyNoise(bool on);
  void showCursor();

  simulation_* owner_;
  ViewTransform& camera_;
  OptionsMicroscope working_;
  std::unique_ptr<quivex_sample> sample_;
  ScanPositions points_;
  ScanPosition cursor_{0.0, 0.0, 0.0};
  double rotationY_ = 0.0;
  double rotationZ_ = 0.0;
  std::optional<double> pending_;  // the first number of an import pair
  ScanPointPreview noPreview_;
  ScanPointPreview* preview_ = &noPreview_;
};
