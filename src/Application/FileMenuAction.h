#pragma once
// The File menu: the new-simulation wizard, opening simulation, sample and options
// files, closing and saving the displayed simulation. Every command but opening a
// given file first refuses while the displayed simulation runs. Failures are shown
// to the user here; nothing is returned.

#include <optional>
#include <string>
#include <vector>

#include "Base/SimulationFileHeader.h"

class OpenDialogAction;
class QuivexMainFrame;
class simulation_;

class FileMenuAction {
 public:
  FileMenuAction(QuivexMainFrame* frame, OpenDialogAction* opener) : frame_(frame), opener_(opener) {}

  // A new simulation "Untitled", displayed, then the wizard's pages: sample, microscope,
  // distributions. A wizard cancelled (its Cancel, Escape or a page's close box) takes
  // the simulation away again.
  void OnFileNew();
  void OnMultipleFilesOpen();
  void OnOpenSample();
  void OnOpenOptions();
  void OnOpenSampleAndOptions();
  void OnOpenRecentFile(const std::string& path);
  // extension "sam"/".sam" reads a sample, "cop"/".cop" options (exact case), both
  // into the displayed simulation's defined copy; anything else reads the file's
  // simulations. Refreshes the frame and enters the recent list also after a failure.
  void openFileByExtension(const std::string& extension, const std::string& path);
  // Asks first when the displayed simulation holds unsaved work; Cancel keeps it.
  void OnCloseSimulation();
  // Writes to the simulation's own file when that is a file of what it holds (results
  // once finished, settings otherwise); else Save As.
  void OnFileSave();
  void OnFileSaveAs();
  // True when the simulations were written (not cancelled, no error); nothing is
  // written without a simulation.
  bool saveSimulationsAs(const std::vector<simulation_*>& simulations);
  // Save of one simulation, as OnFileSave does it; true when it was written.
  bool saveSimulation(simulation_* simulation);
  // The save before unsaved work goes: Save, or Save As when Save would leave the
  // unsaved results of a stopped run out.
  bool saveUnsavedWork(simulation_* simulation);
  // Save As offering the run's results (".qvx", unfinished ones for a run that did not
  // finish) or the settings (".sim") first: the part a save left out. True when written.
  bool saveResultsAs(simulation_* simulation);
  bool saveSettingsAs(simulation_* simulation);
  // The sample (options) of the one displayed simulation to a file of its own, and
  // both to a settings file ("Save Sample and Options", which also names the
  // simulation's file). None replaces a file that holds a simulation of another kind
  // (a run's results, say): "cannot write "<path>": it is a simulation file (its first
  // bytes are a simulation file's header)" is shown under the save's error caption,
  // the file, the title and the unsaved marks left as they were.
  void OnSaveSample();
  void OnSaveOptions();
  void OnSaveSampleAndOptions();

 private:
  // Runs the wizard's pages on simulation; true when it ended on "Finish". A cancelled
  // wizard leaves the mode at its Cancel or at the mode of an open page.
  bool runWizardPages();
  void saveSampleOrOptions(bool sample);
  // Out of the simulator, with nothing left pointing into them, and freed aside
  // (quivex_simulator::deleteSimulationAside); then the first one left is shown, or the
  // frame shows that none is open.
  void discardSimulations(const std::vector<simulation_*>& simulations);
  // replacesOnly: a save other than the simulation's own (Save Sample and Options)
  // replaces no simulation file but one of that kind (quivex_simulator_rw::save),
  // judged before the wait cursor and again as the file is written.
  void save(const std::vector<simulation_*>& simulations, const std::string& path,
            std::optional<SimulationFileKind> replacesOnly = std::nullopt);
  // Save As in the dialog of kind, the name offered with extension.
  bool saveAs(const std::vector<simulation_*>& simulations, int kind, const std::string& extension);

  QuivexMainFrame* frame_;
  OpenDialogAction* opener_;
};
