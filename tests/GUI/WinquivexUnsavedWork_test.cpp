// The GUI program and a user's work, under the virtual display: a run refused by its
// values leaves the opened results and their file alone, unsaved work is asked about
// at Exit, the close box and Close Simulation (Cancel keeps everything), Save As
// offers the type of what the simulation holds, the running simulation stays shown,
// Save is grey with nothing to save, and Save and Save As refuse a file the user may
// not write.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"

namespace {

namespace fs = std::filesystem;

constexpr char kOpen[] = "command 57601";
constexpr char kSave[] = "command 57603";
constexpr char kSaveAs[] = "command 57604";
constexpr char kClose[] = "command 32941";
constexpr char kExit[] = "command 32942";
constexpr char kRun[] = "command 32774";
constexpr char kStop[] = "command 1065";
constexpr char kMicroscope[] = "command 32773";
constexpr char kEnergyField[] = "1055";
constexpr char kRestartNow[] = "1428";
constexpr char kNew[] = "command 57600";
constexpr char kModifySample[] = "command 32771";

class WinquivexWork : public WinquivexRunTest {
 protected:
  // A finished run of four points, each listed in the tree, saved as "done.qvx"; with
  // unusable, its settings hold a minimum energy a run refuses (a file may hold one): a
  // dialog that does not show it lets it be, the next run refuses it.
  std::string makeDone(bool unusable = false) {
    return saveExampleRun(
        "done.qvx", false,
        [](simulation_data& data) {
          data.definedOptions().microscope.electronCount = 40;
          data.definedOptions().microscope.keepPointDistributions = 1;
          data.definedPositions = {{10, 0, 0}, {0, 5, 0}, {0, 0, 0}, {0, 0, -1}};
        },
        [unusable](simulation_& ran) {
          if (!unusable) return;
          for (simulation_options* options : {&ran.data().definedOptions(), &ran.data().inForceOptions()})
            options->physicModel.minimumElectronEnergy = 1e308;
        });
  }
  int run(const std::vector<std::string>& script) { return runProgram(dir, script, "nosplash"); }
  std::vector<std::string> nodes(const std::string& dump) { return dumpLines(dir.file(dump), "node "); }
  std::string title(const std::string& dump) {
    const std::vector<std::string> titles = dumpLines(dir.file(dump), "title ");
    return titles.empty() ? "" : titles.front();
  }
  bool logHas(const std::string& text) { return log().find(text) != std::string::npos; }
  // The file holds one simulation, the results of a run that was stopped.
  bool holdsAStoppedRun(const std::string& path) {
    quivex_simulator simulator(&ui, true);
    SimulatorFactory<quivex_simulator> factory(simulator);
    std::vector<simulation_*> opened;
    quivex_simulator_rw(factory).open(path, ".qvx", opened);
    std::vector<simtest::SimulationPtr> owned;
    for (simulation_* simulation : opened) owned.emplace_back(simulation, simtest::SimulationDeleter{&simulator});
    return opened.size() == 1 && opened[0]->getState() == SimulationStopRequested;
  }
};

TEST_F(WinquivexWork, ARefusedRunKeepsTheResultsAndSaveKeepsTheFile) {
  const std::string done = makeDone(true);
  const std::string bytes = readWholeFile(done);
  ASSERT_FALSE(bytes.empty());
  // A new beam energy, and the minimum energy the file holds, which the run refuses.
  ASSERT_EQ(run({"file " + done, kOpen, "dump " + dir.file("opened.txt"), kMicroscope,
                 "type " + std::string(kEnergyField) + " 15",
                 "press ok", "press " + std::string(kRestartNow), "dump " + dir.file("refused.txt"), kSave,
                 "dump " + dir.file("saved.txt"), "exit"}),
            0)
      << log();

  EXPECT_TRUE(logHas("message [Error running simulation!] Generic failure\nInvalid option minimumElectronEnergy: "))
      << log();
  // Every scan point and graph is still in the tree, the simulation still shown.
  const std::vector<std::string> opened = nodes("opened.txt");
  ASSERT_GT(opened.size(), 4u);
  EXPECT_EQ(nodes("refused.txt"), opened);
  EXPECT_EQ(title("refused.txt").rfind("*" + done, 0), 0u) << title("refused.txt");
  EXPECT_EQ(readWholeFile(done), bytes);
  // The results are in their file, the refused edit is not: Save offers it as settings,
  // and cancelled, the mark stays.
  EXPECT_TRUE(logHas("save dialog [Simulation Settings (*.sim)] \"done.sim\"")) << log();
  EXPECT_EQ(title("saved.txt"), "*" + done);
}

TEST_F(WinquivexWork, UnsavedWorkIsAskedAboutAndCancelKeepsEverything) {
  const std::string done = makeDone();
  const std::string question =
      "question [Quivex v3.3] Save changes to done.qvx?\n\nChanges to its settings are in no file.: ";
  ASSERT_EQ(run({"file " + done, kOpen, kMicroscope, "type 1060 7.5", "press ok", "press ok", "dump " + dir.file("changed.txt"),
                 "answer cancel", kExit, "answer cancel", "close", "answer cancel", kClose,
                 "dump " + dir.file("kept.txt"), "answer no", kClose, "dump " + dir.file("closed.txt"),
                 "enabled " + dir.file("enabled.txt"), "exit"}),
            0)
      << log();

  EXPECT_EQ(title("changed.txt").rfind("*" + done, 0), 0u) << title("changed.txt");
  // Exit, the close box and Close Simulation each asked, and Cancel kept it all.
  const std::string text = log();
  std::size_t asked = 0;
  for (std::size_t at = text.find(question + "cancel"); at != std::string::npos;
       at = text.find(question + "cancel", at + 1))
    ++asked;
  EXPECT_EQ(asked, 3u) << text;
  EXPECT_EQ(nodes("kept.txt"), nodes("changed.txt"));
  EXPECT_TRUE(logHas(question + "no"));
  EXPECT_TRUE(nodes("closed.txt").empty());
  // With nothing to save, Save and Save As are grey.
  const std::vector<std::string> enabled = lines(readWholeFile(dir.file("enabled.txt")));
  for (const char* line : {"menu 57603 off", "tool 57603 off", "menu 57604 off"})
    EXPECT_NE(std::find(enabled.begin(), enabled.end(), line), enabled.end()) << line;
}

// A simulation just opened, each settings dialog taken with OK and nothing changed: the
// title stays unmarked and no changes notice is shown (the file is saved between them,
// so that each stands alone). A change typed in one marks it. OK used to mark it and
// tell of a change whatever the dialog held.
TEST_F(WinquivexWork, EachSettingsDialogTakenUnchangedMarksNothing) {
  const std::string sim = saveExampleSimulation("base.sim", 10);
  const struct {
    const char* name;
    std::vector<std::string> steps;
  } dialogs[] = {
      {"microscope", {kMicroscope, "press ok"}},
      {"physical models", {"command 32772", "press ok"}},
      {"distributions", {"command 32810", "press ok"}},
      {"backscattered sensor", {"command 32866", "press ok"}},
      {"ADF sensor", {"command 32932", "press ok"}},
      {"intensity display", {"command 32839", "press ok"}},
      {"energy display", {"command 32836", "window Energy by Position Distribution Options", "press ok",
                          "press cancel", "window"}},
      {"layers", {kModifySample, "window Edit Layers", "activate Substrate Inside", "window", "press ok",
                  "window Edit Layers", "press ok", "window"}},
  };
  std::vector<std::string> script = {"file " + sim, kOpen, "select base [0.00 KeV]"};
  for (const auto& dialog : dialogs) {
    script.insert(script.end(), dialog.steps.begin(), dialog.steps.end());
    script.insert(script.end(), {"dump " + dir.file(std::string(dialog.name) + ".txt"), kSave});
  }
  script.insert(script.end(), {kMicroscope, "type 1060 7.5", "press ok", "window Help Popup", "press ok", "window",
                               "dump " + dir.file("changed.txt"), "answer no", "exit"});
  ASSERT_EQ(run(script), 0) << log();
  for (const auto& dialog : dialogs) {
    SCOPED_TRACE(dialog.name);
    const std::string dump = std::string(dialog.name) + ".txt";
    EXPECT_EQ(title(dump), sim);
    EXPECT_TRUE(dumpLines(dir.file(dump), "dialog ").empty()) << readWholeFile(dir.file(dump));
  }
  EXPECT_EQ(title("changed.txt"), "*" + sim);
}

// The runtime options are the program's, held by no simulation file: OK in their dialog
// (and in the notice that follows) leaves the opened simulation as saved, and Exit asks
// nothing.
TEST_F(WinquivexWork, RuntimeOptionsLeaveTheOpenedSimulationSaved) {
  const std::string sim = saveExampleSimulation("base.sim", 10);
  ASSERT_EQ(run({"file " + sim, kOpen, "select base [0.00 KeV]", "dump " + dir.file("opened.txt"),
                 "command 32775", "press ok", "window Help Popup", "press ok", "window",
                 "dump " + dir.file("accepted.txt"), "shot " + dir.file("accepted.png"), "answer no", "exit"}),
            0)
      << log();
  EXPECT_EQ(title("opened.txt"), sim);
  EXPECT_EQ(title("accepted.txt"), sim);
  EXPECT_FALSE(logHas("question [Quivex v3.3] Save changes to base.sim?")) << log();
  expectNotBlank(dir.file("accepted.png"));
}

// The offered type, the filter's first entry and the name filled in agree; the run
// stays selected after Run, so Stop reaches it.
TEST_F(WinquivexWork, SaveAsOffersWhatTheSimulationHoldsAndTheRunStaysSelected) {
  const std::string done = makeDone();
  ASSERT_EQ(run({"file " + done, kOpen, "file", kSaveAs, kRun, "dump " + dir.file("running.txt"),
                 "enabled " + dir.file("enabled.txt"), kStop, "file " + dir.file("partial"), kSaveAs,
                 "dump " + dir.file("saved.txt"), "answer no", "exit"}),
            0)
      << log();

  EXPECT_TRUE(logHas("save dialog [Simulation and Results (*.qvx)] \"done.qvx\"")) << log();
  EXPECT_TRUE(logHas("save dialog [Simulation Settings (*.sim)] \"done.sim\"")) << log();
  const std::vector<std::string> running = nodes("running.txt");
  ASSERT_FALSE(running.empty());
  EXPECT_EQ(running[0], "done [20.00 KeV] *");
  const std::vector<std::string> enabled = lines(readWholeFile(dir.file("enabled.txt")));
  for (const char* line : {"tool 32828 on", "tool 1065 on"})
    EXPECT_NE(std::find(enabled.begin(), enabled.end(), line), enabled.end()) << line;
  // The stopped run went to settings, the results file stayed as it was; its results
  // are in no file, so the mark stays.
  EXPECT_TRUE(fs::exists(dir.file("partial.sim")));
  EXPECT_EQ(title("saved.txt").rfind("*" + dir.file("partial.sim"), 0), 0u) << title("saved.txt");
}

// Run and "Restart Now" on a run whose results are in no file ask first, and No keeps
// the run; an opened results file is saved work and runs again without a question.
TEST_F(WinquivexWork, RunAsksBeforeDiscardingResultsInNoFileAndNoKeepsThem) {
  const std::string done = makeDone();
  ASSERT_EQ(run({"file " + done, kOpen, kRun, "wait-finished 50", "wait-pane 0 Finished",
                 "dump " + dir.file("ran.txt"), "answer no", kRun, "dump " + dir.file("kept.txt"), kMicroscope,
                 "press ok", "answer no", "press " + std::string(kRestartNow), "dump " + dir.file("restart.txt"),
                 "boxes", kRun, "dialog-shot " + dir.file("question.png"), "press yes", "wait-finished 50",
                 "wait-pane 0 Finished", "dump " + dir.file("again.txt"), kExit, "press no"}),
            0)
      << log();
  const std::string question =
      "question [Quivex v3.3] The results of the last run of done.qvx are in no file. Discard them and run again?";
  const std::string text = log();
  std::vector<std::string> answers;
  for (std::size_t at = text.find(question); at != std::string::npos; at = text.find(question, at + 1))
    answers.push_back(text.substr(at + question.size(), text.find('\n', at) - at - question.size()));
  // The shown box is logged without its answer.
  EXPECT_EQ(answers, (std::vector<std::string>{": no", ": no", ""})) << text;
  for (const char* dump : {"kept.txt", "restart.txt"}) {
    EXPECT_EQ(nodes(dump), nodes("ran.txt")) << dump;
    EXPECT_EQ(dumpLines(dir.file(dump), "pane0 "), std::vector<std::string>{"Finished"}) << dump;
    EXPECT_EQ(title(dump).rfind("*" + done, 0), 0u) << title(dump);
  }
  EXPECT_EQ(dumpLines(dir.file("again.txt"), "pane0 "), std::vector<std::string>{"Finished"});
  expectNotBlank(dir.file("question.png"), 5);
}

// A reopened stopped run is in its file: Run starts it again at once. Its new run,
// stopped, is in no file, and Run asks.
TEST_F(WinquivexWork, AReopenedStoppedRunRunsAtOnceAndItsNewRunIsAskedAbout) {
  const std::string sim = saveExampleSimulation("long.sim", 50000000);
  ASSERT_EQ(run({"file " + sim, kOpen, "select long [0.00 KeV]", kRun, "select long [20.00 KeV]",
                 "wait-pane 0 Running", kStop, "wait-pane 0 Stopped", "file " + dir.file("partial.qvx"), kSaveAs,
                 kClose, "file " + dir.file("partial.qvx"), kOpen, "select partial [20.00 KeV]",
                 "dump " + dir.file("opened.txt"), kRun, "select partial [20.00 KeV]", "wait-pane 0 Running", kStop,
                 "wait-pane 0 Stopped", "dump " + dir.file("stopped.txt"), "answer no", kRun,
                 "dump " + dir.file("kept.txt"), "answer no", "exit"}),
            0)
      << log();
  EXPECT_EQ(dumpLines(dir.file("opened.txt"), "pane0 "), std::vector<std::string>{"Stopped"});
  EXPECT_EQ(title("opened.txt"), dir.file("partial.qvx"));
  const std::string question =
      "question [Quivex v3.3] The results of the last run of partial.qvx are in no file. Discard them and run again?";
  const std::string text = log();
  const std::size_t asked = text.find(question + ": no");
  ASSERT_NE(asked, std::string::npos) << text;
  EXPECT_EQ(text.find(question), asked) << text;  // the first Run did not ask
  EXPECT_EQ(text.find(question, asked + 1), std::string::npos) << text;
  EXPECT_EQ(nodes("kept.txt"), nodes("stopped.txt"));
  EXPECT_EQ(dumpLines(dir.file("kept.txt"), "pane0 "), std::vector<std::string>{"Stopped"});
}

// Save As of a stopped run asks about the file it will write: the name filled in, left
// under the results type, writes the ".qvx", and the question names that file. No goes
// back to the dialog; a name typed under the first type is asked about as typed.
TEST_F(WinquivexWork, SaveAsAsksAboutTheFileItWritesNotTheNameTyped) {
  const std::string sim = saveExampleSimulation("long.sim", 50000000);
  const std::string twin = dir.write("long.qvx", "another run");
  const std::string settings = readWholeFile(sim);
  ASSERT_EQ(run({"file " + sim, kOpen, "select long [0.00 KeV]", kRun, "select long [20.00 KeV]",
                 "wait-pane 0 Running", kStop, "wait-pane 0 Stopped",
                 "save-type 2", "file " + sim, "answer no", kSaveAs,  // results type
                 "file " + sim, "answer no", kSaveAs,                 // settings type
                 "save-type 2", "file " + sim, "answer yes", kSaveAs, "dump " + dir.file("saved.txt"), "exit"}),
            0)
      << log();

  const std::string asked = "question [Confirm Save As] A file named ";
  const std::string where = " already exists in " + dir.path() + ".\nDo you want to replace it?: ";
  const std::string text = log();
  std::vector<std::string> questions;
  for (std::size_t at = text.find(asked); at != std::string::npos; at = text.find(asked, at + 1))
    questions.push_back(text.substr(at, text.find('\n', text.find('\n', at) + 1) - at));
  EXPECT_EQ(questions, (std::vector<std::string>{asked + "long.qvx" + where + "no", asked + "long.sim" + where + "no",
                                                 asked + "long.qvx" + where + "yes"}))
      << text;
  // No showed the dialog again, with the name as the user left it.
  EXPECT_NE(text.find(where + "no\nsave dialog [Simulation Settings (*.sim)] \"long.sim\""), std::string::npos);
  EXPECT_EQ(readWholeFile(sim), settings);
  EXPECT_EQ(title("saved.txt"), twin);
  EXPECT_TRUE(holdsAStoppedRun(twin));
}

// Started by an ordinary user, Save over the opened results and Save As over another
// file, both the user's own but read-only, are refused before anything is written, in
// the system's words: the save wrote its temporary, failed to open it ("unknown
// error") and a run's results were in no file.
TEST_F(WinquivexWork, SaveAndSaveAsRefuseAFileTheUserMayNotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the program as another user needs root";
  const std::string done = makeDone();
  const std::string bytes = readWholeFile(done);
  const std::string other = dir.write("other.qvx", "an earlier run");
  for (const std::string& file : {done, other}) {
    ASSERT_EQ(::chown(file.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
  }
  // The folders the program writes in, everyone's.
  fs::create_directories(dir.file("program/Settings"));
  for (const char* folder : {"", "program", "program/Settings"}) fs::permissions(dir.file(folder), fs::perms::all);
  ASSERT_EQ(runProgram(dir, {"file " + done, kOpen, kSave, "file " + other, "answer yes", kSaveAs, "exit"}, "nosplash",
                       "1280x1024x24", false, kScriptTimeLimit, "setpriv --reuid=65534 --regid=65534 --clear-groups"),
            0)
      << log();
  for (const std::string& file : {done, other})
    EXPECT_TRUE(logHas("message [Error saving simulation!] Error when trying to write to a file.\ncannot save \"" +
                       file + "\": cannot replace \"" + file + "\" (Permission denied)"))
        << file << "\n" << log();
  EXPECT_EQ(readWholeFile(done), bytes);
  EXPECT_EQ(readWholeFile(other), "an earlier run");
}

// Exit during a run, Yes, and the settings file offered first: the run's results are
// then asked about by name, and Yes saves them.
TEST_F(WinquivexWork, ExitDuringARunAsksAboutTheResultsTheSettingsFileLeftOut) {
  const std::string sim = saveExampleSimulation("flipped.sim", 50000000);
  ASSERT_EQ(run({"file " + sim, kOpen, "select flipped [0.00 KeV]", kRun, "select flipped [20.00 KeV]",
                 "wait-pane 0 Running", "file " + sim, "file " + dir.file("flipped.qvx"), "boxes", kExit,
                 "dialog-shot " + dir.file("save.png"), "press yes", "dialog-shot " + dir.file("replace.png"),
                 "press yes", "dialog-shot " + dir.file("left.png"), "press yes"}),
            0)
      << log();

  const std::string text = log();
  const std::size_t save =
      text.find("question [Quivex v3.3] Save changes to flipped.sim?\n\nThe results of its run are in no file.");
  const std::size_t left = text.find(
      "question [Quivex v3.3] The results of the run of flipped.sim are still in no file.\n\nSave them as .qvx? No "
      "discards them.");
  ASSERT_NE(save, std::string::npos) << text;
  ASSERT_NE(left, std::string::npos) << text;
  EXPECT_LT(save, left);
  EXPECT_NE(text.find("save dialog [Unfinished Simulation and Results (*.qvx)] \"flipped.qvx\"", left),
            std::string::npos)
      << text;
  EXPECT_TRUE(holdsAStoppedRun(dir.file("flipped.qvx")));
  for (const char* shot : {"save.png", "replace.png", "left.png"}) expectNotBlank(dir.file(shot), 5);
}

// "Restart Now" in the notice of the wizard's finishing page runs the new simulation,
// without a refusal meant for commands given during a run and without asking to begin.
TEST_F(WinquivexWork, RestartNowOnTheWizardsLastPageRunsWithoutAFalseNotice) {
  ASSERT_EQ(run({kNew, "window Edit Layers", "press 1240", "window Create Sample", "menu 32859", "answer yes",
                 "press cancel", "window Edit Layers", "press 1143", "window", "type 1058 200", "press 1143",
                 "dialog-shot " + dir.file("page.png"), "press 1144", "dialog-shot " + dir.file("notice.png"),
                 "press " + std::string(kRestartNow), "wait-finished 20", "wait-pane 0 Finished",
                 "shot " + dir.file("ran.png"), "dump " + dir.file("ran.txt"), "answer no", "exit"}),
            0)
      << log();
  EXPECT_FALSE(logHas("Option not available while simulation is running!")) << log();
  EXPECT_FALSE(logHas("Begin Simulation?")) << log();
  const std::vector<std::string> ran = nodes("ran.txt");
  ASSERT_FALSE(ran.empty());
  EXPECT_EQ(ran[0], "Untitled [1.00 KeV] *");
  for (const char* shot : {"page.png", "notice.png", "ran.png"}) expectNotBlank(dir.file(shot), 5);
}

// The layer window left without a change leaves the simulation unmarked, by Done,
// Escape or its close box; Escape after a change asks, and No puts the sample back.
TEST_F(WinquivexWork, TheLayerWindowMarksOnlyAChangeAndEscapeCancels) {
  const std::string done = makeDone();
  ASSERT_EQ(run({"file " + done, kOpen, kModifySample, "window Edit Layers", "press ok", "window",
                 "dump " + dir.file("done.txt"), kModifySample, "window Edit Layers", "key escape", "window",
                 "dump " + dir.file("escape.txt"), kModifySample, "window Edit Layers", "close-dialog", "window",
                 "dump " + dir.file("closed.txt"), kModifySample, "window Edit Layers", "activate Substrate Inside",
                 "window", "type 1001 Au", "press ok", "window Edit Layers", "answer no", "key escape", "window",
                 "dump " + dir.file("dropped.txt"), kModifySample, "window Edit Layers", "activate Substrate Inside",
                 "window", "type 1001 Au", "press ok", "window Edit Layers",
                 "answer yes", "close-dialog", "window", "press ok", "dump " + dir.file("kept.txt"), "answer no",
                 "exit"}),
            0)
      << log();
  for (const char* dump : {"done.txt", "escape.txt", "closed.txt", "dropped.txt"}) {
    EXPECT_EQ(title(dump), done) << dump;
    EXPECT_TRUE(dumpLines(dir.file(dump), "dialog ").empty()) << dump;
  }
  // No question without a change; one for each change.
  const std::string question = "question [Edit Layers] Keep the changes made to the layers?: ";
  const std::string text = log();
  const std::size_t first = text.find(question);
  ASSERT_NE(first, std::string::npos) << text;
  EXPECT_EQ(text.compare(first, question.size() + 2, question + "no"), 0) << text;
  const std::size_t second = text.find(question, first + 1);
  ASSERT_NE(second, std::string::npos) << text;
  EXPECT_EQ(text.compare(second, question.size() + 3, question + "yes"), 0) << text;
  EXPECT_EQ(text.find(question, second + 1), std::string::npos) << text;
  EXPECT_EQ(title("kept.txt").rfind("*" + done, 0), 0u) << title("kept.txt");
}

// The create-sample window drops no change unasked. Left without one it closes at
// once; after one, Exit, Escape and its close box ask, No drops the change (the
// layer window then has none to keep), Yes keeps it as "Generate Mesh" does.
TEST_F(WinquivexWork, TheCreateSampleWindowAsksBeforeDroppingChanges) {
  const std::string done = makeDone();
  const std::string layers = "window Edit Layers";
  const std::string create = "window Create Sample";
  const std::string addSphere = "menu 32859";
  ASSERT_EQ(run({"file " + done, kOpen, kModifySample, layers, "press 1240", create, "press cancel", layers,
                 "press 1240", create, addSphere, "answer no", "press cancel", layers, "press 1240", create, addSphere,
                 "answer no", "key escape", layers, "press 1240", create, addSphere, "answer no", "close-dialog",
                 layers, "press ok", "window", "dump " + dir.file("dropped.txt"), kModifySample, layers, "press 1240",
                 create, addSphere, "activate Sphere_0", "window Modify Cone, Cylinder or Sphere", "type 1273 40",
                 "press ok", create, "answer yes", "press cancel", layers, "dump " + dir.file("returned.txt"),
                 "press ok", "window", "press ok", "dump " + dir.file("kept.txt"), "answer no", "exit"}),
            0)
      << log();
  EXPECT_EQ(title("dropped.txt"), done);
  EXPECT_TRUE(dumpLines(dir.file("dropped.txt"), "dialog ").empty());
  // No question without a change, one for each way out after one.
  const std::string question = "question [Create Sample] Keep the changes made to the sample?: ";
  const std::string text = log();
  std::vector<std::string> answers;
  for (std::size_t at = text.find(question); at != std::string::npos; at = text.find(question, at + 1))
    answers.push_back(text.substr(at + question.size(), text.find('\n', at) - at - question.size()));
  EXPECT_EQ(answers, (std::vector<std::string>{"no", "no", "no", "yes"})) << text;
  // Kept: the window closed on the layer window, and Done marks the simulation.
  const std::vector<std::string> open = dumpLines(dir.file("returned.txt"), "dialog ");
  EXPECT_EQ(std::count(open.begin(), open.end(), "Create Sample"), 0) << text;
  EXPECT_EQ(title("kept.txt").rfind("*" + done, 0), 0u) << title("kept.txt");
}

// In the new-simulation wizard, Escape and a page's close box cancel the wizard and
// leave no simulation behind, as its Cancel does.
TEST_F(WinquivexWork, EscapeAndTheCloseBoxCancelTheWizard) {
  ASSERT_EQ(run({kNew, "window Edit Layers", "key escape", "window", "dump " + dir.file("escape.txt"), kNew,
                 "window Edit Layers", "close-dialog", "window", "dump " + dir.file("closed.txt"), kNew,
                 "window Edit Layers", "press 1143", "window", "key escape", "dump " + dir.file("second.txt"), kNew,
                 "window Edit Layers", "press 1143", "window", "close-dialog", "dump " + dir.file("closed2.txt"),
                 kNew, "window Edit Layers", "press 1145", "window", "dump " + dir.file("cancel.txt"), "exit"}),
            0)
      << log();
  for (const char* dump : {"escape.txt", "closed.txt", "second.txt", "closed2.txt", "cancel.txt"}) {
    EXPECT_TRUE(nodes(dump).empty()) << dump;
    EXPECT_EQ(title(dump), "Quivex v3.3") << dump;
    EXPECT_TRUE(dumpLines(dir.file(dump), "dialog ").empty()) << dump;
  }
}

// After Close Simulation of the last one, the title and the status bar show that
// nothing is open; screenshots of the question and of the emptied window.
TEST_F(WinquivexWork, ClosingTheLastSimulationEmptiesTheTitleAndTheStatusBar) {
  const std::string done = makeDone();
  // The opened run already reads "Finished": the new run's end is waited for first.
  ASSERT_EQ(run({"file " + done, kOpen, kRun, "wait-finished 100", "wait-pane 0 Finished",
                 "dump " + dir.file("finished.txt"), "boxes",
                 kClose, "dialog-shot " + dir.file("question.png"), "press no", "shot " + dir.file("closed.png"),
                 "dump " + dir.file("closed.txt"), "exit"}),
            0)
      << log();
  EXPECT_EQ(title("finished.txt").rfind("*" + done, 0), 0u) << title("finished.txt");
  EXPECT_TRUE(logHas("question [Quivex v3.3] Save changes to done.qvx?\n\nThe results of its run are in no file."))
      << log();
  EXPECT_TRUE(nodes("closed.txt").empty());
  EXPECT_EQ(title("closed.txt"), "Quivex v3.3");
  EXPECT_EQ(dumpLines(dir.file("closed.txt"), "pane0 "), std::vector<std::string>{"Ready"});
  EXPECT_EQ(dumpLines(dir.file("closed.txt"), "pane5 "), std::vector<std::string>{"Progress: 0.0%"});
  for (const char* shot : {"question.png", "closed.png"}) expectNotBlank(dir.file(shot), 5);
}

// Screenshots for people: the exit question over the window, and the refusal of a
// run over the results it left alone.
TEST_F(WinquivexWork, ShotsOfTheExitQuestionAndTheRefusedRun) {
  const std::string done = makeDone(true);
  ASSERT_EQ(run({"file " + done, kOpen, "select Intensity Scans", kMicroscope,
                 "type " + std::string(kEnergyField) + " 15",
                 "press ok", "boxes", "press " + std::string(kRestartNow), "shot " + dir.file("refused.png"),
                 "dump " + dir.file("refused.txt"), "press ok", kExit, "shot " + dir.file("exit.png"),
                 "dialog-shot " + dir.file("question.png"), "press cancel", "dump " + dir.file("kept.txt"), kExit,
                 "press no"}),
            0)
      << log();
  EXPECT_EQ(dumpLines(dir.file("refused.txt"), "dialog "), std::vector<std::string>{"Error running simulation!"});
  EXPECT_FALSE(nodes("kept.txt").empty());
  for (const char* shot : {"refused.png", "exit.png", "question.png"}) expectNotBlank(dir.file(shot), 5);
}

}  // namespace
