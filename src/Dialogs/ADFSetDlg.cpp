#include "Dialogs/ADFSetDlg.h"

#include "Options/OptionsValidation.h"
#include "Options/simulation_options.h"

namespace {

// The efficiency is shown in percent, the semi-angles in mrad.
constexpr double kPercent = 100.0;
constexpr double kMilliradians = 1000.0;

}  // namespace

ADFSetDlg::ADFSetDlg(OptionsADFSet& caller, simulation_* simulation)
    : GroupSettingsDialog(caller, kCaption, kDefaultsFile), owner_(simulation) {}

bool ADFSetDlg::exchange(bool taking) {
  DataExchange dx(controls_, taking, sink(), caption());
  const simulation_options limits;  // the limits do not depend on the values
  const auto runLimit = [&limits](const double& field) -> const OptionLimit& {
    return *findOptionLimit(limits, &field);
  };
  dx.check(IdEnabled, working_.enabled);
  dx.check(IdKeepAngles, working_.keepAngles);
  dx.unsignedInteger(IdMaxKeptAngles, working_.maxKeptAngles);
  dx.limitedNumber(IdEfficiency, working_.quantumEfficiency, runLimit(limits.adf.quantumEfficiency), kPercent, "%");
  dx.limitedNumber(IdMinAngle, working_.minAngle, runLimit(limits.adf.minAngle), kMilliradians, "mrad");
  dx.limitedNumber(IdMaxAngle, working_.maxAngle, runLimit(limits.adf.maxAngle), kMilliradians, "mrad");
  return !dx.failed();
}

SettingsDialog::End ADFSetDlg::onOk() {
  if (!takeData()) return End::Open;
  // Semi-angles a run refuses (below 0, beyond a right angle, the maximum below the
  // minimum) are refused here rather than changed into others.
  simulation_options trial;
  trial.adf = working_;
  if (refuseUnusableOption(trial, {{&trial.adf.minAngle, IdMinAngle, kMilliradians, "mrad"},
                                   {&trial.adf.maxAngle, IdMaxAngle, kMilliradians, "mrad"},
                                   {&trial.adf.quantumEfficiency, IdEfficiency, kPercent, "%"}}))
    return End::Open;
  working_ = trial.adf;
  const OptionsADFSet& w = working_;
  caller_.enabled = w.enabled;
  caller_.keepAngles = w.keepAngles;
  caller_.maxKeptAngles = w.maxKeptAngles;
  caller_.quantumEfficiency = w.quantumEfficiency;
  caller_.minAngle = w.minAngle;
  caller_.maxAngle = w.maxAngle;
  return End::Accepted;
}
