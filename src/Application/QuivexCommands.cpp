/*
 * Holds the main window's commands as one table and answers what the windowing layer asks about
 * them: which row an id has, the tool-bar order, and which items are usable or removed. Each row's
 * action reaches the frame's menu actions, views or dialog opener. executeCommand is the one path
 * by which a command runs. It finds the row and refuses everything while a save waits for another
 * program's lock. It treats recent-file ids apart and turns any exception into a message, so none
 * reaches the event loop.
 */
#include "Application/QuivexCommands.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "Displays/QuivexView.h"
#include "Application/FileMenuAction.h"
#include "Application/OpenDialogAction.h"
#include "Options/DisplaySettings.h"
#include "Application/OptionsMenuAction.h"
#include "Application/QuivexApp.h"
#include "Application/QuivexMainFrame.h"
#include "Platform/Log.h"

namespace {

using F = QuivexMainFrame&;

// Never reached through executeCommand: that function checks for a recent-file id before it looks
// at the action, and opens the file itself.
void openRecentFile(F) {}  // dispatched by id in executeCommand

// Rows follow menu order. AppExit has no menu text and so sits in no menu, yet it and Exit both
// run requestExit.
const std::vector<QuivexCommand> kCommands = {
    {CommandId::FileNew, "&New\tCtrl+N", "File", true, "Create a new simulation\nNew Simulation",
     [](F f) { f.fileMenuAction().OnFileNew(); }},
    {CommandId::FileOpen, "&Open...\tCtrl+O", "File", true, "Open an existing document\nOpen",
     [](F f) { f.fileMenuAction().OnMultipleFilesOpen(); }},
    {CommandId::OpenSample, "Open Sample...", "File", false, nullptr, [](F f) { f.fileMenuAction().OnOpenSample(); }},
    {CommandId::OpenOptions, "Open Options...", "File", false, nullptr,
     [](F f) { f.fileMenuAction().OnOpenOptions(); }},
    {CommandId::OpenSampleAndOptions, "Open Sample and Options...", "File", false, nullptr,
     [](F f) { f.fileMenuAction().OnOpenSampleAndOptions(); }},
    {CommandId::CloseSimulation, "Close Simulation\tCtrl+W", "File", false, nullptr,
     [](F f) { f.fileMenuAction().OnCloseSimulation(); }},
    {CommandId::FileSave, "&Save\tCtrl+S", "File", true, "Save the active document\nSave",
     [](F f) { f.fileMenuAction().OnFileSave(); }},
    {CommandId::FileSaveAs, "Save &As...", "File", false, "Save the active document with a new name\nSave As",
     [](F f) { f.fileMenuAction().OnFileSaveAs(); }},
    {CommandId::SaveSample, "Save Sample...", "File", false, nullptr, [](F f) { f.fileMenuAction().OnSaveSample(); }},
    {CommandId::SaveOptions, "Save Options...", "File", false, nullptr,
     [](F f) { f.fileMenuAction().OnSaveOptions(); }},
    {CommandId::SaveSampleAndOptions, "Save Sample and Options...", "File", false, nullptr,
     [](F f) { f.fileMenuAction().OnSaveSampleAndOptions(); }},
    {CommandId::RecentFileFirst, "Recent Files", "File", false, "Open this document", openRecentFile},
    {CommandId::Exit, "E&xit", "File", false, nullptr, [](F f) { f.application().requestExit(); }},
    {CommandId::AppExit, nullptr, nullptr, false, "Quit the application; prompts to save documents\nExit",
     [](F f) { f.application().requestExit(); }},
    {CommandId::CopyDisplay, "&Copy Display", "Edit", true, "Copy the display and put it on the Clipboard\nCopy Display",
     [](F f) { f.mainView()->copyDisplayToClipboard(); }},
    {CommandId::CopyData, "Copy Data", "Edit", true, "Copy data from the displayed graph\nCopy Data",
     [](F f) {
       // isSimulationRunning tells the user and returns true when a displayed simulation is
       // running, so nothing is copied during a run; Export Data below does the same.
       if (!f.isSimulationRunning()) f.mainView()->copyDataToClipboard();
     }},
    {CommandId::ExportDisplay, "Export &Display", "Edit", true, "Save the display\nSave Display",
     [](F f) { f.mainView()->saveDisplayAsBitmap(); }},
    {CommandId::ExportData, "Export Data", "Edit", true, "Export data to file\nExport",
     [](F f) {
       if (!f.isSimulationRunning()) f.mainView()->exportDisplayData();
     }},
    {CommandId::AdjustScale, "Adjust Scale", "View", true, "Adjust Scale\nAdjust Scale",
     [](F f) { f.mainView()->editDisplayOptions(); }},
    {CommandId::AutoAdjustScale, "Auto-Adjust Scale", "View", true, "Automatic Rescale\nAutomatic Rescale",
     [](F f) { f.mainView()->resetDisplay(); }},
    {CommandId::Run, "Run", "Simulation", true, "Begin Simulation\nBegin Simulation",
     [](F f) { f.startSimulation(); }},
    {CommandId::Pause, "Pause", "Simulation", true, "Pause Simulation\nPause Simulation",
     [](F f) { f.pauseSimulations(); }},
    {CommandId::Stop, "Stop", "Simulation", true, "Stop Simulation\nStop Simulation",
     [](F f) { f.stopSimulations(); }},
    {CommandId::ModifySample, "Modify Sample", "Settings", true, "Edit Sample Layers\nEdit Sample Layers",
     [](F f) { f.optionsMenuAction().OnModifySample(); }},
    {CommandId::SetUpMicroscope, "Set Up Microscope", "Settings", true, "Microscope SetUp\nMicroscope SetUp",
     [](F f) { f.optionsMenuAction().OnSetUpMicroscope(); }},
    {CommandId::SelectDistributions, "Select Distributions", "Settings", true, "\nDistributions",
     [](F f) { f.optionsMenuAction().OnSelectDistributions(); }},
    {CommandId::RuntimeOption, "Runtime Option", "Advanced Settings", true, "Simulation Options\nOptions",
     [](F f) { f.optionsMenuAction().OnRuntimeOptions(); }},
    {CommandId::AdfSensorSettings, "ADF Sensor Settings", "Advanced Settings", true, nullptr,
     [](F f) { f.optionsMenuAction().OnADFSensorSettings(); }},
    {CommandId::BackscatteredSensorSettings, "Backscat. Sensor Settings", "Advanced Settings", true,
     "Backscattered Electron Sensor Settings\nBackscattered Electron Sensor",
     [](F f) { f.optionsMenuAction().OnBackscatteredSensorSettings(); }},
    {CommandId::ChangePhysicalModels, "Change Physical Models", "Advanced Settings", true,
     "Change Physical Models\nChange Physical Models", [](F f) { f.optionsMenuAction().OnChangePhysicalModels(); }},
    {CommandId::DisplayOptions, "Display Options", "Display", true, "Change Simulation Display Options\nDisplay Options",
     [](F f) { f.mainView()->editDisplaySettings(); }},
    {CommandId::DistributionDisplayOptions, "Distribution Display Options", "Display", true,
     "Change Distribution Display\nDistribution Display Options",
     [](F f) {
       // The graph settings are edited in place in the view's display settings; the display is
       // redrawn only when the dialog returns 0.
       if (f.dialogOpener().showGraphOptions(f.mainView()->displaySettings().graph) == 0) f.mainView()->updateDisplay();
     }},
    {CommandId::EnergyDistributionDisplayOptions, "Energy Distribution Display Options", "Display", true,
     "Change Energy Distribution Display\nDisplay Options for Energy by Position Distribution",
     [](F f) {
       // With nothing displayed the command does nothing. The options menu action is passed along
       // for applyEnergyByPositionOptions.
       const std::vector<simulation_*> displayed = f.getDisplayedSimulations();
       if (!displayed.empty())
         f.dialogOpener().showEnergyByPositionOptions(&f.wizardMode(), displayed.front(), &f.optionsMenuAction());
     }},
    {CommandId::IntensityDistributionDisplayOptions, "Intensity Distribution Display Options", "Display", true,
     "Intensity Distribution Display Option\nIntensity Distribution Display Option",
     [](F f) { f.optionsMenuAction().OnIntensityDisplayOptions(); }},
    {CommandId::DisplayToolbox, nullptr, nullptr, true, "Show / Hide Display Toolbox\nToolbox",
     [](F f) { f.mainView()->toggleToolbox(); }},
    {CommandId::GoToWebpage, "Go to webpage...", "Help", false, "Open quivex's webpage\nGo to webpage...", nullptr},
    {CommandId::GoToTutorial, "Go to tutorial...", "Help", false, "Opens the tutorial\nGo to tutorial...", nullptr},
    {CommandId::About, "&About winquivex...", "Help", true, "Display program information, version number and copyright\nAbout",
     [](F f) { f.dialogOpener().showAbout(); }},
};

// Each row whose toolBar flag is true appears here exactly once, 25 ids in all.
const std::vector<int> kToolBarOrder = {
    CommandId::FileNew, CommandId::FileOpen, CommandId::FileSave, 0,
    CommandId::CopyData, CommandId::CopyDisplay, CommandId::ExportDisplay, CommandId::ExportData, 0,
    CommandId::ModifySample, CommandId::SetUpMicroscope, CommandId::SelectDistributions, 0,
    CommandId::RuntimeOption, CommandId::BackscatteredSensorSettings, CommandId::ChangePhysicalModels,
    CommandId::AdfSensorSettings, 0,
    CommandId::DisplayOptions, 0,
    CommandId::DistributionDisplayOptions, CommandId::EnergyDistributionDisplayOptions,
    CommandId::IntensityDistributionDisplayOptions, CommandId::DisplayToolbox, 0,
    CommandId::Run, CommandId::Pause, CommandId::Stop, 0,
    CommandId::AutoAdjustScale, CommandId::AdjustScale, 0,
    CommandId::About,
};

// Both ends are included, so the range holds sixteen ids.
bool isRecentFile(int id) { return id >= CommandId::RecentFileFirst && id <= CommandId::RecentFileLast; }

bool contains(const std::vector<int>& ids, int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

}  // namespace

const std::vector<QuivexCommand>& commandTable() { return kCommands; }

const QuivexCommand* findCommand(int id) {
  // Every recent-file id maps to the one recent-file row, so that row's text and prompt serve each
  // entry; other ids are found by a linear search of the table.
  if (isRecentFile(id)) id = CommandId::RecentFileFirst;
  for (const QuivexCommand& command : kCommands)
    if (command.id == id) return &command;
  return nullptr;
}

const std::vector<int>& toolBarOrder() { return kToolBarOrder; }

bool isMenuItemEnabled(int id, bool simulationDisplayed) {
  // With a simulation displayed every item is usable; which items exist at all is left to
  // removedMenuItems.
  if (simulationDisplayed) return true;
  // The last recent-file id stays grey, as the menu always had it.
  if (id >= CommandId::RecentFileFirst && id < CommandId::RecentFileLast) return true;
  // Without one, only these stay usable: new, open, open both files, exit, the help items, and the
  // runtime options, which belong to the simulator. Copy Data, for example, is grey then.
  return contains({CommandId::FileNew, CommandId::FileOpen, CommandId::OpenSampleAndOptions, CommandId::Exit,
                   CommandId::GoToTutorial, CommandId::GoToWebpage, CommandId::About, CommandId::RuntimeOption},
                  id);
}

// The same rule for buttons over a shorter list: exit, the recent files and the web links have no
// button, so only these five can stay enabled with nothing displayed.
bool isToolBarButtonEnabled(int id, bool simulationDisplayed) {
  if (simulationDisplayed) return true;
  return contains({CommandId::FileNew, CommandId::FileOpen, CommandId::OpenSampleAndOptions, CommandId::About,
                   CommandId::RuntimeOption},
                  id);
}

// The ADF sensor item goes when that sensor is switched off; the backscattered-sensor item and
// both web links go without advanced mode. An empty result removes nothing.
std::vector<int> removedMenuItems() {
  std::vector<int> removed;
  if (!isAdfSensorEnabled()) removed.push_back(CommandId::AdfSensorSettings);
  if (!isAdvancedModeEnabled()) {
    for (int id : {CommandId::BackscatteredSensorSettings, CommandId::GoToWebpage, CommandId::GoToTutorial})
      removed.push_back(id);
  }
  return removed;
}

std::vector<int> hiddenToolBarButtons() {
  // Without advanced mode only the backscattered-sensor button is hidden; with it, every button
  // shows.
  if (isAdvancedModeEnabled()) return {};
  return {CommandId::BackscatteredSensorSettings};
}

namespace {

// The command as its menu shows it, without the access key or the "..." of a dialog:
// "Save As", or "The command" for one without a menu item.
std::string commandLabel(const QuivexCommand& command) {
  if (!command.menuText) return "The command";
  std::string label;
  // Copies up to the tab that starts the accelerator, dropping each '&', then trims trailing dots:
  // "Open Sample..." gives "Open Sample" and "&New\tCtrl+N" gives "New", both in quotes.
  for (const char* c = command.menuText; *c && *c != '\t'; ++c)
    if (*c != '&') label += *c;
  while (!label.empty() && label.back() == '.') label.pop_back();
  return "\"" + label + "\"";
}

}  // namespace

bool executeCommand(QuivexMainFrame& frame, int id) {
  // An unknown id returns false before the save-wait check; from here on a known id returns true,
  // whatever happens.
  const QuivexCommand* command = findCommand(id);
  if (!command) return false;
  // A save waiting for another program's lock keeps the event loop going: a command
  // from it could start a second save, or close or change what the first one writes.
  if (frame.saveWait().inWait()) {
    // The refusal is only logged; the user sees nothing, and the command counts as handled.
    QUIVEX_LOG(2, "Command " + std::to_string(id) + " refused: a save waits for another program");
    return true;
  }
  try {
    // A recent-file id runs no action: the row's openRecentFile is skipped and the path is read
    // from the application's list.
    if (isRecentFile(id)) {
      std::string path;
      try {
        // The index is the offset from the first recent-file id: 57618 reads entry 2.
        path = frame.application().getRecentFile(id - CommandId::RecentFileFirst);
      } catch (const std::out_of_range&) {
        return true;  // an entry the list does not have
      }
      // An entry not filled yet reads as "" and opens nothing.
      if (!path.empty()) frame.fileMenuAction().OnOpenRecentFile(path);
    } else if (command->action) {
      // A row with a null action, such as a web link, runs nothing here and still returns true.
      command->action(frame);
    }
  } catch (const quivex_error& error) {
    // An engine error shows the text that getErrorMessage gives for it.
    frame.dialogOpener().showMessage(getErrorMessage(error), "Error");
  } catch (const std::exception& error) {
    // Any other failure names the command: a failed Save As shows "Save As" could not be carried
    // out, followed by describeException's text.
    frame.dialogOpener().showMessage(commandLabel(*command) + " could not be carried out: " + describeException(error),
                                     "Error");
  } catch (...) {
    // A thrown value that is not an exception class gets a fixed text, as there is nothing to
    // describe.
    frame.dialogOpener().showMessage("An unexpected error occurred.", "Error");
  }
  // True once a row exists, whether the command ran, did nothing or failed.
  return true;
}
