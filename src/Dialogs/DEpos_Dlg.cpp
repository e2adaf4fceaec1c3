/*
 * Drives the energy-by-position panel. SimulationTarget adapts one simulation_data to the
 * EnergyByPositionTarget interface and looks up each group, sample and lock anew on every call.
 * The dialog edits working_, a copy of the defined group. Events move control values into
 * working_, and apply then copies working_ under the target's lock into the defined group, copies
 * only the recombination into the in-force group, and calls applyToView_. Region diffusion lengths
 * live as list item texts and are written into both samples by commitCellEdit. Every event handler
 * returns early once closed_ is set.
 */
#include "Dialogs/DEpos_Dlg.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Options/OptionsDistributions.h"
#include "Options/FeatureSwitches.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "Simulation/simulation_data.h"

namespace {

class SimulationTarget : public EnergyByPositionTarget {
 public:
  explicit SimulationTarget(simulation_data& data) : data_(data) {}
  OptionsEnergyByPosition& definedGroup() override { return data_.definedOptions().energyByPosition; }
  OptionsEnergyByPosition& inForceGroup() override { return data_.inForceOptions().energyByPosition; }
  const OptionsDistributions& definedDistributions() override { return data_.definedOptions().distributions; }
  quivex_sample& definedSample() override { return data_.definedSample(); }
  quivex_sample& inForceSample() override { return data_.inForceSample(); }
  std::recursive_mutex& lock() override { return data_.recordMutex(); }

 private:
  simulation_data& data_;
};

// Uses default stream formatting with six significant digits, so 0.1234567 is shown as "0.123457".
std::string streamed(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

int sliderPositionOf(double fraction) {
  // The fraction is scaled to percent, truncated and clamped to 0..100. For example, 0.456 gives
  // 45, 1.5 gives 100 and -0.2 gives 0. A NaN fails both comparisons and also gives 0.
  const double position = std::trunc(fraction * 100);
  return position >= 0 && position <= 100 ? static_cast<int>(position) : position > 100 ? 100 : 0;
}

}  // namespace

std::unique_ptr<EnergyByPositionTarget> makeEnergyByPositionTarget(simulation_data& data) {
  return std::make_unique<SimulationTarget>(data);
}

const std::vector<int> DEpos_Dlg::kProjectionGroup{IdFlatXZ, IdFlatXY, IdProjection};

DEpos_Dlg::DEpos_Dlg(std::unique_ptr<EnergyByPositionTarget> target, std::function<void()> applyToView)
    : SettingsDialog(nullptr, kCaption),
      target_(std::move(target)),
      applyToView_(std::move(applyToView)),
      working_(target_->definedGroup()) {
  const OptionsDistributions& distributions = target_->definedDistributions();
  // No divisions must not wrap round to a huge range.
  yPlaneMaximum_ = std::max(0, distributions.cartesianDivisions[1] - 1);
  zPlaneMaximum_ = std::max(0, distributions.cartesianDivisions[2] - 1);
  const quivex_sample& sample = target_->definedSample();
  DialogControl& list = controls_.at(IdRegionList);
  // List item i holds region i's diffusion length, and regionNames_[i] holds its name, so both
  // vectors keep the regions' order.
  for (size_t i = 0; i < sample.getRegionCount(); ++i) {
    const Region_Info& region = sample.getRegion(i);
    regionNames_.push_back(region.getName());
    list.items.push_back(streamed(region.diffusionLength));
  }
}

bool DEpos_Dlg::isShown(int controlId) {
  // The projection radio is always hidden. The diffusion, visible-energy, region-list and
  // recombination controls appear only in advanced mode.
  switch (controlId) {
    case IdProjection:
      return false;
    case IdDiffuse:
    case IdSlider:
    case IdVisibleEnergy:
    case IdRegionList:
    case IdRecombination:
    case IdRecombinationLabel:
    case IdVisibleEnergyLabel:
      return isAdvancedModeEnabled();
    default:
      return true;
  }
}

void DEpos_Dlg::initDialog() {
  exchange(false);
  applyWizardButtons(false);
  // The slider position is not part of exchange, so it is set here from the fraction.
  controls_.at(IdSlider).selection = sliderPositionOf(working_.visibleEnergyFraction);
  for (int id : {IdDiffuse, IdSlider, IdVisibleEnergy, IdRegionList, IdRecombination, IdRecombinationLabel,
                 IdVisibleEnergyLabel, IdProjection})
    controls_.show(id, isShown(id));
}

bool DEpos_Dlg::exchange(bool taking) {
  // taking true reads the controls into working_, and false writes working_ into the controls. The
  // result is false when any field failed.
  DataExchange dx(controls_, taking, sink(), caption());
  dx.check(IdSum, working_.sumOverProjectedAxes);
  dx.check(IdDiffuse, working_.diffuse);
  dx.check(IdNormalize, working_.normalizeByVolume);
  dx.number(IdRecombination, working_.surfaceRecombination);
  dx.radio(kProjectionGroup, working_.projection);
  dx.unsignedInteger(IdYPlane, working_.yPlaneIndex);
  dx.unsignedInteger(IdZPlane, working_.zPlaneIndex);
  dx.scaledNumber(IdVisibleEnergy, working_.visibleEnergyFraction, 100.0);
  return !dx.failed();
}

bool DEpos_Dlg::apply() {
  if (closed_) return true;
  if (!takeData()) return false;
  {
    std::lock_guard<std::recursive_mutex> lock(target_->lock());
    target_->definedGroup() = working_;
    target_->inForceGroup().surfaceRecombination = working_.surfaceRecombination;
  }
  if (applyToView_) applyToView_();
  return true;
}

bool DEpos_Dlg::checkBoxClicked(int controlId) {
  if (closed_) return true;
  // Diffuse reaches the groups only with the next apply.
  if (controlId == IdDiffuse) return takeData();  // applied with the next change
  return apply();
}

bool DEpos_Dlg::spinMoved() { return apply(); }

bool DEpos_Dlg::sliderReleased(int position) {
  if (closed_) return true;
  // Slider position 37 becomes the fraction 0.37. The edit field is refreshed from it before
  // applying.
  working_.visibleEnergyFraction = position / 100.0;
  controls_.at(IdSlider).selection = position;
  exchange(false);
  return apply();
}

bool DEpos_Dlg::visibleEnergyEdited() {
  if (closed_) return true;
  bool applied = false;
  quietly([&] {
    if (!exchange(true)) return;
    // The slider follows a typed value, clamped as sliderPositionOf clamps it.
    controls_.at(IdSlider).selection = sliderPositionOf(working_.visibleEnergyFraction);
    applied = apply();
  });
  return applied;
}

SettingsDialog::End DEpos_Dlg::onOk() {
  if (closed_) return End::Open;
  commitCellEdit();
  // The result of apply is ignored; the panel stays open either way.
  apply();
  return End::Open;
}

void DEpos_Dlg::beginCellEdit(int row) {
  // Out-of-range rows are ignored. The edit starts from the cell's current text.
  if (closed_ || row < 0 || static_cast<size_t>(row) >= regionNames_.size()) return;
  editedRow_ = row;
  cellEditText = controls_.at(IdRegionList).items[row];
}

bool DEpos_Dlg::commitCellEdit() {
  if (closed_ || editedRow_ < 0) return true;
  const size_t row = static_cast<size_t>(editedRow_);
  // The edit ends before anything is checked, so a refused value does not leave the cell in edit
  // mode.
  editedRow_ = -1;
  if (!takeData()) return false;
  quivex_sample& defined = target_->definedSample();
  if (row >= defined.getRegionCount()) return true;
  Region_Info& region = defined.getRegion(row);
  std::vector<std::string>& lengths = controls_.at(IdRegionList).items;
  const double length = leadingNumber(cellEditText);
  // NaN, infinity, zero and negative lengths are refused, and the cell shows the stored length
  // again.
  if (!(std::isfinite(length) && length > 0.0)) {
    lengths[row] = streamed(region.diffusionLength);
    controls_.focus = IdRegionList;
    message("The carrier diffusion length must be a number greater than 0", "Error!", MessageIcon::Stop);
    return false;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(target_->lock());
    region.diffusionLength = length;
    // The negative inverse is kept alongside the length, so 2 gives -0.5. A region missing from
    // the in-force sample is skipped.
    region.negativeInverseDiffusionLength = -1.0 / length;
    if (Region_Info* inForce = target_->inForceSample().findRegion(region.regionId)) {
      inForce->diffusionLength = length;
      inForce->negativeInverseDiffusionLength = -1.0 / length;
    }
  }
  lengths[row] = streamed(length);
  return true;
}
