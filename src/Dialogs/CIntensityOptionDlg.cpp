#include "Dialogs/CIntensityOptionDlg.h"

#include "QuivexCommands.h"
#include "Sample/Region_Info.h"
#include "Sample/quivex_sample.h"

CIntensityOptionDlg::CIntensityOptionDlg(quivex_sample* sample, OptionsIntensity& caller, int passed,
                                         std::recursive_mutex* regionLock)
    : SettingsDialogPresenter(caller), sample_(sample), passed_(passed), regionLock_(regionLock) {
  loadControls();
  // Filled once: refilling later would undo the user's clicks.
  if (sample_) {
    for (size_t i = 0; i < sample_->getRegionCount(); ++i) {
      const Region_Info& region = sample_->getRegion(i);
      controls.regions.push_back({region.getName(), region.checkedFlag != 0});
    }
  }
}

bool CIntensityOptionDlg::isShown(int controlId) {
  if (controlId == 1183 || controlId == 1186) return isAdvancedModeEnabled();
  if (controlId == 1153) return isAdfSensorEnabled();
  return true;
}

void CIntensityOptionDlg::loadControls() {
  const OptionsIntensity& w = *working_;
  controls.intensityType = w.intensityType;
  controls.displayMode = w.displayMode;
  controls.scaleColouring = w.scaleColouring;
  controls.maximum = formatFloatField(w.scaleMaximum);
  controls.autoscaleMaximum = w.autoscaleMaximum != 0;
  controls.minimum = formatFloatField(w.scaleMinimum);
  controls.autoscaleMinimum = w.autoscaleMinimum != 0;
}

FieldError CIntensityOptionDlg::takeControls() {
  float maximum = 0.0f, minimum = 0.0f;
  if (auto e = exchangeFloat(controls.maximum, kMaxId, maximum)) return e;
  if (auto e = exchangeFloat(controls.minimum, kMinId, minimum)) return e;
  OptionsIntensity& w = *working_;
  w.intensityType = controls.intensityType;
  w.displayMode = controls.displayMode;
  w.scaleColouring = controls.scaleColouring;
  w.scaleMaximum = maximum;
  w.autoscaleMaximum = controls.autoscaleMaximum;
  w.scaleMinimum = minimum;
  w.autoscaleMinimum = controls.autoscaleMinimum;
  return std::nullopt;
}

DialogOutcome CIntensityOptionDlg::ok() {
  if (auto e = takeControls()) return DialogOutcome::refuse(*e);
  if (sample_) {
    std::unique_lock<std::recursive_mutex> lock;
    if (regionLock_) lock = std::unique_lock<std::recursive_mutex>(*regionLock_);
    for (size_t i = 0; i < controls.regions.size() && i < sample_->getRegionCount(); ++i)
      sample_->getRegion(i).checkedFlag = controls.regions[i].checked ? 1 : 0;
  }
  const OptionsIntensity& w = *working_;
  caller_.intensityType = w.intensityType;
  caller_.displayMode = w.displayMode;
  caller_.scaleColouring = w.scaleColouring;
  caller_.scaleMaximum = w.scaleMaximum;
  caller_.autoscaleMaximum = w.autoscaleMaximum;
  caller_.scaleMinimum = w.scaleMinimum;
  caller_.autoscaleMinimum = w.autoscaleMinimum;
  caller_.theme.colourStops = w.theme.colourStops;
  caller_.theme.themeName = w.theme.themeName;
  caller_.theme.themeAuthor = w.theme.themeAuthor;
  return DialogOutcome::accept();
}


