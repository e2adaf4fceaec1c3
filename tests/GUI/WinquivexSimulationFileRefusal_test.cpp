// The GUI program under the virtual display, a user's run opened from its file g.qvx:
// every writer but the simulation's own save, pointed at g.qvx and confirmed at
// "Confirm Save As", refuses it in the console's words, once, under its own caption.
// The file keeps its bytes, the title gets no "*", and Exit ends without a question.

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

}  // namespace
