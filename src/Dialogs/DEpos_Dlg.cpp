#include "Dialogs/DEpos_Dlg.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "Options/OptionsDistributions.h"
#include "QuivexCommands.h"
#include "Sample/Region_Info.h"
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

std::string streamed(double value) {
  std::ostringstream out;
  out << value;
  return out.str();
}

int sliderPositionOf(double fraction) {
  const double position = std::trunc(fraction * 100);
  return position >= 0 && position <= 100 ? static_cast<int>(position) : position > 100 ? 100 : 0;
}

}  // namespace

std::unique_ptr<EnergyByPositionTarget> makeEnergyByPositionTarget(simulation_data& data) {
  return std::make_unique<SimulationTarget>(data);
}

DEpos_Dlg::DEpos_Dlg(std::unique_ptr<EnergyByPositionTarget> target, std::function<void()> applyToView)
    : target_(std::move(target)), applyToView_(std::move(applyToView)), working_(target_->definedGroup()) {
  const OptionsDistributions& distributions = target_->definedDistributions();
  // No divisions must not wrap round to a huge range.
  yPlaneMaximum_ = std::max(0, distributions.cartesianDivisions[1] - 1);
  zPlaneMaximum_ = std::max(0, distributions.cartesianDivisions[2] - 1);
  loadControls();
  controls.sliderPosition = sliderPositionOf(working_.visibleEnergyFraction);
  fillRegionRows();
}

bool DEpos_Dlg::isShown(int controlId) {
  switch (controlId) {
    case kProjectionId:
      return false;
    case kDiffuseId:
    case kSliderId:
    case kVisibleEnergyId:
    case kRegionListId:
    case kRecombinationId:
    case kRecombinationLabelId:
    case kVisibleEnergyLabelId:
      return isAdvancedModeEnabled();
    default:
      return true;
  }
}

void DEpos_Dlg::fillRegionRows() {
  controls.regions.clear();
  const quivex_sample& sample = target_->definedSample();
  for (size_t i = 0; i < sample.getRegionCount(); ++i) {
    const Region_Info& region = sample.getRegion(i);
    controls.regions.push_back({region.getName(), streamed(region.diffusionLength)});
  }
}

void DEpos_Dlg::loadControls() {
  controls.sumOverProjectedAxes = working_.sumOverProjectedAxes != 0;
  controls.diffuse = working_.diffuse != 0;
  controls.normalizeByVolume = working_.normalizeByVolume != 0;
  controls.recombination = formatFieldNumber(working_.surfaceRecombination);
  controls.projection = working_.projection;
  controls.yPlane = std::to_string(static_cast<uint32_t>(working_.yPlaneIndex));
  controls.zPlane = std::to_string(static_cast<uint32_t>(working_.zPlaneIndex));
  controls.visibleEnergyPercent = formatFieldNumber(working_.visibleEnergyFraction * 100.0);
}

FieldError DEpos_Dlg::takeControls() {
  OptionsEnergyByPosition next = working_;
  next.sumOverProjectedAxes = controls.sumOverProjectedAxes;
  next.diffuse = controls.diffuse;
  next.normalizeByVolume = controls.normalizeByVolume;
  if (auto e = exchangeDouble(controls.recombination, kRecombinationId, next.surfaceRecombination)) return e;
  next.projection = controls.projection;
  if (auto e = exchangeUnsigned(controls.yPlane, kYPlaneId, next.yPlaneIndex)) return e;
  if (auto e = exchangeUnsigned(controls.zPlane, kZPlaneId, next.zPlaneIndex)) return e;
  double percent = 0.0;
  if (auto e = exchangeDouble(controls.visibleEnergyPercent, kVisibleEnergyId, percent)) return e;
  next.visibleEnergyFraction = percent / 100.0;
  working_ = next;
  return std::nullopt;
}

FieldError DEpos_Dlg::apply() {
  if (closed_) return std::nullopt;
  if (auto e = takeControls()) return e;
  {
    std::lock_guard<std::recursive_mutex> lock(target_->lock());
    target_->definedGroup() = working_;
    target_->inForceGroup().surfaceRecombination = working_.surfaceRecombination;
  }
  if (applyToView_) applyToView_();
  return std::nullopt;
}

FieldError DEpos_Dlg::checkBoxClicked(int controlId) {
  if (closed_) return std::nullopt;
  if (controlId == kDiffuseId) return takeControls();  // applied with the next change
  return apply();
}

FieldError DEpos_Dlg::spinMoved() { return apply(); }

FieldError DEpos_Dlg::sliderReleased(int position) {
  if (closed_) return std::nullopt;
  working_.visibleEnergyFraction = position / 100.0;
  controls.sliderPosition = position;
  loadControls();
  return apply();
}

FieldError DEpos_Dlg::visibleEnergyEdited() {
  if (closed_) return std::nullopt;
  if (auto e = takeControls()) return e;
  controls.sliderPosition = sliderPositionOf(working_.visibleEnergyFraction);
  return apply();
}

FieldError DEpos_Dlg::applyButton() {
  if (closed_) return std::nullopt;
  FieldError cell = commitCellEdit();
  FieldError applied = apply();
  return cell ? cell : applied;
}

void DEpos_Dlg::beginCellEdit(int row) {
  if (closed_ || row < 0 || static_cast<size_t>(row) >= controls.regions.size()) return;
  editedRow_ = row;
  cellEditText = controls.regions[row].length;
}

FieldError DEpos_Dlg::commitCellEdit() {
  if (closed_ || editedRow_ < 0) return std::nullopt;
  const size_t row = static_cast<size_t>(editedRow_);
  editedRow_ = -1;
  if (auto e = takeControls()) return e;
  quivex_sample& defined = target_->definedSample();
  if (row >= defined.getRegionCount()) return std::nullopt;
  Region_Info& region = defined.getRegion(row);
  const double length = leadingNumber(cellEditText);
  if (!(std::isfinite(length) && length > 0.0)) {
    controls.regions[row].length = streamed(region.diffusionLength);
    return FieldMessage{"The carrier diffusion length must be a number greater than 0", "Error!", kRegionListId,
                         true};
  }
  {
    std::lock_guard<std::recursive_mutex> lock(target_->lock());
    region.diffusionLength = length;
    region.negativeInverseDiffusionLength = -1.0 / length;
    if (Region_Info* inForce = target_->inForceSample().findRegion(region.regionId)) {
      inForce->diffusionLength = length;
      inForce->negativeInverseDiffusionLength = -1.0 / length;
    }
  }
  controls.regions[row].length = streamed(length);
  return std::nullopt;
}
