/*
 * Edits the microscope options, the sample's tilt and rotation and the scan points on the dialog's
 * own members, which only onOk writes back to the simulation data. exchange moves values between
 * controls and fields, and the apply and show methods keep radios checked and edits enabled to
 * match the stored switches. The checked scan plane sets the camera's orthographic view, the
 * cursor's start and which coordinates may be typed. Points come from the cursor or a number file
 * and are kept only strictly inside the sample tree's extent.
 */
#include "Dialogs/Micro_Dlg.h"

#include <cmath>
#include <utility>

#include "Dialogs/ScanPointImport.h"
#include "Options/ViewTransform.h"
#include "Base/quivex_error.h"
#include "Platform/Log.h"
#include "Options/FeatureSwitches.h"
#include "Options/OptionsValidation.h"
#include "Sample/quivex_sample.h"
#include "Simulation/simulation_.h"

namespace {

// Bound, in both directions, on the three plane positions and the Gaussian variance, which have no
// run limit in exchange.
constexpr double kPlaneLimit = 10000000.0;

// Controls shown only while isAdfSensorEnabled is true (initDialog): the named advanced-beam
// controls plus the ten ids 1476 to 1485.
std::vector<int> advancedBeamControls() {
  std::vector<int> ids{Micro_Dlg::IdAdvanced, Micro_Dlg::IdSemiAngle, Micro_Dlg::IdScanXY, Micro_Dlg::IdScanXZ,
                       Micro_Dlg::IdScanYZ,   Micro_Dlg::IdPlaneZ,    Micro_Dlg::IdPlaneY, Micro_Dlg::IdPlaneX};
  for (int id = 1476; id <= 1485; ++id) ids.push_back(id);
  return ids;
}

// Floors, so negatives go further down: 1.239 gives 1.23, and -1.231 gives -1.24.
double roundDownToHundredths(double value) { return std::floor(value * 100.0) / 100.0; }

// The semi-angle is stored in radians and shown in mrad.
constexpr double kMilliradians = 1000.0;

}  // namespace

// Group positions double as scanning-mode values: refreshStates checks position scanningMode, and
// onScanPlane stores the checked position as the mode and compares it with ScanXY, ScanXZ and
// ScanYZ, so the order must follow those values.
const std::vector<int> Micro_Dlg::kScanPlaneGroup{IdScanXY, IdScanXZ, IdScanYZ};

// The dialog edits working_, its own sample_ and points_; rotationY_ and rotationZ_ start from
// that sample's tilt and rotation and are applied to it only in turnSample.
Micro_Dlg::Micro_Dlg(simulation_* simulation, ViewTransform& camera, int* wizardMode)
    : SettingsDialog(wizardMode, kCaption),
      owner_(simulation),
      camera_(camera),
      working_(simulation->data().definedOptions().microscope),
      sample_(std::make_unique<quivex_sample>(simulation->data().definedSample())),
      points_(simulation->data().definedPositions),
      rotationY_(sample_->tilt),
      rotationZ_(sample_->rotation) {
  // The percentage edit sits beside the "Percentage" button, with no label of its own.
  controls_.setLabel(IdNoisePercentage, "Percentage");
}

Micro_Dlg::~Micro_Dlg() {
  // Any left-button mode other than pan, rotate or zoom, such as a scan-point tool set by the
  // toolbox, falls back to rotate when the dialog is destroyed.
  const int mode = camera_.leftButtonAction;
  if (mode != MousePan && mode != MouseRotate && mode != MouseZoom) camera_.leftButtonAction = MouseRotate;
}

bool Micro_Dlg::exchange(bool taking) {
  // With taking true the controls are read into the fields, otherwise the fields are shown; the
  // result is false when a field failed, and callers such as onAddPoint stop there.
  DataExchange dx(controls_, taking, sink(), caption());
  // The fields a run checks are named with its limit (OK refuses what it refuses); the
  // planes and the variance keep the dialog's narrower range.
  const simulation_options& defined = owner_->data().definedOptions();
  const OptionsMicroscope& m = defined.microscope;
  // Finds, by the field's address, the limit defined for it in the options a run checks, so these
  // edits share the bounds onOk applies.
  const auto runLimit = [&defined](const auto& field) -> const OptionLimit& {
    return *findOptionLimit(defined, &field);
  };
  dx.limitedInteger(IdElectrons, working_.electronCount, runLimit(m.electronCount));
  dx.limitedNumber(IdEnergy, working_.beamEnergy, runLimit(m.beamEnergy));
  dx.check(IdKeepPointDistributions, working_.keepPointDistributions);
  dx.limitedNumber(IdBeamDiameter, working_.beamRadius, runLimit(m.beamRadius), 2.0);  // shown as the diameter
  dx.limitedNumber(IdSpacing, working_.scanPointSpacing, runLimit(m.scanPointSpacing));
  dx.check(IdAdvanced, working_.advancedBeamSettings);
  // Shown scaled: 0.002 rad reads as 2 mrad.
  dx.limitedNumber(IdSemiAngle, working_.beamSemiAngle, runLimit(m.beamSemiAngle), kMilliradians, "mrad");
  dx.number(IdPlaneZ, working_.zPlanePosition, -kPlaneLimit, kPlaneLimit);
  dx.number(IdPlaneY, working_.yPlanePosition, -kPlaneLimit, kPlaneLimit);
  dx.number(IdPlaneX, working_.xPlanePosition, -kPlaneLimit, kPlaneLimit);
  dx.number(IdVariance, working_.gaussianVariance, -kPlaneLimit, kPlaneLimit);
  dx.check(IdSimulateNoise, working_.simulateNoise);
  dx.limitedNumber(IdNoisePercentage, working_.noisePercentage, runLimit(m.noisePercentage));
  dx.check(IdSecondaryElectrons, working_.generateSecondaryElectrons);
  dx.number(IdRotationY, rotationY_);
  dx.number(IdRotationZ, rotationZ_);
  dx.number(IdMouseX, cursor_[0]);
  dx.number(IdMouseY, cursor_[1]);
  dx.number(IdMouseZ, cursor_[2]);
  if (!taking) showPointCount();
  return !dx.failed();
}

void Micro_Dlg::showPointCount() { controls_.showText(IdPointCount, std::to_string(points_.size())); }

void Micro_Dlg::showCursor() {
  controls_.showText(IdMouseX, formatFieldNumber(cursor_[0]));
  controls_.showText(IdMouseY, formatFieldNumber(cursor_[1]));
  controls_.showText(IdMouseZ, formatFieldNumber(cursor_[2]));
}

// The controls get their values before refreshStates, whose onScanPlane reads them back; the
// visibility of the advanced controls is set last.
void Micro_Dlg::initDialog() {
  exchange(false);
  applyWizardButtons(true);
  refreshStates();
  controls_.show(advancedBeamControls(), isAdfSensorEnabled());
  // The main view's camera: whatever it showed last, the preview opens on the points.
  preview_->frameView();
  preview_->redraw();
}

void Micro_Dlg::refreshStates() {
  // The radios are set from the stored values first, because applyAdvanced and applyNoise pick a
  // default only when neither radio of a pair is checked.
  showBeamDistribution();
  controls_.checkPosition(kScanPlaneGroup, working_.scanningMode);
  applyAdvanced(working_.advancedBeamSettings != 0);
  showNoiseKind();
  applyNoise(working_.simulateNoise != 0);
}

void Micro_Dlg::applyAdvanced(bool on) {
  working_.advancedBeamSettings = on ? 1 : 0;
  controls_.setChecked(IdAdvanced, on);
  // Off: the scan goes back to the XY plane, the cursor to the origin with only x and y editable,
  // and the camera's orthographic view to 0 with the plane lock released.
  if (!on) {
    working_.scanningMode = ScanXY;
    controls_.enable({IdSemiAngle, IdUniform, IdGaussian, IdVariance, IdPlaneZ, IdPlaneY, IdPlaneX, IdMouseZ}, false);
    controls_.enable({IdMouseX, IdMouseY}, true);
    controls_.enable(kScanPlaneGroup, false);
    cursor_ = {0.0, 0.0, 0.0};
    showCursor();
    camera_.orthographicView = 0;
    preview_->setPlaneLock(false);
    return;
  }
  controls_.enable({IdSemiAngle, IdUniform, IdGaussian}, true);
  // With neither radio checked, Gaussian is chosen, and the variance edit then follows it.
  if (!controls_.isChecked(IdUniform) && !controls_.isChecked(IdGaussian)) {
    controls_.setChecked(IdGaussian, true);
    working_.beamDistribution = BeamGaussian;  // what the checked button says
  }
  controls_.enable(IdVariance, controls_.isChecked(IdGaussian));
  controls_.enable(kScanPlaneGroup, true);
  // Applies the checked scan plane, which also sets the cursor and the camera view.
  onScanPlane();
}

void Micro_Dlg::applyNoise(bool on) {
  working_.simulateNoise = on ? 1 : 0;
  controls_.setChecked(IdSimulateNoise, on);
  if (!on) {
    controls_.enable({IdNoisePercentage, IdShotNoise, IdPercentageNoise}, false);
    return;
  }
  controls_.enable({IdShotNoise, IdPercentageNoise}, true);
  if (!controls_.isChecked(IdShotNoise) && !controls_.isChecked(IdPercentageNoise)) {
    controls_.setChecked(IdShotNoise, true);
    working_.noiseKind = NoiseShot;  // what the checked button says
  }
  controls_.enable(IdNoisePercentage, controls_.isChecked(IdPercentageNoise));
}

void Micro_Dlg::onAdvancedToggled() { applyAdvanced(controls_.isChecked(IdAdvanced)); }

void Micro_Dlg::onNoiseToggled() { applyNoise(controls_.isChecked(IdSimulateNoise)); }

void Micro_Dlg::onScanPlane() {
  // Reads first so that the plane positions just typed are the ones the cursor starts from; with
  // no plane checked, XY is checked.
  exchange(true);
  if (controls_.checkedPosition(kScanPlaneGroup) < 0) controls_.checkPosition(kScanPlaneGroup, ScanXY);
  const int mode = controls_.checkedPosition(kScanPlaneGroup);
  working_.scanningMode = mode;
  controls_.enable(IdPlaneZ, mode == ScanXY);
  controls_.enable(IdPlaneY, mode == ScanXZ);
  controls_.enable(IdPlaneX, mode == ScanYZ);
  controls_.enable(IdMouseX, mode != ScanYZ);
  controls_.enable(IdMouseY, mode != ScanXZ);
  controls_.enable(IdMouseZ, mode != ScanXY);
  switch (mode) {
    // The cursor starts on the chosen plane: XZ with a y plane of 3 gives (0, 3, 0).
    case ScanXY: cursor_ = {0.0, 0.0, working_.zPlanePosition}; break;
    case ScanXZ: cursor_ = {0.0, working_.yPlanePosition, 0.0}; break;
    default: cursor_ = {working_.xPlanePosition, 0.0, 0.0}; break;
  }
  camera_.orthographicView = mode;
  // Clicks in an XZ or YZ view land in that plane, not at z = 0; the new axis shows
  // the points and the sample.
  preview_->setPlaneLock(true);
  preview_->frameView();
  exchange(false);
  preview_->redraw();
}

// The radio pairs and the edit each enables follow the stored value.
void Micro_Dlg::showBeamDistribution() {
  controls_.setChecked(IdGaussian, working_.beamDistribution == BeamGaussian);
  controls_.setChecked(IdUniform, working_.beamDistribution == BeamUniform);
  controls_.enable(IdVariance, working_.beamDistribution == BeamGaussian);
}

void Micro_Dlg::showNoiseKind() {
  controls_.setChecked(IdShotNoise, working_.noiseKind == NoiseShot);
  controls_.setChecked(IdPercentageNoise, working_.noiseKind == NoisePercentage);
  controls_.enable(IdNoisePercentage, working_.noiseKind == NoisePercentage);
}

void Micro_Dlg::onGaussian() {
  working_.beamDistribution = BeamGaussian;
  showBeamDistribution();
}

void Micro_Dlg::onUniform() {
  working_.beamDistribution = BeamUniform;
  showBeamDistribution();
}

void Micro_Dlg::onShotNoise() {
  working_.noiseKind = NoiseShot;
  showNoiseKind();
}

void Micro_Dlg::onPercentageNoise() {
  working_.noiseKind = NoisePercentage;
  showNoiseKind();
}

// Change notifications come at each keystroke: a half-typed number is no reason for a
// message.
void Micro_Dlg::onBeamDiameterChanged() {
  // Takes every field, not only the diameter; the preview redraws with the new value.
  quietly([this] { exchange(true); });
  preview_->redraw();
}

void Micro_Dlg::onSpacingChanged() {
  quietly([this] { exchange(true); });
}

void Micro_Dlg::setCursorPosition(double x, double y, double z) {
  // Taking first keeps what was typed elsewhere from being overwritten when the fields are written
  // back with the new cursor.
  exchange(true);
  cursor_ = {roundDownToHundredths(x), roundDownToHundredths(y), roundDownToHundredths(z)};
  exchange(false);
}

bool Micro_Dlg::addScanPointIfInside(const ScanPosition& point) {
  // Without a tree there is no extent, so no point is added; the bounds are strict, so a point on
  // a face of the extent is refused.
  if (!sample_->tree) return false;
  const Vector3& low = sample_->tree->extentMin();
  const Vector3& high = sample_->tree->extentMax();
  const bool inside = point[0] > low.x && point[0] < high.x && point[1] > low.y && point[1] < high.y &&
                      point[2] > low.z && point[2] < high.z;
  if (!inside) return false;
  points_.push_back(point);
  showPointCount();
  return true;
}

void Micro_Dlg::onAddPoint() {
  if (!exchange(true)) return;
  // A cursor outside the sample is dropped without a message.
  addScanPointIfInside(cursor_);
  preview_->redraw();
}

void Micro_Dlg::onApplyRotation() {
  // The angles must be taken and finite before the sample is turned.
  if (!exchange(true) || refuseUnturnableAngle()) return;
  turnSample();
  preview_->redraw();
}

bool Micro_Dlg::refuseUnturnableAngle() {
  // A typed one never parses; one a file gave shows as it is until the sample is turned.
  for (const auto& [id, angle] : {std::pair(IdRotationY, rotationY_), {IdRotationZ, rotationZ_}}) {
    if (std::isfinite(angle)) continue;
    refuseField(id, kEnterNumberMessage);
    return true;
  }
  return false;
}

void Micro_Dlg::turnSample() {
  // A turned sample whose triangles no longer fit keeps an empty tree: said at once,
  // not first by the run that refuses it.
  const quivex_error error = sample_->applyTiltAndRotation(rotationY_, rotationZ_);
  // The error is shown, but the caller goes on: onOk still accepts after a failed turn.
  if (error.code == ErrorNone) return;
  // The message holds the count and the memory the refusal names.
  message("Problem while generating the regions: " + getErrorMessage(error), "Error while generating the regions",
          MessageIcon::Stop);
}

void Micro_Dlg::newNumber(const std::string& text) {
  const double value = scanPointNumberValue(text);
  // Numbers come in pairs: the first is held, and the second completes a point in the current scan
  // plane.
  if (!pending_) {
    pending_ = value;
    return;
  }
  const double a = *pending_;
  pending_.reset();  // the pair is used up whatever the mode
  // For example, 1 then 2 in the XZ plane give the point (1, 0, 2); a point outside the sample is
  // dropped but still uses up both numbers.
  switch (working_.scanningMode) {
    case ScanXY: addScanPointIfInside({a, value, 0.0}); break;
    case ScanXZ: addScanPointIfInside({a, 0.0, value}); break;
    case ScanYZ: addScanPointIfInside({0.0, a, value}); break;
    default:
      Platform::ProcessLog::instance().write(1, __FILE__, __LINE__, "Micro_Dlg::newNumber",
                                             "Invalid scanning mode, cannot add point.");
      break;
  }
}

void Micro_Dlg::importScanPoints(const std::string& path) {
  // A number left over from an earlier import must not pair with this file's first number.
  pending_.reset();
  const ScanPointNumbers read = readScanPointFile(path);
  if (read.status == ScanPointNumbers::CannotOpen) {
    message("Impossible to open file", "Error!", MessageIcon::Stop);
    return;
  }
  if (read.status == ScanPointNumbers::NumberTooLong) {
    message("Bad file : numbers can only have 30 characters max.", "Error!", MessageIcon::Stop);
    return;
  }
  if (read.numbers.empty()) {
    message("Empty file!!!", "Error!", MessageIcon::Stop);
    return;
  }
  for (const std::string& number : read.numbers) newNumber(number);
  preview_->redraw();
  // An odd count leaves the last number unused; the points already added stay.
  if (pending_) {
    pending_.reset();
    message("Uneven number ", "Error!");
  }
}

SettingsDialog::End Micro_Dlg::onOk() {
  if (!takeData()) return End::Open;
  simulation_data& data = owner_->data();
  // What a run refuses is refused here; fields switched off are cleared below.
  simulation_options trial = data.definedOptions();
  OptionsMicroscope& m = trial.microscope;
  m = working_;
  std::vector<OptionControl> fields = {{&m.electronCount, IdElectrons},
                                       {&m.beamEnergy, IdEnergy},
                                       {&m.beamRadius, IdBeamDiameter, 2.0},
                                       {&m.scanPointSpacing, IdSpacing}};
  // The advanced and noise fields are checked only when their switch is on, since they are cleared
  // below when it is off.
  if (m.advancedBeamSettings)
    fields.insert(fields.end(), {{&m.beamSemiAngle, IdSemiAngle, kMilliradians, "mrad"},
                                 {&m.zPlanePosition, IdPlaneZ},
                                 {&m.yPlanePosition, IdPlaneY},
                                 {&m.xPlanePosition, IdPlaneX},
                                 {&m.gaussianVariance, IdVariance}});
  if (m.simulateNoise) fields.push_back({&m.noisePercentage, IdNoisePercentage});
  if (refuseUnusableOption(trial, fields) || refuseUnturnableAngle()) return End::Open;
  working_ = m;
  OptionsMicroscope& target = data.definedOptions().microscope;
  target = working_;
  turnSample();
  preview_->redraw();
  // Copied after turnSample, so the data gets the tilt and rotation as applied.
  data.definedSample() = *sample_;
  // The plane coordinates are cleared before the points take theirs, so that points
  // and options agree.
  if (!target.advancedBeamSettings) {
    target.beamSemiAngle = 0.0;
    target.beamDistribution = BeamGaussian;
    target.gaussianVariance = 1.65;
    target.advancedBeamSettings = 0;
    target.zPlanePosition = 0.0;
    target.yPlanePosition = 0.0;
    target.xPlanePosition = 0.0;
  }
  // Each point takes the plane coordinate of the scanning mode: in XY with a z plane of 5, (1, 2,
  // 0) becomes (1, 2, 5).
  for (ScanPosition& point : points_) {
    switch (target.scanningMode) {
      case ScanXY: point[2] = target.zPlanePosition; break;
      case ScanXZ: point[1] = target.yPlanePosition; break;
      case ScanYZ: point[0] = target.xPlanePosition; break;
      default: break;
    }
  }
  data.definedPositions = points_;
  // With noise off, the stored kind becomes percentage at 0 after the check above skipped that
  // field.
  if (!target.simulateNoise) {
    target.noiseKind = NoisePercentage;
    target.noisePercentage = 0.0;
  }
  return End::Accepted;
}

void Micro_Dlg::onLoadDefaults() {
  // refreshStates runs after loading so that the radios, enabled edits and cursor follow the
  // loaded values.
  loadDefaultsAndShow(working_, kDefaultsFile);
  refreshStates();
}

// Saves working_, which may hold edits that OK has not yet accepted.
void Micro_Dlg::onSaveDefaults() { saveDefaultsIfTaken(working_, kDefaultsFile); }
