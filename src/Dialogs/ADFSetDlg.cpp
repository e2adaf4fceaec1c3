#include "Dialogs/ADFSetDlg.h"


ADFSetDlg::ADFSetDlg(OptionsADFSet& caller, simulation_* simulation)
    : SettingsDialogPresenter(caller), owner_(simulation) {
  loadControls();
}

void ADFSetDlg::loadControls() {
  const OptionsADFSet& w = *working_;
  controls.enabled = w.enabled != 0;
  controls.keepAngles = w.keepAngles != 0;
  controls.maxKeptAngles = formatIntField(static_cast<uint32_t>(w.maxKeptAngles));
  controls.efficiencyPercent = formatDoubleField(w.quantumEfficiency * 100.0);
  controls.minAngleMrad = formatDoubleField(w.minAngle * 1000.0);
  controls.maxAngleMrad = formatDoubleField(w.maxAngle * 1000.0);
}

FieldError ADFSetDlg::takeControls() {
  OptionsADFSet next = *working_;
  next.enabled = controls.enabled;
  next.keepAngles = controls.keepAngles;
  if (auto e = exchangeUnsigned(controls.maxKeptAngles, kMaxKeptAnglesId, next.maxKeptAngles)) return e;
  double percent = 0.0, minimum = 0.0, maximum = 0.0;
  if (auto e = exchangeDoubleInRange(controls.efficiencyPercent, kEfficiencyId, 0.0, 100.0, percent)) return e;
  if (auto e = exchangeDouble(controls.minAngleMrad, kMinAngleId, minimum)) return e;
  if (auto e = exchangeDouble(controls.maxAngleMrad, kMaxAngleId, maximum)) return e;
  next.quantumEfficiency = percent / 100.0;
  next.minAngle = minimum / 1000.0;
  next.maxAngle = maximum / 1000.0;
  *working_ = next;
  return std::nullopt;
}

DialogOutcome ADFSetDlg::ok() {
  if (auto e = takeControls()) return DialogOutcome::refuse(*e);
  OptionsADFSet& w = *working_;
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
  return DialogOutcome::accept();
}


