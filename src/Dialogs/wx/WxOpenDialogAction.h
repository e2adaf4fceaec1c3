#pragma once
// The dialog opener of the wx program: file dialogs, message boxes, the status bar and
// the two views. The settings dialogs are other windows' business and are filled in
// as they are built; until then they end as cancelled and change nothing.

#include "OpenDialogAction.h"

class ResultsView;
class wxStatusBar;
class wxWindow;

class WxOpenDialogAction : public OpenDialogAction {
 public:
  // The frame window's status bar and the dialogs' parent; null once it is gone.
  void attachFrameWindow(wxWindow* frameWindow, wxStatusBar* statusBar);

  FileDialogResult showSaveFileDialogWithName(int kind, const std::string& initialPath) override;
  FileDialogResult showSaveFileDialog(int kind) override;
  FileDialogResult showOpenFileDialog(int kind) override;
  std::vector<FileDialogResult> showOpenMultipleFilesDialog(int kind) override;

  // Not built yet: each ends as cancelled (1) without showing anything.
  ChangesNoticeResult showChangesNotice() override { return {}; }
  int showADFSettings(OptionsADFSet&, simulation_*) override { return 1; }
  int showBackscatteredSensorSettings(int*, OptionsAdvBackSet&) override { return 1; }
  int showMicroscopeSettings(simulation_*, ViewTransform&, int*) override { return 1; }
  int showRuntimeOptions(int*, OptionsRuntime&) override { return 1; }
  int showDistributions(quivex_sample&, OptionsDistributions&, ViewTransform&, int*) override { return 1; }
  int showLayers(int*, quivex_simulator*, quivex_sample&, simulation_options&, ViewTransform&,
                 Region_Library&) override {
    return 1;
  }
  int showPhysicModels(int*, OptionsPhysicModel&) override { return 1; }
  int showIntensityOptions(quivex_sample*, OptionsIntensity&) override { return 1; }
  int showGraphOptions(OptionsGraph&) override { return 1; }
  int showDisplayOptions(DisplaySettings&) override { return 1; }
  void showAbout() override;
  void showEnergyByPositionOptions(int*, simulation_*, OptionsMenuAction*) override {}
  void closeEnergyByPositionOptions() override {}
  DisplayTool_dlg* createDisplayToolbox(QuivexView*) override { return nullptr; }

  void updateStatusBar(const SimulationStatus& status) override;
  bool askYesNo(const std::string& text, const std::string& caption) override;
  void showMessage(const std::string& text, const std::string& caption) override;
  QuivexView* createMainView(QuivexMainFrame* frame) override;
  QuivexSectionView* createSectionView(QuivexMainFrame* frame) override;
  void beginWaitCursor() override;
  void endWaitCursor() override;

 private:
  wxWindow* frameWindow_ = nullptr;
  wxStatusBar* statusBar_ = nullptr;
  ResultsView* mainView_ = nullptr;
};
