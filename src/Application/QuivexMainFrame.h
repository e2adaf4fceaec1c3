#pragma once
// The application's frame, without its window: it outlives every window. It is the
// engine's way to the user (QuivexUIMessageInterface): a message made on the GUI
// thread is carried out at once, one made on any other thread is queued, the
// application is asked to wake the GUI thread, and the GUI thread carries the queue
// out one command at a time (runOneQueuedCommand, from the idle handler). It owns the
// dialog opener, the frame action, the two views and the menu actions, holds the
// selected tree item (whose simulation is the displayed one), the wizard mode and the
// "DoNotAsk.ini" flags, and runs, pauses and stops the displayed simulation.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/core/noncopyable.hpp>
#include <boost/signals2/signal.hpp>

#include "Displays/SectionItem.h"
#include "Application/FileMenuAction.h"
#include "Application/OptionsMenuAction.h"
#include "Application/SaveWait.h"
#include "Threads/EventFlag.h"
#include "Threads/QuivexUIMessageInterface.h"
#include "Threads/RequestQueue.h"

class MainFrameAction;
class OpenDialogAction;
class QuivexApp;
class QuivexAppCommand;
class QuivexSectionView;
class QuivexUIMessageInternalAccessor;
class QuivexView;
class quivex_simulator;
class simulation_;

class QuivexMainFrame : public QuivexUIMessageInterface, private boost::noncopyable {
 public:
  // Must be constructed on the GUI thread. Takes ownership of opener and frameAction;
  // the views are made through the opener here, and "DoNotAsk.ini" is read.
  QuivexMainFrame(OpenDialogAction* opener, QuivexApp* application, MainFrameAction* frameAction);
  // Commands still queued are dropped (their waiting callers let go) before the
  // opener, the frame action, the accessor and the views are deleted.
  ~QuivexMainFrame() override;

  // QuivexUIMessageInterface, callable from any thread. Off the GUI thread the first,
  // fourth and fifth never wait; the two questions wait for the GUI thread's answer.
  // A status given on the GUI thread is shown at once, and the older ones still
  // queued are dropped.
  void updateStatusBar(const SimulationStatus& status) override;
  bool askUserYesNo(const std::string& text, const std::string& caption) override;
  int report_error(const quivex_error& error) override;
  void tellUser(const std::string& text, const std::string& caption) override;
  void passMsg(int flags) override;

  // GUI thread: carries out the oldest queued command and lets its waiting caller go;
  // false when the queue was empty.
  bool runOneQueuedCommand();
  // GUI thread: runOneQueuedCommand until the queue is empty.
  void runQueuedCommands();

  // Flag 1 rebuilds the tree (when the simulator exists) and redraws; flag 2 redraws.
  void onViewMessage(int flags);
  // The temporary folder is in use: Yes 32 (use another), No 33 (empty it).
  int askTemporaryDirectoryQuestion();
  // The simulation of the selected tree item, or none.
  std::vector<simulation_*> getDisplayedSimulations() const;
  // Title "<file name> <text> - Quivex v3.3"; nothing when no simulation is displayed.
  // A leading "*" marks a simulation with unsaved work, in both titles.
  void setWindowTitle(const std::string& text);
  // Title "<file name>"; nothing when no simulation is displayed.
  void setFileNameTitle();
  // Once the last simulation is closed: the program's title, an empty status bar and
  // no display toolbox.
  void showNoSimulation();

  // Unsaved work (simulation_data): the run is marked when it starts, the settings
  // when the defined ones change. A change made to both copies (a run's display
  // settings) marks the run once it has results, which a save with results writes.
  void markUnsavedWork(const std::vector<simulation_*>& simulations);
  void markRunChanged(const std::vector<simulation_*>& simulations);
  // Clears only what the file written holds: a ".qvx" the run, a ".sim" the settings.
  void markSaved(const std::vector<simulation_*>& simulations, const std::string& extension);
  // "Save changes to NAME?" for each of simulations with unsaved work, saying what
  // would be lost: Yes saves it (stopping its run first) and then asks about each part
  // the file written left out, by name, until it is saved or the user said No to it;
  // No goes on, Cancel (or a save not made) ends the questions. True when the caller
  // may discard them.
  bool askToSaveChanges(const std::vector<simulation_*>& simulations);
  // The same for every simulation of the simulator, before the program ends.
  bool askToSaveAllChanges();
  // Keeps the selected scan point in memory: the item's own lock, else the selected
  // simulation's first scan point (waits for it), else an empty lock.
  ScanPointLock lockSelectedScanPoint();

  // Simulation control, on the displayed simulation. A run starts only when the
  // values it would take pass the checks; a refusal is shown and changes nothing.
  // Results in no file are discarded only after the user said so. The started
  // simulation stays selected and shown.
  void startSimulation();
  void resumeSimulations();
  void pauseSimulations();
  void stopSimulations();
  // True (after telling the user) when the displayed simulation runs; a paused one
  // does not count.
  bool isSimulationRunning();
  // Whose settings an accepted dialog changed: the displayed simulation's, which its
  // file holds, or the program's (the runtime options), which no simulation file holds.
  enum class ChangedSettings { Simulation, Program };
  // After an accepted settings dialog: the displayed simulation's settings are marked
  // unsaved when they are what changed; then the changes notice, unless the user asked
  // not to see it again or a wizard page other than the last is being left.
  void onOptionsChanged(ChangedSettings changed = ChangedSettings::Simulation);
  // How many times the notice's "Restart Now" was chosen, whether the run started or
  // was refused.
  int restartRequests() const { return restartRequests_; }

  QuivexApp& application() { return *application_; }
  // Null before the application made it and after shutdown.
  quivex_simulator* simulator() const;
  OpenDialogAction& dialogOpener() { return *opener_; }
  MainFrameAction& frameAction() { return *frameAction_; }
  FileMenuAction& fileMenuAction() { return fileMenu_; }
  // What a save of the GUI thread does while it waits for another program's lock.
  SaveWait& saveWait() { return saveWait_; }
  OptionsMenuAction& optionsMenuAction() { return optionsMenu_; }
  QuivexView* mainView() { return mainView_; }
  QuivexSectionView* sectionView() { return sectionView_; }

  // Set by the section view only. When the displayed simulation changes, the modeless
  // energy-by-position dialog, which edits the one displayed before, is closed, and the
  // status bar shows the new one's own figures unless it runs.
  SectionItem* selectedItem() const { return selectedItem_; }
  void setSelectedItem(SectionItem* item);

  // The engine's last status of each simulation's run, kept so that a simulation shown
  // again after its run shows the run's times rather than none (statusToShow).
  void noteRunStatus(const SimulationStatus& status) { runStatuses_[status.simulation] = status; }
  // Whether status is for the title and the status bar: it is of the displayed
  // simulation's run, or names no simulation. Another run's figures are not shown over
  // the simulation the title names.
  bool showsStatus(const SimulationStatus& status) const;

  int& wizardMode() { return wizardMode_; }
  boost::signals2::signal<void(int)>& viewRefreshSignal() { return viewRefresh_; }
  const std::string& settingsDirectory() const { return settingsDirectory_; }
  const std::string& doNotAskPath() const { return doNotAskPath_; }
  int32_t doNotAskFlags() const { return doNotAskFlags_; }

 private:
  bool onGuiThread() const { return std::this_thread::get_id() == guiThread_; }
  // Queues command for the GUI thread and wakes it; with wait, returns once the GUI
  // thread has carried it out.
  void push(QuivexAppCommand* command, bool wait);
  // Stop requested under the simulation's lock, then out of the launcher: a paused
  // simulation then never keeps the launcher waiting.
  void stopSimulation(simulation_* simulation);
  // The checks of the values a run of each simulation would take, before anything is
  // discarded; false after showing the first refusal.
  bool checkBeforeRun(const std::vector<simulation_*>& simulations);
  // Whether the runs, going side by side with their defined settings, fit in the
  // memory the program may still take (quivex_simulator::judgeRunMemory); false after
  // showing the refusal, before anything is discarded.
  bool checkRunMemory(const std::vector<simulation_*>& runs);
  // Before a new run discards a finished or stopped run whose results are in no file:
  // "The results of the last run of NAME are in no file. Discard them and run again?"
  // False at the first No.
  bool askToDiscardUnsavedResults(const std::vector<simulation_*>& simulations);
  // After Yes and a save: "The results of the run of NAME are still in no file." or the
  // same of its changed settings, while either is unsaved; Yes saves that part, No
  // drops it from the questions. False at Cancel or a save not made.
  bool askAboutWhatTheSaveLeft(simulation_* simulation);
  // Run once checked and asked: resets each simulation that is not running and starts
  // it, then rebuilds the tree with the run selected.
  void launchSimulations(const std::vector<simulation_*>& simulations);
  // The simulation last started, selected again whenever a tree rebuild left nothing
  // selected; cleared when it leaves the simulator.
  bool selectLastRun();

  EventFlag wake_;
  std::recursive_mutex queueMutex_;
  RequestQueue<QuivexAppCommand> requests_;
  std::thread::id guiThread_;
  QuivexApp* application_;
  std::unique_ptr<QuivexUIMessageInternalAccessor> accessor_;
  std::unique_ptr<OpenDialogAction> opener_;
  std::unique_ptr<MainFrameAction> frameAction_;
  FileMenuAction fileMenu_;
  OptionsMenuAction optionsMenu_;
  SaveWait saveWait_;
  QuivexView* mainView_ = nullptr;
  QuivexSectionView* sectionView_ = nullptr;
  SectionItem* selectedItem_ = nullptr;
  simulation_* lastRun_ = nullptr;
  std::string settingsDirectory_;
  int wizardMode_ = 0;
  int restartRequests_ = 0;
  boost::signals2::signal<void(int)> viewRefresh_;
  std::string doNotAskPath_;
  int32_t doNotAskFlags_ = 0;
  std::map<uint64_t, SimulationStatus> runStatuses_;
};
