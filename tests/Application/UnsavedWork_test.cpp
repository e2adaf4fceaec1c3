// What the GUI does to a user's work: a run refused by its values discards nothing,
// work not saved is asked about before it goes, Save writes what the simulation holds
// under a name of that type, and nothing is written without a simulation or a folder.

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "ApplicationTestSupport.h"
#include "Application/QuivexCommands.h"
#include "Base/Utilities.h"
#include "support/TempDir.h"

using namespace apptest;

namespace {

// A displayed simulation named fileName, run to its end (one point).
simulation_* finishedRun(FakeApp& app, const std::string& fileName) {
  simulation_* simulation = addDisplayedSimulation(app, fileName);
  defineQuickRun(*simulation, 10, 1);
  app.frame().startSimulation();
  EXPECT_TRUE(drainUntil(app.frame(), [&] { return simulation->getState() == SimulationFinished; }));
  return simulation;
}

}  // namespace

TEST_F(Application, ARunRefusedByItsValuesKeepsTheResultsTheTreeAndTheState) {
  start([](FakeOpener& o) { o.noticeAnswer = {ChangesNoticeResult::RestartNow, false}; });
  simulation_* simulation = finishedRun(*app, "done.qvx");
  const size_t points = simulation->scanPointCount();
  ASSERT_GT(points, 0u);
  simulation->data().definedOptions().microscope.beamEnergy = 0;
  const int treeClears = app->tree().clears, viewClears = app->view().clears;

  // Run, and "Restart Now" after the settings dialog: the same refusal, before the
  // stop that would have turned the finished run into a stopped one.
  frame().startSimulation();
  frame().onOptionsChanged();
  ASSERT_EQ(opener().messages.size(), 2u);
  for (const FakeOpener::Message& message : opener().messages) {
    EXPECT_EQ(message.caption, "Error running simulation!");
    EXPECT_NE(message.text.find("Invalid option beamEnergy: 0 keV"), std::string::npos) << message.text;
  }
  EXPECT_EQ(simulation->getState(), SimulationFinished);
  EXPECT_EQ(simulation->scanPointCount(), points);
  EXPECT_EQ(app->tree().clears, treeClears);
  EXPECT_EQ(app->view().clears, viewClears);
  EXPECT_EQ(frame().getDisplayedSimulations(), std::vector<simulation_*>{simulation});
}

// Run resets a finished or stopped run, and so does "Restart Now" after a settings
// dialog: with the run's results in no file it asks first, and No keeps the run as it
// was; a run never made, or whose results are in a file, starts without a question.
TEST_F(Application, RunAsksBeforeDiscardingResultsThatAreInNoFile) {
  start();
  TempDir folder;
  enum class Before { NeverRun, Finished, Stopped };
  const struct {
    const char* what;
    Before before;
    bool resultsSaved;
    bool restartNow;
    bool asked;
  } cases[] = {
      {"never run", Before::NeverRun, false, false, false},
      {"finished", Before::Finished, false, false, true},
      {"finished, Restart Now", Before::Finished, false, true, true},
      {"stopped", Before::Stopped, false, false, true},
      {"stopped, Restart Now", Before::Stopped, false, true, true},
      {"stopped, results saved", Before::Stopped, true, false, false},
      {"finished, results saved, Restart Now", Before::Finished, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    simulation_* simulation = addDisplayedSimulation(*app, folder.file("run.sim"));
    defineQuickRun(*simulation, c.before == Before::Stopped ? kEndless : 10, 1);
    if (c.before != Before::NeverRun) {
      frame().startSimulation();
      if (c.before == Before::Stopped)
        frame().stopSimulations();
      else
        ASSERT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
    }
    if (c.resultsSaved) {
      opener().fileAnswers = {FileDialogResult(folder.file("run.qvx"), false)};
      frame().fileMenuAction().OnFileSaveAs();
      ASSERT_FALSE(simulation->data().hasUnsavedRun());
    }
    const std::string name = fs::path(simulation->getFileName()).filename().string();
    const SimulationState state = simulation->getState();
    const size_t points = simulation->scanPointCount();
    const int treeClears = app->tree().clears;
    opener().questions.clear();
    opener().noticeAnswer = {ChangesNoticeResult::RestartNow, false};
    const auto run = [&] {
      if (c.restartNow)
        frame().onOptionsChanged();
      else
        frame().startSimulation();
    };

    opener().yesNoAnswers = {false};
    run();
    if (c.asked) {
      ASSERT_EQ(opener().questions.size(), 1u);
      EXPECT_EQ(opener().questions[0].text,
                "The results of the last run of " + name + " are in no file. Discard them and run again?");
      EXPECT_EQ(opener().questions[0].caption, "Quivex v3.3");
      EXPECT_EQ(simulation->getState(), state);
      EXPECT_EQ(simulation->scanPointCount(), points);
      EXPECT_EQ(app->tree().clears, treeClears);
      EXPECT_TRUE(simulation->data().hasUnsavedRun());
      opener().yesNoAnswers = {true};
      run();
      EXPECT_EQ(opener().questions.size(), 2u);
    } else {
      EXPECT_TRUE(opener().questions.empty());
    }
    // Run again, from the start.
    EXPECT_EQ(app->tree().clears, treeClears + 1);
    EXPECT_NE(simulation->getState(), SimulationStopRequested);

    frame().stopSimulations();
    frame().fileMenuAction().OnCloseSimulation();  // not saved
    ASSERT_TRUE(simulator().simulations.empty());
  }
}

TEST_F(Application, TheRunningSimulationStaysSelectedAfterRunAndAtItsEnd) {
  start();
  addDisplayedSimulation(*app, "other.sim");
  simulation_* simulation = addDisplayedSimulation(*app, "");
  defineQuickRun(*simulation, 20);
  frame().startSimulation();
  EXPECT_EQ(frame().getDisplayedSimulations(), std::vector<simulation_*>{simulation});
  EXPECT_EQ(app->title(), "*Untitled.qvx");
  // The end of the run rebuilds the tree: it comes back selected even if a rebuild
  // lost the selection.
  app->tree().clearTree();
  ASSERT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
  frame().onViewMessage(PassMsgStateChanged);
  EXPECT_EQ(frame().getDisplayedSimulations(), std::vector<simulation_*>{simulation});
}

TEST_F(Application, UnsavedWorkIsAskedAboutAndCancelKeepsEverything) {
  start();
  TempDir folder;
  simulation_* simulation = finishedRun(*app, folder.file("run.sim"));
  EXPECT_TRUE(simulation->data().hasUnsavedWork());
  EXPECT_EQ(app->title().rfind("*" + folder.file("run.sim"), 0), 0u) << app->title();

  opener().saveAnswers = {QuestionAnswer::Cancel, QuestionAnswer::Cancel};
  frame().fileMenuAction().OnCloseSimulation();
  EXPECT_EQ(simulator().simulations, std::list<simulation_*>{simulation});
  EXPECT_FALSE(app->requestExit());
  ASSERT_NE(app->simulator(), nullptr);
  EXPECT_EQ(simulation->getState(), SimulationFinished);
  ASSERT_EQ(opener().questions.size(), 2u);
  EXPECT_EQ(opener().questions[0].text, "Save changes to run.sim?\n\nThe results of its run are in no file.");
  EXPECT_EQ(opener().questions[0].caption, "Quivex v3.3");

  // Yes saves: a finished run is results, so Save As offers "run.qvx".
  opener().saveAnswers = {QuestionAnswer::Yes};
  opener().fileAnswers = {FileDialogResult(folder.file("run.qvx"), false)};
  EXPECT_TRUE(app->requestExit());
  EXPECT_EQ(opener().fileDialogKinds.back(), kSaveResultsDialog);
  EXPECT_EQ(opener().initialNames.back(), "run.qvx");
  EXPECT_TRUE(fs::exists(folder.file("run.qvx")));
  EXPECT_EQ(app->simulator(), nullptr);
}

TEST_F(Application, ARunningSimulationStopsOnlyAfterTheAnswer) {
  start();
  simulation_* simulation = startDisplayedRun(*app, "endless.qvx", kEndless, 1);
  opener().saveAnswers = {QuestionAnswer::Cancel, QuestionAnswer::Yes};
  EXPECT_FALSE(app->requestExit());
  EXPECT_EQ(simulation->getState(), SimulationRunning);
  // Yes stops it, and a stopped run is offered as settings; cancelling that dialog
  // keeps the program.
  EXPECT_FALSE(app->requestExit());
  EXPECT_EQ(simulation->getState(), SimulationStopRequested);
  EXPECT_EQ(opener().fileDialogKinds.back(), kSaveUnfinishedDialog);
  EXPECT_EQ(opener().initialNames.back(), "endless.sim");
  EXPECT_TRUE(app->requestExit());  // No
}

TEST_F(Application, SettingsChangesAndSavesMarkAndClearTheUnsavedWork) {
  start();
  TempDir folder;
  simulation_* simulation = addDisplayedSimulation(*app, folder.file("s.sim"));
  defineQuickRun(*simulation, 10, 1);
  EXPECT_FALSE(simulation->data().hasUnsavedWork());
  frame().onOptionsChanged();
  EXPECT_TRUE(simulation->data().hasUnsavedWork());
  EXPECT_EQ(app->title(), "*" + folder.file("s.sim"));
  // Settings in a ".sim": Save writes in place.
  frame().fileMenuAction().OnFileSave();
  EXPECT_EQ(opener().fileDialogKinds, std::vector<int>{});
  EXPECT_TRUE(fs::exists(folder.file("s.sim")));
  EXPECT_FALSE(simulation->data().hasUnsavedWork());
  EXPECT_EQ(app->title(), folder.file("s.sim"));
  EXPECT_TRUE(app->requestExit());
  EXPECT_TRUE(opener().questions.empty());
}

// The runtime options are the program's and in no simulation file: accepting them (the
// notice still tells of the change) leaves the shown simulation as saved, and nothing
// is asked at Exit; the simulation's own settings mark it.
TEST_F(Application, OnlyTheSimulationsOwnSettingsMarkItUnsaved) {
  start();
  TempDir folder;
  simulation_* simulation = addDisplayedSimulation(*app, folder.file("base.sim"));
  frame().optionsMenuAction().OnRuntimeOptions();
  EXPECT_EQ(opener().count("showChangesNotice"), 1);
  EXPECT_FALSE(simulation->data().hasUnsavedWork());
  EXPECT_EQ(app->title().find('*'), std::string::npos) << app->title();

  opener().physicModelsPage = [simulation](int*) {
    simulation->data().definedOptions().physicModel.energyLossModel ^= 1;
    return 0;
  };
  frame().optionsMenuAction().OnChangePhysicalModels();
  EXPECT_TRUE(simulation->data().hasUnsavedSettings());
  EXPECT_EQ(app->title(), "*" + folder.file("base.sim"));
  simulation->data().setUnsavedSettings(false);
  EXPECT_TRUE(app->requestExit());
  EXPECT_TRUE(opener().questions.empty());
}

// The mark clears only for what the file written holds: a settings file leaves a run's
// results marked, a results file the settings changed after the run. The question
// says what would be lost, and is asked again about what a save left.
TEST_F(Application, ASaveClearsTheMarkOnlyForWhatItWrote) {
  start();
  TempDir folder;
  simulation_* simulation = finishedRun(*app, folder.file("run.sim"));
  const std::string runLost = "Save changes to run.sim?\n\nThe results of its run are in no file.";

  // "Simulation Settings (*.sim)" picked in the results dialog.
  opener().fileAnswers = {FileDialogResult(folder.file("run.sim"), false)};
  frame().fileMenuAction().OnFileSaveAs();
  EXPECT_TRUE(fs::exists(folder.file("run.sim")));
  EXPECT_TRUE(simulation->data().hasUnsavedWork());
  EXPECT_EQ(app->title(), "*" + folder.file("run.sim"));
  opener().saveAnswers = {QuestionAnswer::Cancel};
  frame().fileMenuAction().OnCloseSimulation();
  ASSERT_EQ(opener().questions.size(), 1u);
  EXPECT_EQ(opener().questions[0].text, runLost);

  // The results written, then a sample edit made after the run: a results file holds
  // the run's own settings, so the edit stays marked.
  opener().fileAnswers = {FileDialogResult(folder.file("run.qvx"), false)};
  frame().fileMenuAction().OnFileSaveAs();
  EXPECT_FALSE(simulation->data().hasUnsavedWork());
  EXPECT_EQ(app->title(), folder.file("run.qvx"));
  frame().onOptionsChanged();
  frame().fileMenuAction().OnFileSave();  // in place, as results: but only settings are unsaved
  EXPECT_EQ(opener().fileDialogKinds.back(), kSaveSettingsDialog);
  EXPECT_EQ(opener().initialNames.back(), "run.sim");
  EXPECT_TRUE(simulation->data().hasUnsavedWork());

  // An edit after the run and results in no file: both are said; Yes saves the
  // results in place, then asks about the settings, and Yes saves them as settings.
  frame().startSimulation();
  ASSERT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
  app->tree().selectSimulationItem(simulation);
  frame().onOptionsChanged();
  opener().questions.clear();
  opener().saveAnswers = {QuestionAnswer::Yes, QuestionAnswer::Yes};
  const int dialogs = opener().count("showSaveFileDialogWithName");
  opener().fileAnswers = {FileDialogResult(folder.file("again.sim"), false)};
  frame().fileMenuAction().OnCloseSimulation();
  ASSERT_EQ(opener().questions.size(), 2u);
  EXPECT_EQ(opener().questions[0].text,
            "Save changes to run.qvx?\n\nThe results of its run are in no file, nor are the changes made to its "
            "settings after the run.");
  EXPECT_EQ(opener().questions[1].text,
            "The changes made to the settings of run.qvx are still in no file.\n\nSave them as .sim? No discards "
            "them.");
  // The results went to their file in place; only the settings needed a name.
  EXPECT_EQ(opener().count("showSaveFileDialogWithName"), dialogs + 1);
  EXPECT_EQ(opener().fileDialogKinds.back(), kSaveSettingsDialog);
  EXPECT_TRUE(fs::exists(folder.file("again.sim")));
  EXPECT_TRUE(simulator().simulations.empty());
}

// Exit or Close Simulation during a run, Yes, and a settings file chosen: the run's
// results are asked about by name before anything goes. Yes saves them, No drops them,
// Cancel keeps them and ends the questions, the next simulation's included.
TEST_F(Application, AfterYesWhatTheSaveLeftOutIsAskedAboutByName) {
  const struct {
    const char* what;
    bool close;
    QuestionAnswer leftOut;
    bool discarded;
  } cases[] = {
      {"Exit, results saved", false, QuestionAnswer::Yes, true},
      {"Exit, results dropped", false, QuestionAnswer::No, true},
      {"Exit, Cancel", false, QuestionAnswer::Cancel, false},
      {"Close Simulation, results saved", true, QuestionAnswer::Yes, true},
      {"Close Simulation, Cancel", true, QuestionAnswer::Cancel, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    start();
    TempDir folder;
    simulation_* simulation = startDisplayedRun(*app, folder.file("run.sim"), kEndless, 1);
    addDisplayedSimulation(*app, folder.file("other.sim"));
    frame().onOptionsChanged();  // unsaved too, asked after the run's simulation
    app->tree().selectSimulationItem(simulation);
    if (c.close) frame().stopSimulations();  // Close waits for a stopped run
    ASSERT_TRUE(simulation->data().hasUnsavedRun());
    opener().saveAnswers = {QuestionAnswer::Yes, c.leftOut};
    opener().fileAnswers = {FileDialogResult(folder.file("run.sim"), false),
                            FileDialogResult(folder.file("run.qvx"), false)};

    bool gone = false;
    if (c.close) {
      frame().fileMenuAction().OnCloseSimulation();
      gone = simulator().simulations.size() == 1;
    } else {
      gone = app->requestExit();
    }
    EXPECT_EQ(gone, c.discarded);
    const size_t asked = c.close || c.leftOut == QuestionAnswer::Cancel ? 2u : 3u;
    ASSERT_EQ(opener().questions.size(), asked);
    EXPECT_EQ(opener().questions[0].text, "Save changes to run.sim?\n\nThe results of its run are in no file.");
    EXPECT_EQ(opener().questions[1].text,
              "The results of the run of run.sim are still in no file.\n\nSave them as .qvx? No discards them.");
    EXPECT_TRUE(fs::exists(folder.file("run.sim")));
    EXPECT_EQ(fs::exists(folder.file("run.qvx")), c.leftOut == QuestionAnswer::Yes);
    if (c.leftOut == QuestionAnswer::Yes) {
      // Offered as what they are: the results of a stopped run.
      EXPECT_EQ(opener().fileDialogKinds.back(), kSaveUnfinishedResultsDialog);
      EXPECT_EQ(opener().initialNames.back(), "run.qvx");
    }
    if (!gone) {
      EXPECT_NE(app->simulator(), nullptr);
      EXPECT_TRUE(simulation->data().hasUnsavedRun());
    }
    app.reset();
    fs::remove_all(programDir() + "/temp");
  }
}

// A change made to both copies of a run (its intensity regions, its energy-by-position
// options) goes with its results: a results file written after it holds it.
TEST_F(Application, AChangeToARunsDisplaySettingsIsSavedWithItsResults) {
  start();
  TempDir folder;
  simulation_* simulation = finishedRun(*app, folder.file("run.qvx"));
  simulation_data& data = simulation->data();
  opener().intensityPage = [&data](int*) {
    data.inForceSample().getRegion(0).checkedFlag = data.inForceSample().getRegion(0).checkedFlag ? 0 : 1;
    return 0;
  };
  for (const auto& change : std::vector<std::function<void()>>{
           [&] { frame().optionsMenuAction().OnIntensityDisplayOptions(); },
           [&] {
             data.definedOptions().energyByPosition.diffuse ^= 1;
             frame().optionsMenuAction().applyEnergyByPositionOptions();
           }}) {
    frame().fileMenuAction().OnFileSave();
    ASSERT_FALSE(simulation->data().hasUnsavedWork());
    change();
    EXPECT_TRUE(simulation->data().hasUnsavedWork());
    frame().fileMenuAction().OnFileSave();  // in place, as results
    EXPECT_FALSE(simulation->data().hasUnsavedWork());
  }
  EXPECT_EQ(opener().count("showSaveFileDialogWithName"), 0);
}

// Once the last simulation is closed, the title and the status bar show that none is
// open, and a status a closed run had queued changes nothing.
TEST_F(Application, ClosingTheLastSimulationEmptiesTheTitleAndTheStatusBar) {
  start();
  simulation_* simulation = startDisplayedRun(*app, "settings_only.sim", kEndless, 1);
  ASSERT_TRUE(drainUntil(frame(), [&] { return opener().panes[0] == "Running"; }));
  frame().stopSimulations();
  ASSERT_TRUE(drainUntil(frame(), [&] { return !simulator().launcher().isLaunched(simulation); }));
  frame().runQueuedCommands();
  ASSERT_NE(opener().panes[0], "Ready");
  opener().saveAnswers = {QuestionAnswer::No};
  frame().fileMenuAction().OnCloseSimulation();
  ASSERT_TRUE(simulator().simulations.empty());
  EXPECT_EQ(app->title(), "Quivex v3.3");
  const std::array<std::string, 6> empty = statusBarPaneTexts(SimulationStatus());
  EXPECT_EQ(opener().panes, empty);
  EXPECT_EQ(opener().panes[5], "Progress: 0.0%");

  SimulationStatus late;
  late.state = SimulationStopRequested;
  late.progress = 3.5;
  frame().updateStatusBar(late);
  EXPECT_EQ(opener().panes, empty);
  EXPECT_EQ(app->title(), "Quivex v3.3");
}

// Save writes in place only a name of the type the simulation holds; otherwise Save
// As offers that type, its filter and a name with its extension.
TEST_F(Application, SaveOffersTheTypeTheSimulationHolds) {
  start();
  TempDir folder;
  const struct {
    std::string name;
    SimulationState state;
    int kind;
    std::string initial;
  } cases[] = {
      {"Untitled", SimulationNotStarted, kSaveSettingsDialog, "Untitled.sim"},
      {"Untitled.qvx", SimulationFinished, kSaveResultsDialog, "Untitled.qvx"},
      {folder.file("set.sim"), SimulationFinished, kSaveResultsDialog, "set.qvx"},
      {folder.file("partial.qvx"), SimulationStopRequested, kSaveUnfinishedDialog, "partial.sim"},
      {folder.file("paused.qvx"), SimulationPaused, kSaveUnfinishedDialog, "paused.sim"},
  };
  for (const auto& c : cases) {
    simulation_* simulation = addDisplayedSimulation(*app, c.name);
    simulation->setState(c.state);
    frame().fileMenuAction().OnFileSave();  // cancelled
    EXPECT_EQ(opener().fileDialogKinds.back(), c.kind) << c.name;
    EXPECT_EQ(opener().initialNames.back(), c.initial) << c.name;
    simulation->setState(SimulationNotStarted);
  }
  EXPECT_EQ(opener().count("showSaveFileDialogWithName"), 5);
  EXPECT_TRUE(opener().messages.empty());
  EXPECT_FALSE(fs::exists(folder.file("partial.qvx")));
}

TEST_F(Application, NothingIsWrittenWithoutASimulationOrItsFolder) {
  start();
  TempDir folder;
  const std::string kept = folder.write("kept.qvx", "results");
  opener().fileAnswers = {FileDialogResult(kept, false)};
  frame().fileMenuAction().OnFileSave();
  frame().fileMenuAction().OnFileSaveAs();
  EXPECT_FALSE(frame().fileMenuAction().saveSimulationsAs({}));
  EXPECT_EQ(opener().count("showSaveFileDialogWithName"), 0);
  EXPECT_EQ(readWholeFile(kept), "results");
  EXPECT_FALSE(isMenuItemEnabled(CommandId::FileSave, false));
  EXPECT_FALSE(isMenuItemEnabled(CommandId::FileSaveAs, false));
  EXPECT_FALSE(isToolBarButtonEnabled(CommandId::FileSave, false));

  simulation_* simulation = addDisplayedSimulation(*app, folder.file("missing/run.sim"));
  frame().onOptionsChanged();
  frame().fileMenuAction().OnFileSave();
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].caption, "Error saving simulation!");
  EXPECT_NE(opener().messages[0].text.find("the folder \"" + folder.file("missing") + "\" does not exist"),
            std::string::npos)
      << opener().messages[0].text;
  EXPECT_FALSE(fs::exists(folder.file("missing")));
  EXPECT_TRUE(simulation->data().hasUnsavedWork());
}
