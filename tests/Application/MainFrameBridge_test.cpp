// The UI message bridge: messages from engine threads are queued and carried out on
// the GUI thread one per drain call; on the GUI thread they are carried out at once.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "ApplicationTestSupport.h"
#include "Application/QuivexAppCommand.h"
#include "support/HangGuard.h"

using namespace apptest;

namespace {

const char kTemporaryQuestion[] =
    "Temporary directory aldready exist, this could be because of another instance of quivex using it. If you are "
    "using another instance of quivex, choose Yes and another directory will be used. Else the temporary directory "
    "is probably there because of a crash so the data are unusable, so choose No and data will be deleted\n\n"
    "Do you want use another temporary directory?";

}  // namespace

TEST_F(Application, WorkerQuestionIsAnsweredByOneDrain) {
  start([](FakeOpener& o) { o.yesNoAnswers = {true}; });
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = frame().askUserYesNo("Go on?", "Question") ? 1 : 0; });
  // The worker waits; one drain call that finds its command answers it.
  while (!frame().runOneQueuedCommand()) std::this_thread::yield();
  worker.join();
  EXPECT_EQ(answer, 1);
  ASSERT_EQ(opener().questions.size(), 1u);
  EXPECT_EQ(opener().questions[0].text, "Go on?");
  EXPECT_EQ(opener().questions[0].caption, "Question");
  EXPECT_GE(app->wakes.load(), 1);
  EXPECT_FALSE(frame().runOneQueuedCommand());
}

TEST_F(Application, WorkerErrorReportsAreShownAndAnswered) {
  start();
  std::atomic<int> answer{-1};
  std::thread worker([&] { answer = frame().report_error(quivex_error(ErrorFileVersion)); });
  while (!frame().runOneQueuedCommand()) std::this_thread::yield();
  worker.join();
  EXPECT_EQ(answer, 0);
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].text, getErrorMessage(quivex_error(ErrorFileVersion)));
  EXPECT_EQ(opener().messages[0].caption, "Error");
}

TEST_F(Application, StatusUpdatesAreAppliedInOrder) {
  start();
  simulation_* simulation = addDisplayedSimulation(*app, "a.qvx");
  ASSERT_NE(simulation, nullptr);
  std::thread worker([&] {
    for (int i = 1; i <= 5; ++i) frame().updateStatusBar(SimulationStatus{0, 0.1 * i, 0, i, 0, 10.0 * i});
  });
  worker.join();
  EXPECT_EQ(app->titles.size(), 0u);  // nothing before the GUI thread drains
  frame().runQueuedCommands();
  ASSERT_EQ(app->titles.size(), 5u);
  for (int i = 1; i <= 5; ++i)
    EXPECT_EQ(app->titles[i - 1], "a.qvx Progress: " + std::to_string(10 * i) + ".0% - Quivex v3.3");
  EXPECT_EQ(opener().panes[1], "Backscattering Coefficient: 0.5");
  EXPECT_EQ(opener().panes[3], "Elapsed Time: 00:00:05");
  EXPECT_EQ(opener().panes[5], "Progress: 50.0%");
}

TEST_F(Application, StatusWithoutDisplayedSimulationChangesPanesNotTitle) {
  start();
  addDisplayedSimulation(*app, "a.qvx");
  app->tree().selectSimulationItem(nullptr);
  app->titles.clear();
  frame().updateStatusBar(SimulationStatus{3, 0, 0, 0, 0, 12.34});  // on the GUI thread: at once
  EXPECT_EQ(opener().panes[0], "Finished");
  EXPECT_EQ(opener().panes[5], "Progress: 12.3%");
  EXPECT_TRUE(app->titles.empty());
}

// Each run reports its own figures, naming its simulation: the title and the status bar
// show those of the simulation they name and no other's, whichever reported last (a
// finished file opened beside a run, two runs going at once).
TEST_F(Application, EachRunsStatusIsShownOnlyBesideItsOwnSimulation) {
  start();
  simulation_* running = addDisplayedSimulation(*app, "running.qvx");
  simulation_* other = addDisplayedSimulation(*app, "other.qvx");
  const auto statusOf = [](simulation_* simulation, int32_t state, double percent) {
    SimulationStatus status{state, 0.25, 0, 60, 60, percent};
    status.simulation = simulation->data().serial();
    return status;
  };
  const std::array<std::string, 6> otherPanes = opener().panes;
  app->titles.clear();
  // Shown: the other, not started; the run's reports leave it alone.
  std::thread([&] { frame().updateStatusBar(statusOf(running, SimulationRunning, 59.5)); }).join();
  frame().runQueuedCommands();
  EXPECT_TRUE(app->titles.empty()) << app->title();
  EXPECT_EQ(opener().panes, otherPanes);

  // Both run; whichever is shown keeps its own progress, whichever reported last.
  const struct {
    simulation_* shown;
    double own;
    double others;
    std::string title;
  } cases[] = {{other, 50.5, 59.5, "other.qvx Progress: 50.5% - Quivex v3.3"},
               {running, 60.0, 51.0, "running.qvx Progress: 60.0% - Quivex v3.3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    app->tree().selectSimulationItem(c.shown);
    app->titles.clear();
    simulation_* beside = c.shown == other ? running : other;
    std::thread([&] {
      frame().updateStatusBar(statusOf(c.shown, SimulationRunning, c.own));
      frame().updateStatusBar(statusOf(beside, SimulationRunning, c.others));
    }).join();
    frame().runQueuedCommands();
    EXPECT_EQ(app->titles, std::vector<std::string>{c.title});
    EXPECT_EQ(opener().panes[0], "Running");
    EXPECT_EQ(opener().panes[5], progressText(c.own));
  }
}

// The launcher reports from its own thread, and from the GUI thread when Stop takes
// the run out: a report still queued then is older than the Stop's own.
TEST_F(Application, AStatusGivenOnTheGuiThreadIsNotUndoneByAnOlderQueuedOne) {
  start();
  addDisplayedSimulation(*app, "a.qvx");
  std::thread launcher([&] {
    frame().updateStatusBar(SimulationStatus{SimulationRunning, 0, 0, 40, 5, 89.9});
    frame().tellUser("text", "caption");
  });
  launcher.join();
  frame().updateStatusBar(SimulationStatus{SimulationStopRequested, 0, 0, 41, 0, 90.0});
  frame().runQueuedCommands();
  EXPECT_EQ(opener().panes[0], "Stopped");
  EXPECT_EQ(opener().panes[5], "Progress: 90.0%");
  EXPECT_EQ(app->title(), "a.qvx Progress: 90.0% - Quivex v3.3");
  // The other messages stay queued, in their order.
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].text, "text");
}

// Two runs report from the launcher's thread; Stop on one reports on the GUI thread.
// The other run's last report, still queued, is its own and is kept: shown when it is
// selected, where the Stop used to drop it and leave its figures behind.
TEST_F(Application, AStatusGivenOnTheGuiThreadKeepsTheOtherRunsQueuedOnes) {
  start();
  simulation_* other = addDisplayedSimulation(*app, "other.qvx");
  simulation_* stopped = addDisplayedSimulation(*app, "stopped.qvx");
  const auto statusOf = [](simulation_* simulation, int32_t state, int64_t elapsed, double percent) {
    SimulationStatus status{state, 0, 0, elapsed, 0, percent};
    status.simulation = simulation->data().serial();
    return status;
  };
  std::thread([&] {
    frame().updateStatusBar(statusOf(stopped, SimulationRunning, 40, 89.9));
    frame().updateStatusBar(statusOf(other, other->getState(), 77, 100.0));
  }).join();
  frame().updateStatusBar(statusOf(stopped, SimulationStopRequested, 41, 90.0));
  frame().runQueuedCommands();
  EXPECT_EQ(opener().panes[0], "Stopped");
  EXPECT_EQ(opener().panes[3], "Elapsed Time: 00:00:41");
  app->tree().selectSimulationItem(other);
  EXPECT_EQ(opener().panes[3], "Elapsed Time: 00:01:17");
}

TEST_F(Application, MessagesNobodyWaitsForNeverBlockTheWorker) {
  start();
  // The GUI thread never drains here; the frame frees what is left when it goes.
  callGuarded("messages sent from a worker thread", [&] {
    for (int i = 0; i < 3; ++i) {
      frame().updateStatusBar(SimulationStatus{});
      frame().passMsg(PassMsgRedraw);
      frame().tellUser("text", "caption");
    }
  });
  EXPECT_GE(app->wakes.load(), 9);
  EXPECT_TRUE(opener().messages.empty());
}

TEST_F(Application, ViewMessagesRebuildTheTreeAndRedraw) {
  start();
  const struct {
    int flags;
    int builds;
    int updates;
  } cases[] = {{PassMsgStateChanged, 1, 1}, {PassMsgRedraw, 0, 1}, {PassMsgStateChanged | PassMsgRedraw, 1, 2}};
  for (const auto& c : cases) {
    const int builds = app->tree().builds, updates = app->view().updates;
    std::thread([&] { frame().passMsg(c.flags); }).join();
    frame().runQueuedCommands();
    EXPECT_EQ(app->tree().builds - builds, c.builds) << c.flags;
    EXPECT_EQ(app->view().updates - updates, c.updates) << c.flags;
  }
}

TEST_F(Application, TemporaryFolderQuestionOnTheGuiThread) {
  start([](FakeOpener& o) { o.yesNoAnswers = {true, false}; });
  EXPECT_EQ(frame().report_error(quivex_error(ErrorTemporaryDirectoryInUse)), 32);
  EXPECT_EQ(frame().report_error(quivex_error(ErrorTemporaryDirectoryInUse)), 33);
  ASSERT_EQ(opener().questions.size(), 2u);
  EXPECT_EQ(opener().questions[0].text, kTemporaryQuestion);
  EXPECT_EQ(opener().questions[0].caption, "Temporary directory aldready exist");
  EXPECT_EQ(frame().report_error(quivex_error(ErrorFileVersion, "x")), 0);
  EXPECT_EQ(opener().questions.size(), 2u);
  EXPECT_EQ(opener().messages.size(), 1u);
}

TEST_F(Application, StartAsksAboutALeftOverTemporaryFolderBeforeAnyWindow) {
  fs::create_directories(programDir() + "/temp/temp_3");
  std::ofstream(programDir() + "/temp/temp_3/temp_0_1.tmp") << "x";  // swapped by a run no process claims
  std::ofstream(programDir() + "/temp/notes.txt") << "the user's";
  start([](FakeOpener& o) { o.yesNoAnswers = {false}; });  // No: empty it
  ASSERT_EQ(opener().questions.size(), 1u);
  EXPECT_EQ(opener().questions[0].caption, "Temporary directory aldready exist");
  EXPECT_FALSE(fs::exists(programDir() + "/temp/temp_3"));
  EXPECT_TRUE(fs::exists(programDir() + "/temp/notes.txt"));
}

TEST_F(Application, ShutdownRunsQueuedMessagesFirstAndTwiceIsHarmless) {
  start();
  std::thread([&] { frame().tellUser("last words", "Note"); }).join();
  app->shutdown();
  ASSERT_EQ(opener().messages.size(), 1u);
  EXPECT_EQ(opener().messages[0].text, "last words");
  EXPECT_EQ(app->simulator(), nullptr);
  EXPECT_EQ(app->view().clears, 1);
  app->shutdown();
  EXPECT_EQ(app->simulator(), nullptr);
  EXPECT_EQ(opener().messages.size(), 1u);
}

TEST_F(Application, ShutdownLetsAPausedSimulationGo) {
  start();
  simulation_* simulation = startDisplayedRun(*app, "p.qvx", kEndless, 1);
  frame().pauseSimulations();
  EXPECT_EQ(simulation->getState(), SimulationPaused);
  callGuarded("the shutdown from a thread other than the GUI's", [&] { app->shutdown(); });
  EXPECT_EQ(app->simulator(), nullptr);
  EXPECT_EQ(frame().selectedItem(), nullptr);  // nothing left on a deleted simulation
  EXPECT_TRUE(app->tree().tree().empty());
}
