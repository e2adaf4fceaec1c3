// The File menu against real files: opening by extension, closing, the save paths.

#include "Application/FileMenuAction.h"

#include <gtest/gtest.h>

#include "ApplicationTestSupport.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/scan_point.h"
#include "Base/Utilities.h"
#include "support/TempDir.h"

using namespace apptest;

namespace {

// Writes simulations made by the simulator (not in its list) to path.
void writeFile(quivex_simulator& simulator, const std::string& path, const std::vector<std::string>& names) {
  // The writer saves through a factory bound to this simulator. The format is chosen from the
  // path's extension, and all names go into one file.
  SimulatorFactory<quivex_simulator> factory(simulator);
  quivex_simulator_rw writer(factory);
  std::vector<simulation_*> simulations;
  for (const std::string& name : names) {
    simulations.push_back(simulator.newSimulation());
    // The electron count records the name's length so a test can tell which simulation was read
    // back: "c1" gives 1002, "c22" gives 1003.
    const int electrons = 1000 + static_cast<int>(name.size());
    simulations.back()->data().definedOptions().microscope.electronCount = electrons;
    simulations.back()->data().inForceOptions().microscope.electronCount = electrons;
  }
  writer.save(simulations, path, pathExtension(path));
  // The simulations were never in the simulator's list, so deleting them leaves the list as it
  // was.
  for (simulation_* simulation : simulations) simulator.deleteSimulation(simulation);
}

}  // namespace

TEST(FileDialogResult, KindsByExactExtension) {
  // Only exact lower-case extensions with their dot map to kinds 0 to 5; capitals, an empty string
  // or a missing dot all give 6.
  const struct {
    const char* extension;
    int kind;
  } cases[] = {{".tiff", 0}, {".tif", 0}, {".dat", 1}, {".qvx", 2}, {".sim", 3}, {".sam", 4},
               {".cop", 5},  {".TIFF", 6}, {"", 6},    {"qvx", 6},  {".SAM", 6}};
  for (const auto& c : cases) EXPECT_EQ(fileKindFromExtension(c.extension), c.kind) << c.extension;
  // The kind comes from the path's extension: "/x/a.qvx" gives 2, as fileKindFromExtension(".qvx")
  // does.
  EXPECT_EQ(FileDialogResult("/x/a.qvx", false).kind, 2);
  EXPECT_EQ(FileDialogResult("/x/b.sam", false).kind, 4);
  EXPECT_TRUE(FileDialogResult::cancel().cancelled);
}

TEST_F(Application, OpeningSeveralFilesDisplaysTheFirstOfTheLast) {
  start();
  TempDir folder;
  writeFile(simulator(), folder.file("a.qvx"), {"a"});
  writeFile(simulator(), folder.file("b.qvx"), {"b"});
  // Three files holding one, one and two simulations, so opening all of them adds four.
  writeFile(simulator(), folder.file("c.qvx"), {"c1", "c22"});
  opener().multipleFilesAnswer = {FileDialogResult(folder.file("a.qvx"), false),
                                  FileDialogResult(folder.file("b.qvx"), false),
                                  FileDialogResult(folder.file("c.qvx"), false)};
  frame().fileMenuAction().OnMultipleFilesOpen();
  // A single multiple-file dialog of kind 0 is asked for all three files.
  EXPECT_EQ(opener().fileDialogKinds, std::vector<int>{0});
  ASSERT_EQ(simulator().simulations.size(), 4u);
  const std::vector<simulation_*> displayed = frame().getDisplayedSimulations();
  ASSERT_EQ(displayed.size(), 1u);
  EXPECT_EQ(displayed[0]->getFileName(), folder.file("c.qvx"));
  // 1002 is 1000 plus the length of "c1": the first simulation of the last file chosen is the one
  // displayed.
  EXPECT_EQ(displayed[0]->data().definedOptions().microscope.electronCount, 1002);  // "c1"
  EXPECT_EQ(app->title(), folder.file("c.qvx"));
  // The recent list has the last file opened first.
  EXPECT_EQ(app->recent, (std::vector<std::string>{folder.file("c.qvx"), folder.file("b.qvx"), folder.file("a.qvx")}));
  EXPECT_TRUE(opener().messages.empty());
}

TEST_F(Application, SampleAndOptionsFilesGoToTheDefinedCopyByExactExtension) {
  start();
  TempDir folder;
  simulation_* simulation = addDisplayedSimulation(*app, "x.sim");
  defineQuickRun(*simulation, 77);
  // Kept to compare after the sample is wiped and read back from the file.
  const size_t regions = simulation->data().definedSample().getRegionCount();
  SimulatorFactory<quivex_simulator> factory(simulator());
  quivex_simulator_rw writer(factory);
  writer.saveSampleFile(folder.file("s.sam"), simulation->data().definedSample());
  // The same sample under an upper-case extension, to show that only the exact extension sends a
  // file to the sample reader.
  writer.saveSampleFile(folder.file("s.SAM"), simulation->data().definedSample());
  writer.saveOptionsFile(folder.file("o.cop"), simulation->data().definedOptions());
  // Both defined copies are wiped, so only a successful read can restore them: an empty sample and
  // 5 electrons differ from what was saved.
  simulation->data().definedSample() = quivex_sample();
  simulation->data().definedOptions().microscope.electronCount = 5;

  FileMenuAction& files = frame().fileMenuAction();
  // An extension without its leading dot still reaches the sample reader.
  files.openFileByExtension("sam", folder.file("s.sam"));
  EXPECT_EQ(simulation->data().definedSample().getRegionCount(), regions);
  files.openFileByExtension(".cop", folder.file("o.cop"));
  // 77 is the electron count defineQuickRun set before the options file was written.
  EXPECT_EQ(simulation->data().definedOptions().microscope.electronCount, 77);
  EXPECT_TRUE(opener().messages.empty());

  // Capitals are not a sample: the simulation reader refuses the file, which stays out
  // of the recent list; the displayed simulation keeps its sample.
  simulation->data().definedSample() = quivex_sample();
  const size_t count = simulator().simulations.size();
  // Taken first, so the refresh caused by the refused open is counted on its own.
  const int refreshes = app->frameAction->refreshes;
  files.openFileByExtension(".SAM", folder.file("s.SAM"));
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].caption, "Error opening file!");
  EXPECT_EQ(opener().messages[0].text.rfind("Impossible to open the requested file.", 0), 0u);
  EXPECT_EQ(simulation->data().definedSample().getRegionCount(), 0u);
  EXPECT_EQ(simulator().simulations.size(), count);
  EXPECT_EQ(app->frameAction->refreshes, refreshes + 1);
  // Only the two files that opened are in the recent list, the later first; the refused .SAM file
  // is not added.
  EXPECT_EQ(app->recent, (std::vector<std::string>{folder.file("o.cop"), folder.file("s.sam")}));
  // A missing file gives a second message and adds nothing to the recent list.
  files.openFileByExtension(".qvx", folder.file("missing.qvx"));
  EXPECT_EQ(opener().messages.size(), 2u);
  EXPECT_EQ(app->recent.size(), 2u);
}

TEST_F(Application, AnOpenedRunShowsItsOwnFiguresInTheStatusBar) {
  start();
  TempDir folder;
  {
    simulation_* finished = simulator().newSimulation();
    defineQuickRun(*finished, 10);
    // The file keeps the points' results; the record's coefficients come from them.
    auto* point = new scan_point(0.0, 0.0, 0.0, &finished->data());
    point->electronsDone = 8;
    point->state = ScanPointDone;
    point->results.backscatteredCoefficient = 0.25;
    point->results.secondaryYield = 0.125;
    finished->addScanPoint(point);
    finished->setState(SimulationFinished);
    SimulatorFactory<quivex_simulator> factory(simulator());
    quivex_simulator_rw(factory).save({finished}, folder.file("done.qvx"), ".qvx");
    simulator().deleteSimulation(finished);
  }
  frame().fileMenuAction().openFileByExtension(".qvx", folder.file("done.qvx"));
  ASSERT_EQ(frame().getDisplayedSimulations().size(), 1u);
  simulation_* opened = frame().getDisplayedSimulations()[0];
  // Six panes in order: state, the two coefficients, elapsed and remaining time, progress. A run
  // opened from a file shows 100.0% and zero times.
  EXPECT_EQ(opener().panes, (std::array<std::string, 6>{"Finished", "Backscattering Coefficient: 0.25",
                                                        "Secondary Yield: 0.125", "Elapsed Time: 00:00:00",
                                                        "Time Remaining: 00:00:00", "Progress: 100.0%"}));
  // A simulation never run shows no figures of the one shown before.
  simulation_* fresh = addDisplayedSimulation(*app, "fresh.sim");
  ASSERT_EQ(frame().getDisplayedSimulations(), std::vector<simulation_*>{fresh});
  EXPECT_EQ(opener().panes[0], "Ready");
  EXPECT_EQ(opener().panes[1], "Backscattering Coefficient: 0");
  EXPECT_EQ(opener().panes[5], "Progress: 0.0%");

  // Shown again, a simulation keeps the times of the run the engine's last status
  // spoke of (same state and figures); another run's status is not taken for it.
  frame().updateStatusBar(SimulationStatus{SimulationFinished, 0.25, 0.125, 42, 0, 100.0});
  app->tree().selectSimulationItem(opened);
  EXPECT_EQ(opener().panes[3], "Elapsed Time: 00:00:42");
  app->tree().selectSimulationItem(fresh);
  EXPECT_EQ(opener().panes[3], "Elapsed Time: 00:00:00");
  app->tree().selectSimulationItem(opened);
  EXPECT_EQ(opener().panes[3], "Elapsed Time: 00:00:42");
  // 0.5 no longer matches the opened run's 0.25, so this status is not taken for it. Elapsed goes
  // back to zero and the run's own coefficient stays.
  frame().updateStatusBar(SimulationStatus{SimulationFinished, 0.5, 0.125, 42, 0, 100.0});
  app->tree().selectSimulationItem(fresh);
  app->tree().selectSimulationItem(opened);
  EXPECT_EQ(opener().panes[1], "Backscattering Coefficient: 0.25");
  EXPECT_EQ(opener().panes[3], "Elapsed Time: 00:00:00");
}

TEST_F(Application, OpenDialogsByKindAndWhatTheirFilesAreReadAs) {
  start();
  TempDir folder;
  simulation_* simulation = addDisplayedSimulation(*app, "x.sim");
  defineQuickRun(*simulation, 10);
  SimulatorFactory<quivex_simulator> factory(simulator());
  quivex_simulator_rw(factory).saveSampleFile(folder.file("s.sam"), simulation->data().definedSample());
  const size_t regions = simulation->data().definedSample().getRegionCount();
  simulation->data().definedSample() = quivex_sample();

  // "Open Sample and Options" reads simulations: a sample file chosen there is refused.
  opener().fileAnswers = {FileDialogResult(folder.file("s.sam"), false), FileDialogResult(folder.file("s.sam"), false)};
  frame().fileMenuAction().OnOpenSampleAndOptions();
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].text.rfind("Impossible to open the requested file.\n", 0), 0u);
  EXPECT_EQ(simulation->data().definedSample().getRegionCount(), 0u);
  frame().fileMenuAction().OnOpenSample();
  EXPECT_EQ(simulation->data().definedSample().getRegionCount(), regions);
  frame().fileMenuAction().OnOpenOptions();  // cancelled
  // Dialog kinds in call order: 1 for sample and options, 3 for the sample, 2 for the options.
  EXPECT_EQ(opener().fileDialogKinds, (std::vector<int>{1, 3, 2}));
  EXPECT_EQ(opener().messages.size(), 1u);
}

TEST_F(Application, SaveSampleOrOptionsNeedsExactlyOneDisplayedSimulation) {
  start();
  // Nothing is displayed, so both saves are refused with a message each and no save dialog is
  // shown.
  frame().fileMenuAction().OnSaveSample();
  frame().fileMenuAction().OnSaveOptions();
  ASSERT_EQ(opener().messages.size(), 2u);
  EXPECT_EQ(opener().messages[0].text, "Generic failure\nmore than one sim cannot be save as sample file");
  EXPECT_EQ(opener().messages[0].caption, "Save Sample Error!");
  EXPECT_EQ(opener().messages[1].text, "Generic failure\nmore than one sim cannot be save as options file");
  EXPECT_EQ(opener().messages[1].caption, "Save Options Error!");
  EXPECT_EQ(opener().count("showSaveFileDialog"), 0);

  TempDir folder;
  simulation_* simulation = addDisplayedSimulation(*app, "one.sim");
  defineQuickRun(*simulation, 10);
  opener().fileAnswers = {FileDialogResult(folder.file("mine.sam"), false)};
  frame().fileMenuAction().OnSaveSample();
  // The save dialog for a sample uses kind 3, the same kind as the sample's open dialog.
  EXPECT_EQ(opener().fileDialogKinds, std::vector<int>{3});
  quivex_sample read;
  SimulatorFactory<quivex_simulator> factory(simulator());
  // Reading the file back proves it was written: it must have the same non-zero region count as
  // the defined sample.
  quivex_simulator_rw(factory).loadSampleFile(folder.file("mine.sam"), read);
  EXPECT_EQ(read.getRegionCount(), simulation->data().definedSample().getRegionCount());
  EXPECT_GT(read.getRegionCount(), 0u);
}

TEST_F(Application, SaveOfAnUntitledSimulationAsksForAName) {
  start();
  TempDir folder;
  simulation_* simulation = addDisplayedSimulation(*app, folder.file("Untitled"));
  // No file answer is queued, so the dialog comes back empty. No file is written, no message is
  // shown, and the name is unchanged.
  frame().fileMenuAction().OnFileSave();  // cancelled
  EXPECT_EQ(opener().fileDialogKinds, std::vector<int>{kSaveSettingsDialog});
  // The dialog is offered the untitled name with ".sim" added.
  EXPECT_EQ(opener().initialNames, std::vector<std::string>{"Untitled.sim"});
  EXPECT_TRUE(opener().messages.empty());
  EXPECT_FALSE(fs::exists(folder.file("Untitled")));
  EXPECT_EQ(simulation->getFileName(), folder.file("Untitled"));
}

TEST_F(Application, SaveAsOffersResultsOnlyOnceFinished) {
  start();
  TempDir folder;
  simulation_* simulation = addDisplayedSimulation(*app, folder.file("run.sim"));
  // A single point keeps the run short, so the wait below can end well before the deadline.
  defineQuickRun(*simulation, 10, 1);
  opener().fileAnswers = {FileDialogResult(folder.file("first.sim"), false)};
  frame().fileMenuAction().OnFileSaveAs();
  // Before any run, Save As offers the settings dialog with the simulation's current file name.
  EXPECT_EQ(opener().fileDialogKinds.back(), kSaveSettingsDialog);
  EXPECT_EQ(opener().initialNames.back(), "run.sim");
  EXPECT_TRUE(fs::exists(folder.file("first.sim")));
  EXPECT_EQ(simulation->getFileName(), folder.file("first.sim"));
  EXPECT_EQ(app->title(), folder.file("first.sim"));
  // A successful Save As renames the simulation, retitles the frame and puts the new path first in
  // the recent list.
  EXPECT_EQ(app->recent.front(), folder.file("first.sim"));

  frame().startSimulation();
  // drainUntil carries out the queued engine messages until the run is finished; if the wait runs
  // out it returns false and the test stops here.
  ASSERT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
  frame().fileMenuAction().OnFileSaveAs();  // cancelled
  // Once finished, the results dialog is offered, named from "first.sim" with .qvx in place of
  // .sim.
  EXPECT_EQ(opener().fileDialogKinds.back(), kSaveResultsDialog);
  EXPECT_EQ(opener().initialNames.back(), "first.qvx");
  EXPECT_EQ(opener().waitCursors, 1);
}

// Save As through a link writes where the link leads, a file still to come, and keeps
// the link: the simulation's name stays the one chosen.
TEST_F(Application, SaveAsThroughALinkWritesWhereTheLinkLeads) {
  start();
  TempDir folder;
  fs::create_directory(folder.file("settings"));
  // The link's target is relative, resolved against the link's own folder, and does not exist yet.
  fs::create_symlink("settings/kept.sim", folder.file("link.sim"));
  simulation_* simulation = addDisplayedSimulation(*app, folder.file("run.sim"));
  defineQuickRun(*simulation, 10, 1);
  opener().fileAnswers = {FileDialogResult(folder.file("link.sim"), false)};
  frame().fileMenuAction().OnFileSaveAs();
  EXPECT_TRUE(opener().messages.empty());
  // The link is not replaced by a regular file.
  EXPECT_TRUE(fs::is_symlink(folder.file("link.sim")));
  // The simulation header lands in the file the link leads to.
  EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(folder.file("settings/kept.sim")));
  EXPECT_EQ(simulation->getFileName(), folder.file("link.sim"));
}

TEST_F(Application, ClosingAPausedSimulationWithItsEnergyDialogOpen) {
  start();
  simulation_* kept = addDisplayedSimulation(*app, "kept.sim");
  simulation_* simulation = startDisplayedRun(*app, "paused.qvx", kEndless, 2);
  frame().pauseSimulations();
  // Opens the energy dialog for the paused run directly, so that closing the run has a dialog to
  // deal with.
  frame().dialogOpener().showEnergyByPositionOptions(&frame().wizardMode(), simulation, &frame().optionsMenuAction());
  ASSERT_EQ(opener().energyDialogsOpen, 1);

  // Closing the displayed run closes its energy dialog and removes it from the simulator's list.
  // It also ends its launch, leaving kept displayed.
  frame().fileMenuAction().OnCloseSimulation();
  EXPECT_EQ(opener().energyDialogsOpen, 0);
  EXPECT_EQ(simulator().simulations, std::list<simulation_*>{kept});
  EXPECT_EQ(simulator().getLaunchedSimulationCount(), 0);
  EXPECT_EQ(frame().getDisplayedSimulations(), std::vector<simulation_*>{kept});
  EXPECT_EQ(opener().toolboxHides, 0);  // the display toolbox stays while one is shown

  // Closing the last simulation empties both the list and the display.
  frame().fileMenuAction().OnCloseSimulation();
  EXPECT_TRUE(simulator().simulations.empty());
  EXPECT_TRUE(frame().getDisplayedSimulations().empty());
  EXPECT_GE(app->frameAction->refreshes, 1);
  EXPECT_EQ(opener().toolboxHides, 1);  // and closes with the last
}
