/*
 * Edits a working copy of OptionsDistributions and assigns it to the target only on OK. rows()
 * describes the five one-dimensional ranges, and exchange moves their checks and counts. Their
 * minimum and maximum edits are read apart from exchange, one at a time, on focus loss or before
 * OK or saving, and accept an auto value. Each rule function first takes the controls into
 * working_ and then sets which controls are enabled. OK then checks a trial copy against what a
 * simulation run refuses.
 */
#include "Dialogs/Distribution_Dlg.h"

#include <sstream>

#include "Options/FeatureSwitches.h"
#include "Options/OptionsValidation.h"
#include "Options/simulation_options.h"
#include "Sample/quivex_sample.h"

namespace {

// Only this many characters of a bound's text are parsed.
constexpr size_t kBoundTextLength = 48;
const char* const kInvalidEntry = "Invalid entry";

}  // namespace

const std::vector<Distribution_Dlg::Row>& Distribution_Dlg::rows() {
  using D = OptionsDistributions;
  // Built once on first call; each row names one DistributionRange member of OptionsDistributions
  // through a member pointer, beside its control ids.
  static const std::vector<Row> list{
      {"Distribution of Maximum depth of electrons.", &D::maximumDepth, 1417, 1096, 1114, 1117, 1119},
      {"Distribution of the energy of backscattered electron (BE).", &D::backscatteredEnergy, 1418, 1098, 1115, 1123,
       1126},
      {"Distribution of the energy of transmited electron.", &D::transmittedEnergy, 1419, 1099, 1116, 1122, 1127},
      {"Distribution of the surface radius of BE.", &D::backscatteredRadius, 1420, 1101, 1118, 1124, 1128},
      {"Distribution of the backscattered electron angle", &D::backscatteredAngle, 1421, 1053, 1121, 1125, 1129},
  };
  return list;
}

const std::vector<int> Distribution_Dlg::kRangeModeGroup{IdRangeSimulated, IdRangeKanaya, IdRangeHovington,
                                                         IdRangeFixed};
const std::vector<int> Distribution_Dlg::kPositionGroup{IdAbsolute, IdRelative};
const std::vector<int> Distribution_Dlg::kCartesianControls{
    IdCartesianSizeX,      IdCartesianSizeY, IdCartesianSizeZ, IdCartesianDivisionsX, IdCartesianDivisionsY,
    IdCartesianDivisionsZ, IdCartesianLogX,  IdCartesianLogY,  IdCartesianLogZ};
const std::vector<int> Distribution_Dlg::kSphericControls{IdSphereSize, IdSphereDivisions, IdSphereLog};
const std::vector<int> Distribution_Dlg::kCylindricControls{
    IdCylinderRadiusSize, IdCylinderRadiusDivisions, IdCylinderRadiusLog,
    IdCylinderHeightSize, IdCylinderHeightDivisions, IdCylinderHeightLog};
const std::vector<const char*> Distribution_Dlg::kGridLayouts{"Cartesian", "Cylindric", "Spheric"};

// target_ is the caller's object and working_ a copy of it, so edits reach the caller only in
// onOk.
Distribution_Dlg::Distribution_Dlg(const quivex_sample& sample, OptionsDistributions& distributions,
                                   ViewTransform& camera, int* wizardMode)
    : SettingsDialog(wizardMode, kCaption),
      sample_(sample),
      target_(distributions),
      working_(distributions),
      camera_(camera) {}

// Pairs each field's address in d with its control, so a refused field can be traced to the
// control that shows it. The addresses point into d, so d must outlive the returned list.
std::vector<OptionControl> Distribution_Dlg::fieldControls(const OptionsDistributions& d) {
  std::vector<OptionControl> controls;
  for (const Row& row : rows()) {
    const DistributionRange& range = d.*row.range;
    controls.insert(controls.end(),
                    {{&range.divisions, row.divisions}, {&range.minimum, row.minimum}, {&range.maximum, row.maximum}});
  }
  controls.push_back({&d.energyGridLayout, IdGridLayout});
  const int centres[] = {IdCentreX, IdCentreY, IdCentreZ};
  const int sizes[] = {IdCartesianSizeX, IdCartesianSizeY, IdCartesianSizeZ};
  const int divisions[] = {IdCartesianDivisionsX, IdCartesianDivisionsY, IdCartesianDivisionsZ};
  for (int axis = 0; axis < 3; ++axis)
    controls.insert(controls.end(), {{&d.gridCentre[axis], centres[axis]},
                                     {&d.cartesianSize[axis], sizes[axis]},
                                     {&d.cartesianDivisions[axis], divisions[axis]}});
  controls.insert(controls.end(), {{&d.sphericSize, IdSphereSize},
                                   {&d.sphericDivisions, IdSphereDivisions},
                                   {&d.cylindricRadiusSize, IdCylinderRadiusSize},
                                   {&d.cylindricRadiusDivisions, IdCylinderRadiusDivisions},
                                   {&d.cylindricDepthSize, IdCylinderHeightSize},
                                   {&d.cylindricDepthDivisions, IdCylinderHeightDivisions}});
  return controls;
}

std::string Distribution_Dlg::boundText(double value) {
  // An auto bound shows kAutoText; any other bound uses the stream's default 6 significant digits,
  // so 0.1234567 shows as "0.123457".
  if (DistributionRange::isAuto(value)) return kAutoText;
  std::ostringstream text;
  text << value;
  return text.str();
}

bool Distribution_Dlg::exchange(bool taking) {
  DataExchange dx(controls_, taking, sink(), caption());
  // The counts a run checks, refused beyond its limits whatever an int holds.
  const simulation_options limits;
  const OptionsDistributions& l = limits.distributions;
  // The limit is looked up by the field's address inside limits and dereferenced unchecked, so
  // every field passed here must have one.
  const auto runLimit = [&limits](const int32_t& field) -> const OptionLimit& {
    return *findOptionLimit(limits, &field);
  };
  for (const Row& row : rows()) {
    DistributionRange& range = working_.*row.range;
    dx.check(row.enable, range.enabled);
    dx.check(row.log, range.logarithmic);
    // The limit comes from the same range member of the default options, reached through the row's
    // member pointer.
    dx.limitedInteger(row.divisions, range.divisions, runLimit((l.*row.range).divisions));
  }
  dx.check(IdXRayEnabled, working_.xrayEnabled);
  dx.check(IdXRayLog, working_.xrayLogarithmic);
  dx.unsignedInteger(IdXRayDivisions, working_.xrayDivisions);
  dx.radio(kRangeModeGroup, working_.maximumRangeMode);
  dx.check(IdEnergyByPosition, working_.energyByPositionEnabled);
  dx.check(IdPointSpreadFunction, working_.pointSpreadFunction);
  dx.choice(IdGridLayout, working_.energyGridLayout);
  dx.number(IdCentreX, working_.gridCentre[0]);
  dx.number(IdCentreY, working_.gridCentre[1]);
  dx.number(IdCentreZ, working_.gridCentre[2]);
  dx.radio(kPositionGroup, working_.gridRelativeToScanPoint);
  // One axis of the grid: its size, divisions (within the run's limit) and scale.
  auto axis = [&dx, &runLimit](int sizeId, double& size, int divisionsId, int32_t& divisions, const int32_t& limit,
                               int logId, int32_t& log) {
    dx.number(sizeId, size);
    dx.limitedInteger(divisionsId, divisions, runLimit(limit));
    dx.check(logId, log);
  };
  OptionsDistributions& w = working_;
  axis(IdCartesianSizeX, w.cartesianSize[0], IdCartesianDivisionsX, w.cartesianDivisions[0], l.cartesianDivisions[0],
       IdCartesianLogX, w.cartesianLogarithmic[0]);
  axis(IdCartesianSizeY, w.cartesianSize[1], IdCartesianDivisionsY, w.cartesianDivisions[1], l.cartesianDivisions[1],
       IdCartesianLogY, w.cartesianLogarithmic[1]);
  axis(IdCartesianSizeZ, w.cartesianSize[2], IdCartesianDivisionsZ, w.cartesianDivisions[2], l.cartesianDivisions[2],
       IdCartesianLogZ, w.cartesianLogarithmic[2]);
  axis(IdSphereSize, w.sphericSize, IdSphereDivisions, w.sphericDivisions, l.sphericDivisions, IdSphereLog,
       w.sphericLogarithmic);
  axis(IdCylinderRadiusSize, w.cylindricRadiusSize, IdCylinderRadiusDivisions, w.cylindricRadiusDivisions,
       l.cylindricRadiusDivisions, IdCylinderRadiusLog, w.cylindricRadiusLogarithmic);
  axis(IdCylinderHeightSize, w.cylindricDepthSize, IdCylinderHeightDivisions, w.cylindricDepthDivisions,
       l.cylindricDepthDivisions, IdCylinderHeightLog, w.cylindricDepthLogarithmic);
  return !dx.failed();
}

void Distribution_Dlg::showBounds() {
  // Bounds are not part of exchange, so their texts are written here from working_.
  for (const Row& row : rows()) {
    controls_.showText(row.minimum, boundText((working_.*row.range).minimum));
    controls_.showText(row.maximum, boundText((working_.*row.range).maximum));
  }
}

void Distribution_Dlg::readBound(int id) {
  for (const Row& row : rows()) {
    // Only a row whose minimum or maximum edit is id acts.
    if (id != row.minimum && id != row.maximum) continue;
    DistributionRange& range = working_.*row.range;
    double& bound = id == row.minimum ? range.minimum : range.maximum;
    const std::string text = controls_.text(id).substr(0, kBoundTextLength);
    // Matches when the text's first four characters compare equal to kAutoText; the bound then
    // becomes kAutoRangeLimit and the edit is rewritten.
    if (text.compare(0, 4, kAutoText) == 0) {
      bound = kAutoRangeLimit;
      controls_.showText(id, kAutoText);
    } else {
      std::istringstream in(text);
      double value = 0.0;
      // The stream takes a leading number and ignores what follows, so "12abc" gives 12. Text
      // without a leading number leaves the bound as it was and the edit not marked taken.
      if (in >> value) {
        bound = value;  // the edit keeps the text as typed
        controls_.markTaken(id);
      }
    }
    // The row is checked whether or not the text parsed.
    checkRow(row);
  }
}

void Distribution_Dlg::onBoundFocusLost(int id) { readBound(id); }

void Distribution_Dlg::readEditedBounds() {
  for (const Row& row : rows())
    for (int id : {row.minimum, row.maximum})
      if (!controls_.isShownText(id)) readBound(id);
}

// On a logarithmic row, a non-auto bound at or below zero is replaced by 1. Then, when neither
// bound is auto and max <= min, min resets to 1 (log) or 0, and max becomes auto if it is still
// not above min. Example: log, min 5, max 0.5 gives min 1, and 1 >= 0.5 so max goes auto. Linear
// min 5, max 3 gives min 0 and keeps 3.
void Distribution_Dlg::checkRow(const Row& row) {
  DistributionRange& range = working_.*row.range;
  const bool log = range.logarithmic != 0;
  if (log) {
    for (int id : {row.minimum, row.maximum}) {
      double& bound = id == row.minimum ? range.minimum : range.maximum;
      if (bound <= 0.0 && !DistributionRange::isAuto(bound)) {
        message("Error : Logarithmic Scale\nValue cannot be <= zero.", kInvalidEntry);
        bound = 1.0;
        controls_.showText(id, boundText(bound));
      }
    }
  }
  if (!DistributionRange::isAuto(range.minimum) && !DistributionRange::isAuto(range.maximum) &&
      range.maximum <= range.minimum) {
    message("Error : Min >= Max", kInvalidEntry);
    range.minimum = log ? 1.0 : 0.0;
    controls_.showText(row.minimum, boundText(range.minimum));
    if (range.minimum >= range.maximum) {
      range.maximum = kAutoRangeLimit;
      controls_.showText(row.maximum, kAutoText);
    }
  }
}

void Distribution_Dlg::applyRangeModeRules() {
  // The radio and check states are taken into working_ first; a refused field does not stop the
  // enabling below.
  exchange(true);
  const bool fixed = working_.maximumRangeMode == RangeFixed;
  for (const Row& row : rows()) {
    // Bounds are editable only in fixed mode. Otherwise a logarithmic row's minimum is enabled
    // again and the row is checked; fixed rows skip checkRow.
    controls_.enable({row.minimum, row.maximum}, fixed);
    if (fixed) continue;
    if ((working_.*row.range).logarithmic) controls_.enable(row.minimum, true);
    checkRow(row);
  }
}

void Distribution_Dlg::applyLogRules() {
  exchange(true);
  const bool fixed = working_.maximumRangeMode == RangeFixed;
  for (const Row& row : rows()) {
    // The minimum is editable on a logarithmic row or in fixed mode; the maximum's state is left
    // as it is.
    controls_.enable(row.minimum, (working_.*row.range).logarithmic || fixed);
    checkRow(row);
  }
}

void Distribution_Dlg::applyEnergyByPositionRules() {
  exchange(true);
  // The preview is rebuilt from the grid values just taken.
  preview_->rebuildVolume();
  const bool on = working_.energyByPositionEnabled != 0;
  controls_.enable({IdGridLayout, IdCentreX, IdCentreY, IdCentreZ, IdAbsolute, IdRelative, IdPointSpreadFunction}, on);
  // The layout comes from the control's current selection, not from working_.
  const int layout = controls_.at(IdGridLayout).selection;
  controls_.enable(kCartesianControls, on && layout == GridCartesian);
  controls_.enable(kCylindricControls, on && layout == GridCylindric);
  controls_.enable(kSphericControls, on && layout == GridSpheric);
  if (!on) {
    // Turning the grid off clears the point spread function in the control and in working_.
    controls_.setChecked(IdPointSpreadFunction, false);
    working_.pointSpreadFunction = 0;
  }
}

void Distribution_Dlg::initDialog() {
  // Order matters: the controls are filled first, then the preview is aimed, the bounds shown and
  // the rules applied to those values.
  exchange(false);
  if (sample_.tree) {
    const Vector3& low = sample_.tree->extentMin();
    const Vector3& high = sample_.tree->extentMax();
    // Aims at the sample's centre with z negated: extents (0,0,0) to (10,10,4) give (5, 5, -2).
    preview_->aim((high.x + low.x) / 2.0, (high.y + low.y) / 2.0, -(high.z + low.z) / 2.0, sample_.tree->size());
  }
  applyWizardButtons(false);
  // The X-ray controls are hidden and disabled, yet exchange still moves their values.
  controls_.enable({IdXRayEnabled, IdXRayLog, IdXRayDivisions}, false);
  controls_.show({IdXRayEnabled, IdXRayLog, IdXRayDivisions}, false);
  showBounds();
  applyRangeModeRules();
  applyEnergyByPositionRules();
  if (!isAdvancedModeEnabled()) controls_.show(IdPointSpreadFunction, false);
}

void Distribution_Dlg::onRangeMode() { applyRangeModeRules(); }

void Distribution_Dlg::onLogScale() { applyLogRules(); }

void Distribution_Dlg::onEnergyByPosition() { applyEnergyByPositionRules(); }

void Distribution_Dlg::onGridEditFocusLost() {
  exchange(true);
  preview_->rebuildVolume();
}

SettingsDialog::End Distribution_Dlg::onOk() {
  // Bounds typed without a focus loss are read before the other fields are taken.
  readEditedBounds();
  if (!takeData()) return End::Open;
  // Non-positive bounds on logarithmic rows are replaced before the trial check.
  applyLogRules();
  // What a run refuses of these fields, whichever layout is chosen, is refused here.
  simulation_options trial;
  trial.distributions = working_;
  // A refused field keeps the dialog open with target_ unchanged.
  if (refuseUnusableOption(trial, fieldControls(trial.distributions))) return End::Open;
  working_ = trial.distributions;
  target_ = working_;
  return End::Accepted;
}

void Distribution_Dlg::onLoadDefaults() {
  // Anything short of a whole read leaves both the controls and working_'s shown state as they
  // were.
  if (loadDefaultsAndShow(working_, kDefaultsFile) != DefaultsRead::Whole) return;
  // The bounds and the enable states follow the loaded values too.
  showBounds();
  applyRangeModeRules();
  applyEnergyByPositionRules();
}

void Distribution_Dlg::onSaveDefaults() {
  // Bounds typed without a focus loss are read first, so the saved file holds them.
  readEditedBounds();
  saveDefaultsIfTaken(working_, kDefaultsFile);
}
