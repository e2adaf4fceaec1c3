#pragma once
// Every window the application's neutral code opens goes through this interface:
// file dialogs, message boxes, settings dialogs, the two views, the display toolbox
// and the status bar. The windowing layer implements it; tests use a recording one.
//
// The settings dialogs return 0 when they ended with OK or with a wizard button
// (which takes the dialog's data), 1 otherwise. wizardMode points at the frame's
// wizard mode (0 none, 1 next, 2 previous, 3 finish, 4 cancel), which a dialog shown
// as a wizard page sets before it ends.

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "Dialogs/FileDialogResult.h"
#include "Threads/SimulationStatus.h"

class DisplaySettings;
class DisplayTool_dlg;
class GraphData;
class OptionsADFSet;
class OptionsAdvBackSet;
class OptionsDistributions;
class OptionsGraph;
class OptionsIntensity;
class OptionsMenuAction;
class OptionsPhysicModel;
class OptionsRuntime;
class QuivexMainFrame;
class QuivexSectionView;
class QuivexView;
class Region_Library;
class ViewTransform;
class quivex_sample;
class quivex_simulator;
class simulation_;
class simulation_options;

// The changes notice's answers.
struct ChangesNoticeResult {
  enum Answer { Ok = 0, Cancelled = 1, RestartNow = 2 };
  int answer = Cancelled;
  bool doNotTellAgain = false;  // counts only when the dialog's data was taken
};

// The answers of a question that can be cancelled ("Save changes to NAME?").
enum class QuestionAnswer { Yes, No, Cancel };

class OpenDialogAction {
 public:
  virtual ~OpenDialogAction() = default;

  // File dialogs (kinds 0..5 select the filter and default extension); a cancelled
  // or failed dialog gives FileDialogResult::cancel() or an empty list.
  virtual FileDialogResult showSaveFileDialogWithName(int kind, const std::string& initialPath) = 0;
  virtual FileDialogResult showSaveFileDialog(int kind) = 0;
  virtual FileDialogResult showOpenFileDialog(int kind) = 0;
  virtual std::vector<FileDialogResult> showOpenMultipleFilesDialog(int kind) = 0;

  virtual ChangesNoticeResult showChangesNotice() = 0;
  virtual int showADFSettings(OptionsADFSet& adf, simulation_* simulation) = 0;
  virtual int showBackscatteredSensorSettings(int* wizardMode, OptionsAdvBackSet& sensor) = 0;
  virtual int showMicroscopeSettings(simulation_* simulation, ViewTransform& camera, int* wizardMode) = 0;
  virtual int showRuntimeOptions(int* wizardMode, OptionsRuntime& runtime) = 0;
  virtual int showDistributions(quivex_sample& sample, OptionsDistributions& distributions, ViewTransform& camera,
                                int* wizardMode) = 0;
  virtual int showLayers(int* wizardMode, quivex_simulator* simulator, quivex_sample& sample,
                         simulation_options& options, ViewTransform& camera, Region_Library& library) = 0;
  // models belongs to options, whose other groups its run checks read.
  virtual int showPhysicModels(int* wizardMode, OptionsPhysicModel& models, const simulation_options& options) = 0;
  // sample is the displayed simulation's in-force sample, or null.
  virtual int showIntensityOptions(quivex_sample* sample, OptionsIntensity& intensity) = 0;
  virtual int showGraphOptions(OptionsGraph& graph) = 0;
  // "User Defined Scales": the ranges of graph for the shown data, whose axes the graph
  // titles xTitle and yTitle. Cancelled where the windowing layer offers no such dialog.
  virtual int showUserDefinedScales(OptionsGraph& /*graph*/, GraphData& /*data*/, const std::string& /*xTitle*/,
                                    const std::string& /*yTitle*/) {
    return 1;
  }
  virtual int showDisplayOptions(DisplaySettings& settings) = 0;
  virtual void showAbout() = 0;
  // Modeless: a second call shows the open dialog again instead of opening another.
  // It applies its changes through actions.applyEnergyByPositionOptions.
  virtual void showEnergyByPositionOptions(int* wizardMode, simulation_* simulation, OptionsMenuAction* actions) = 0;
  // Destroys the modeless dialog, if open. Called before its simulation can go away
  // and whenever the displayed simulation changes.
  virtual void closeEnergyByPositionOptions() = 0;
  virtual DisplayTool_dlg* createDisplayToolbox(QuivexView* view) = 0;
  // Hides the display toolbox, if made; the next toggle shows it again. Nothing by
  // default (headless).
  virtual void hideDisplayToolbox() {}
  // Writes the status-bar panes (see statusBarPaneTexts); nothing once the frame
  // window is gone.
  virtual void updateStatusBar(const SimulationStatus& status) = 0;
  virtual bool askYesNo(const std::string& text, const std::string& caption) = 0;
  // Yes, No and Cancel; a box closed without a button is Cancel.
  virtual QuestionAnswer askYesNoCancel(const std::string& text, const std::string& caption) = 0;
  virtual void showMessage(const std::string& text, const std::string& caption) = 0;
  virtual QuivexView* createMainView(QuivexMainFrame* frame) = 0;
  virtual QuivexSectionView* createSectionView(QuivexMainFrame* frame) = 0;

  // The busy cursor shown around long saves; nothing by default (headless).
  virtual void beginWaitCursor() {}
  virtual void endWaitCursor() {}

  // While a save of the GUI thread waits for another program's lock (SaveWait): the
  // event loop goes on for about pause, handling every event (the wait window shown,
  // the other windows disabled) or only those that draw the windows; false when the
  // user gave the save up meanwhile. Headless: a pause.
  virtual bool runEventLoopFor(std::chrono::milliseconds pause, bool /*everyEvent*/) {
    std::this_thread::sleep_for(pause);
    return true;
  }
  // The wait window (SaveWaitDlg), saying text, the save's report of what it waits
  // for; taken away by hideSaveWait. Nothing by default (headless).
  virtual void showSaveWait(const std::string& /*text*/) {}
  virtual void hideSaveWait() {}
};

// Shows the busy cursor for its lifetime, also when what it guards throws.
class ScopedWaitCursor {
 public:
  explicit ScopedWaitCursor(OpenDialogAction& opener) : opener_(opener) { opener_.beginWaitCursor(); }
  ~ScopedWaitCursor() { opener_.endWaitCursor(); }
  ScopedWaitCursor(const ScopedWaitCursor&) = delete;
  ScopedWaitCursor& operator=(const ScopedWaitCursor&) = delete;

 private:
  OpenDialogAction& opener_;
};
