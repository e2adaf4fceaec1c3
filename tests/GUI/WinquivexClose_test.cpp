// Closing a simulation in the GUI program: its points and their swap files are deleted
// while the window goes on answering, and the memory they took goes back to the system.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"

namespace {

class WinquivexClose : public WinquivexRunTest {
 protected:
  // The example with points in a row, each keeping its deposited energy on a grid of
  // cells^3, saved (not run) as name.
  std::string scan(const std::string& name, int points, int cells) {
    return saveExampleSimulation(name, [points, cells](simulation_data& data) {
      simulation_options& options = data.definedOptions();
      options.microscope.electronCount = 50;
      options.microscope.keepPointDistributions = 1;
      OptionsDistributions& grid = options.distributions;
      grid.energyByPositionEnabled = 1;
      grid.energyGridLayout = GridCartesian;
      for (int axis = 0; axis < 3; ++axis) {
        grid.cartesianDivisions[axis] = cells;
        grid.cartesianSize[axis] = 1600.0;
      }
      grid.gridCentre[2] = 800.0;
      data.definedPositions.clear();
      for (int i = 0; i < points; ++i) data.definedPositions.push_back({10.0 * i, 0.0, 0.0});
    });
  }
  std::string dumped(const std::string& dump, const std::string& what) {
    const std::vector<std::string> found = dumpLines(dir.file(dump), what + " ");
    return found.empty() ? std::string() : found.front();
  }
  std::int64_t memory(const std::string& dump) {
    const std::string bytes = dumped(dump, "memory");
    return bytes.empty() ? -1 : std::stoll(bytes);
  }
};

// Every point written to its swap file, and the removal of each held up until the script
// lets it go, as a slow disk deletes large files: meanwhile the simulation has left the
// tree, the window is drawn and a command answers. The close used to keep the window
// still until the last swap file was dealt with (36 s for 2.9 GB).
TEST_F(WinquivexClose, TheWindowAnswersWhileAClosedSimulationsSwappedPointsAreDeleted) {
  const std::string sim = scan("scan.sim", 3, 32);
  const std::string gate = dir.file("removals-may-go");
  ASSERT_EQ(runProgram(dir,
                       {"file " + sim, "command 57601", "select scan [0.00 KeV]", "command 32774", "wait-finished 60",
                        "dump " + dir.file("ran.txt"), "answer no", "command 32941",
                        "dump " + dir.file("closing.txt"), "shot " + dir.file("closing.png"), "command 57664",
                        "dump " + gate, "wait-deleted 30", "dump " + dir.file("closed.txt"), "exit"},
                       "nosplash", "1280x1024x24", false, kScriptTimeLimit,
                       "env QUIVEX_SWAP_DISK_ROOM_FOR_TESTING=1000000000000 QUIVEX_SWAP_REMOVAL_WAITS_FOR_TESTING=" +
                           gate),
            0)
      << log();
  EXPECT_FALSE(dumpLines(dir.file("ran.txt"), "node ").empty());
  // Closed, and still being deleted: nothing of it left in the tree.
  EXPECT_EQ(dumped("closing.txt", "deleting"), "1");
  EXPECT_EQ(dumpLines(dir.file("closing.txt"), "node "), std::vector<std::string>{});
  expectNotBlank(dir.file("closing.png"));
  // "About" answered before the removals could go on.
  const std::string text = log();
  const std::size_t about = text.find("message [About winquivex] Quivex v3.3");
  ASSERT_NE(about, std::string::npos) << text;
  EXPECT_LT(about, text.find("script: dump " + gate)) << text;
  EXPECT_EQ(dumped("closed.txt", "deleting"), "0");
}

// Two points keeping 215^3 cells each, one shown as the energy display: once the
// simulation is closed the program holds about what it held with the simulation just
// opened, not the hundreds of megabytes the run and the display took. Blocks freed
// between others stayed in the process (the display's alone, 140 MB).
TEST_F(WinquivexClose, ClosingASimulationGivesItsMemoryBack) {
  const std::string sim = scan("grid.sim", 2, 215);
  ASSERT_EQ(runProgram(dir, {"file " + sim, "command 57601", "select grid [0.00 KeV]", "dump " + dir.file("opened.txt"),
                             "command 32774", "wait-finished 100", "select Energy by Position",
                             "shot " + dir.file("shown.png"), "dump " + dir.file("shown.txt"), "answer no",
                             "command 32941", "wait-deleted 30", "dump " + dir.file("closed.txt"), "exit"},
                       "nosplash"),
            0)
      << log();
  const std::int64_t opened = memory("opened.txt"), shown = memory("shown.txt"), closed = memory("closed.txt");
  ASSERT_GT(opened, 0);
  // The run and the display took hundreds of megabytes (2 x 215^3 cells of 8 bytes are
  // 159 MB).
  ASSERT_GT(shown - opened, 300000000) << opened << " then " << shown;
  EXPECT_EQ(dumped("closed.txt", "deleting"), "0");
  EXPECT_LT(closed - opened, 64000000) << "opened " << opened << ", shown " << shown << ", closed " << closed;
  expectNotBlank(dir.file("shown.png"));
}

}  // namespace
