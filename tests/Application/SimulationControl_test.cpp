// Run, pause, resume and stop of the displayed simulation against the real engine,
// and the changes notice with its "DoNotAsk.ini".

#include <gtest/gtest.h>

#include <fstream>

#include "ApplicationTestSupport.h"
#include "Base/Constants.h"
#include "Application/DoNotAskFile.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsRuntime.h"
#include "Platform/SettingsFolders.h"
#include "Application/QuivexCommands.h"
#include "Simulation/SimulationLauncherThread.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

using namespace apptest;

namespace {

bool runsOrFinishes(simulation_* simulation) {
  const SimulationState state = simulation->getState();
  return state == SimulationRunning || state == SimulationFinished;
}

std::string fileBytes(const std::string& path) { return readWholeFile(path); }

}  // namespace

TEST_F(Application, RunNamesAnUnnamedSimulationAndRunsItToTheEnd) {
  start();
  simulation_* simulation = addDisplayedSimulation(*app, "");
  defineQuickRun(*simulation, 20);
  const int clears = app->tree().clears;
  executeCommand(frame(), CommandId::EnergyDistributionDisplayOptions);
  ASSERT_EQ(opener().energyDialogsOpen, 1);
  frame().startSimulation();
  EXPECT_EQ(simulation->getFileName(), "Untitled.qvx");
  EXPECT_EQ(app->title(), "*Untitled.qvx");
  EXPECT_EQ(app->tree().clears, clears + 1);
  EXPECT_EQ(frame().getDisplayedSimulations(), std::vector<simulation_*>{simulation});  // still shown
  EXPECT_EQ(opener().energyDialogsOpen, 0);
  EXPECT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
  EXPECT_TRUE(opener().messages.empty());
}

TEST_F(Application, RunReportsAValidationFailure) {
  start();
  addDisplayedSimulation(*app, "empty.qvx");  // no sample at all
  frame().startSimulation();
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].caption, "Error running simulation!");
  EXPECT_EQ(opener().messages[0].text, "Generic failure\nPlease create a sample.");
}

TEST_F(Application, PauseResumeAndTheResumeQuestion) {
  start([](FakeOpener& o) { o.yesNoAnswers = {false, true}; });
  simulation_* simulation = startDisplayedRun(*app, "p.qvx", kEndless, 1);
  ASSERT_EQ(simulation->getState(), SimulationRunning);
  EXPECT_TRUE(frame().isSimulationRunning());
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].text, "Option not available while simulation is running!");
  EXPECT_EQ(opener().messages[0].caption, "Simulation Notice!");

  frame().pauseSimulations();
  EXPECT_EQ(simulation->getState(), SimulationPaused);
  EXPECT_FALSE(frame().isSimulationRunning());  // paused does not count

  // Run on a paused simulation only asks; No leaves it paused and starts nothing.
  const int clears = app->tree().clears;
  frame().startSimulation();
  ASSERT_EQ(opener().questions.size(), 1u);
  EXPECT_EQ(opener().questions[0].text, "Do you wish to resume this simulation?");
  EXPECT_EQ(opener().questions[0].caption, "Resume Option");
  EXPECT_EQ(simulation->getState(), SimulationPaused);
  EXPECT_EQ(app->tree().clears, clears);
  frame().startSimulation();  // Yes
  EXPECT_EQ(simulation->getState(), SimulationRunning);
  frame().stopSimulations();
}

TEST_F(Application, RunWhileRunningResetsNothingButRebuildsTheTree) {
  start();
  simulation_* simulation = startDisplayedRun(*app, "r.qvx", kEndless, 3);
  ASSERT_EQ(simulation->getState(), SimulationRunning);
  const size_t points = simulation->scanPointCount();
  const int clears = app->tree().clears, builds = app->tree().builds;
  executeCommand(frame(), CommandId::EnergyDistributionDisplayOptions);
  ASSERT_EQ(opener().energyDialogsOpen, 1);
  frame().startSimulation();
  EXPECT_EQ(simulation->getState(), SimulationRunning);
  EXPECT_EQ(simulation->scanPointCount(), points);
  EXPECT_EQ(app->tree().clears, clears + 1);
  EXPECT_EQ(app->tree().builds, builds + 1);
  EXPECT_EQ(opener().energyDialogsOpen, 0);
  app->tree().selectSimulationItem(simulation);
  frame().stopSimulations();
}

TEST_F(Application, StopRequestsTheStopWhateverTheState) {
  start();
  simulation_* simulation = addDisplayedSimulation(*app, "s.qvx");
  defineQuickRun(*simulation, 10, 1);
  frame().startSimulation();
  ASSERT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
  app->tree().selectSimulationItem(simulation);
  frame().stopSimulations();
  EXPECT_EQ(simulation->getState(), SimulationStopRequested);

  // A paused simulation stops at once and leaves the launcher. Its stopped results are
  // in no file: Run asks, and Yes runs.
  simulation->data().definedOptions().microscope.electronCount = kEndless;
  opener().yesNoAnswers = {true};
  frame().startSimulation();
  app->tree().selectSimulationItem(simulation);
  frame().pauseSimulations();
  ASSERT_EQ(simulation->getState(), SimulationPaused);
  callGuarded("the stop of a paused simulation", [&] { frame().stopSimulations(); });
  EXPECT_EQ(simulation->getState(), SimulationStopRequested);
  EXPECT_EQ(simulator().getLaunchedSimulationCount(), 0);
}

namespace {

// The launcher's clock, in seconds, set by the test while it lives.
struct LauncherClock {
  std::atomic<int64_t> seconds{1000};
  LauncherClock() { SimulationLauncherThread::setClockForTesting([this] { return seconds.load(); }); }
  ~LauncherClock() { SimulationLauncherThread::setClockForTesting(nullptr); }
  LauncherClock(const LauncherClock&) = delete;
  LauncherClock& operator=(const LauncherClock&) = delete;
};

}  // namespace

// Whatever the launcher had queued before the click, the status bar ends at the
// Stop's own report: "Stopped", the time the run took, and no time remaining.
TEST_F(Application, AfterStopTheStatusBarSaysStoppedWithNoTimeRemaining) {
  LauncherClock clock;
  std::atomic<int64_t>& seconds = clock.seconds;
  start();
  simulation_* simulation = startDisplayedRun(*app, "s.qvx", kEndless, 2);
  ASSERT_TRUE(drainUntil(frame(), [&] { return opener().panes[0] == "Running"; }));
  seconds += 30;
  // A report queued and not taken in when Stop comes.
  const int wakes = app->wakes;
  ASSERT_TRUE(simtest::eventually([&] { return app->wakes > wakes; }));
  frame().stopSimulations();
  frame().runQueuedCommands();
  EXPECT_EQ(simulation->getState(), SimulationStopRequested);
  EXPECT_EQ(opener().panes[0], "Stopped");
  EXPECT_EQ(opener().panes[3], "Elapsed Time: 00:00:30");
  EXPECT_EQ(opener().panes[4], "Time Remaining: 00:00:00");
}

// One thread for every run: a second run waits until the first lets it go. Meanwhile
// it says so, where its time remaining grew with its wait; once it has the thread it
// runs and its time counts from its launch.
TEST_F(Application, ARunQueuedBehindAnotherOnOneThreadSaysItWaits) {
  LauncherClock clock;
  std::atomic<int64_t>& seconds = clock.seconds;
  start();
  simulator().setMaxNbOfThread(1);
  simulation_* first = startDisplayedRun(*app, "first.qvx", kEndless, 1);
  ASSERT_TRUE(drainUntil(frame(), [&] { return opener().panes[0] == "Running"; }));
  simulation_* second = startDisplayedRun(*app, "second.qvx", kEndless, 1);
  ASSERT_TRUE(drainUntil(frame(), [&] { return opener().panes[0] == "Waiting"; })) << opener().panes[0];
  seconds += 3600;
  ASSERT_TRUE(drainUntil(frame(), [&] { return opener().panes[3] == "Elapsed Time: 01:00:00"; }))
      << opener().panes[3];
  EXPECT_EQ(opener().panes[0], "Waiting");
  EXPECT_EQ(opener().panes[4], "Time Remaining: --:--:--");
  EXPECT_EQ(second->getState(), SimulationRunning);

  app->tree().selectSimulationItem(first);
  frame().stopSimulations();
  app->tree().selectSimulationItem(second);
  ASSERT_TRUE(drainUntil(frame(), [&] { return opener().panes[0] == "Running"; })) << opener().panes[0];
  EXPECT_EQ(opener().panes[3], "Elapsed Time: 01:00:00");
  frame().stopSimulations();
}

TEST_F(Application, ChangesNoticeAndDoNotAsk) {
  start([](FakeOpener& o) { o.noticeAnswer = {ChangesNoticeResult::RestartNow, true}; });
  simulation_* simulation = addDisplayedSimulation(*app, "n.qvx");
  defineQuickRun(*simulation, 10, 1);
  const std::string path = testSettingsDirectory() + "/DoNotAsk.ini";
  EXPECT_EQ(frame().doNotAskPath(), path);
  ASSERT_FALSE(fs::exists(path));

  frame().onOptionsChanged();  // no file: shown; ticked and "Restart Now"
  EXPECT_EQ(opener().count("showChangesNotice"), 1);
  EXPECT_EQ(fileBytes(path), std::string("\x01\x00\x00\x00", 4));
  EXPECT_TRUE(runsOrFinishes(simulation));  // restarted
  EXPECT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));

  frame().onOptionsChanged();
  EXPECT_EQ(opener().count("showChangesNotice"), 1);  // never again
}

TEST_F(Application, DoNotAskKeepsTheOtherBitsAndTheWizardPagesStayQuiet) {
  { std::ofstream(testSettingsDirectory() + "/DoNotAsk.ini", std::ios::binary).write("\x06\x00\x00\x00", 4); }
  start([](FakeOpener& o) { o.noticeAnswer = {ChangesNoticeResult::Ok, true}; });
  EXPECT_EQ(frame().doNotAskFlags(), 6);
  const struct {
    int mode;
    bool shown;
  } cases[] = {{1, false}, {2, false}, {4, false}, {3, true}};
  for (const auto& c : cases) {
    const int before = opener().count("showChangesNotice");
    frame().wizardMode() = c.mode;
    frame().onOptionsChanged();
    EXPECT_EQ(opener().count("showChangesNotice") - before, c.shown ? 1 : 0) << c.mode;
  }
  frame().wizardMode() = 0;
  EXPECT_EQ(fileBytes(testSettingsDirectory() + "/DoNotAsk.ini"), std::string("\x07\x00\x00\x00", 4));
}

TEST_F(Application, ShortOrCancelledDoNotAskChangesNothing) {
  { std::ofstream(testSettingsDirectory() + "/DoNotAsk.ini", std::ios::binary).write("\x01\x00", 2); }
  start([](FakeOpener& o) { o.noticeAnswer = {ChangesNoticeResult::Cancelled, false}; });
  EXPECT_EQ(frame().doNotAskFlags(), 0);  // a short file is not read
  frame().onOptionsChanged();
  frame().onOptionsChanged();
  EXPECT_EQ(opener().count("showChangesNotice"), 2);
  EXPECT_EQ(fileBytes(testSettingsDirectory() + "/DoNotAsk.ini"), std::string("\x01\x00", 2));
}

TEST_F(Application, ChangingTheDisplayedSimulationClosesTheEnergyDialog) {
  start();
  simulation_* first = addDisplayedSimulation(*app, "1.sim");
  simulation_* second = addDisplayedSimulation(*app, "2.sim");
  executeCommand(frame(), CommandId::EnergyDistributionDisplayOptions);
  app->tree().selectSimulationItem(second);  // the same simulation: stays open
  EXPECT_EQ(opener().energyDialogsOpen, 1);
  app->tree().selectSimulationItem(first);
  EXPECT_EQ(opener().energyDialogsOpen, 0);
}

TEST_F(Application, DoNotAskSurvivesARestartWithOrWithoutAWritableProgramFolder) {
  const std::string config = programDir() + "/config";
  for (bool programFolderTakesFiles : {true, false}) {
    SCOPED_TRACE(programFolderTakesFiles);
    clearTestSettings();
    fs::remove_all(config);
    if (!programFolderTakesFiles) {
      // Not a folder: nothing can be written there, whoever runs the program.
      fs::remove_all(testSettingsDirectory());
      std::ofstream(testSettingsDirectory()) << "in the way";
    }
    const auto ticked = [](FakeOpener& o) { o.noticeAnswer = {ChangesNoticeResult::Ok, true}; };
    start(ticked);
    frame().onOptionsChanged();
    EXPECT_EQ(opener().count("showChangesNotice"), 1);
    EXPECT_TRUE(opener().messages.empty());
    const std::string written =
        programFolderTakesFiles ? testSettingsDirectory() + "/DoNotAsk.ini" : config + "/quivex/DoNotAsk.ini";
    EXPECT_EQ(fileBytes(written), std::string("\x01\x00\x00\x00", 4));

    start(ticked);  // the next start
    EXPECT_EQ(frame().doNotAskFlags(), 1);
    frame().onOptionsChanged();
    EXPECT_EQ(opener().count("showChangesNotice"), 0);
    app.reset();
  }
  clearTestSettings();
  fs::remove_all(config);
}

TEST_F(Application, SettingsThatCannotBeWrittenAnywhereAreReportedOnce) {
  Platform::resetSettingsWriteFailureReport();
  const std::string config = programDir() + "/config";
  fs::remove_all(testSettingsDirectory());
  std::ofstream(testSettingsDirectory()) << "in the way";
  fs::remove_all(config);
  std::ofstream(config) << "in the way too";
  start([](FakeOpener& o) { o.noticeAnswer = {ChangesNoticeResult::Ok, true}; });
  frame().onOptionsChanged();
  OptionsRuntime runtime;
  EXPECT_NE(saveDefaultsFile(runtime, OptionDefaultsFiles::kRuntime).code, ErrorNone);
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].caption, "Settings not saved");
  EXPECT_EQ(opener().messages[0].text, settingsNotSavedText(config + "/quivex/DoNotAsk.ini", "Not a directory"));
  EXPECT_EQ(frame().doNotAskFlags(), 1);  // kept for this run
  app.reset();
  fs::remove_all(config);
  Platform::resetSettingsWriteFailureReport();
}
