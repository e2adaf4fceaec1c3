/*
 * Carries out the program's dialog requests for the wx frame. Each file request looks up the
 * pattern and filter for its kind and passes them to the shared choosers, turning no answer into a
 * cancelled result. Message requests go to the box helpers, and status updates fill six status-bar
 * panes. The section view is built over the main view recorded by createMainView, so the main view
 * must be created first.
 */
#include "Dialogs/wx/WxOpenDialogAction.h"

#include <wx/statusbr.h>
#include <wx/utils.h>

#include "Dialogs/wx/WxFileDialogs.h"
#include "Displays/ResultsTree.h"
#include "Displays/ResultsView.h"
#include "StatusBarTexts.h"
#include "Utilities.h"

void WxOpenDialogAction::attachFrameWindow(wxWindow* frameWindow, wxStatusBar* statusBar) {
  frameWindow_ = frameWindow;
  statusBar_ = statusBar;
}

FileDialogResult WxOpenDialogAction::showSaveFileDialogWithName(int kind, const std::string& initialPath) {
  std::string pattern, filter;
  getFileDialogFilter(kind, pattern, filter);
  const std::optional<std::string> path = askSaveFilePath(frameWindow_, filter, pattern, initialPath);
  return path ? FileDialogResult(*path, false) : FileDialogResult::cancel();
}

// An empty initial path gives a chooser with no suggested directory or name.
FileDialogResult WxOpenDialogAction::showSaveFileDialog(int kind) { return showSaveFileDialogWithName(kind, ""); }

FileDialogResult WxOpenDialogAction::showOpenFileDialog(int kind) {
  std::string pattern, filter;
  getFileDialogFilter(kind, pattern, filter);
  const std::vector<std::string> paths = askOpenFilePaths(frameWindow_, filter, false);
  // Single-selection mode yields at most one path, so only the front is used.
  return paths.empty() ? FileDialogResult::cancel() : FileDialogResult(paths.front(), false);
}

std::vector<FileDialogResult> WxOpenDialogAction::showOpenMultipleFilesDialog(int kind) {
  std::string pattern, filter;
  getFileDialogFilter(kind, pattern, filter);
  std::vector<FileDialogResult> results;
  // A cancelled chooser gives an empty vector, not a cancelled entry.
  for (const std::string& path : askOpenFilePaths(frameWindow_, filter, true)) results.emplace_back(path, false);
  return results;
}

void WxOpenDialogAction::showAbout() {
  showMessageBox("Quivex v3.3\nMonte Carlo simulation of electron trajectories in solids.", "About winquivex");
}

void WxOpenDialogAction::updateStatusBar(const SimulationStatus& status) {
  // Updates are dropped until a frame with a status bar is attached.
  if (!statusBar_) return;
  const std::array<std::string, 6> panes = statusBarPaneTexts(status);
  for (int pane = 0; pane < 6; ++pane) statusBar_->SetStatusText(wxString::FromUTF8(panes[pane].c_str()), pane);
}

bool WxOpenDialogAction::askYesNo(const std::string& text, const std::string& caption) {
  return askYesNoBox(text, caption);
}

void WxOpenDialogAction::showMessage(const std::string& text, const std::string& caption) {
  showMessageBox(text, caption);
}

// Kept so that createSectionView can hand this view to the results tree; before this runs that
// pointer is null.
QuivexView* WxOpenDialogAction::createMainView(QuivexMainFrame* frame) { return mainView_ = new ResultsView(frame); }

QuivexSectionView* WxOpenDialogAction::createSectionView(QuivexMainFrame* frame) {
  return new ResultsTree(frame, mainView_);
}

void WxOpenDialogAction::beginWaitCursor() { wxBeginBusyCursor(); }

void WxOpenDialogAction::endWaitCursor() {
  // Only ends a busy cursor when one is on, so an extra end call does nothing.
  if (wxIsBusy()) wxEndBusyCursor();
}
