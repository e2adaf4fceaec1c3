#include "Application/FileMenuAction.h"

#include <algorithm>
#include <filesystem>

#include "Application/DrawingRoom.h"
#include "Base/Constants.h"
#include "Base/SimulationFileRefusal.h"
#include "Displays/QuivexSectionView.h"
#include "Displays/QuivexView.h"
#include "Dialogs/FileDialogResult.h"
#include "Application/MainFrameAction.h"
#include "Application/OpenDialogAction.h"
#include "Options/DisplaySettings.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Platform/ReplaceFile.h"
#include "Application/QuivexApp.h"
#include "Application/QuivexMainFrame.h"
#include "Sample/quivex_sample.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/simulation_.h"
#include "Base/Utilities.h"

namespace {

// What a save of the simulation holds: its results once finished, its settings
// otherwise, and its settings too when they alone were changed since its results were
// saved (the results file holds the run's own settings, not the changed ones).
bool savesResults(simulation_* simulation) {
  const simulation_data& data = simulation->data();
  if (simulation->getState() != SimulationFinished) return false;
  return !(data.hasUnsavedSettings() && !data.hasUnsavedRun());
}

bool allSaveResults(const std::vector<simulation_*>& simulations) {
  return std::all_of(simulations.begin(), simulations.end(), savesResults);
}

// The save dialog for simulations: results once finished; settings for a run not
// started or for changed settings beside saved results; settings first, unfinished
// results on request, for a stopped or paused run.
int saveDialogKind(const std::vector<simulation_*>& simulations) {
  if (allSaveResults(simulations)) return kSaveResultsDialog;
  const bool anyUnfinishedRun = std::any_of(simulations.begin(), simulations.end(), [](simulation_* simulation) {
    const SimulationState state = simulation->getState();
    return state != SimulationNotStarted && state != SimulationFinished;
  });
  return anyUnfinishedRun ? kSaveUnfinishedDialog : kSaveSettingsDialog;
}

std::string savedExtension(const std::vector<simulation_*>& simulations) {
  return allSaveResults(simulations) ? FileTypeConstants::kQvxExtension : FileTypeConstants::kSimExtension;
}

// The wizard's pages and where its index ends.
constexpr int kWizardEnd = 10;
// While a page is open the mode is WizardPageOpen, which no wizard button sets and
// every page reads as "in the wizard".
enum WizardModeValue {
  WizardNone = 0,
  WizardNext = 1,
  WizardPrevious = 2,
  WizardFinish = 3,
  WizardCancel = 4,
  WizardPageOpen = 5
};

// Puts the wizard mode back to 0 however the wizard ends.
class WizardModeGuard {
 public:
  explicit WizardModeGuard(int& mode) : mode_(mode) {}
  ~WizardModeGuard() { mode_ = WizardNone; }

 private:
  int& mode_;
};

}  // namespace

// ---------------------------------------------------------------- new and the wizard

void FileMenuAction::OnFileNew() {
  if (frame_->isSimulationRunning()) return;
  quivex_simulator* simulator = frame_->simulator();
  if (!simulator) return;
  // The wizard's pages draw the sample.
  if (const std::string refused = drawingRoomRefusal("No new simulation can be made:", simulator->heldBySimulations());
      !refused.empty()) {
    opener_->showMessage(getErrorMessage(quivex_error(ErrorMemoryAllocation, refused)), "Error");
    return;
  }
  simulation_* simulation = simulator->newSimulation();
  simulation->setFileName(FileTypeConstants::kUntitled);
  simulator->simulations.push_back(simulation);
  frame_->sectionView()->buildTree(simulator);
  frame_->frameAction().refreshMainFrame();
  frame_->sectionView()->selectSimulationItem(simulation);

  WizardModeGuard guard(frame_->wizardMode());
  const int restartsBefore = frame_->restartRequests();
  if (!runWizardPages()) {
    // A cancelled wizard leaves no simulation behind.
    if (frame_->wizardMode() == WizardCancel || frame_->wizardMode() == WizardPageOpen)
      discardSimulations({simulation});
    return;
  }
  // The pages edit the defined sample; the run copies it over the in-force one. A run
  // asked for with the finishing page's "Restart Now" is not offered again, whether it
  // started or was refused.
  if (frame_->restartRequests() == restartsBefore && simulation->data().definedSample().getRegionCount() > 0 &&
      simulation->getState() == SimulationNotStarted &&
      opener_->askYesNo("Begin Simulation?", "New Simulation Request"))
    frame_->startSimulation();
}

bool FileMenuAction::runWizardPages() {
  int& mode = frame_->wizardMode();
  int index = 0;
  for (;;) {
    mode = WizardPageOpen;
    switch (index) {
      case 0:
        frame_->optionsMenuAction().OnModifySample();
        break;
      case 1:
        frame_->optionsMenuAction().OnSetUpMicroscope();
        break;
      case 2: {
        const std::vector<simulation_*> displayed = frame_->getDisplayedSimulations();
        if (displayed.empty()) return false;
        simulation_data& data = displayed.front()->data();
        if (opener_->showDistributions(data.definedSample(), data.definedOptions().distributions,
                                       frame_->mainView()->displaySettings().viewTransform, &mode) == 0)
          frame_->onOptionsChanged();
        break;
      }
      default:
        // Past the last page: the wizard ends without "Finish".
        mode = WizardNone;
        return false;
    }
    switch (mode) {
      case WizardNext:
        ++index;
        break;
      case WizardPrevious:
        --index;
        break;
      case WizardFinish:
        return true;
      case WizardCancel:
      // A page closed without a wizard button (Escape, its close box) cancels, as its
      // Cancel would.
      case WizardPageOpen:
        return false;
      default:
        break;
    }
    // Below the first page (a page closed after "Previous" from the second) ends it.
    if (index < 0 || index > kWizardEnd) return false;
    if (index == kWizardEnd) return true;
  }
}

// ---------------------------------------------------------------- opening

void FileMenuAction::OnMultipleFilesOpen() {
  if (frame_->isSimulationRunning()) {
    QUIVEX_LOG_AS(__FILE__, "FileMenuAction::OnMultipleFilesOpen", 1, "Main frame not available.");
    return;
  }
  for (const FileDialogResult& file : opener_->showOpenMultipleFilesDialog(0)) {
    if (!file.cancelled) openFileByExtension(pathExtension(file.path), file.path);
  }
}

void FileMenuAction::OnOpenSample() {
  if (frame_->isSimulationRunning()) return;
  const FileDialogResult file = opener_->showOpenFileDialog(3);
  if (!file.cancelled) openFileByExtension("sam", file.path);
}

void FileMenuAction::OnOpenOptions() {
  if (frame_->isSimulationRunning()) return;
  const FileDialogResult file = opener_->showOpenFileDialog(2);
  if (!file.cancelled) openFileByExtension("cop", file.path);
}

void FileMenuAction::OnOpenSampleAndOptions() {
  if (frame_->isSimulationRunning()) return;
  const FileDialogResult file = opener_->showOpenFileDialog(1);
  if (!file.cancelled) openFileByExtension("sim", file.path);
}

void FileMenuAction::OnOpenRecentFile(const std::string& path) { openFileByExtension(pathExtension(path), path); }

void FileMenuAction::openFileByExtension(const std::string& extension, const std::string& path) {
  quivex_simulator* simulator = frame_->simulator();
  if (!simulator) return;
  const std::vector<simulation_*> displayed = frame_->getDisplayedSimulations();
  SimulatorFactory<quivex_simulator> factory(*simulator);
  quivex_simulator_rw reader(factory);
  try {
    // The readers fill a fresh object and assign nothing when they fail.
    if (extension == "sam" || extension == ".sam") {
      quivex_sample sample;
      reader.loadSampleFile(path, sample);
      for (simulation_* simulation : displayed) simulation->data().definedSample() = sample;
      frame_->markUnsavedWork(displayed);
    } else if (extension == "cop" || extension == ".cop") {
      simulation_options options;
      reader.loadOptionsFile(path, options);
      for (simulation_* simulation : displayed) simulation->data().definedOptions() = options;
      frame_->markUnsavedWork(displayed);
    } else {
      // Its simulations are drawn once opened: the memory kept for drawing must be there
      // before the file is read and still be there once its simulations are.
      const std::string file = "The file \"" + path + "\"";
      const double othersHold = simulator->heldBySimulations();
      if (const std::string refused = drawingRoomRefusal(file + " cannot be opened:", othersHold); !refused.empty())
        throw quivex_error(ErrorMemoryAllocation, refused);
      // The reader decides by the file's own tag or, without one, its extension.
      std::vector<simulation_*> read;
      reader.open(path, pathExtension(path), read);
      if (const std::string refused =
              drawingRoomRefusal(file + " was not opened: with its simulations read,", othersHold);
          !refused.empty()) {
        for (simulation_* simulation : read) simulator->deleteSimulation(simulation);
        throw quivex_error(ErrorMemoryAllocation, refused);
      }
      for (simulation_* simulation : read) simulator->simulations.push_back(simulation);
      frame_->sectionView()->buildTree(simulator);
      if (!read.empty()) frame_->sectionView()->selectSimulationItem(read.front());
    }
    // Only a file that opened may push others out of the recent list.
    frame_->application().addToRecentFileList(path);
  } catch (const quivex_error& error) {
    opener_->showMessage(getErrorMessage(error), "Error opening file!");
  }
  frame_->frameAction().refreshMainFrame();
  frame_->setFileNameTitle();
}

// ---------------------------------------------------------------- closing

void FileMenuAction::OnCloseSimulation() {
  if (frame_->isSimulationRunning()) return;
  quivex_simulator* simulator = frame_->simulator();
  if (!simulator) return;
  const std::vector<simulation_*> displayed = frame_->getDisplayedSimulations();
  if (!frame_->askToSaveChanges(displayed)) return;
  discardSimulations(displayed);
}

void FileMenuAction::discardSimulations(const std::vector<simulation_*>& simulations) {
  quivex_simulator* simulator = frame_->simulator();
  if (!simulator) return;
  // Nothing may still point into the simulations when they go: the modeless dialog
  // holds their option groups, the display and the tree's items their scan points.
  opener_->closeEnergyByPositionOptions();
  frame_->mainView()->clearDisplay();
  frame_->sectionView()->clearTree();
  frame_->setSelectedItem(nullptr);
  for (simulation_* simulation : simulations) {
    if (std::find(simulator->simulations.begin(), simulator->simulations.end(), simulation) ==
        simulator->simulations.end())
      continue;
    // A paused simulation is still in the launcher: stop it the way Stop does first.
    if (simulation->getState() == SimulationPaused) {
      {
        std::lock_guard<std::recursive_mutex> lock(simulation->data().recordMutex());
        simulation->setState(SimulationStopRequested);
      }
      simulator->stopSimulation(simulation);
    }
    // Its points and their swap files go on a thread of their own: gigabytes of them
    // kept the window still for half a minute.
    simulator->deleteSimulationAside(simulation);  // also takes it out of the list
  }
  frame_->sectionView()->buildTree(simulator);
  if (!simulator->simulations.empty()) {
    frame_->sectionView()->selectSimulationItem(simulator->simulations.front());
    frame_->setFileNameTitle();
  } else {
    frame_->frameAction().refreshMainFrame();
    frame_->showNoSimulation();
  }
}

// ---------------------------------------------------------------- saving

void FileMenuAction::save(const std::vector<simulation_*>& simulations, const std::string& path,
                          std::optional<SimulationFileKind> replacesOnly) {
  // Refused before anything is written: a save that fails half way may leave a file
  // that holds less than before.
  const std::string problem = Platform::saveTargetProblem(path);
  if (!problem.empty()) throw quivex_error(ErrorFileWrite, "cannot save \"" + path + "\": " + problem);
  if (replacesOnly) refuseSimulationFile(path, replacesOnly);
  SimulatorFactory<quivex_simulator> factory(*frame_->simulator());
  quivex_simulator_rw writer(factory);
  ScopedWaitCursor busy(*opener_);
  writer.save(simulations, path, pathExtension(path), replacesOnly);
}

void FileMenuAction::OnFileSave() {
  if (frame_->isSimulationRunning() || !frame_->simulator()) return;
  for (simulation_* simulation : frame_->getDisplayedSimulations()) saveSimulation(simulation);
}

bool FileMenuAction::saveSimulation(simulation_* simulation) {
  const std::string name = simulation->getFileName();
  // A name never given in a dialog ("Untitled") or of another type than what the
  // simulation holds (the ".qvx" of a stopped run) is chosen again.
  const std::filesystem::path file(name);
  if (!file.has_parent_path() || pathExtension(name) != savedExtension({simulation}))
    return saveSimulationsAs({simulation});
  try {
    save({simulation}, name);
  } catch (const quivex_error& error) {
    opener_->showMessage(getErrorMessage(error), "Error saving simulation!");
    return false;
  }
  frame_->markSaved({simulation}, pathExtension(name));
  return true;
}

bool FileMenuAction::saveUnsavedWork(simulation_* simulation) {
  // The settings file Save would write in place leaves a stopped run's results out:
  // the user picks the type.
  if (simulation->data().hasUnsavedRun() && savedExtension({simulation}) != FileTypeConstants::kQvxExtension)
    return saveSimulationsAs({simulation});
  return saveSimulation(simulation);
}

void FileMenuAction::OnFileSaveAs() {
  if (frame_->isSimulationRunning()) return;
  saveSimulationsAs(frame_->getDisplayedSimulations());
}

bool FileMenuAction::saveSimulationsAs(const std::vector<simulation_*>& simulations) {
  return saveAs(simulations, saveDialogKind(simulations), savedExtension(simulations));
}

bool FileMenuAction::saveResultsAs(simulation_* simulation) {
  const int kind = simulation->getState() == SimulationFinished ? kSaveResultsDialog : kSaveUnfinishedResultsDialog;
  return saveAs({simulation}, kind, FileTypeConstants::kQvxExtension);
}

bool FileMenuAction::saveSettingsAs(simulation_* simulation) {
  return saveAs({simulation}, kSaveSettingsDialog, FileTypeConstants::kSimExtension);
}

bool FileMenuAction::saveAs(const std::vector<simulation_*>& simulations, int kind, const std::string& extension) {
  // Nothing to save writes nothing: an empty file would replace the chosen one. A run
  // is saved once stopped (the callers have told the user or stopped it).
  const bool anyRunning = std::any_of(simulations.begin(), simulations.end(), [](simulation_* simulation) {
    return simulation->getState() == SimulationRunning;
  });
  if (simulations.empty() || anyRunning || !frame_->simulator()) return false;
  // The offered type, its filter and the offered name's extension agree.
  std::filesystem::path initial = std::filesystem::path(simulations.front()->getFileName()).filename();
  if (initial.empty()) initial = FileTypeConstants::kUntitled;
  initial.replace_extension(extension);
  const FileDialogResult file = opener_->showSaveFileDialogWithName(kind, initial.string());
  if (file.cancelled) return false;
  try {
    save(simulations, file.path);
  } catch (const quivex_error& error) {
    opener_->showMessage(getErrorMessage(error), "Error saving simulation!");
    return false;
  }
  frame_->markSaved(simulations, pathExtension(file.path));
  frame_->sectionView()->buildTree(frame_->simulator());
  frame_->application().addToRecentFileList(file.path);
  return true;
}

void FileMenuAction::OnSaveSample() { saveSampleOrOptions(true); }

void FileMenuAction::OnSaveOptions() { saveSampleOrOptions(false); }

void FileMenuAction::saveSampleOrOptions(bool sample) {
  if (frame_->isSimulationRunning() || !frame_->simulator()) return;
  const char* caption = sample ? "Save Sample Error!" : "Save Options Error!";
  const std::vector<simulation_*> displayed = frame_->getDisplayedSimulations();
  try {
    if (displayed.size() != 1)
      throw quivex_error(ErrorGeneric, sample ? "more than one sim cannot be save as sample file"
                                              : "more than one sim cannot be save as options file");
    const FileDialogResult file = opener_->showSaveFileDialog(sample ? 3 : 2);
    if (file.cancelled) return;
    // A simulation file of another kind is never replaced; the writer judges the file
    // again as it writes it.
    refuseSimulationFile(file.path, sample ? SimulationFileKind::Sample : SimulationFileKind::Options);
    SimulatorFactory<quivex_simulator> factory(*frame_->simulator());
    quivex_simulator_rw writer(factory);
    simulation_data& data = displayed.front()->data();
    if (sample)
      writer.saveSampleFile(file.path, data.definedSample());
    else
      writer.saveOptionsFile(file.path, data.definedOptions());
    frame_->setFileNameTitle();
  } catch (const quivex_error& error) {
    opener_->showMessage(getErrorMessage(error), caption);
  }
}

void FileMenuAction::OnSaveSampleAndOptions() {
  if (frame_->isSimulationRunning() || !frame_->simulator()) return;
  const FileDialogResult file = opener_->showSaveFileDialog(1);
  if (file.cancelled) return;
  try {
    // The chosen extension decides what is written (".sam": the sample alone). The
    // settings replace a settings file (a sample a sample file...), never a run's
    // results nor another kind of simulation file.
    const std::vector<simulation_*> displayed = frame_->getDisplayedSimulations();
    const std::optional<SimulationFileKind> written = simulationFileKindOfExtension(pathExtension(file.path));
    const SimulationFileKind replaced =
        written == SimulationFileKind::Sample || written == SimulationFileKind::Options ? *written
                                                                                        : SimulationFileKind::Settings;
    save(displayed, file.path, replaced);
    frame_->markSaved(displayed, pathExtension(file.path));
  } catch (const quivex_error& error) {
    opener_->showMessage(getErrorMessage(error), "Save Simulation Error!");
  }
}
