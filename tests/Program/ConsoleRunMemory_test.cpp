// The console's SIM against the memory its runs take: kept trajectories take about what
// their estimate said, a run that cannot fit is refused before anything runs, the
// entries of one SIM count the results those before them keep, trajectories are kept
// only within the room judged for them, and a run whose worker runs out of memory all
// the same ends, saves what it computed and says why.
// The room a run is judged against is set through QUIVEX_MEMORY_ROOM_FOR_TESTING, so
// that the answers do not depend on the machine.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "ConsoleRun.h"
#include "Options/OptionsRuntime.h"
#include "SimulationFiles.h"
#include "Simulation/SimulationMemory.h"
#include "Simulation/scan_point.h"

namespace {

using console_test::Simulations;
using console_test::writeBaseSimulation;
namespace fs = std::filesystem;

constexpr long long kMB = 1024 * 1024;

void keepEveryTrajectory(const ConsoleRun& console) {
  OptionsRuntime runtime;
  runtime.keepTrajectoriesMode = KeepAll;
  ASSERT_EQ(runtime.writeFile(console.programFolder().file("Settings/Runtime_Settings_Defaults.dat")).code, ErrorNone);
}

std::string roomForTesting(long long bytes) {
  return "QUIVEX_MEMORY_ROOM_FOR_TESTING=" + std::to_string(bytes) + " ";
}

// The trajectories the run saved in file kept, over its points.
std::size_t keptTrajectories(const std::string& file) {
  Simulations read;
  read.read(file);
  std::size_t kept = 0;
  for (simulation_* simulation : read.list)
    simulation->forEachScanPointUnlocked([&kept](scan_point& point) { kept += point.keptTrajectories.size(); });
  return kept;
}

// Every trajectory of the bulk copper example kept, with its default models: the bytes
// they take after the run against their estimate before it, over the energies a
// microscope uses.
TEST(ConsoleRunMemory, KeptTrajectoriesTakeAboutWhatTheirEstimateSaidBeforeTheRun) {
  const std::string example = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";
  if (!fs::exists(example) || !fs::is_directory(std::string(QUIVEX_TEST_PROGRAM_DIR) + "/Tabulated"))
    GTEST_SKIP() << "the examples and their physical data were not built";
  for (const char* energy : {"2", "5", "20", "50"}) {
    SCOPED_TRACE(std::string(energy) + " keV");
    ConsoleRun console;
    keepEveryTrajectory(console);
    const ConsoleResult result = console.runScript("LOAD " + example + "; SET ENERGY " + energy +
                                                   "; SET Trajectories_Number 200; SIM out.qvx;");
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    Simulations read;
    read.read(console.file("out.qvx"));
    ASSERT_EQ(read.list.size(), 1u);
    double kept = 0.0;
    read.list[0]->forEachScanPointUnlocked([&kept](scan_point& point) {
      for (const electron_trajectory* trajectory : point.keptTrajectories)
        kept += static_cast<double>(keptTrajectoryBytes(*trajectory));
    });
    OptionsRuntime runtime;
    runtime.keepTrajectoriesMode = KeepAll;
    const RunMemoryEstimate estimate = estimateRunBytes(*read.list[0], runtime, false);
    EXPECT_EQ(estimate.trajectories, 200.0);
    EXPECT_NEAR(estimate.trajectoryBytes, kept, 0.15 * kept);
  }
}

// A run whose kept trajectories or matrices cannot fit even at the least they take is
// refused with its counts, the memory and what to change; nothing runs (a run of a
// billion electrons went on for hours, keeping every trajectory until the memory ran
// out).
TEST(ConsoleRunMemory, ARunThatCannotFitIsRefusedBeforeAnythingRuns) {
  const struct {
    const char* name;
    int points;
    int electrons;
    int cells;  // along each side of the energy grid, kept for each point
    std::string refusal;
  } cases[] = {
      {"a billion trajectories", 1, 1000000000, 50,
       "The run would need at least 2[0-9][0-9]\\.[0-9] GB of memory: 1 scan point\\(s\\) of 1000000000 "
       "electron\\(s\\), keeping 1000000000 trajectories of at least 2 points each \\(2[0-9][0-9]\\.[0-9] GB; about "
       "[0-9]+\\.[0-9] GB at the 96 points a 5 keV electron makes in a bulk sample\\), with [0-9]+ MB for the "
       "other results and the calculations; 1\\.0 GB are available\\. Keep fewer trajectories or run fewer "
       "electrons\\."},
      {"ten points keeping 200^3 cells each", 10, 1, 200,
       "The run would need at least 1\\.[0-9] GB of memory: 10 scan point\\(s\\) of 1 electron\\(s\\), keeping 10 "
       "trajectories of at least 2 points each \\([0-9]+ KB; about [0-9]+ KB at the 96 points a 5 keV electron "
       "makes in a bulk sample\\), with 1\\.[0-9] GB for the other results and the calculations; 1\\.0 GB are "
       "available\\. Use fewer scan points or energy-grid divisions, or keep fewer distributions per point\\."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun console;
    keepEveryTrajectory(console);
    writeBaseSimulation(console.file("base.sim"), [&c](simulation_options& options) {
      options.microscope.electronCount = c.electrons;
      options.microscope.keepPointDistributions = 1;
      for (int32_t& n : options.distributions.cartesianDivisions) n = c.cells;
    });
    std::string points;
    for (int i = 0; i < c.points; ++i) points += "ADD_SCANPOINT " + std::to_string(i) + " 0 -100; ";
    // A run that is not refused would go on for hours.
    console.setEnvironment(roomForTesting(1024 * kMB) + "timeout 120 ");
    const ConsoleResult result = console.runScript("LOAD ./base.sim; " + points + "SIM out.qvx;");
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_TRUE(std::regex_match(result.out, std::regex("Memory allocation failed: there is not enough memory on your "
                                                        "system\\.\n" + c.refusal + "\n")))
        << result.out;
    EXPECT_FALSE(fs::exists(console.file("out.qvx")));
    EXPECT_EQ(console.log().find("Worker threads requested"), std::string::npos) << "a run was started";
  }
}

// Two copies whose runs each keep about 160 MB (the simulation's and one point's
// matrices over 5 million cells): SIM keeps the first's results while the second runs,
// and 300 MB do not hold both, so neither runs; SIM DELETE frees each after its save,
// and both run.
TEST(ConsoleRunMemory, TheEntriesOfOneSimCountTheResultsTheRunsBeforeThemKeep) {
  const struct {
    const char* sim;
    int status;
    std::string out;
  } cases[] = {
      {"SIM out_$(ranged_value1).qvx;", 1,
       "Memory allocation failed: there is not enough memory on your system\\.\n"
       "The run of \"out_6\\.qvx\" would need at least 38[0-9] MB of memory: 1 scan point\\(s\\) of 1 "
       "electron\\(s\\), keeping 1 trajectories of at least 2 points each \\([0-9]+ bytes; about [0-9]+ KB at the "
       "[0-9]+ points a 6 keV electron makes in a bulk sample\\), with 22[0-9] MB for the other results and the "
       "calculations, besides 15[0-9] MB for the results of the runs before it; 300 MB are available\\. Use fewer "
       "scan points or energy-grid divisions, or keep fewer distributions per point\\.\n"},
      {"SIM DELETE out_$(ranged_value1).qvx;", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sim);
    ConsoleRun console;
    keepEveryTrajectory(console);
    writeBaseSimulation(console.file("base.sim"), [](simulation_options& options) {
      options.microscope.electronCount = 1;
      options.microscope.keepPointDistributions = 1;
      options.distributions.cartesianDivisions[0] = 200;
      options.distributions.cartesianDivisions[1] = 200;
      options.distributions.cartesianDivisions[2] = 125;
    });
    console.setEnvironment(roomForTesting(300 * kMB));
    const ConsoleResult result =
        console.runScript(std::string("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; RANGE ENERGY 5 6 1; ") + c.sim);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_TRUE(std::regex_match(result.out, std::regex(c.out))) << result.out;
    EXPECT_EQ(fs::exists(console.file("out_5.qvx")), c.status == 0);
    EXPECT_EQ(fs::exists(console.file("out_6.qvx")), c.status == 0);
  }
}

// Every trajectory of 2000 electrons kept, in a room that holds about 1000 of them:
// the run keeps the first ones until their room is full, computes everything else, and
// says how many it kept on standard error.
TEST(ConsoleRunMemory, ARunKeepsTrajectoriesOnlyWithinTheRoomJudgedForThem) {
  ConsoleRun console;
  keepEveryTrajectory(console);
  writeBaseSimulation(console.file("base.sim"),
                      [](simulation_options& options) { options.microscope.electronCount = 2000; });
  console.setEnvironment(roomForTesting(24 * kMB));
  const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  std::smatch said;
  ASSERT_TRUE(std::regex_match(result.err, said,
                               std::regex("\"out\\.qvx\": The trajectories kept filled the 1[0-9] MB of memory left "
                                          "for them when the run started: ([0-9]+) were kept, ([0-9]+) more were "
                                          "not; the results count every electron\\.\n")))
      << result.err;
  const std::size_t kept = std::stoul(said[1]);
  EXPECT_EQ(kept + std::stoul(said[2]), 2000u);
  EXPECT_GT(kept, 500u);
  EXPECT_EQ(keptTrajectories(console.file("out.qvx")), kept);
}

// Given more room than the process has (its address space limited to 1.5 GB), a run
// keeping every trajectory of ten million electrons runs out of memory in its worker.
// The point's trajectories go at once, so the run still ends, saves and says why; it
// used to keep them, and the process, without memory, never ended the run.
TEST(ConsoleRunMemory, ARunWhoseWorkerRunsOutOfMemoryEndsAndSaysWhy) {
  if (!runsUnderAddressSpaceLimits()) GTEST_SKIP() << "a sanitizer build cannot run under prlimit --as";
  ConsoleRun console;
  keepEveryTrajectory(console);
  writeBaseSimulation(console.file("base.sim"),
                      [](simulation_options& options) { options.microscope.electronCount = 10000000; });
  console.setEnvironment(roomForTesting(1024 * 1024 * kMB) + "timeout 120 prlimit --as=1500000000 ");
  const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;");
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_EQ(result.out, "1 of 1 scan point(s) could not be calculated: there is not enough memory\n"
                        "The points that were calculated are saved in \"out.qvx\".\n")
      << result.err;
  EXPECT_EQ(keptTrajectories(console.file("out.qvx")), 0u);
}

}  // namespace

// The swapping console whose swap folder could not be made (its "temp" and the user's
// cache folder are files) keeps its points in memory: SIM and RANGE judge its runs as
// the console that never swaps does, and refuse what cannot fit before anything runs.
// They were judged as if the points went to swap files, and ran out of memory.
TEST(ConsoleRunMemory, TheSwappingConsoleWithoutItsSwapFolderJudgesAsTheOneInMemory) {
  const struct {
    const char* name;
    const char* script;
  } cases[] = {
      {"SIM", "LOAD ./base.sim; ADD_SCANPOINTS; SIM out.qvx;"},
      {"RANGE", "LOAD ./base.sim; ADD_SCANPOINTS; RANGE ENERGY 5 8 1; SIM out_$(ranged_value1).qvx;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string points;
    for (int i = 0; i < 10; ++i) points += "ADD_SCANPOINT " + std::to_string(i) + " 0 -100; ";
    std::string script = c.script;
    script.replace(script.find("ADD_SCANPOINTS; "), 16, points);
    ConsoleResult results[2];
    for (bool swapping : {false, true}) {
      ConsoleRun console;
      writeBaseSimulation(console.file("base.sim"), [](simulation_options& options) {
        options.microscope.electronCount = 1;
        options.microscope.keepPointDistributions = 1;
        for (int32_t& n : options.distributions.cartesianDivisions) n = 200;
      });
      console.write("temp", "a file where the folder should be");
      fs::copy_file(console.file("temp"), console.programFolder().file("temp"));
      console.setEnvironment(roomForTesting(1024 * kMB) + "XDG_CACHE_HOME='" + console.file("temp") +
                             "' timeout 120 ");
      results[swapping] = console.runScript(script, swapping);
      EXPECT_EQ(results[swapping].status, 1) << results[swapping].out << results[swapping].err;
      EXPECT_EQ(console.log(swapping).find("Worker threads requested"), std::string::npos) << "a run was started";
    }
    EXPECT_NE(results[0].out.find(" would need "), std::string::npos) << results[0].out;
    EXPECT_EQ(results[1].out, results[0].out);
  }
}

// A run whose swap files cannot fit on the disk of its swap folder, besides what the swap
// manager keeps in memory (at most 1 GB), is refused before anything runs, naming both
// figures: 529 points keeping 215^3 cells each write about 78 GB.
TEST(ConsoleRunMemory, ARunWhoseSwapFilesCannotFitOnTheSwapDiskIsRefused) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"), [](simulation_options& options) {
    options.microscope.electronCount = 1;
    options.microscope.keepPointDistributions = 1;
    for (int32_t& n : options.distributions.cartesianDivisions) n = 215;
  });
  {
    std::ofstream points(console.file("points.txt"));
    for (int i = 0; i < 529; ++i) points << (i % 23) << ' ' << (i / 23) << " 0\n";
  }
  console.setEnvironment(roomForTesting(1024 * 1024 * kMB) + "QUIVEX_SWAP_FOLDER_ROOM_FOR_TESTING=" +
                         std::to_string(20 * 1024 * kMB) + " timeout 120 ");
  const ConsoleResult result = console.runScript("LOAD ./base.sim; IMPORT_SCANPOINTS points.txt; SIM out.qvx;", true);
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_TRUE(std::regex_match(
      result.out,
      std::regex("Error when trying to write to a file\\.\n"
                 "The run would need at least 7[6-8]\\.[0-9] GB of room for its swap files in " +
                 console.programFolder().file("temp") +
                 "/temp_0: 529 scan point\\(s\\) of 1 electron\\(s\\) keeping 7[7-8]\\.[0-9] GB of energy matrices "
                 "and detector angles; at most [0-9.]+ [MG]B of them stay in memory, and 20\\.0 GB are free on that "
                 "disk\\. Use fewer scan points or energy-grid divisions, keep fewer distributions per point, or "
                 "make room on that disk\\.\n")))
      << result.out;
  EXPECT_FALSE(fs::exists(console.file("out.qvx")));
  EXPECT_EQ(console.log(true).find("Worker threads requested"), std::string::npos) << "a run was started";
}
