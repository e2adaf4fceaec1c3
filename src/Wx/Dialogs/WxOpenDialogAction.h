#pragma once
// The dialog opener of the wx program: file dialogs, message boxes, the status bar,
// the two views, the settings and sample dialogs and the changes notice.

#include <memory>

#include "Application/OpenDialogAction.h"

class ResultsView;
class WxDisplayToolDlg;
class WxEnergyByPositionDlg;
class WxSaveWaitDialog;
class wxBusyCursorSuspender;
class wxStatusBar;
class wxWindow;

class WxOpenDialogAction : public OpenDialogAction {
 public:
  WxOpenDialogAction();
  ~WxOpenDialogAction() override;

  // The frame window's status bar and the dialogs' parent; null once it is gone.
  void attachFrameWindow(wxWindow* frameWindow, wxStatusBar* statusBar);

  FileDialogResult showSaveFileDialogWithName(int kind, const std::string& initialPath) override;
  FileDialogResult showSaveFileDialog(int kind) override;
  FileDialogResult showOpenFileDialog(int kind) override;
  std::vector<FileDialogResult> showOpenMultipleFilesDialog(int kind) override;

  ChangesNoticeResult showChangesNotice() override;
  int showLayers(int* wizardMode, quivex_simulator* simulator, quivex_sample& sample, simulation_options& options,
                 ViewTransform& camera, Region_Library& library) override;

  int showADFSettings(OptionsADFSet& adf, simulation_* simulation) override;
  int showBackscatteredSensorSettings(int* wizardMode, OptionsAdvBackSet& sensor) override;
  int showMicroscopeSettings(simulation_* simulation, ViewTransform& camera, int* wizardMode) override;
  int showRuntimeOptions(int* wizardMode, OptionsRuntime& runtime) override;
  int showDistributions(quivex_sample& sample, OptionsDistributions& distributions, ViewTransform& camera,
                        int* wizardMode) override;
  int showPhysicModels(int* wizardMode, OptionsPhysicModel& models, const simulation_options& options) override;
  int showIntensityOptions(quivex_sample* sample, OptionsIntensity& intensity) override;
  int showGraphOptions(OptionsGraph& graph) override;
  int showUserDefinedScales(OptionsGraph& graph, GraphData& data, const std::string& xTitle,
                            const std::string& yTitle) override;
  int showDisplayOptions(DisplaySettings& settings) override;
  void showAbout() override;
  // One window at a time: a second call brings the open one to the front.
  void showEnergyByPositionOptions(int* wizardMode, simulation_* simulation, OptionsMenuAction* actions) override;
  void closeEnergyByPositionOptions() override;
  // Made once; later calls show or hide it. It stays above the main window, so it is
  // hidden while a modal dialog runs and shown again after.
  DisplayTool_dlg* createDisplayToolbox(QuivexView* view) override;
  void hideDisplayToolbox() override;

  void updateStatusBar(const SimulationStatus& status) override;
  bool askYesNo(const std::string& text, const std::string& caption) override;
  QuestionAnswer askYesNoCancel(const std::string& text, const std::string& caption) override;
  void showMessage(const std::string& text, const std::string& caption) override;
  QuivexView* createMainView(QuivexMainFrame* frame) override;
  QuivexSectionView* createSectionView(QuivexMainFrame* frame) override;
  void beginWaitCursor() override;
  void endWaitCursor() override;
  // Without the wait window, only drawing: the user's input waits for the save's end.
  bool runEventLoopFor(std::chrono::milliseconds pause, bool everyEvent) override;
  // Modal by hand over the frame window, with the usual cursor while it shows.
  void showSaveWait(const std::string& text) override;
  void hideSaveWait() override;

 private:
  wxWindow* frameWindow_ = nullptr;
  wxStatusBar* statusBar_ = nullptr;
  ResultsView* mainView_ = nullptr;
  // Windows owned by wx (destroyed, never deleted).
  WxEnergyByPositionDlg* depos_ = nullptr;
  WxDisplayToolDlg* toolbox_ = nullptr;
  class ToolboxAside;
  std::unique_ptr<ToolboxAside> toolboxAside_;
  WxSaveWaitDialog* saveWait_ = nullptr;
  std::unique_ptr<wxBusyCursorSuspender> usualCursor_;
};
