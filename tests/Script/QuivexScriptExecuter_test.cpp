// The executer's option and scan-point commands over several entries: only the
// in-force copies change, every entry in order, and a failing entry keeps what
// it had.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "Script/QuivexScriptError.h"
#include "Script/QuivexScriptExecuter.h"
#include "Script/QuivexScriptSyntax.h"
#include "Script/ScanPointFile.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/simulation_.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

// The name is never read below; binding it at static initialisation makes useTestProgramDirectory
// run before any test in this file.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// A function-local static, built on the first call and then shared by every simulation the fixture
// makes, so every entry gets the same creator.
ThreadableItemInterfaceCreator& plainCreator() {
  static ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
  return creator;
}

// Members are destroyed in reverse order: executer_ goes first, so its entries, which hold raw
// pointers into simulations_, never outlive the simulations they point to.
class ExecuterTest : public ::testing::Test {
 protected:
  // Entries named a.sim, b.sim, ... over simulations kept in memory.
  void addEntries(int count) {
    // Entry i is named by the letter 'a' + i, so index 1 gives "b.sim"; every file sits in the
    // fixture's temporary folder.
    for (int i = 0; i < count; ++i) {
      // The simulation is pushed before its entry so that back().get() names the one just made.
      // The unique_ptr keeps each simulation at a fixed address when the vector grows.
      simulations_.emplace_back(newSimulationHandle(nullptr, &plainCreator()));
      executer_.entries().emplace_back(simulations_.back().get(),
                                       folder_.file(std::string(1, static_cast<char>('a' + i)) + ".sim"));
    }
  }

  // Parses the script and carries its commands out in order.
  void run(const std::string& script) {
    std::ostringstream messages;
    // ASSERT_TRUE returns from run only, and the parser's messages are shown with the failure.
    QuivexScriptSyntaxResult syntax = parseScriptText(script, consoleScriptNameTables(), messages);
    ASSERT_TRUE(syntax.parsed) << messages.str();
    // std::visit hands the executer the concrete record type. An exception from one command skips
    // the commands after it and reaches the test.
    for (const QuivexScriptCommand& command : syntax.commands)
      std::visit([this](const auto& record) { executer_(record); }, command);
  }

  simulation_data& data(int i) { return simulations_[i]->data(); }

  TempDir folder_;
  std::vector<std::unique_ptr<simulation_>> simulations_;
  QuivexScriptExecuter executer_{nullptr};
};

}  // namespace

// Only the in-force copies change, so the defined energy read before the script must still hold
// afterwards.
TEST_F(ExecuterTest, SetChangesTheInForceOptionsOfEveryEntryOnly) {
  addEntries(2);
  const double definedEnergy = data(0).definedOptions().microscope.beamEnergy;
  run("SET ENERGY 20; SET Trajectories_Number 2.9; SET scanPtDist 0.1;");
  for (int i = 0; i < 2; ++i) {
    // Trajectories_Number 2.9 is stored as 2 in an int field. scanPtDist is compared with 0.1f
    // because the stored value is a float.
    EXPECT_EQ(data(i).inForceOptions().microscope.beamEnergy, 20.0);
    EXPECT_EQ(data(i).inForceOptions().microscope.electronCount, 2);
    EXPECT_EQ(data(i).inForceOptions().microscope.scanPointSpacing, 0.1f);
    EXPECT_EQ(data(i).definedOptions().microscope.beamEnergy, definedEnergy);
  }
  // A value an int field cannot hold, or one no run can use, stops at the first
  // entry and changes nothing.
  for (const char* refused : {"SET FRan 1e12;", "SET FRan 4;"}) {
    // After each refused value, entry a's in-force generator still equals its defined one.
    EXPECT_THROW(run(refused), QuivexScriptError) << refused;
    EXPECT_EQ(data(0).inForceOptions().physicModel.randomNumberGenerator,
              data(0).definedOptions().physicModel.randomNumberGenerator);
  }
}

TEST_F(ExecuterTest, ScanPointCommandsAppendAndEraseInForcePositions) {
  addEntries(2);
  // This defined position must survive both the adds and the erase, because these commands act on
  // inForcePositions alone.
  data(1).definedPositions.push_back({9, 9, 9});
  run("ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 1 -2 3;");
  const ScanPositions expected = {{0, 0, 0}, {0, 0, 0}, {1, -2, 3}};
  EXPECT_EQ(data(0).inForcePositions, expected);
  EXPECT_EQ(data(1).inForcePositions, expected);
  run("ERASE_ALL_SCANPOINTS;");
  EXPECT_TRUE(data(0).inForcePositions.empty());
  EXPECT_TRUE(data(1).inForcePositions.empty());
  EXPECT_EQ(data(1).definedPositions.size(), 1u);
}

// An added position counts against the same ceiling as imported ones; a refusal
// adds to no entry.
TEST_F(ExecuterTest, AddScanPointStopsAtTheMostPositionsASimulationMayHold) {
  addEntries(2);
  // The list is filled to one below the ceiling, so the first add reaches exactly
  // kMostScanPositions and the second would make 10000001.
  data(0).inForcePositions.resize(kMostScanPositions - 1);
  run("ADD_SCANPOINT 1 2 3;");
  EXPECT_EQ(data(0).inForcePositions.size(), kMostScanPositions);
  try {
    run("ADD_SCANPOINT 4 5 6;");
    FAIL() << "the position beyond the ceiling was added";
  } catch (const QuivexScriptError& error) {
    EXPECT_EQ(std::string(error.what()), "ADD_SCANPOINT: the simulation of \"" + folder_.file("a.sim") +
                                             "\" would hold 10000001 scan points, more than the 10000000 a "
                                             "simulation may hold");
  }
  EXPECT_EQ(data(0).inForcePositions.size(), kMostScanPositions);
  // Entry b got only the first add: the second was refused at entry a and reached no later entry.
  EXPECT_EQ(data(1).inForcePositions, (ScanPositions{{1, 2, 3}}));
}

TEST_F(ExecuterTest, ImportReadsTheFileOfEachEntryAndAFailureKeepsThatEntrysPositions) {
  addEntries(3);
  // Each entry starts with a marker point, so the results show that an import appends rather than
  // replaces.
  for (int i = 0; i < 3; ++i) data(i).inForcePositions.push_back({-1, -1, -1});
  // These files check CRLF line ends and the number forms .5, 5. and an exponent.
  folder_.write("a.txt", "1 2 3\r\n4 5 6\r\n");
  folder_.write("b.txt", "-1.5e2 .5 5.\n");
  // c.txt is missing.
  try {
    // Each entry's own sim_path and sim_name give a.txt, b.txt and c.txt. Entries a and b are
    // imported before c fails.
    run("IMPORT_SCANPOINTS \"$(sim_path)/$(sim_name).txt\";");
    FAIL() << "the missing file was not reported";
  } catch (const QuivexScriptError& error) {
    EXPECT_EQ(std::string(error.what()),
              "cannot open the scan-point file \"" + folder_.file("c.txt") + "\": No such file or directory");
  }
  EXPECT_EQ(data(0).inForcePositions, (ScanPositions{{-1, -1, -1}, {1, 2, 3}, {4, 5, 6}}));
  EXPECT_EQ(data(1).inForcePositions, (ScanPositions{{-1, -1, -1}, {-150, 0.5, 5}}));
  EXPECT_EQ(data(2).inForcePositions, (ScanPositions{{-1, -1, -1}}));

  // A folder is not a scan-point file; a file cut short leaves the positions too.
  std::filesystem::create_directory(folder_.file("c.txt"));
  // c.txt now exists as a directory, and opening it as a file must still fail.
  EXPECT_THROW(run("IMPORT_SCANPOINTS $(sim_path)/c.txt;"), QuivexScriptError);
  folder_.write("d.txt", "1 2 3 4 5");
  // Stdout is captured to check that the failed import prints nothing there. d.txt holds one whole
  // point followed by the pair "4 5".
  testing::internal::CaptureStdout();
  try {
    run("IMPORT_SCANPOINTS $(sim_path)/d.txt;");
    ADD_FAILURE() << "no error";
  } catch (const QuivexScriptError& error) {
    EXPECT_EQ(error.what(), folder_.file("d.txt") + " line 1: the scan point \"4 5\" has only 2 of its 3 numbers");
  }
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  // Entry a keeps its marker plus the two points from a.txt, despite both later failures.
  EXPECT_EQ(data(0).inForcePositions.size(), 3u);
}
