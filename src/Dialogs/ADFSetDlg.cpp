#include "Dialogs/ADFSetDlg.h"

#include "Options/simulation_options.h"

ADFSetDlg::ADFSetDlg(OptionsADFSet& caller, simulation_* simulation)
    : GroupSettingsDialog(caller, kCaption, kDefaultsFile), owner_(simulation) {}

bool ADFSetDlg::exchange(bool taking) {
  DataExchange dx(controls_, taking, sink(), caption());
  dx.check(IdEnabled, working_.enabled);
  dx.check(IdKeepAngles, working_.keepAngles);
  dx.unsignedInteger(IdMaxKeptAngles, working_.maxKeptAngles);
  dx.scaledNumberShownRange(IdEfficiency, working_.quantumEfficiency, 100.0, 0.0, 100.0);
  dx.scaledNumber(IdMinAngle, working_.minAngle, 1000.0);
  dx.scaledNumber(IdMaxAngle, working_.maxAngle, 1000.0);
  return !dx.failed();
}

SettingsDialog::End ADFSetDlg::onOk() {
  if (!takeData()) return End::Open;
  // Semi-angles a run refuses (below 0, beyond a right angle, the maximum below the
  // minimum) are refused here rather than changed into others.
  simulation_options trial;
  trial.adf = working_;
  if (refuseUnusableOption(trial, {{&trial.adf.minAngle, IdMinAngle, 1000.0, "mrad"},
                                   {&trial.adf.maxAngle, IdMaxAngle, 1000.0, "mrad"},
                                   {&trial.adf.quantumEfficiency, IdEfficiency, 100.0, "%"}}))
    return End::Open;
  const OptionsADFSet& w = working_;
  caller_.enabled = w.enabled;
  caller_.keepAngles = w.keepAngles;
  caller_.maxKeptAngles = w.maxKeptAngles;
  caller_.quantumEfficiency = w.quantumEfficiency;
  caller_.minAngle = w.minAngle;
  caller_.maxAngle = w.maxAngle;
  return End::Accepted;
}
