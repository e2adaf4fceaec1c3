/*
 * Carries each engine message out on the GUI thread through the frame. Every status is recorded,
 * but only the statuses the frame accepts reach the title and the status bar. Questions and
 * messages go through the dialog opener, and refresh flags go out on the frame's view signal.
 */
#include "Application/QuivexUIMessageInternalAccessor.h"

#include "Application/OpenDialogAction.h"
#include "Application/QuivexMainFrame.h"
#include "Application/StatusBarTexts.h"
#include "Simulation/quivex_simulator.h"

void QuivexUIMessageInternalAccessor::updateStatusBar(const SimulationStatus& status) {
  // A status queued by a run closed since speaks of nothing open.
  const quivex_simulator* simulator = frame_->simulator();
  // With no simulator at all the status still goes on; only a simulator with no simulations left
  // stops it.
  if (simulator && simulator->simulations.empty()) return;
  frame_->noteRunStatus(status);
  // The status was noted before this check, so a run not displayed now still shows its times when
  // its simulation is selected later.
  if (!frame_->showsStatus(status)) return;
  frame_->setWindowTitle(progressText(status.progress));
  frame_->dialogOpener().updateStatusBar(status);
}

bool QuivexUIMessageInternalAccessor::askUserYesNo(const std::string& text, const std::string& caption) {
  return frame_->dialogOpener().askYesNo(text, caption);
}

int QuivexUIMessageInternalAccessor::report_error(const quivex_error& error) {
  if (error.code == ErrorTemporaryDirectoryInUse) return frame_->askTemporaryDirectoryQuestion();
  frame_->dialogOpener().showMessage(getErrorMessage(error), "Error");
  return 0;
}

void QuivexUIMessageInternalAccessor::tellUser(const std::string& text, const std::string& caption) {
  frame_->dialogOpener().showMessage(text, caption);
}

void QuivexUIMessageInternalAccessor::passMsg(int flags) { frame_->viewRefreshSignal()(flags); }
