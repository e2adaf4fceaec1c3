// EXPORT INTENSITY and DATA_ANALYSE run by the executer over its entries: the
// files each entry's tags name, and the simulation's own file name in the results.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <sstream>

#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptExecuter.h"
#include "Script/QuivexScriptSyntax.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "support/ErrorCode.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

ThreadableItemInterfaceCreator& plainCreator() {
  static ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
  return creator;
}

class ExecuterExport : public ::testing::Test {
 protected:
  void SetUp() override { clearTestSettings(); }

  // An entry loaded from `path` whose simulation ran a line scan along x with
  // the given backscattered counts (of 100 electrons each).
  simulation_& addEntry(const std::string& path, const std::vector<int>& counts) {
    simulations_.emplace_back(newSimulationHandle(nullptr, &plainCreator()));
    simulation_& sim = *simulations_.back();
    sim.setFileName(path);
    for (std::size_t i = 0; i < counts.size(); ++i) {
      auto* point = new scan_point(5.0 * static_cast<double>(i), 0, 0, &sim.data());
      point->state = ScanPointDone;
      point->electronsDone = 100;
      point->results.backscatteredCount = counts[i];
      sim.addScanPoint(point);
    }
    executer_.entries().emplace_back(&sim, path);
    return sim;
  }

  void run(const std::string& script) {
    std::ostringstream messages;
    QuivexScriptSyntaxResult syntax = parseScriptText(script, consoleScriptNameTables(), messages);
    ASSERT_TRUE(syntax.parsed) << messages.str();
    for (const QuivexScriptCommand& command : syntax.commands)
      std::visit([this](const auto& record) { executer_(record); }, command);
  }

  TempDir folder_;
  std::vector<std::unique_ptr<simulation_>> simulations_;
  QuivexScriptExecuter executer_{nullptr};
};

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST_F(ExecuterExport, ExportAndAnalyseEveryEntry) {
  const std::vector<int> edge = {10, 11, 10, 9, 10, 11, 10, 20, 40, 60, 61, 60, 59, 60, 61, 60};
  addEntry(folder_.file("a.sim"), edge);
  simulation_& saved = addEntry(folder_.file("b.sim"), edge);
  // SIM to ".qvx" renames the simulation; the entry keeps the loaded path.
  saved.setFileName(folder_.file("run one/b_run.qvx"));

  run("EXPORT INTENSITY BACKSCAT \"$(sim_path)/$(sim_name)_be.txt\";"
      "EXPORT INTENSITY BACKSCAT DATA_ANALYSE \"$(sim_path)/$(sim_name)_an.txt\";"
      "DATA_ANALYSE BACKSCAT \"$(sim_path)/table.txt\";");

  for (const char* name : {"a", "b"}) {
    const std::string table = readWholeFile(folder_.file(std::string(name) + "_be.txt"));
    EXPECT_EQ(lineCount(table), 1 + edge.size()) << name;
    EXPECT_EQ(table.substr(0, table.find('\n')), "Pos X\tPos Y\tPos Z\tBE");
    EXPECT_NE(table.find("\n35\t0\t0\t20\n"), std::string::npos) << "raw counts";
    EXPECT_EQ(lineCount(readWholeFile(folder_.file(std::string(name) + "_an.txt"))), 1 + edge.size() + 12) << name;
  }
  EXPECT_NE(readWholeFile(folder_.file("b_an.txt")).find("sim name:\t" + folder_.file("run one/b_run.qvx") + "\n"),
            std::string::npos);

  const std::string table = readWholeFile(folder_.file("table.txt"));
  ASSERT_EQ(lineCount(table), 3u);
  std::istringstream rows(table);
  std::string header, a, b;
  std::getline(rows, header);
  std::getline(rows, a);
  std::getline(rows, b);
  EXPECT_EQ(a.substr(0, a.find('\t')), folder_.file("a.sim"));
  EXPECT_EQ(b.substr(0, b.find('\t')), folder_.file("run one/b_run.qvx"));
  // Same profile, same results.
  EXPECT_EQ(a.substr(a.find('\t')), b.substr(b.find('\t')));
}

// Every entry's file is checked before the first is written: a folder that is missing
// for the second entry leaves the first entry's file unwritten too.
TEST_F(ExecuterExport, EveryEntrysFileIsCheckedBeforeAnyIsWritten) {
  const std::vector<int> edge = {10, 10, 10, 40, 60, 60, 60};
  addEntry(folder_.file("a.sim"), edge);
  addEntry(folder_.file("b.sim"), edge);
  std::filesystem::create_directory(folder_.file("d_a"));
  for (const char* command : {"EXPORT INTENSITY BACKSCAT", "EXPORT INTENSITY BACKSCAT DATA_ANALYSE",
                              "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF"}) {
    SCOPED_TRACE(command);
    try {
      run(std::string(command) + " \"$(sim_path)/d_$(sim_name)/t.txt\";");
      ADD_FAILURE() << "no error";
    } catch (const quivex_error& e) {
      EXPECT_EQ(e.code, ErrorFileWrite);
      EXPECT_EQ(e.detail, "EXPORT INTENSITY: cannot write \"" + folder_.file("d_b/t.txt") + "\": the folder \"" +
                              folder_.file("d_b") + "\" does not exist");
    }
    EXPECT_FALSE(std::filesystem::exists(folder_.file("d_a/t.txt")));
  }
}

// A simulation never run (no scan point, or none calculated) holds nothing to export:
// each command that would write refuses it, naming it, before any file is touched.
TEST_F(ExecuterExport, ASimulationWithoutResultsIsNotExported) {
  addEntry(folder_.file("ran.qvx"), {1, 5, 1});
  simulation_& unrun = addEntry(folder_.file("unrun.sim"), {});
  for (int i = 0; i < 3; ++i) unrun.addScanPoint(new scan_point(5.0 * i, 0, 0, &unrun.data()));
  addEntry(folder_.file("empty.sim"), {});
  folder_.write("unrun.txt", "old");
  for (const char* command : {"EXPORT INTENSITY SECONDARY", "EXPORT INTENSITY BACKSCAT DATA_ANALYSE",
                              "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF", "DATA_ANALYSE BACKSCAT"}) {
    const std::string script = std::string(command) + " \"" + folder_.path() + "/$(sim_name).txt\";";
    try {
      run(script);
      ADD_FAILURE() << script << ": no error";
    } catch (const QuivexScriptError& e) {
      const std::string name = std::string(command).substr(0, std::string(command).find(' ', 7));
      EXPECT_EQ(std::string(e.what()),
                name + ": the simulation of \"" + folder_.file("unrun.sim") +
                    "\" holds no results to export: none of its scan points has run (a SIM before the export runs "
                    "them)")
          << script;
    }
  }
  // TIFF alone writes nothing, and refuses nothing.
  EXPECT_NO_THROW(run("EXPORT INTENSITY ENERGY TIFF \"" + folder_.path() + "/$(sim_name).txt\";"));
  EXPECT_EQ(readWholeFile(folder_.file("unrun.txt")), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.path()), std::filesystem::directory_iterator()),
            1);
}
