/*
 * Gives application tests recording implementations of the windowing interfaces, so
 * QuivexMainFrame runs without real windows. FakeApp builds the frame with a FakeOpener and a
 * FakeFrameAction. The frame then asks the opener for its main and section views. The opener keeps
 * pointers to those views so the app's view() and tree() accessors reach them. Tests script
 * answers into the opener's queues and callbacks before acting, then read its call log, counters
 * and recorded texts.
 */
#pragma once
// Recording stand-ins for what the windowing layer gives the application: the two
// views, the dialog opener (scripted answers, one call log), the frame action and
// the application's hooks. Everything here runs on the test's (GUI) thread, except
// FakeApp::wakeUIThread, which engine threads call.

#include <array>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Displays/QuivexSectionView.h"
#include "Displays/QuivexView.h"
#include "Displays/SectionItem.h"
#include "Application/MainFrameAction.h"
#include "Application/OpenDialogAction.h"
#include "Options/DisplaySettings.h"
#include "Application/QuivexApp.h"
#include "Application/QuivexMainFrame.h"
#include "Simulation/quivex_simulator.h"
#include "Application/StatusBarTexts.h"

// Counts clears, updates and draws, and logs each menu command in calls in order.
class FakeMainView : public QuivexView {
 public:
  void clearDisplay() override { ++clears; }
  void updateDisplay() override { ++updates; }
  void draw() override { ++draws; }
  DisplaySettings& displaySettings() override { return settings; }
  void copyDisplayToClipboard() override { calls.push_back("copyDisplayToClipboard"); }
  void copyDataToClipboard() override { calls.push_back("copyDataToClipboard"); }
  void saveDisplayAsBitmap() override { calls.push_back("saveDisplayAsBitmap"); }
  void exportDisplayData() override { calls.push_back("exportDisplayData"); }
  void editDisplayOptions() override { calls.push_back("editDisplayOptions"); }
  void resetDisplay() override {
    calls.push_back("resetDisplay");
    // Logged before the hook runs, so a failing hook still leaves the call on record.
    if (resetHook) resetHook();
  }
  void editDisplaySettings() override { calls.push_back("editDisplaySettings"); }
  void toggleToolbox() override { calls.push_back("toggleToolbox"); }

  std::function<void()> resetHook;  // lets a test make a command fail
  int clears = 0, updates = 0, draws = 0;
  std::vector<std::string> calls;
  DisplaySettings settings;
};

// The tree as the frame sees it: one root item per simulation of the simulator's list.
class FakeSectionView : public QuivexSectionView {
 public:
  explicit FakeSectionView(QuivexMainFrame* frame) : frame_(frame) {}

  // Adds items only for simulations not yet known, so a rebuild keeps existing items at their
  // addresses; items whose simulation left the list stay until clearTree.
  void buildTree(quivex_simulator* simulator) override {
    ++builds;
    for (simulation_* simulation : simulator->simulations) {
      if (!items_.count(simulation)) items_[simulation] = std::make_unique<SectionItem>(SectionItem{simulation, -1, {}});
    }
  }
  void clearTree() override {
    ++clears;
    // Clears the frame's selection before the items are freed, so the frame never holds a pointer
    // to a freed item.
    frame_->setSelectedItem(nullptr);
    items_.clear();
  }
  void selectSimulationItem(simulation_* simulation) override {
    auto found = items_.find(simulation);
    // An unknown simulation leaves nothing selected.
    frame_->setSelectedItem(found == items_.end() ? nullptr : found->second.get());
  }

  // In the map's key order, by pointer value, not in the simulator's list order.
  std::vector<simulation_*> tree() const {
    std::vector<simulation_*> roots;
    for (const auto& item : items_) roots.push_back(item.first);
    return roots;
  }

  int builds = 0, clears = 0;

 private:
  QuivexMainFrame* frame_;
  // Owns the items; the frame only gets raw pointers to them.
  std::map<simulation_*, std::unique_ptr<SectionItem>> items_;
};

class FakeFrameAction : public MainFrameAction {
 public:
  void refreshMainFrame() override { ++refreshes; }
  int refreshes = 0;
};

class FakeOpener : public OpenDialogAction {
 public:
  using Page = std::function<int(int* wizardMode)>;
  struct Message {
    std::string text;
    std::string caption;
  };

  // --- scripted answers
  std::deque<bool> yesNoAnswers;  // empty: No
  std::deque<QuestionAnswer> saveAnswers;  // Yes / No / Cancel questions; empty: No
  ChangesNoticeResult noticeAnswer{ChangesNoticeResult::Ok, false};
  std::deque<FileDialogResult> fileAnswers;  // empty: cancelled
  // Returned whole on every call, never consumed.
  std::vector<FileDialogResult> multipleFilesAnswer;
  // A dialog not scripted ends with OK without touching the wizard mode.
  Page layersPage, microscopePage, distributionsPage, runtimePage, adfPage, intensityPage, physicModelsPage,
      backscatteredPage;

  // --- what was asked
  std::vector<std::string> calls;  // slot names in call order
  std::vector<Message> questions, messages;
  std::vector<int> fileDialogKinds;
  std::vector<std::string> initialNames;
  // The pane texts from the last updateStatusBar call.
  std::array<std::string, 6> panes;
  // Set to 1 on open and 0 on close, so it is not a count of dialogs.
  int energyDialogsOpen = 0;
  quivex_sample* layersSample = nullptr;  // what the last layer dialog edited
  simulation_options* layersOptions = nullptr;
  simulation_* microscopeSimulation = nullptr;
  // waitCursorDepth is begins minus ends, 0 when balanced; waitCursors counts every begin.
  int waitCursorDepth = 0, waitCursors = 0;
  // A save's wait for a lock: whether each turn of the event loop took every event, the
  // texts the wait window showed, and how often it went. The hook stands for the loop
  // (a user's clicks); false gives the save up. Without it, a turn is a pause.
  std::vector<bool> eventLoops;
  std::vector<std::string> saveWaits;
  int saveWaitHides = 0;
  std::function<bool(bool everyEvent)> eventLoopHook;
  int toolboxHides = 0;
  FakeMainView* view = nullptr;
  FakeSectionView* section = nullptr;

  // Records the suggested path, then answers like the other file dialogs.
  FileDialogResult showSaveFileDialogWithName(int kind, const std::string& initialPath) override {
    initialNames.push_back(initialPath);
    return nextFile("showSaveFileDialogWithName", kind);
  }
  FileDialogResult showSaveFileDialog(int kind) override { return nextFile("showSaveFileDialog", kind); }
  FileDialogResult showOpenFileDialog(int kind) override { return nextFile("showOpenFileDialog", kind); }
  std::vector<FileDialogResult> showOpenMultipleFilesDialog(int kind) override {
    calls.push_back("showOpenMultipleFilesDialog");
    fileDialogKinds.push_back(kind);
    return multipleFilesAnswer;
  }
  ChangesNoticeResult showChangesNotice() override {
    calls.push_back("showChangesNotice");
    return noticeAnswer;
  }
  // The ADF and intensity dialogs have no wizard mode, so their scripts get null.
  int showADFSettings(OptionsADFSet&, simulation_*) override { return page("showADFSettings", adfPage, nullptr); }
  int showBackscatteredSensorSettings(int* mode, OptionsAdvBackSet&) override {
    return page("showBackscatteredSensorSettings", backscatteredPage, mode);
  }
  int showMicroscopeSettings(simulation_* simulation, ViewTransform&, int* mode) override {
    microscopeSimulation = simulation;
    return page("showMicroscopeSettings", microscopePage, mode);
  }
  int showRuntimeOptions(int* mode, OptionsRuntime&) override { return page("showRuntimeOptions", runtimePage, mode); }
  int showDistributions(quivex_sample&, OptionsDistributions&, ViewTransform&, int* mode) override {
    return page("showDistributions", distributionsPage, mode);
  }
  int showLayers(int* mode, quivex_simulator*, quivex_sample& sample, simulation_options& options, ViewTransform&,
                 Region_Library&) override {
    layersSample = &sample;
    layersOptions = &options;
    return page("showLayers", layersPage, mode);
  }
  int showPhysicModels(int* mode, OptionsPhysicModel&, const simulation_options&) override {
    return page("showPhysicModels", physicModelsPage, mode);
  }
  int showIntensityOptions(quivex_sample*, OptionsIntensity&) override {
    return page("showIntensityOptions", intensityPage, nullptr);
  }
  // Graph and display options cannot be scripted: they log their name and end with OK.
  int showGraphOptions(OptionsGraph&) override { return page("showGraphOptions", nullptr, nullptr); }
  int showDisplayOptions(DisplaySettings&) override { return page("showDisplayOptions", nullptr, nullptr); }
  void showAbout() override { calls.push_back("showAbout"); }
  void showEnergyByPositionOptions(int*, simulation_*, OptionsMenuAction*) override {
    calls.push_back("showEnergyByPositionOptions");
    energyDialogsOpen = 1;
  }
  void closeEnergyByPositionOptions() override {
    calls.push_back("closeEnergyByPositionOptions");
    energyDialogsOpen = 0;
  }
  // No toolbox window is made; callers get null.
  DisplayTool_dlg* createDisplayToolbox(QuivexView*) override { return nullptr; }
  void hideDisplayToolbox() override { ++toolboxHides; }
  // Keeps only the texts statusBarPaneTexts derives, not the status itself.
  void updateStatusBar(const SimulationStatus& status) override { panes = statusBarPaneTexts(status); }
  bool askYesNo(const std::string& text, const std::string& caption) override {
    questions.push_back({text, caption});
    // An unscripted question answers No.
    if (yesNoAnswers.empty()) return false;
    const bool yes = yesNoAnswers.front();
    yesNoAnswers.pop_front();
    return yes;
  }
  QuestionAnswer askYesNoCancel(const std::string& text, const std::string& caption) override {
    questions.push_back({text, caption});
    if (saveAnswers.empty()) return QuestionAnswer::No;
    const QuestionAnswer answer = saveAnswers.front();
    saveAnswers.pop_front();
    return answer;
  }
  void showMessage(const std::string& text, const std::string& caption) override {
    messages.push_back({text, caption});
  }
  // Remembers the view it makes so FakeApp::view can reach it.
  QuivexView* createMainView(QuivexMainFrame*) override { return view = new FakeMainView; }
  QuivexSectionView* createSectionView(QuivexMainFrame* frame) override {
    return section = new FakeSectionView(frame);
  }
  void beginWaitCursor() override {
    ++waitCursorDepth;
    ++waitCursors;
  }
  void endWaitCursor() override { --waitCursorDepth; }
  // Logs whether the turn took every event; a hook's answer is returned with no pause, otherwise
  // it sleeps for pause and answers true.
  bool runEventLoopFor(std::chrono::milliseconds pause, bool everyEvent) override {
    eventLoops.push_back(everyEvent);
    if (eventLoopHook) return eventLoopHook(everyEvent);
    std::this_thread::sleep_for(pause);
    return true;
  }
  void showSaveWait(const std::string& text) override { saveWaits.push_back(text); }
  void hideSaveWait() override { ++saveWaitHides; }

  // Example: calls holding showLayers, showAbout, showLayers give count("showLayers") == 2.
  int count(const std::string& slot) const {
    int n = 0;
    for (const std::string& call : calls) n += call == slot;
    return n;
  }

 private:
  FileDialogResult nextFile(const char* slot, int kind) {
    calls.push_back(slot);
    fileDialogKinds.push_back(kind);
    // An empty queue answers with a cancelled dialog.
    if (fileAnswers.empty()) return FileDialogResult::cancel();
    FileDialogResult answer = fileAnswers.front();
    fileAnswers.pop_front();
    return answer;
  }
  int page(const char* slot, const Page& script, int* mode) {
    calls.push_back(slot);
    // Without a script the page ends with 0 (OK) and leaves the mode alone; a script gets the mode
    // pointer, which may be null.
    return script ? script(mode) : 0;
  }
};

// The application with recording hooks. The frame is built on the constructing
// thread, which is then the GUI thread.
class FakeApp : public QuivexApp {
 public:
  // Engine threads call wakeUIThread until the simulator is gone.
  ~FakeApp() override { shutdown(); }

  // prepareOpener runs before the frame is built, so the frame's constructor already sees the
  // scripted answers.
  QuivexMainFrame* createMainFrame() override {
    opener = new FakeOpener;
    if (prepareOpener) prepareOpener(*opener);
    frameAction = new FakeFrameAction;
    return new QuivexMainFrame(opener, this, frameAction);
  }
  // Only an atomic count, since engine threads call it.
  void wakeUIThread() override { ++wakes; }
  void setTitle(const std::string& title) override { titles.push_back(title); }
  void addToRecentFileList(const std::filesystem::path& path) override {
    // Newest first and at most four: a fifth path drops the oldest.
    recent.insert(recent.begin(), path.string());
    if (recent.size() > 4) recent.pop_back();
  }
  std::string getRecentFile(int index) override {
    // Indices 0 to 3 are valid; one past the list's end but below 4 gives an empty string.
    if (index < 0 || index >= 4) throw std::out_of_range("recent file index");
    return index < static_cast<int>(recent.size()) ? recent[index] : std::string();
  }

  QuivexMainFrame& frame() { return *mainFrame(); }
  // Usable only after createMainFrame and after the frame has asked for its views; before that the
  // pointers are null.
  FakeMainView& view() { return *opener->view; }
  FakeSectionView& tree() { return *opener->section; }
  // The last title set, or empty if none was set.
  std::string title() const { return titles.empty() ? std::string() : titles.back(); }

  // Scripts the opener before the frame and the simulator use it.
  std::function<void(FakeOpener&)> prepareOpener;
  FakeOpener* opener = nullptr;  // owned by the frame
  FakeFrameAction* frameAction = nullptr;
  std::atomic<int> wakes{0};
  std::vector<std::string> titles;
  std::vector<std::string> recent;
};
