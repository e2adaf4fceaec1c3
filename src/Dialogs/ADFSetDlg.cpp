#include "Dialogs/ADFSetDlg.h"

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
  OptionsADFSet& w = working_;
  // In this order a minimum above the limit is not clamped: max follows it.
  if (w.minAngle < 0.0) w.minAngle = 0.0;
  if (w.maxAngle > kMaximumSemiAngle) w.maxAngle = kMaximumSemiAngle;
  if (w.maxAngle < w.minAngle) w.maxAngle = w.minAngle;
  caller_.enabled = w.enabled;
  caller_.keepAngles = w.keepAngles;
  caller_.maxKeptAngles = w.maxKeptAngles;
  caller_.quantumEfficiency = w.quantumEfficiency;
  caller_.minAngle = w.minAngle;
  caller_.maxAngle = w.maxAngle;
  return End::Accepted;
}
