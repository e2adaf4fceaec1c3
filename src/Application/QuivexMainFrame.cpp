#include "Application/QuivexMainFrame.h"

#include <algorithm>
#include <filesystem>

#include "Base/Constants.h"
#include "Application/DoNotAskFile.h"
#include "Displays/QuivexSectionView.h"
#include "Displays/QuivexView.h"
#include "Application/MainFrameAction.h"
#include "Application/OpenDialogAction.h"
#include "Platform/Log.h"
#include "Platform/SettingsFolders.h"
#include "Application/QuivexApp.h"
#include "Application/QuivexAppCommand.h"
#include "Application/QuivexUIMessageInternalAccessor.h"
#include "Simulation/SimulationLauncherThread.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/simulation_.h"
#include "Simulation/simulation_impl.h"
#include "Application/StatusBarTexts.h"
#include "Base/Utilities.h"

QuivexMainFrame::QuivexMainFrame(OpenDialogAction* opener, QuivexApp* application, MainFrameAction* frameAction)
    : requests_(&wake_, &queueMutex_),
      guiThread_(std::this_thread::get_id()),
      application_(application),
      accessor_(std::make_unique<QuivexUIMessageInternalAccessor>(this)),
      opener_(opener),
      frameAction_(frameAction),
      fileMenu_(this, opener),
      optionsMenu_(this, opener),
      saveWait_(*opener) {
  mainView_ = opener_->createMainView(this);
  sectionView_ = opener_->createSectionView(this);
  settingsDirectory_ = getSettingsDirectory();
  doNotAskPath_ = joinPath(settingsDirectory_, kDoNotAskFileName);
  doNotAskFlags_ = readDoNotAskFlags(Platform::settingsFileToRead(kDoNotAskFileName), 0);
  viewRefresh_.connect([this](int flags) { onViewMessage(flags); });
  // Settings are written on the GUI thread (dialogs, the changes notice); the user
  // hears once that they will not outlive the program.
  Platform::setSettingsWriteFailureHandler([this](const std::string& path, const std::string& why) {
    if (opener_) opener_->showMessage(settingsNotSavedText(path, why), "Settings not saved");
  });
}

QuivexMainFrame::~QuivexMainFrame() {
  Platform::setSettingsWriteFailureHandler(nullptr);
  // Whatever is still queued is dropped: a waiting caller owns its command and is let
  // go, the others are freed. Later messages are refused.
  QuivexAppCommand* command = nullptr;
  EventFlag* waiter = nullptr;
  while (requests_.pop(command, waiter)) {
    if (waiter)
      waiter->set();
    else
      delete command;
  }
  requests_.close();
  opener_.reset();
  frameAction_.reset();
  accessor_.reset();
  delete sectionView_;
  delete mainView_;
}

// ---------------------------------------------------------------- the bridge

void QuivexMainFrame::push(QuivexAppCommand* command, bool wait) {
  requests_.push(command, wait, [this] {
    if (application_) application_->wakeUIThread();
  });
}

void QuivexMainFrame::updateStatusBar(const SimulationStatus& status) {
  if (!onGuiThread()) {
    push(new QuivexAppCommandUpdateStatusBar(status), false);
    return;
  }
  // The statuses of the same run still queued were made before this one: carried out
  // after it, one sent just before a Stop would show the stopped run as running again.
  // Another run's are its own last word (its "Finished"), and stay.
  for (QuivexAppCommand* stale : requests_.takeUnwaited([&status](QuivexAppCommand* command) {
         const auto* queued = dynamic_cast<QuivexAppCommandUpdateStatusBar*>(command);
         return queued && queued->status().simulation == status.simulation;
       }))
    delete stale;
  accessor_->updateStatusBar(status);
}

bool QuivexMainFrame::askUserYesNo(const std::string& text, const std::string& caption) {
  if (onGuiThread()) return accessor_->askUserYesNo(text, caption);
  auto* command = new QuivexAppCommandAskUserYesNo(text, caption);
  push(command, true);
  const bool answer = command->answer();
  delete command;
  return answer;
}

int QuivexMainFrame::report_error(const quivex_error& error) {
  if (onGuiThread()) return accessor_->report_error(error);
  auto* command = new QuivexAppCommandReportError(error);
  push(command, true);
  const int answer = command->answer();
  delete command;
  return answer;
}

void QuivexMainFrame::tellUser(const std::string& text, const std::string& caption) {
  if (onGuiThread())
    accessor_->tellUser(text, caption);
  else
    push(new QuivexAppCommandTellUser(text, caption), false);
}

void QuivexMainFrame::passMsg(int flags) {
  if (onGuiThread())
    accessor_->passMsg(flags);
  else
    push(new QuivexAppCommandPassMsg(flags), false);
}

bool QuivexMainFrame::runOneQueuedCommand() {
  QuivexAppCommand* command = nullptr;
  EventFlag* waiter = nullptr;
  if (!requests_.pop(command, waiter)) return false;
  try {
    command->execute(accessor_.get());
  } catch (const std::exception& error) {
    // The idle handler is no place to end the program; the waiting caller gets the
    // command's unset answer.
    QUIVEX_LOG(1, std::string("A queued message failed: ") + error.what());
  } catch (...) {
    QUIVEX_LOG(1, "A queued message failed");
  }
  if (waiter) waiter->set();
  return true;
}

void QuivexMainFrame::runQueuedCommands() {
  while (runOneQueuedCommand()) {
  }
}

// ---------------------------------------------------------------- views and titles

void QuivexMainFrame::onViewMessage(int flags) {
  if (flags & PassMsgStateChanged) {
    if (quivex_simulator* engine = simulator()) {
      sectionView_->buildTree(engine);
      if (!selectedItem_) selectLastRun();
      mainView_->updateDisplay();
    }
  }
  if (flags & PassMsgRedraw) mainView_->updateDisplay();
}

int QuivexMainFrame::askTemporaryDirectoryQuestion() {
  const std::string text =
      "Temporary directory aldready exist, this could be because of another instance of quivex using it. If you "
      "are using another instance of quivex, choose Yes and another directory will be used. Else the temporary "
      "directory is probably there because of a crash so the data are unusable, so choose No and data will be "
      "deleted\n\nDo you want use another temporary directory?";
  return opener_->askYesNo(text, "Temporary directory aldready exist") ? 32 : 33;
}

void QuivexMainFrame::setSelectedItem(SectionItem* item) {
  const simulation_* before = selectedItem_ ? selectedItem_->simulation : nullptr;
  selectedItem_ = item;
  simulation_* shown = item ? item->simulation : nullptr;
  if (!opener_ || shown == before) return;
  opener_->closeEnergyByPositionOptions();
  // A running simulation's figures come from the launcher at its next cycle.
  if (!shown || shown->getState() == SimulationRunning) return;
  std::optional<SimulationStatus> runStatus;
  for (const uint64_t named : {shown->data().serial(), uint64_t{0}}) {
    const auto found = runStatuses_.find(named);
    if (found == runStatuses_.end()) continue;
    runStatus = found->second;
    break;
  }
  opener_->updateStatusBar(statusToShow(*shown, runStatus));
}

bool QuivexMainFrame::showsStatus(const SimulationStatus& status) const {
  if (status.simulation == 0) return true;
  const std::vector<simulation_*> displayed = getDisplayedSimulations();
  return !displayed.empty() && displayed.front()->data().serial() == status.simulation;
}

std::vector<simulation_*> QuivexMainFrame::getDisplayedSimulations() const {
  if (!selectedItem_ || !selectedItem_->simulation) return {};
  return {selectedItem_->simulation};
}

namespace {

// The displayed simulation's name in the title: a leading "*" while it holds work not
// saved, as desktop programs mark it.
std::string titleName(const simulation_& simulation) {
  return (simulation.data().hasUnsavedWork() ? "*" : "") + simulation.getFileName();
}

}  // namespace

void QuivexMainFrame::setWindowTitle(const std::string& text) {
  const std::vector<simulation_*> displayed = getDisplayedSimulations();
  if (displayed.empty()) return;
  application_->setTitle(progressTitle(titleName(*displayed.front()), text));
}

void QuivexMainFrame::setFileNameTitle() {
  const std::vector<simulation_*> displayed = getDisplayedSimulations();
  if (displayed.empty()) return;
  application_->setTitle(titleName(*displayed.front()));
}

void QuivexMainFrame::showNoSimulation() {
  runStatuses_.clear();
  // Its buttons act on a display of a simulation, and its tool-bar button is off now.
  opener_->hideDisplayToolbox();
  application_->setTitle(FileTypeConstants::kApplicationTitle);
  opener_->updateStatusBar(SimulationStatus());
}

void QuivexMainFrame::markUnsavedWork(const std::vector<simulation_*>& simulations) {
  for (simulation_* simulation : simulations) simulation->data().setUnsavedSettings(true);
  setFileNameTitle();
}

void QuivexMainFrame::markRunChanged(const std::vector<simulation_*>& simulations) {
  for (simulation_* simulation : simulations) {
    if (simulation->getState() == SimulationNotStarted)
      simulation->data().setUnsavedSettings(true);
    else
      simulation->data().setUnsavedRun(true);
  }
  setFileNameTitle();
}

void QuivexMainFrame::markSaved(const std::vector<simulation_*>& simulations, const std::string& extension) {
  // The writer's own reading of the extension: exact, with or without the dot.
  const std::string type = extension.empty() || extension[0] == '.' ? extension : "." + extension;
  for (simulation_* simulation : simulations) {
    if (type == FileTypeConstants::kQvxExtension) simulation->data().setUnsavedRun(false);
    if (type == FileTypeConstants::kSimExtension) simulation->data().setUnsavedSettings(false);
  }
  setFileNameTitle();
}

namespace {

// A simulation as the questions name it: its file's name without the folder.
std::string questionName(const simulation_& simulation) {
  const std::string name = std::filesystem::path(simulation.getFileName()).filename().string();
  return name.empty() ? FileTypeConstants::kUntitled : name;
}

// The question before a simulation's unsaved work goes, with what would be lost. A
// run's start takes the settings into the run, so settings still marked beside a run
// were changed after it.
std::string saveChangesQuestion(simulation_& simulation) {
  const std::string name = questionName(simulation);
  const bool run = simulation.data().hasUnsavedRun();
  const bool settings = simulation.data().hasUnsavedSettings();
  const std::string lost = run && settings ? "The results of its run are in no file, nor are the changes made to its "
                                             "settings after the run."
                           : run           ? "The results of its run are in no file."
                                           : "Changes to its settings are in no file.";
  return "Save changes to " + name + "?\n\n" + lost;
}

// The question about the part of a simulation's work that the file just written left
// out: its run's results, else its changed settings.
std::string leftOutQuestion(simulation_& simulation, bool run) {
  const std::string name = questionName(simulation);
  return run ? "The results of the run of " + name + " are still in no file.\n\nSave them as .qvx? No discards them."
             : "The changes made to the settings of " + name +
                   " are still in no file.\n\nSave them as .sim? No discards them.";
}

}  // namespace

bool QuivexMainFrame::askToSaveChanges(const std::vector<simulation_*>& simulations) {
  for (simulation_* simulation : simulations) {
    if (!simulation->data().hasUnsavedWork()) continue;
    const QuestionAnswer answer =
        opener_->askYesNoCancel(saveChangesQuestion(*simulation), FileTypeConstants::kApplicationTitle);
    if (answer == QuestionAnswer::Cancel) return false;
    if (answer == QuestionAnswer::No) continue;
    // What is saved is what the run reached when the user answered.
    const SimulationState state = simulation->getState();
    if (state == SimulationRunning || state == SimulationPaused) stopSimulation(simulation);
    if (!fileMenu_.saveUnsavedWork(simulation) || !askAboutWhatTheSaveLeft(simulation)) return false;
  }
  return true;
}

bool QuivexMainFrame::askAboutWhatTheSaveLeft(simulation_* simulation) {
  const simulation_data& data = simulation->data();
  bool runDropped = false, settingsDropped = false;
  for (;;) {
    // The results first: a results file written later does not hold changed settings.
    const bool run = data.hasUnsavedRun() && !runDropped;
    if (!run && (!data.hasUnsavedSettings() || settingsDropped)) return true;
    const QuestionAnswer answer =
        opener_->askYesNoCancel(leftOutQuestion(*simulation, run), FileTypeConstants::kApplicationTitle);
    if (answer == QuestionAnswer::Cancel) return false;
    if (answer == QuestionAnswer::No) {
      (run ? runDropped : settingsDropped) = true;
      continue;
    }
    if (!(run ? fileMenu_.saveResultsAs(simulation) : fileMenu_.saveSettingsAs(simulation))) return false;
  }
}

bool QuivexMainFrame::askToSaveAllChanges() {
  quivex_simulator* engine = simulator();
  if (!engine) return true;
  return askToSaveChanges(std::vector<simulation_*>(engine->simulations.begin(), engine->simulations.end()));
}

ScanPointLock QuivexMainFrame::lockSelectedScanPoint() {
  if (!selectedItem_ || !selectedItem_->simulation) return ScanPointLock();
  try {
    // The node's point, read back from its swap file if it was swapped out.
    if (selectedItem_->scanPoint.point) return selectedItem_->scanPoint.lock();
    // Scan points are swappable in the GUI; a simulation keeping them in memory needs
    // no lock.
    auto* simulation = dynamic_cast<SwappingSimulation*>(selectedItem_->simulation);
    if (!simulation || simulation->container().empty()) return ScanPointLock();
    auto& points = simulation->container();
    return points.lock(points.begin().item());
  } catch (const quivex_error&) {
    // A swap file that cannot be read back: the point's displays stay blank.
    return ScanPointLock();
  }
}

quivex_simulator* QuivexMainFrame::simulator() const { return application_ ? application_->simulator() : nullptr; }

// ---------------------------------------------------------------- simulation control

bool QuivexMainFrame::checkBeforeRun(const std::vector<simulation_*>& simulations) {
  quivex_simulator* engine = simulator();
  for (simulation_* simulation : simulations) {
    if (simulation->getState() == SimulationRunning) continue;
    const quivex_error refused =
        simulation->data().checkDefinedValues(engine ? &engine->runtimeOptions() : nullptr);
    if (refused.code != ErrorNone) {
      // The text the engine's own refusal of the run shows.
      opener_->showMessage(getErrorMessage(quivex_error(ErrorGeneric, refused.detail)), "Error running simulation!");
      return false;
    }
  }
  return true;
}

bool QuivexMainFrame::checkRunMemory(const std::vector<simulation_*>& runs) {
  quivex_simulator* engine = simulator();
  if (!engine || runs.empty()) return true;
  const quivex_error refused = engine->judgeRunMemory(runs, RunSettings::Defined, RunOrder::AtOnce);
  if (refused.code == ErrorNone) return true;
  opener_->showMessage(getErrorMessage(refused), "Error running simulation!");
  return false;
}

bool QuivexMainFrame::selectLastRun() {
  quivex_simulator* engine = simulator();
  if (!lastRun_ || !engine) return false;
  if (std::find(engine->simulations.begin(), engine->simulations.end(), lastRun_) == engine->simulations.end()) {
    lastRun_ = nullptr;
    return false;
  }
  sectionView_->selectSimulationItem(lastRun_);
  return true;
}

bool QuivexMainFrame::askToDiscardUnsavedResults(const std::vector<simulation_*>& simulations) {
  for (simulation_* simulation : simulations) {
    // A run going on or paused is not reset by Run; one never started has no results.
    const SimulationState state = simulation->getState();
    if (state != SimulationFinished && state != SimulationStopRequested) continue;
    if (!simulation->data().hasUnsavedRun()) continue;
    const std::string question =
        "The results of the last run of " + questionName(*simulation) + " are in no file. Discard them and run again?";
    if (!opener_->askYesNo(question, FileTypeConstants::kApplicationTitle)) return false;
  }
  return true;
}

void QuivexMainFrame::startSimulation() {
  // Taken now: the launch clears the tree, which forgets the selection.
  const std::vector<simulation_*> simulations = getDisplayedSimulations();
  bool anyPaused = false;
  for (simulation_* simulation : simulations)
    if (simulation->getState() == SimulationPaused) anyPaused = true;
  if (anyPaused) {
    if (opener_->askYesNo("Do you wish to resume this simulation?", "Resume Option")) resumeSimulations();
    return;
  }
  // A refused run must leave the results, the tree and the display as they were.
  if (!checkBeforeRun(simulations)) return;
  // Those running go on as they are.
  std::vector<simulation_*> runs;
  for (simulation_* simulation : simulations)
    if (simulation->getState() != SimulationRunning) runs.push_back(simulation);
  if (!checkRunMemory(runs) || !askToDiscardUnsavedResults(simulations)) return;
  launchSimulations(simulations);
}

void QuivexMainFrame::launchSimulations(const std::vector<simulation_*>& simulations) {
  for (simulation_* simulation : simulations)
    if (simulation->getFileName().empty())
      simulation->setFileName(std::string(FileTypeConstants::kUntitled) + FileTypeConstants::kQvxExtension);

  setFileNameTitle();
  mainView_->clearDisplay();
  sectionView_->clearTree();
  setSelectedItem(nullptr);
  opener_->closeEnergyByPositionOptions();

  quivex_simulator* engine = simulator();
  for (simulation_* simulation : simulations) {
    if (!engine || simulation->getState() == SimulationRunning) continue;
    // A finished run may still sit in the launcher for a cycle; its work handles must
    // go before the scan points they point at.
    if (engine->launcher().isLaunched(simulation)) engine->stopSimulation(simulation);
    resetForNewRun(*simulation);
    simulation->applyDefinedSettings();
    // The results in memory are gone from here on, whatever the launch gives: a refused
    // launch leaves no results to save, only the settings as they were.
    simulation->data().setUnsavedRun(false);
    const quivex_error result = engine->runSimulation(simulation);
    if (result.code != ErrorNone) {
      opener_->showMessage(getErrorMessage(result), "Error running simulation!");
      break;
    }
    // The settings are the run's now: a save with results writes them.
    simulation->data().setUnsavedRun(true);
    simulation->data().setUnsavedSettings(false);
  }
  if (!engine) return;
  sectionView_->buildTree(engine);
  // The run stays in view: Pause, Stop and the progress in the title need it shown.
  if (!simulations.empty()) lastRun_ = simulations.front();
  if (selectLastRun()) setFileNameTitle();
}

void QuivexMainFrame::resumeSimulations() {
  for (simulation_* simulation : getDisplayedSimulations()) {
    std::lock_guard<std::recursive_mutex> lock(simulation->data().recordMutex());
    if (simulation->getState() == SimulationPaused) simulation->setState(SimulationRunning);
  }
}

void QuivexMainFrame::pauseSimulations() {
  for (simulation_* simulation : getDisplayedSimulations()) {
    std::lock_guard<std::recursive_mutex> lock(simulation->data().recordMutex());
    if (simulation->getState() == SimulationRunning) simulation->setState(SimulationPaused);
  }
}

void QuivexMainFrame::stopSimulation(simulation_* simulation) {
  {
    std::lock_guard<std::recursive_mutex> lock(simulation->data().recordMutex());
    simulation->setState(SimulationStopRequested);
  }
  if (quivex_simulator* engine = simulator()) engine->stopSimulation(simulation);
}

void QuivexMainFrame::stopSimulations() {
  for (simulation_* simulation : getDisplayedSimulations()) stopSimulation(simulation);
}

bool QuivexMainFrame::isSimulationRunning() {
  for (simulation_* simulation : getDisplayedSimulations()) {
    if (simulation->getState() == SimulationRunning) {
      opener_->showMessage("Option not available while simulation is running!", "Simulation Notice!");
      return true;
    }
  }
  return false;
}

void QuivexMainFrame::onOptionsChanged(ChangedSettings changed) {
  if (changed == ChangedSettings::Simulation) markUnsavedWork(getDisplayedSimulations());
  if (doNotAskFlags_ & kDoNotAskChangesNotice) return;
  if (wizardMode_ != 0 && wizardMode_ != 3) return;
  const ChangesNoticeResult notice = opener_->showChangesNotice();
  if (notice.doNotTellAgain) {
    doNotAskFlags_ |= kDoNotAskChangesNotice;
    doNotAskPath_ = Platform::settingsFileToWrite(kDoNotAskFileName);
    if (const std::string failure = writeDoNotAskFlags(doNotAskPath_, doNotAskFlags_); !failure.empty())
      Platform::reportSettingsWriteFailure(doNotAskPath_, failure);
  }
  if (notice.answer == ChangesNoticeResult::RestartNow) {
    ++restartRequests_;
    // Checked and asked before the stop: a refused or declined restart leaves a run
    // going and a finished one finished.
    const std::vector<simulation_*> displayed = getDisplayedSimulations();
    if (!checkBeforeRun(displayed) || !checkRunMemory(displayed) || !askToDiscardUnsavedResults(displayed)) return;
    stopSimulations();
    launchSimulations(displayed);
  }
}
