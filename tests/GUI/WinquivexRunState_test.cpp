// The GUI program as a user meets it from one start to the next: the status bar says
// whether a run goes, is paused, stopped or finished, and an opened run shows its own
// figures; "Do not tell me again" and the recent-file list are found again at the next
// start, wherever the settings could be written; an object editor refuses a value no
// solid can have.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Base/Constants.h"
#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class WinquivexRunState : public WinquivexRunTest {
 protected:
  // Any argument keeps the splash away, which would cover the window in the shots.
  int run(const std::vector<std::string>& script) { return runProgram(dir, script, "nosplash"); }
};

TEST_F(WinquivexRunState, PaneZeroSaysWhetherTheRunGoesIsPausedOrStopped) {
  // Far more electrons than the test waits for: the run is still going when paused.
  const std::string sim = saveExampleSimulation("long.sim", 50000000);
  ASSERT_TRUE(fs::exists(sim));
  ASSERT_EQ(run({"file " + sim, "command 57601", "select long [0.00 KeV]", "command 32774",
                 "select long [20.00 KeV]", "wait-pane 0 Running", "shot " + dir.file("running.png"),
                 "dump " + dir.file("running.txt"), "command 32828", "wait-pane 0 Paused",
                 "shot " + dir.file("paused.png"), "dump " + dir.file("paused.txt"), "command 1065",
                 "wait-pane 0 Stopped", "dump " + dir.file("stopped.txt"), "exit"}),
            0)
      << log();

  const std::vector<std::string> title = dumpLines(dir.file("running.txt"), "title ");
  ASSERT_EQ(title.size(), 1u);
  // A run that started is work not yet saved: its name leads with "*".
  EXPECT_EQ(title[0].rfind("*" + sim + " Progress: ", 0), 0u) << title[0];
  EXPECT_EQ(dumpLines(dir.file("running.txt"), "pane0 "), std::vector<std::string>{"Running"});
  EXPECT_EQ(dumpLines(dir.file("paused.txt"), "pane0 "), std::vector<std::string>{"Paused"});
  EXPECT_EQ(dumpLines(dir.file("stopped.txt"), "pane0 "), std::vector<std::string>{"Stopped"});
  expectNotBlank(dir.file("running.png"));
  expectNotBlank(dir.file("paused.png"));
}

// The launcher reports from a thread of its own: a report queued just before the
// click on Stop is taken in after it, and must not show the stopped run as running.
TEST_F(WinquivexRunState, AReportQueuedJustBeforeStopLeavesTheBarAtStopped) {
  const std::string sim = saveExampleSimulation("long.sim", 50000000);
  ASSERT_TRUE(fs::exists(sim));
  ASSERT_EQ(run({"file " + sim, "command 57601", "select long [0.00 KeV]", "command 32774",
                 "select long [20.00 KeV]", "wait-pane 0 Running", "late-status 1065",
                 "dump " + dir.file("stopped.txt"), "shot " + dir.file("stopped.png"), "exit"}),
            0)
      << log();
  EXPECT_EQ(dumpLines(dir.file("stopped.txt"), "pane0 "), std::vector<std::string>{"Stopped"});
  EXPECT_EQ(dumpLines(dir.file("stopped.txt"), "pane4 "), std::vector<std::string>{"Time Remaining: 00:00:00"});
  expectNotBlank(dir.file("stopped.png"));
}

// During a run, a finished file opened from the recent files shows its own state and
// figures in the title and the status bar while the run's reports come in; shown again,
// the run shows its own. File → Open is refused in the words of the other refusals.
TEST_F(WinquivexRunState, TheTitleAndTheBarShowTheSimulationTheyNameWhileAnotherRuns) {
  const std::string done = saveExampleRun("done.qvx", false, [](simulation_data& data) {
    data.definedOptions().microscope.electronCount = 40;
  });
  const std::string sim = saveExampleSimulation("long.sim", 50000000);
  ASSERT_TRUE(fs::exists(done));
  ASSERT_TRUE(fs::exists(sim));
  ASSERT_EQ(run({"file " + done, "command 57601", "file " + sim, "command 57601", "select long [0.00 KeV]",
                 "command 32774", "select long [20.00 KeV]", "wait-pane 0 Running", "file " + done,
                 "command 57601", "dump " + dir.file("running.txt"), "command 57617", "wait-reports 3",
                 "dump " + dir.file("opened.txt"), "screen-shot " + dir.file("opened.png"),
                 "select long [20.00 KeV]", "wait-reports 2", "dump " + dir.file("shown-again.txt"),
                 "screen-shot " + dir.file("shown-again.png"), "command 1065", "wait-pane 0 Stopped", "answer no",
                 "exit"}),
            0)
      << log();
  const std::string refusal = "message [Simulation Notice!] Option not available while simulation is running!";
  EXPECT_NE(log().find(refusal), std::string::npos) << log();
  ASSERT_EQ(dumpLines(dir.file("running.txt"), "recent1 "), std::vector<std::string>{done});

  const std::string opened = dir.file("opened.txt");
  EXPECT_EQ(dumpLines(opened, "title "), std::vector<std::string>{done});
  EXPECT_EQ(dumpLines(opened, "pane0 "), std::vector<std::string>{"Finished"});
  EXPECT_EQ(dumpLines(opened, "pane5 "), std::vector<std::string>{"Progress: 100.0%"});
  EXPECT_EQ(dumpLines(opened, "pane4 "), std::vector<std::string>{"Time Remaining: 00:00:00"});

  const std::vector<std::string> title = dumpLines(dir.file("shown-again.txt"), "title ");
  ASSERT_EQ(title.size(), 1u);
  EXPECT_EQ(title[0].rfind("*" + sim + " Progress: ", 0), 0u) << title[0];
  EXPECT_EQ(dumpLines(dir.file("shown-again.txt"), "pane0 "), std::vector<std::string>{"Running"});
  expectNotBlank(dir.file("opened.png"));
  expectNotBlank(dir.file("shown-again.png"));
}

TEST_F(WinquivexRunState, PaneZeroSaysFinishedAndAReopenedRunShowsItsOwnFigures) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "command 32774", "wait-finished 120",
                 "select bulk_cu_20keV [20.00 KeV]", "wait-pane 0 Finished", "shot " + dir.file("finished.png"),
                 "dump " + dir.file("finished.txt"), "file " + dir.file("ran.qvx"), "command 57604", "command 32941",
                 "dump " + dir.file("closed.txt"), "file " + dir.file("ran.qvx"), "command 57601",
                 "dump " + dir.file("reopened.txt"), "exit"}),
            0)
      << log();

  const std::string finished = dir.file("finished.txt");
  EXPECT_EQ(dumpLines(finished, "pane0 "), std::vector<std::string>{"Finished"});
  EXPECT_EQ(dumpLines(finished, "pane5 "), std::vector<std::string>{"Progress: 100.0%"});
  const std::vector<std::string> coefficient = dumpLines(finished, "pane1 ");
  ASSERT_EQ(coefficient.size(), 1u);
  EXPECT_NE(coefficient[0], "Backscattering Coefficient: 0");
  EXPECT_EQ(coefficient[0].rfind("Backscattering Coefficient: 0.", 0), 0u) << coefficient[0];

  // Opened again, the run shows its own coefficient and yield, not zeros.
  const std::string reopened = dir.file("reopened.txt");
  EXPECT_TRUE(dumpLines(dir.file("closed.txt"), "node ").empty());
  EXPECT_EQ(dumpLines(reopened, "node ").at(0), "ran [20.00 KeV] *");
  EXPECT_EQ(dumpLines(reopened, "pane0 "), std::vector<std::string>{"Finished"});
  EXPECT_EQ(dumpLines(reopened, "pane1 "), coefficient);
  EXPECT_EQ(dumpLines(reopened, "pane2 "), dumpLines(finished, "pane2 "));
  EXPECT_EQ(dumpLines(reopened, "pane5 "), std::vector<std::string>{"Progress: 100.0%"});
  expectNotBlank(dir.file("finished.png"));
}

TEST_F(WinquivexRunState, DoNotTellMeAgainSurvivesARestartWhereverTheSettingsCouldBeWritten) {
  for (bool programFolderTakesFiles : {true, false}) {
    SCOPED_TRACE(programFolderTakesFiles);
    fs::remove_all(dir.file("program"));
    fs::remove_all(dir.file("config"));
    if (!programFolderTakesFiles) {
      // Not a folder: nothing can be written there, whoever runs the program.
      fs::create_directories(dir.file("program"));
      std::ofstream(dir.file("program/Settings")) << "in the way";
    }
    // "Options", OK, then the notice: ticked and OK.
    ASSERT_EQ(run({"command 32775", "press ok", "window", "dump " + dir.file("notice.txt"), "click 1429", "press ok",
                   "dump " + dir.file("ticked.txt"), "exit"}),
              0)
        << log();
    EXPECT_TRUE(contains(dumpLines(dir.file("notice.txt"), "dialog "), "Help Popup"));
    EXPECT_TRUE(dumpLines(dir.file("ticked.txt"), "dialog ").empty());
    const std::string settings =
        programFolderTakesFiles ? dir.file("program/Settings") : dir.file("config/quivex");
    EXPECT_EQ(readWholeFile(settings + "/DoNotAsk.ini"), std::string("\x01\x00\x00\x00", 4));
    // The processor count of "Options" is kept with them.
    EXPECT_TRUE(fs::exists(settings + "/" + OptionDefaultsFiles::kRuntime));
    EXPECT_EQ(log().find("message [Settings not saved]"), std::string::npos) << log();

    // The next start: "Options", OK, and no notice.
    ASSERT_EQ(run({"command 32775", "press ok", "window", "dump " + dir.file("again.txt"), "exit"}), 0) << log();
    EXPECT_TRUE(dumpLines(dir.file("again.txt"), "dialog ").empty());
  }
}

TEST_F(WinquivexRunState, AFailedOpenStaysOutOfTheRecentListKeptInTheConfigurationFolder) {
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "file " + dir.file("missing.qvx"), "command 57601",
                 "dump " + dir.file("recent.txt"), "exit"}),
            0)
      << log();
  EXPECT_EQ(dumpLines(dir.file("recent.txt"), "recent"),
            (std::vector<std::string>{"0 " + kExampleSim, "1 ", "2 ", "3 "}));
  // wxWidgets' own file, in the XDG layout; nothing in the home folder itself.
  const std::string config = readWholeFile(dir.file("config/quivex/quivex.conf"));
  EXPECT_NE(config.find(kExampleSim), std::string::npos) << config;
  EXPECT_EQ(config.find("missing.qvx"), std::string::npos) << config;
  EXPECT_FALSE(fs::exists(dir.file(".quivex")));
}

TEST_F(WinquivexRunState, ASphereEditorRefusesANegativeRadiusNamingTheFieldAndFocusingIt) {
  const std::string editor = "Modify Cone, Cylinder or Sphere";
  ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "select bulk_cu_20keV [0.00 KeV]", "command 32771",
                 "window Edit Layers", "press 1240", "window Create Sample", "menu 32859", "activate Sphere_0",
                 "window", "type 1273 -200", "press ok", "dump " + dir.file("refused.txt"),
                 "dialog-shot " + dir.file("refused.png"), "type 1273 200", "press ok", "window Create Sample",
                 "dump " + dir.file("accepted.txt"), "exit"}),
            0)
      << log();
  EXPECT_NE(log().find("message [Error] Invalid radius of the sample object Sphere_0: -200 nm (allowed above 0 up to 1000000000 nm)"),
            std::string::npos)
      << log();
  EXPECT_TRUE(contains(dumpLines(dir.file("refused.txt"), "dialog "), editor));
  EXPECT_EQ(dumpLines(dir.file("refused.txt"), "focus "), std::vector<std::string>{"1273"});
  EXPECT_FALSE(contains(dumpLines(dir.file("accepted.txt"), "dialog "), editor));
  expectNotBlank(dir.file("refused.png"));
}

}  // namespace
