/*
 * Settings dialog over a working OptionsIntensity, plus a check list built from the sample's
 * regions. The constructor fills the list once. initDialog shows the values and hides the radios
 * the feature switches turn off. onOk takes the controls, writes each region's check back into the
 * sample (under the lock when one is given), and copies seven fields and three theme members to
 * the caller.
 */
#include "Dialogs/CIntensityOptionDlg.h"

#include "Options/FeatureSwitches.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"

const std::vector<int> CIntensityOptionDlg::kIntensityGroup{1228, 1183, 1317, 1151, 1186, 1152, 1153};
const std::vector<int> CIntensityOptionDlg::kDisplayModeGroup{1229, 1187};
const std::vector<int> CIntensityOptionDlg::kScaleGroup{1230, 1201};

CIntensityOptionDlg::CIntensityOptionDlg(quivex_sample* sample, OptionsIntensity& caller, int passed,
                                         std::recursive_mutex* regionLock)
    : GroupSettingsDialog(caller, kCaption, kDefaultsFile),
      sample_(sample),
      passed_(passed),
      regionLock_(regionLock) {
  // Filled once: refilling later would undo the user's clicks.
  DialogControl& list = controls_.at(IdRegionList);
  if (sample_) {
    for (size_t i = 0; i < sample_->getRegionCount(); ++i) {
      const Region_Info& region = sample_->getRegion(i);
      list.items.push_back(region.getName());
      // items and itemChecks grow in step, so index i means region i in both; onOk writes the
      // checks back by that index.
      list.itemChecks.push_back(region.checkedFlag != 0);
    }
  }
}

bool CIntensityOptionDlg::isShown(int controlId) {
  // 1183 and 1186 need advanced mode, and 1153 needs the ADF sensor.
  if (controlId == 1183 || controlId == 1186) return isAdvancedModeEnabled();
  if (controlId == 1153) return isAdfSensorEnabled();
  return true;
}

void CIntensityOptionDlg::initDialog() {
  exchange(false);
  applyWizardButtons(false);
  for (int id : kIntensityGroup) controls_.show(id, isShown(id));
}

bool CIntensityOptionDlg::exchange(bool taking) {
  DataExchange dx(controls_, taking, sink(), caption());
  dx.radio(kIntensityGroup, working_.intensityType);
  dx.radio(kDisplayModeGroup, working_.displayMode);
  dx.radio(kScaleGroup, working_.scaleColouring);
  dx.number(IdMax, working_.scaleMaximum);
  dx.check(IdAutoscaleMax, working_.autoscaleMaximum);
  dx.number(IdMin, working_.scaleMinimum);
  dx.check(IdAutoscaleMin, working_.autoscaleMinimum);
  return !dx.failed();
}

SettingsDialog::End CIntensityOptionDlg::onOk() {
  if (!takeData()) return End::Open;
  if (sample_) {
    std::unique_lock<std::recursive_mutex> lock;
    // With no mutex the lock stays empty and owns nothing, so the flags are written without
    // locking.
    if (regionLock_) lock = std::unique_lock<std::recursive_mutex>(*regionLock_);
    const std::vector<bool>& checks = controls_.at(IdRegionList).itemChecks;
    // The loop is bounded by both sizes, so a region count that differs from the list built at
    // construction never indexes past either.
    for (size_t i = 0; i < checks.size() && i < sample_->getRegionCount(); ++i)
      sample_->getRegion(i).checkedFlag = checks[i] ? 1 : 0;
  }
  const OptionsIntensity& w = working_;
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
  return End::Accepted;
}
