// The GUI program under the virtual display, a user's run opened from its file g.qvx:
// every writer but the simulation's own save, pointed at g.qvx and confirmed at
// "Confirm Save As", refuses it in the console's words, once, under its own caption.
// The file keeps its bytes, the title gets no "*", and Exit ends without a question.
// Save Sample and Save Options still replace a file of their own kind, under any name.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"

namespace {

class WinquivexSimulationFileRefusal : public WinquivexRunTest {
 protected:
  // A finished line scan of three points, each listed with its distributions.
  std::string makeRun() {
    return saveExampleRun("g.qvx", false, [](simulation_data& data) {
      data.definedOptions().microscope.electronCount = 40;
      data.definedOptions().microscope.keepPointDistributions = 1;
      data.definedPositions = {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}};
    });
  }
  std::string title(const std::string& dump) {
    const std::vector<std::string> titles = dumpLines(dir.file(dump), "title ");
    return titles.empty() ? "" : titles.front();
  }
  // How often the log holds text.
  std::size_t count(const std::string& text) {
    const std::string said = log();
    std::size_t n = 0;
    for (std::size_t at = said.find(text); at != std::string::npos; at = said.find(text, at + 1)) ++n;
    return n;
  }
};

TEST_F(WinquivexSimulationFileRefusal, EveryWriterRefusesTheOpenedRunsFileAndExitAsksNothing) {
  const std::string run = makeRun();
  ASSERT_FALSE(run.empty());
  const std::string bytes = readWholeFile(run);
  // Each writer: its command, the tree node it is given on, and how it says it.
  const struct {
    const char* writer;
    const char* command;
    const char* node;
    const char* said;
  } writers[] = {
      {"Export Data, the intensity scan", "command 32959", "Intensity Scans",
       "message [Error!] Error when trying to write to a file.\n"},
      {"Export Data, the trajectories", "command 32959", "g [20.00 KeV]",
       "message [Error!] Error when trying to write to a file.\n"},
      {"Export Display", "command 32958", "Intensity Scans", "error [Error!] File not found!\n"},
      {"Save Options", "command 32922", "g [20.00 KeV]",
       "message [Save Options Error!] Error when trying to write to a file.\n"},
      {"Save Sample", "command 32923", "g [20.00 KeV]",
       "message [Save Sample Error!] Error when trying to write to a file.\n"},
      {"Save Sample and Options", "command 32924", "g [20.00 KeV]",
       "message [Save Simulation Error!] Error when trying to write to a file.\n"},
  };
  std::vector<std::string> script = {"file " + run, "command 57601", "dump " + dir.file("opened.txt")};
  for (const auto& w : writers) {
    script.push_back("select " + std::string(w.node));
    script.push_back("file " + run);
    script.push_back("answer yes");  // "Do you want to replace it?"
    script.push_back(w.command);
  }
  script.push_back("dump " + dir.file("refused.txt"));
  script.push_back("exit");
  ASSERT_EQ(runProgram(dir, script, "nosplash"), 0) << log();

  const std::string refusal =
      "cannot write \"" + run + "\": it is a simulation file (its first bytes are a simulation file's header)\n";
  for (const auto& w : writers) {
    SCOPED_TRACE(w.writer);
    EXPECT_GE(count(std::string(w.said) + refusal), 1u) << log();
  }
  // Once per writer: two Export Data, one of each other.
  EXPECT_EQ(count(refusal), std::size(writers)) << log();
  EXPECT_EQ(count("question [Confirm Save As]"), std::size(writers)) << log();
  // The trajectories' export was refused before its options dialog.
  EXPECT_EQ(count("Select exporting options"), 0u) << log();
  EXPECT_EQ(readWholeFile(run), bytes);
  EXPECT_EQ(title("opened.txt"), run);
  EXPECT_EQ(title("refused.txt"), run);
  // Exit asked nothing: no work was in no file.
  EXPECT_EQ(count("Save changes"), 0u) << log();
  EXPECT_EQ(lines(log()).back(), "script: exit") << log();
}

// Save Sample and Save Options replace their own earlier file whatever it is named (the
// dialog keeps a name as typed), told by what it holds; Save Sample still refuses a
// run's results named as a sample, and the options file. Looked at last: the third save
// of the sample shows no box, the options file's refusal does.
TEST_F(WinquivexSimulationFileRefusal, SaveSampleAndSaveOptionsReplaceTheirOwnFileWhateverItsName) {
  const std::string run = makeRun();
  ASSERT_FALSE(run.empty());
  const std::string sample = dir.file("cu.SAM");
  const std::string options = dir.file("opts.txt");
  const std::string results = dir.write("r.sam", readWholeFile(run));
  const std::vector<std::string> script = {
      "file " + run, "command 57601", "select g [20.00 KeV]",
      "file " + sample, "command 32923", "file " + sample, "answer yes", "command 32923",
      "file " + options, "command 32922", "file " + options, "answer yes", "command 32922",
      "file " + results, "answer yes", "command 32923", "file " + options, "answer yes", "command 32923",
      "boxes", "file " + sample, "command 32923", "press yes", "screen-shot " + dir.file("replaced.png"),
      "file " + options, "command 32923", "press yes", "dialog-shot " + dir.file("refused.png"), "press ok",
      "exit"};
  ASSERT_EQ(runProgram(dir, script, "nosplash"), 0) << log();

  const auto refusal = [](const std::string& path) {
    return "message [Save Sample Error!] Error when trying to write to a file.\ncannot write \"" + path +
           "\": it is a simulation file (its first bytes are a simulation file's header)\n";
  };
  // Every save but the first of each file asked before replacing it; the shown boxes
  // are written to the log too.
  EXPECT_EQ(count("question [Confirm Save As]"), 6u) << log();
  EXPECT_EQ(count("Save Options Error!"), 0u) << log();
  EXPECT_EQ(count("cannot write \"" + sample + "\""), 0u) << log();
  EXPECT_EQ(count(refusal(results)), 1u) << log();
  EXPECT_EQ(count(refusal(options)), 2u) << log();
  EXPECT_EQ(count("Save Sample Error!"), 3u) << log();
  EXPECT_EQ(readWholeFile(results), readWholeFile(run));
  // Each file holds what its save wrote.
  quivex_simulator simulator(&ui, false);
  SimulatorFactory<quivex_simulator> factory(simulator);
  quivex_sample read;
  simulation_options readOptions;
  EXPECT_NO_THROW(quivex_simulator_rw(factory).loadSampleFile(sample, read));
  EXPECT_NO_THROW(quivex_simulator_rw(factory).loadOptionsFile(options, readOptions));
  EXPECT_THROW(quivex_simulator_rw(factory).loadSampleFile(options, read), quivex_error);
  expectNotBlank(dir.file("replaced.png"));
  expectNotBlank(dir.file("refused.png"), 5);
}

}  // namespace
