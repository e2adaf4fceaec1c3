/*
 * Moves every field of the display options between the controls and working_ in one direction
 * through DataExchange. The direction is set by taking, and the number calls also pass each
 * value's allowed range. onOk takes the controls and copies working_ into the caller only when
 * every field was accepted.
 */
#include "Dialogs/Display_Option_Dlg.h"

const std::vector<int> Display_Option_Dlg::kTrajectoryGroup{1088, 1089, 1090, 1093};
const std::vector<int> Display_Option_Dlg::kCollisionGroup{1082, 1083, 1084, 1094, 1299};
const std::vector<int> Display_Option_Dlg::kSampleGroup{1175, 1176, 1177, 1178};

Display_Option_Dlg::Display_Option_Dlg(OptionsDisplay& caller)
    : GroupSettingsDialog(caller, kCaption, kDefaultsFile) {}

bool Display_Option_Dlg::exchange(bool taking) {
  DataExchange dx(controls_, taking, sink(), caption());
  dx.check(IdHighlight, working_.highlightBackscattered);
  dx.radio(kTrajectoryGroup, working_.trajectoryColouring);
  dx.number(IdTrajectoryOpacity, working_.trajectoryOpacity, 0.0f, 1.0f);
  dx.radio(kCollisionGroup, working_.collisionDisplay);
  dx.radio(kSampleGroup, working_.sampleColouring);
  dx.number(IdSampleOpacity, working_.sampleOpacity, 0.0f, 1.0f);
  dx.check(IdInvertX, working_.invertX);
  dx.number(IdSensitivityX, working_.sensitivityX, 0.0, 10.0);
  dx.check(IdInvertY, working_.invertY);
  dx.number(IdSensitivityY, working_.sensitivityY, 0.0, 10.0);
  // The wheel value is exchanged with a 0.5 scale, so a stored 4.0 shows as 2.
  dx.scaledNumberShownRange(IdWheel, working_.wheelSensitivity, 0.5, 0.0, 100.0);
  return !dx.failed();
}

SettingsDialog::End Display_Option_Dlg::onOk() {
  // On a refused field the dialog stays open and the caller's options are untouched.
  if (!takeData()) return End::Open;
  caller_ = working_;
  return End::Accepted;
}
