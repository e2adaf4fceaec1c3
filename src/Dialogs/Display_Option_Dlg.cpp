#include "Dialogs/Display_Option_Dlg.h"


Display_Option_Dlg::Display_Option_Dlg(OptionsDisplay& caller)
    : SettingsDialogPresenter(caller) {
  loadControls();
}

void Display_Option_Dlg::loadControls() {
  const OptionsDisplay& w = *working_;
  controls.highlightBackscattered = w.highlightBackscattered != 0;
  controls.trajectoryColouring = w.trajectoryColouring;
  controls.collisionDisplay = w.collisionDisplay;
  controls.sampleColouring = w.sampleColouring;
  controls.trajectoryOpacity = formatFloatField(w.trajectoryOpacity);
  controls.sampleOpacity = formatFloatField(w.sampleOpacity);
  controls.invertX = w.invertX != 0;
  controls.sensitivityX = formatDoubleField(w.sensitivityX);
  controls.invertY = w.invertY != 0;
  controls.sensitivityY = formatDoubleField(w.sensitivityY);
  controls.wheel = formatDoubleField(w.wheelSensitivity / 2.0);
}

FieldError Display_Option_Dlg::takeControls() {
  OptionsDisplay next = *working_;
  next.highlightBackscattered = controls.highlightBackscattered;
  next.trajectoryColouring = controls.trajectoryColouring;
  if (auto e = exchangeFloatInRange(controls.trajectoryOpacity, kTrajectoryOpacityId, 0.0f, 1.0f,
                                    next.trajectoryOpacity))
    return e;
  next.collisionDisplay = controls.collisionDisplay;
  next.sampleColouring = controls.sampleColouring;
  if (auto e = exchangeFloatInRange(controls.sampleOpacity, kSampleOpacityId, 0.0f, 1.0f, next.sampleOpacity))
    return e;
  next.invertX = controls.invertX;
  if (auto e = exchangeDoubleInRange(controls.sensitivityX, kSensitivityXId, 0.0, 10.0, next.sensitivityX)) return e;
  next.invertY = controls.invertY;
  if (auto e = exchangeDoubleInRange(controls.sensitivityY, kSensitivityYId, 0.0, 10.0, next.sensitivityY)) return e;
  double shownWheel = 0.0;
  if (auto e = exchangeDoubleInRange(controls.wheel, kWheelId, 0.0, 100.0, shownWheel)) return e;
  next.wheelSensitivity = shownWheel * 2.0;
  *working_ = next;
  return std::nullopt;
}

DialogOutcome Display_Option_Dlg::ok() {
  if (auto e = takeControls()) return DialogOutcome::refuse(*e);
  caller_ = *working_;
  return DialogOutcome::accept();
}


