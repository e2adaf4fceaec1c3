/*
 * Carries out the application's dialog and window requests under wx. File and settings dialogs,
 * message boxes and questions are forwarded to run functions with frameWindow_ as their parent. It
 * also creates the display toolbox, the modeless energy-by-position window, the main and section
 * views, and the save-wait dialog, and writes the status bar. attachFrameWindow must be given the
 * frame before any dialog opens, because every parent comes from frameWindow_. A save uses three
 * steps in order: showSaveWait begins the wait dialog's by-hand modal state, runEventLoopFor runs
 * its loop in short slices, and hideSaveWait ends and destroys it.
 */
#include "Wx/Dialogs/WxOpenDialogAction.h"

#include <algorithm>
#include <thread>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/modalhook.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "Dialogs/DisplayTool_dlg.h"
#include "Wx/Dialogs/WxChangesNoticeDlg.h"
#include "Wx/Dialogs/WxDisplayToolDlg.h"
#include "Wx/Dialogs/WxDistributionsDialog.h"
#include "Wx/Dialogs/WxEnergyByPositionDlg.h"
#include "Wx/Dialogs/WxFileDialogs.h"
#include "Wx/Dialogs/WxLayerDialog.h"
#include "Wx/Dialogs/WxMicroscopeDialog.h"
#include "Wx/Dialogs/WxRunOptionsDialogs.h"
#include "Wx/Dialogs/WxSaveWaitDialog.h"
#include "Wx/Dialogs/WxScreenAreas.h"
#include "Wx/Dialogs/WxSettingsDialogs.h"
#include "Application/ResultsTree.h"
#include "Application/ResultsView.h"
#include "Application/OptionsMenuAction.h"
#include "Simulation/simulation_.h"
#include "Application/StatusBarTexts.h"
#include "Base/Utilities.h"

// Keeps the toolbox, which stays above the main window, off every modal dialog: it
// is hidden when the first one opens and shown again, without taking the focus, when
// the last one has closed.
class WxOpenDialogAction::ToolboxAside : public wxModalDialogHook {
 public:
  // Registering at construction makes every modal dialog's enter and exit, including by-hand ones,
  // pass through this hook.
  explicit ToolboxAside(WxOpenDialogAction& opener) : opener_(opener) { Register(); }
  bool holdsAside() const { return open_ > 0; }

 protected:
  int Enter(wxDialog*) override {
    // open_ counts nested dialogs. With two nested dialogs, Enter takes it 0 to 1 and hides the
    // toolbox, then 1 to 2 and does nothing. Exit takes it 2 to 1 and returns early, then 1 to 0
    // and shows the toolbox again. hidden_ makes sure the toolbox comes back only if this hook hid
    // it.
    if (open_++ == 0 && opener_.toolbox_ && opener_.toolbox_->IsShown()) {
      opener_.toolbox_->Hide();
      hidden_ = true;
    }
    // wxID_NONE lets the dialog go on opening.
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {
    if (--open_ > 0) return;
    if (hidden_ && opener_.toolbox_) opener_.toolbox_->ShowWithoutActivating();
    hidden_ = false;
  }

 private:
  WxOpenDialogAction& opener_;
  int open_ = 0;
  bool hidden_ = false;
};

WxOpenDialogAction::WxOpenDialogAction() : toolboxAside_(std::make_unique<ToolboxAside>(*this)) {}

WxOpenDialogAction::~WxOpenDialogAction() = default;

void WxOpenDialogAction::attachFrameWindow(wxWindow* frameWindow, wxStatusBar* statusBar) {
  // A null frame means the frame is going away. The energy window is closed first, and the toolbox
  // and save-wait pointers are dropped without destroying those windows.
  if (!frameWindow) {
    // The frame window takes its child windows with it.
    closeEnergyByPositionOptions();
    toolbox_ = nullptr;
    saveWait_ = nullptr;
    usualCursor_.reset();
  }
  frameWindow_ = frameWindow;
  statusBar_ = statusBar;
}

FileDialogResult WxOpenDialogAction::showSaveFileDialogWithName(int kind, const std::string& initialPath) {
  std::string pattern, filter;
  getFileDialogFilter(kind, pattern, filter);
  const std::optional<std::string> path = askSaveFilePath(frameWindow_, filter, pattern, initialPath);
  // An empty optional from the save dialog becomes a cancel result.
  return path ? FileDialogResult(*path, false) : FileDialogResult::cancel();
}

FileDialogResult WxOpenDialogAction::showSaveFileDialog(int kind) { return showSaveFileDialogWithName(kind, ""); }

FileDialogResult WxOpenDialogAction::showOpenFileDialog(int kind) {
  std::string pattern, filter;
  getFileDialogFilter(kind, pattern, filter);
  const std::vector<std::string> paths = askOpenFilePaths(frameWindow_, filter, false);
  // Multiple selection is off, and only the first path is used.
  return paths.empty() ? FileDialogResult::cancel() : FileDialogResult(paths.front(), false);
}

std::vector<FileDialogResult> WxOpenDialogAction::showOpenMultipleFilesDialog(int kind) {
  std::string pattern, filter;
  getFileDialogFilter(kind, pattern, filter);
  std::vector<FileDialogResult> results;
  for (const std::string& path : askOpenFilePaths(frameWindow_, filter, true)) results.emplace_back(path, false);
  return results;
}

int WxOpenDialogAction::showADFSettings(OptionsADFSet& adf, simulation_* simulation) {
  return runADFSettingsDialog(frameWindow_, adf, simulation);
}

int WxOpenDialogAction::showBackscatteredSensorSettings(int* wizardMode, OptionsAdvBackSet& sensor) {
  return runBackscatteredSensorDialog(frameWindow_, wizardMode, sensor);
}

int WxOpenDialogAction::showMicroscopeSettings(simulation_* simulation, ViewTransform& camera, int* wizardMode) {
  return showWxMicroscopeSettings(frameWindow_, simulation, camera, wizardMode);
}

int WxOpenDialogAction::showRuntimeOptions(int* wizardMode, OptionsRuntime& runtime) {
  return showWxRuntimeOptions(frameWindow_, wizardMode, runtime);
}

int WxOpenDialogAction::showDistributions(quivex_sample& sample, OptionsDistributions& distributions,
                                          ViewTransform& camera, int* wizardMode) {
  return showWxDistributions(frameWindow_, sample, distributions, camera, wizardMode);
}

ChangesNoticeResult WxOpenDialogAction::showChangesNotice() { return runChangesNotice(frameWindow_); }

int WxOpenDialogAction::showLayers(int* wizardMode, quivex_simulator* simulator, quivex_sample& sample,
                                   simulation_options& options, ViewTransform& camera, Region_Library& library) {
  return showLayerDialog(frameWindow_, wizardMode, simulator, sample, options, camera, library);
}

int WxOpenDialogAction::showPhysicModels(int* wizardMode, OptionsPhysicModel& models,
                                         const simulation_options& options) {
  return showWxPhysicModels(frameWindow_, wizardMode, models, options);
}

int WxOpenDialogAction::showIntensityOptions(quivex_sample* sample, OptionsIntensity& intensity) {
  return runIntensityOptionsDialog(frameWindow_, sample, intensity);
}

int WxOpenDialogAction::showGraphOptions(OptionsGraph& graph) { return runGraphOptionsDialog(frameWindow_, graph); }

int WxOpenDialogAction::showUserDefinedScales(OptionsGraph& graph, GraphData& data, const std::string& xTitle,
                                              const std::string& yTitle) {
  return runUserScalesDialog(frameWindow_, graph, data, xTitle, yTitle);
}

int WxOpenDialogAction::showDisplayOptions(DisplaySettings& settings) {
  return runDisplayOptionsDialog(frameWindow_, settings.display);
}

void WxOpenDialogAction::showEnergyByPositionOptions(int*, simulation_* simulation, OptionsMenuAction* actions) {
  // Keeps only one energy-by-position window: a second call brings the open one forward. The first
  // argument is ignored, and without a simulation and an actions object nothing opens.
  if (depos_) {
    depos_->Show();
    depos_->Raise();
    return;
  }
  if (!simulation || !actions) return;
  depos_ = new WxEnergyByPositionDlg(
      frameWindow_, makeEnergyByPositionTarget(simulation->data()), [actions] { actions->applyEnergyByPositionOptions(); },
      [this] { closeEnergyByPositionOptions(); });
  depos_->showModeless();
}

void WxOpenDialogAction::closeEnergyByPositionOptions() {
  if (!depos_) return;
  // depos_ is cleared before closeFromOpener, so if the window's close callback calls this method
  // again, it finds nothing to close.
  WxEnergyByPositionDlg* window = depos_;
  depos_ = nullptr;
  window->closeFromOpener();
}

DisplayTool_dlg* WxOpenDialogAction::createDisplayToolbox(QuivexView* view) {
  // If a toolbox already exists, this call shows or hides it and returns it. A new one needs the
  // view to be a DisplayToolTarget and a frame to be attached; otherwise the result is null.
  if (toolbox_) {
    toolbox_->Show(!toolbox_->IsShown());
    return toolbox_;
  }
  auto* target = dynamic_cast<DisplayToolTarget*>(view);
  if (!target || !frameWindow_) return nullptr;
  toolbox_ = new WxDisplayToolDlg(frameWindow_, *target);
  // A toolbox shown just before a modal dialog opened may reach the screen only once
  // the window manager has answered, after it was hidden: it goes again.
  toolbox_->Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
    event.Skip();
    // A toolbox that appears while a modal dialog is open is hidden again. The main view is
    // redrawn on every show or hide.
    if (event.IsShown() && toolboxAside_->holdsAside()) toolbox_->Hide();
    if (mainView_) mainView_->draw();
  });
  // The view's legends keep clear of the toolbox where it lies over the view.
  toolbox_->Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
    event.Skip();
    if (mainView_) mainView_->draw();
  });
  // Beside the view, whose top-right corner is the frame's client area's: not where
  // the toolkit would put it, over the menus.
  const wxRect client(frameWindow_->ClientToScreen(wxPoint(0, 0)), frameWindow_->GetClientSize());
  const wxSize size = toolbox_->GetSize();
  // toolboxRect places the toolbox from its size, the frame's client area in screen coordinates
  // and the work area of the frame's screen.
  toolbox_->Move(toWxRect(toolboxRect(size.x, size.y, toScreenRect(client), workAreaOf(frameWindow_))).GetPosition());
  toolbox_->Show();
  return toolbox_;
}

void WxOpenDialogAction::hideDisplayToolbox() {
  if (toolbox_) toolbox_->Hide();
}

void WxOpenDialogAction::showAbout() {
  showMessageBox("Quivex v3.3\nMonte Carlo simulation of electron trajectories in solids.", "About winquivex");
}

void WxOpenDialogAction::updateStatusBar(const SimulationStatus& status) {
  if (!statusBar_) return;
  const std::array<std::string, 6> panes = statusBarPaneTexts(status);
  // Writes the six pane texts, each converted from UTF-8.
  for (int pane = 0; pane < 6; ++pane) statusBar_->SetStatusText(wxString::FromUTF8(panes[pane].c_str()), pane);
}

bool WxOpenDialogAction::askYesNo(const std::string& text, const std::string& caption) {
  return askYesNoBox(text, caption);
}

QuestionAnswer WxOpenDialogAction::askYesNoCancel(const std::string& text, const std::string& caption) {
  const int answer = askYesNoCancelBox(text, caption);
  // Any answer other than yes or no counts as Cancel.
  return answer == wxID_YES ? QuestionAnswer::Yes : answer == wxID_NO ? QuestionAnswer::No : QuestionAnswer::Cancel;
}

void WxOpenDialogAction::showMessage(const std::string& text, const std::string& caption) {
  showMessageBox(text, caption);
}

// The main view is kept so the section view and the toolbox handlers can reach it.
QuivexView* WxOpenDialogAction::createMainView(QuivexMainFrame* frame) { return mainView_ = new ResultsView(frame); }

QuivexSectionView* WxOpenDialogAction::createSectionView(QuivexMainFrame* frame) {
  return new ResultsTree(frame, mainView_);
}

void WxOpenDialogAction::beginWaitCursor() { wxBeginBusyCursor(); }

void WxOpenDialogAction::endWaitCursor() {
  // Ends the busy cursor only if one is active, so an end without a begin does nothing.
  if (wxIsBusy()) wxEndBusyCursor();
}

bool WxOpenDialogAction::runEventLoopFor(std::chrono::milliseconds pause, bool everyEvent) {
  // While a save-wait dialog is up, the pause runs that dialog's own loop. The result is false
  // once endModalByHand has been called on it, and true if the time simply ran out.
  if (everyEvent && saveWait_) return !saveWait_->runModalByHandFor(pause);
  // The windows are drawn (also where another window uncovered them) and follow the
  // screen's changes; clicks and keys are kept for later.
  const auto end = std::chrono::steady_clock::now() + pause;
  for (;;) {
    // Handles only UI-category events, and skips this when there is no active loop or it is
    // already yielding.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive(); loop && !loop->IsYielding())
      loop->YieldFor(wxEVT_CATEGORY_UI);
    const auto left = end - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return true;
    // Sleeps in steps of at most 10 ms until the deadline; a 25 ms pause sleeps about 10, 10 and 5
    // ms. This branch always returns true.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(left, std::chrono::milliseconds(10)));
  }
}

void WxOpenDialogAction::showSaveWait(const std::string& text) {
  // A wait dialog that is still up is ended first.
  hideSaveWait();
  saveWait_ = new WxSaveWaitDialog(frameWindow_, text);
  // Suspends the busy cursor while the wait dialog is up; hideSaveWait releases the suspender.
  usualCursor_ = std::make_unique<wxBusyCursorSuspender>();
  // Returns at once after showing the dialog and disabling the other windows; runEventLoopFor then
  // drives the loop.
  saveWait_->beginModalByHand();
}

void WxOpenDialogAction::hideSaveWait() {
  if (!saveWait_) return;
  // Undoes showSaveWait in reverse: the modal state ends before the window is destroyed.
  saveWait_->finishModalByHand();
  saveWait_->Destroy();
  saveWait_ = nullptr;
  usualCursor_.reset();
}
