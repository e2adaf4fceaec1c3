// The console program on simulation files: LOAD of files and folders, SIM saving
// results and settings, tags evaluated per entry, and errors that abandon the
// script.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "ConsoleRun.h"
#include "Options/OptionsRuntime.h"
#include "Platform/Platform.h"
#include "SimulationFiles.h"
#include "Simulation/SwapFolder.h"
#include "Simulation/scan_point.h"
#include "support/TestProgramDir.h"
#include "support/FolderEntries.h"

static const std::string& kProgramDir = useTestProgramDirectory();

using namespace console_test;
namespace fs = std::filesystem;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// An entry of that level, from that function, holding the text.
bool logHolds(const std::string& log, int level, const std::string& function, const std::string& text) {
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);)
    if (contains(line, "[s_" + std::to_string(level) + "]") && contains(line, function) && contains(line, text))
      return true;
  return false;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Whether the file is there within a minute (a sanitizer's build under load is slow).
bool appears(const std::string& path) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(path)) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Scripts "script<n>.txt" that each run the base simulation and save it as "out<n>.qvx";
// the first has six scan points, the others one.
void writeSwapRunScripts(const ConsoleRun& console, int count) {
  writeBaseSimulation(console.file("base.sim"));
  for (int n = 0; n < count; ++n) {
    std::string script = "LOAD ./base.sim;";
    for (int point = 0; point < (n == 0 ? 6 : 1); ++point)
      script += " ADD_SCANPOINT " + std::to_string(10 * point) + " 0 -100;";
    console.write("script" + std::to_string(n) + ".txt", script + " SIM out" + std::to_string(n) + ".qvx;");
  }
}

// Starts the swapping console on "script0.txt" and returns once it has saved, with its
// end (and its swap folder) held until the file "gate" appears: ten seconds at most for
// each of its six points.
pid_t startHeldSwapRun(ConsoleRun& console) {
  console.setEnvironment("QUIVEX_SWAP_REMOVAL_WAITS_FOR_TESTING='" + console.file("gate") + "' ");
  const pid_t pid = console.start({"script0.txt"}, true, "0");
  console.setEnvironment("");
  EXPECT_TRUE(appears(console.file("out0.qvx")));
  return pid;
}

}  // namespace

TEST(ConsoleSimulation, AQvxWrittenByTheConsoleReadsBackWithItsResults) {
  for (bool swapping : {false, true}) {
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    const ConsoleResult result =
        console.runScript("LOAD ./base.sim; SET ENERGY 3; ADD_SCANPOINT 0 0 -100; ADD_SCANPOINT 10 0 -100;\n"
                          "SIM out.qvx;",
                          swapping);
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "");
    const std::string log = console.log(swapping);
    EXPECT_TRUE(logHolds(log, 3, "[QuivexScriptExecuter::operator ()]", "Start simulation: out.qvx")) << log;
    EXPECT_TRUE(logHolds(log, 3, "[QuivexScriptExecuter::operator ()]", "Simulation running time out.qvx: ")) << log;

    Simulations back;
    back.read(console.file("out.qvx"));
    ASSERT_EQ(back.list.size(), 1u);
    simulation_& simulation = *back.list[0];
    EXPECT_EQ(simulation.getState(), SimulationFinished);
    // The in-force settings the run used are what a result file holds.
    EXPECT_EQ(simulation.data().inForceOptions().microscope.beamEnergy, 3.0);
    EXPECT_EQ(simulation.data().inForcePositions, (ScanPositions{{0, 0, -100}, {10, 0, -100}}));
    ASSERT_EQ(simulation.scanPointCount(), 2u);
    simulation.forEachScanPoint([](scan_point& point) {
      EXPECT_EQ(point.state, ScanPointDone);
      EXPECT_EQ(point.electronsDone, 20);
    });
  }
}

TEST(ConsoleSimulation, AResultFileLoadsWhateverItsNameAndRunsAgain) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;").status, 0);
  // The file says what it holds; the name does not matter.
  fs::copy_file(console.file("out.qvx"), console.file("out.dat"));
  const ConsoleResult result = console.runScript("LOAD ./out.dat; ADD_SCANPOINT 5 0 -100; SIM again.qvx;");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  Simulations back;
  back.read(console.file("again.qvx"));
  ASSERT_EQ(back.list.size(), 1u);
  EXPECT_EQ(back.list[0]->scanPointCount(), 2u);
  EXPECT_EQ(back.list[0]->getState(), SimulationFinished);
}

// SIM DELETE removes the results once saved, not the scan: the next SIM runs the same
// points (it ran one point at (0, 0, 0) that nobody gave).
TEST(ConsoleSimulation, SimDeleteKeepsTheScanForTheNextSim) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  const ConsoleResult result = console.runScript(
      "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; ADD_SCANPOINT 10 0 -100; SIM DELETE first.qvx; SET ENERGY 7;\n"
      "SIM second.qvx; EXPORT INTENSITY BACKSCAT second.tab; SIM DELETE.qvx;");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  const ScanPositions scan{{0, 0, -100}, {10, 0, -100}};
  // SIM DELETE.qvx deletes and saves to ".qvx".
  for (const char* name : {"first.qvx", "second.qvx", ".qvx"}) {
    SCOPED_TRACE(name);
    Simulations back;
    back.read(console.file(name));
    ASSERT_EQ(back.list.size(), 1u);
    EXPECT_EQ(back.list[0]->data().inForcePositions, scan);
    EXPECT_EQ(back.list[0]->scanPointCount(), 2u);
    EXPECT_EQ(back.list[0]->data().inForceOptions().microscope.beamEnergy, name == std::string("first.qvx") ? 5 : 7);
  }
  EXPECT_EQ(lines(readWholeFile(console.file("second.tab"))).size(), 3u);
}

TEST(ConsoleSimulation, AFolderLoadsItsSimulationFilesDepthFirstWithoutFollowingLinks) {
  ConsoleRun console;
  fs::create_directories(console.file("set/sub"));
  writeBaseSimulation(console.file("set/a.sim"));
  writeBaseSimulation(console.file("set/b.SIM"));
  console.write("set/c.txt", "not a simulation");
  writeBaseSimulation(console.file("set/sub/d.sim"));
  fs::create_directory_symlink("..", console.file("set/sub/loop"));
  // Opening a pipe would wait for a writer for ever.
  ASSERT_EQ(::mkfifo(console.file("set/pipe.sim").c_str(), 0600), 0);
  const ConsoleResult result =
      console.runScript("LOAD set; ADD_SCANPOINT 0 0 -100; SIM $(sim_path)/r_$(sim_name).qvx; SIM \"all $(sim_name).qvx\";");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(fs::exists(console.file("set/r_a.qvx")));
  EXPECT_TRUE(fs::exists(console.file("set/sub/r_d.qvx")));
  EXPECT_FALSE(fs::exists(console.file("set/r_b.qvx")));
  EXPECT_FALSE(fs::exists(console.file("set/r_c.qvx")));
  Simulations back;
  back.read(console.file("all d.qvx"));
  EXPECT_EQ(back.list.size(), 1u);
  EXPECT_TRUE(fs::exists(console.file("all a.qvx")));
  EXPECT_EQ(folderEntries(console.work().path()).size(), 4u);
}

// Entries whose results would go to one file, each replacing the one before, are
// refused before anything runs, however the path is written; appending and a table
// of all entries in one file stay.
TEST(ConsoleSimulation, EntriesWritingOneFileAreRefusedBeforeAnyRun) {
  const std::string apart =
      ", each replacing the one before; a tag such as $(ranged_value1) or $(sim_name) in the name tells them apart";
  const struct {
    std::string script;
    std::string out;
  } cases[] = {
      {"RANGE ENERGY 3 5 1; SIM x.qvx;", "SIM: 3 simulations would go to the same file \"x.qvx\"" + apart},
      {"RANGE ENERGY 3 4 1; SIM DELETE x_$(sim_name).qvx;",
       "SIM: 2 simulations would go to the same file \"x_base.qvx\"" + apart},
      {"LOAD ./sub/../base.sim; SIM $(sim_path)/x.qvx;",
       "SIM: 2 simulations would go to the same file \"./x.qvx\", also named \"./sub/../x.qvx\"" + apart},
      {"LOAD ./sub/../base.sim; LOAD sub/../base.sim; LOAD base.sim; SIM $(sim_path)/x.qvx;",
       "SIM: 4 simulations would go to the same file \"./x.qvx\", also named \"./sub/../x.qvx\" and "
       "\"sub/../x.qvx\"" + apart},
      {"LOAD ./sub/../base.sim; EXPORT INTENSITY BACKSCAT $(sim_path)/x.txt;",
       "EXPORT INTENSITY: 2 simulations would go to the same file \"./x.txt\", also named \"./sub/../x.txt\"" +
           apart},
      {"RANGE ENERGY 3 4 1; EXPORT INTENSITY BACKSCAT x.txt;",
       "EXPORT INTENSITY: 2 simulations would go to the same file \"x.txt\"" + apart},
      {"RANGE ENERGY 3 4 1; EXPORT INTENSITY BACKSCAT DATA_ANALYSE x.txt;",
       "EXPORT INTENSITY: 2 simulations would go to the same file \"x.txt\"" + apart},
  };
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  fs::create_directory(console.file("sub"));
  for (const auto& c : cases) {
    const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; " + c.script);
    EXPECT_EQ(result.status, 1) << c.script;
    EXPECT_EQ(result.out, c.out + "\n") << c.script;
    EXPECT_FALSE(contains(console.log(), "Start simulation")) << c.script;
    for (const char* name : {"x.qvx", "x_base.qvx", "x.txt"}) EXPECT_FALSE(fs::exists(console.file(name))) << c.script;
  }
  const ConsoleResult result = console.runScript(
      "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; ADD_SCANPOINT 10 0 -100; ADD_SCANPOINT 20 0 -100; "
      "RANGE ENERGY 3 4 1; SIM r_$(ranged_value1).qvx; EXPORT INTENSITY BACKSCAT TIFF x.txt; "
      "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF blocks.txt; DATA_ANALYSE BACKSCAT table.txt;");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_FALSE(fs::exists(console.file("x.txt")));
  const std::string blocks = readWholeFile(console.file("blocks.txt"));
  EXPECT_EQ(std::count(blocks.begin(), blocks.end(), '\n'), 2 * 12) << blocks;
  const std::string table = readWholeFile(console.file("table.txt"));
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 3) << table;
}

// Two (hard) names of one file are two files for SIM's saves, which put a new file at
// each name: both simulations run, each saved at its own name, run by an ordinary user.
// They were refused as one file, each save replacing the one before.
TEST(ConsoleSimulation, TwoHardNamesOfOneFileEachGetTheirRun) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  writeBaseSimulation(console.file("twin.sim"),
                      [](simulation_options& options) { options.microscope.beamEnergy = 7.0; });
  console.write("y_base.qvx", "an earlier run");
  fs::create_hard_link(console.file("y_base.qvx"), console.file("y_twin.qvx"));
  if (::geteuid() == 0) {
    console.runAsAnotherUser();
    ASSERT_EQ(std::system(("chown -R -h 65534:65534 '" + console.file("") + "'").c_str()), 0);
  }
  const ConsoleResult result =
      console.runScript("LOAD ./base.sim; LOAD ./twin.sim; ADD_SCANPOINT 0 0 -100; SIM y_$(sim_name).qvx;");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  for (const auto& [name, energy] : {std::pair<const char*, double>{"y_base.qvx", 5.0}, {"y_twin.qvx", 7.0}}) {
    SCOPED_TRACE(name);
    Simulations back;
    back.read(console.file(name));
    ASSERT_EQ(back.list.size(), 1u);
    EXPECT_EQ(back.list[0]->getState(), SimulationFinished);
    EXPECT_EQ(back.list[0]->data().inForceOptions().microscope.beamEnergy, energy);
  }
  EXPECT_FALSE(fs::equivalent(console.file("y_base.qvx"), console.file("y_twin.qvx")));
  EXPECT_EQ(folderEntries(console.work().path()),
            (std::vector<std::string>{"base.sim", "script.txt", "twin.sim", "y_base.qvx", "y_twin.qvx"}));
}

// Each script stops at its failing command: nothing after it runs, the exit
// status is 1, and the message goes to standard output without a line end. A
// result file that cannot be written is found only after the run.
TEST(ConsoleSimulation, ErrorsAbandonTheRestOfTheScript) {
  struct Case {
    std::string script;
    std::string out;
  };
  const Case cases[] = {
      {"LOAD ./base.sim; LOAD ./missing.sim; SIM out.qvx;",
       "Impossible to open the requested file.\n\nIn File : ./missing.sim (No such file or directory)\n"},
      {"LOAD ./text.dat; SIM out.qvx;", "Impossible to open the requested file.\n"},
      {"LOAD ./pipe.sim; SIM out.qvx;", "Impossible to open the requested file.\n\nIn File : ./pipe.sim"},
      {"LOAD ./base.sim; SIM out.txt; SIM out.qvx;", "Impossible to open the requested file.\n"},
      {"LOAD ./base.sim; SIM OUT.QVX; SIM out.qvx;", "Impossible to open the requested file.\n"},
      {"LOAD base.sim; SIM $(sim_path); SIM out.qvx;",
       "cannot save a simulation file with the extension \".\" (expected qvx, sim, cop or sam)"},
      {"LOAD ./nosample.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;", "Please create a sample.\n"},
      {"LOAD ./base.sim; SIM missing/out.qvx; SIM out.qvx;",
       "Error when trying to write to a file.\ncannot save \"missing/out.qvx\": the folder \"missing\" does not exist"},
      {"LOAD ./$(sim_name).sim; SIM out.qvx;", "could not find replacement for tag $(sim_name)"},
      {"LOAD ./base.sim; IMPORT_SCANPOINTS nofile.txt; SIM out.qvx;",
       "cannot open the scan-point file \"nofile.txt\": No such file or directory\n"},
      {"LOAD ./base.sim; SET Trajectories_Number 1e12; SIM out.qvx;", "SET Trajectories_Number: "},
  };
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  writeBaseSimulation(console.file("nosample.sim"), 1, false);
  console.write("text.dat", "plain text, no simulation");
  ASSERT_EQ(::mkfifo(console.file("pipe.sim").c_str(), 0600), 0);
  for (const Case& c : cases) {
    const ConsoleResult result = console.runScript(c.script);
    EXPECT_EQ(result.status, 1) << c.script;
    EXPECT_TRUE(contains(result.out, c.out)) << c.script << "\n" << result.out;
    // Ended by a line end, so that the shell's prompt starts on a line of its own.
    EXPECT_EQ(result.out.back(), '\n') << c.script;
    EXPECT_FALSE(fs::exists(console.file("out.qvx"))) << c.script;
  }
  // The reason is in the log, at level 1.
  EXPECT_TRUE(logHolds(console.log(), 1, "QuivexScriptParser::parse", "could not find replacement for tag $(sim_name)"))
      << console.log();
  EXPECT_TRUE(logHolds(console.log(), 1, "QuivexScriptParser::parse", "Please create a sample.")) << console.log();
  EXPECT_TRUE(logHolds(console.log(), 1, "ConsoleQuivexApp::parse_cmd_line", "Impossible to open the requested file."))
      << console.log();
}

TEST(ConsoleSimulation, TheSwappingBuildReportsATemporaryFolderInUseAndGoesOn) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  // Swap files of a run whose folder lost its lock: no running program claims them.
  fs::create_directories(console.programFolder().file("temp/temp_0"));
  console.write("leftover.txt", "");
  fs::copy_file(console.file("leftover.txt"), console.programFolder().file("temp/temp_0/temp_0_3.tmp"));
  const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;", true);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "The temporary folder is not empty: another running program may be using it, or an earlier run left files there.\n");
  EXPECT_TRUE(fs::exists(console.programFolder().file("temp/temp_0/temp_0_3.tmp")));
  EXPECT_TRUE(fs::exists(console.file("out.qvx")));
}

// Runs of one program folder at the same time each swap in a folder of their own: none
// says a word about another's, nor touches another's folder while that one runs.
TEST(ConsoleSimulation, SwappingRunsOfOneProgramFolderAtOnceSayNothingOfEachOther) {
  ConsoleRun console;
  writeSwapRunScripts(console, 3);
  const std::string temp = console.programFolder().file("temp");
  const pid_t held = startHeldSwapRun(console);
  const std::string heldFolder = temp + "/temp_0";
  ASSERT_TRUE(SwapFolder::isHeldByLiveProcess(heldFolder));
  const pid_t others[] = {console.start({"script1.txt"}, true, "1"), console.start({"script2.txt"}, true, "2")};
  std::vector<ConsoleResult> results;
  for (int n = 1; n <= 2; ++n) results.push_back(console.finish(others[n - 1], std::to_string(n)));
  EXPECT_TRUE(SwapFolder::isHeldByLiveProcess(heldFolder));
  console.write("gate", "");
  results.insert(results.begin(), console.finish(held, "0"));
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(results[n].status, 0) << results[n].out << results[n].err;
    EXPECT_EQ(results[n].err, "");
    EXPECT_TRUE(fs::exists(console.file("out" + std::to_string(n) + ".qvx")));
  }
  EXPECT_TRUE(fs::is_empty(temp));
}

// A run killed leaves its swap folder behind; the next run removes it without a word on
// standard error, names it in the log, and leaves the temporary folder empty.
TEST(ConsoleSimulation, ASwapFolderLeftByAKilledRunIsRemovedAndNamedInTheLog) {
  ConsoleRun console;
  writeSwapRunScripts(console, 2);
  const std::string temp = console.programFolder().file("temp");
  const pid_t killed = startHeldSwapRun(console);
  ASSERT_EQ(::kill(killed, SIGKILL), 0);
  EXPECT_EQ(console.finish(killed, "0").status, -1);
  ASSERT_TRUE(fs::exists(temp + "/temp_0/" + SwapFolder::kLockFileName));
  const ConsoleResult result = console.run({"script1.txt"}, true);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_TRUE(logHolds(console.log(true), 1, "",
                       "Taking over the temporary folder " + temp + "/temp_0: the process that swapped there has ended"))
      << console.log(true);
  EXPECT_TRUE(fs::is_empty(temp));
}

// A swap folder that cannot be made (here "temp" is a file, and so is the user's cache
// folder) is said on standard error with the reasons and what follows from them; the
// run goes on in memory.
TEST(ConsoleSimulation, TheSwappingBuildSaysWhyItCannotSwapAndRunsInMemory) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  console.write("temp", "a file where the folder should be");
  fs::copy_file(console.file("temp"), console.programFolder().file("temp"));
  console.setEnvironment("XDG_CACHE_HOME='" + console.file("temp") + "' ");
  const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;", true);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "Impossible to open the requested file.\nCannot create the swap folder " +
                            console.programFolder().file("temp") + ": Not a directory, nor " + console.file("temp") +
                            "/quivex/temp: Not a directory; scan points stay in memory\n");
  EXPECT_TRUE(fs::exists(console.file("out.qvx")));
}

// A program folder where the swap folder cannot be made (one the user may not write, as
// an installed program's; or one whose "temp" is a file) swaps in the user's cache
// folder without a word but the log's; the folder goes when the program ends.
TEST(ConsoleSimulation, TheSwappingBuildSwapsInTheUsersCacheFolderWhenItsOwnCannotBeMade) {
  const struct {
    const char* name;
    bool asAnotherUser;
  } cases[] = {{"temp is a file", false}, {"a program folder the user may not write", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The last case: what ran before it stands.
    if (c.asAnotherUser && ::geteuid() != 0) GTEST_SKIP() << "running the console as another user needs root";
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"),
                        [](simulation_options& options) { options.microscope.keepPointDistributions = 1; });
    const std::string log = console.programFolder().file(
        fs::path(ConsoleRun::executable(true)).filename().string() + "_debuglog.txt");
    std::string environment = "QUIVEX_SWAP_DISK_ROOM_FOR_TESTING=1000000000000 XDG_CACHE_HOME='" +
                              console.file("cache") + "' ";
    if (c.asAnotherUser) {
      // The program folder is root's and not the user's to write; its log is.
      { std::ofstream(log) << ""; }
      fs::permissions(log, fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
      fs::permissions(console.programFolder().path(), fs::perms::owner_all | fs::perms::group_read |
                                                          fs::perms::group_exec | fs::perms::others_read |
                                                          fs::perms::others_exec);
      fs::permissions(console.work().path(), fs::perms::all);
      environment += "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    } else {
      console.write("temp", "a file where the folder should be");
      fs::copy_file(console.file("temp"), console.programFolder().file("temp"));
    }
    console.setEnvironment(environment);
    const ConsoleResult result =
        console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; ADD_SCANPOINT 10 0 -100; SIM out.qvx;", true);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_TRUE(fs::exists(console.file("out.qvx")));
    const std::string folder = console.file("cache") + "/quivex/temp";
    EXPECT_NE(console.log(true).find("Swap folder: " + folder + "/temp_0\n"), std::string::npos) << console.log(true);
    EXPECT_TRUE(fs::is_directory(folder) && fs::is_empty(folder));
  }
}

// A scan of many points that runs on fewer threads than the machine has processors says
// so on standard error, once, with where the setting is read from; the log's line alone
// left console users on one thread.
TEST(ConsoleSimulation, AScanOfManyPointsOnFewerThreadsThanProcessorsSaysSoOnce) {
  const unsigned processors = Platform::processorCount();
  if (processors < 2) GTEST_SKIP() << "one processor: every run takes them all";
  ConsoleRun console;
  writeBaseSimulation(console.file("one.sim"),
                      [](simulation_options& options) { options.microscope.electronCount = 1; });
  for (int points : {99, 100}) {
    std::ofstream file(console.file("points" + std::to_string(points) + ".txt"));
    for (int i = 0; i < points; ++i) file << i << " 0 0\n";
  }
  const std::string settings = console.programFolder().file("Settings/Runtime_Settings_Defaults.dat");
  const std::string note = "Worker threads requested: 1, for 100 scan points, on a machine of " +
                           std::to_string(processors) +
                           " processors: the most a run may take (maxThreads) is read from \"" + settings +
                           "\", which the graphical program writes (Advanced Settings > Runtime Option, \"Maximum # "
                           "of CPU used\")\n";
  const struct {
    int maxThreads;
    const char* script;
    std::string err;
  } cases[] = {
      {1, "IMPORT_SCANPOINTS points100.txt; SIM out.qvx;", note},
      {1, "IMPORT_SCANPOINTS points100.txt; RANGE ENERGY 3 4 1; SIM out_$(ranged_value1).qvx;", note},
      {1, "IMPORT_SCANPOINTS points99.txt; SIM out.qvx;", ""},
      {static_cast<int>(processors), "IMPORT_SCANPOINTS points100.txt; SIM out.qvx;", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.maxThreads) + " threads: " + c.script);
    OptionsRuntime runtime;
    runtime.maxThreads = c.maxThreads;
    ASSERT_EQ(runtime.writeFile(settings).code, ErrorNone);
    const ConsoleResult result = console.runScript(std::string("LOAD ./one.sim; ") + c.script);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.err, c.err);
  }
}

// A simulation loaded by a bare name is read from the current folder: "$(sim_path)/..."
// lands beside it, not in the root folder (root may write there: the run is another
// user's then).
TEST(ConsoleSimulation, TheSimPathOfABareNameIsTheCurrentFolder) {
  for (const char* load : {"g.sim", "./g.sim"}) {
    SCOPED_TRACE(load);
    ConsoleRun console;
    writeBaseSimulation(console.file("g.sim"));
    if (::geteuid() == 0) console.runAsAnotherUser();
    const ConsoleResult result = console.runScript("LOAD \"" + std::string(load) +
                                                   "\"; ADD_SCANPOINT 0 0 -100; SIM \"$(sim_path)/r_$(sim_name).qvx\";");
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_TRUE(fs::exists(console.file("r_g.qvx")));
    EXPECT_FALSE(fs::exists("/r_g.qvx"));
  }
}

// A finished run whose save fails (its folder's disk is full: the look-ahead passes) is
// saved once more as a rescue file, in the user's cache folder, else in the temporary
// folder; the message names SIM, the reason, and the rescue file or why it failed too.
// The full disk is a small file system mounted for the one run, in a mount namespace of
// its own, and the run is an ordinary user's.
TEST(ConsoleSimulation, ARunWhoseSaveFailsIsSavedAsARescueFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a file system and running the console as another user need root";
  const std::string full = "ENOSPC";  // the mount point in the work folder
  const std::string noRoom = "No space left on device";
  const struct {
    const char* name;
    std::string cache;      // XDG_CACHE_HOME, relative to the work folder
    std::string temporary;  // TMPDIR, relative to the work folder
    std::string rescueFolder;  // relative to the work folder; empty when the rescue fails
  } cases[] = {
      {"the user's cache folder", "cache", "tmp", "cache/quivex/rescued"},
      {"the temporary folder, the cache folder being the root's", "locked/cache", "tmp", "tmp"},
      {"nowhere", full + "/cache", full, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    console.runAsAnotherUser();
    for (const char* folder : {"cache", "tmp", "locked", "ENOSPC"}) fs::create_directory(console.file(folder));
    for (const char* folder : {"cache", "tmp", "ENOSPC"}) fs::permissions(console.file(folder), fs::perms::all);
    // A run's results take more than the one page of the file system.
    console.setEnvironment("XDG_CACHE_HOME=" + console.file(c.cache) + " TMPDIR=" + console.file(c.temporary) +
                           " unshare -m sh -c 'mount -t tmpfs -o size=4k,mode=0777 tmpfs " + console.file(full) +
                           " && exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\" \"$@\"' ");
    const ConsoleResult result = console.runScript(
        "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; ADD_SCANPOINT 10 0 -100; SIM " + full + "/r.qvx;");
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    const std::string lost = "Error when trying to write to a file.\nSIM could not save \"" + full + "/r.qvx\" (" +
                             noRoom + "); ";
    if (c.rescueFolder.empty()) {
      const std::string stamped = std::regex_replace(result.out, std::regex("-[0-9]{8}-[0-9]{6}\\.qvx"), "-TIME.qvx");
      EXPECT_EQ(stamped, lost + "the run could not be rescued either: \"" + console.file(c.cache) +
                             "/quivex/rescued/r-TIME.qvx\" (" + noRoom + "), \"" + console.file(c.temporary) +
                             "/r-TIME.qvx\" (" + noRoom + ")\n");
      continue;
    }
    std::vector<fs::path> rescued;
    if (fs::exists(console.file(c.rescueFolder)))
      for (const std::string& name : folderEntries(console.file(c.rescueFolder)))
        rescued.push_back(fs::path(console.file(c.rescueFolder)) / name);
    if (rescued.size() != 1u) {
      ADD_FAILURE() << rescued.size() << " file(s) in " << c.rescueFolder << "\n" << result.out;
      continue;
    }
    const std::string file = rescued[0].string();
    EXPECT_TRUE(std::regex_match(rescued[0].filename().string(), std::regex("r-[0-9]{8}-[0-9]{6}\\.qvx"))) << file;
    EXPECT_EQ(result.out, lost + "the run is saved in \"" + file + "\"\n");
    // In the shared temporary folder the results are the user's alone.
    if (c.rescueFolder == "tmp") {
      EXPECT_EQ(fs::status(file).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    }
    Simulations back;
    back.read(file);
    ASSERT_EQ(back.list.size(), 1u);
    simulation_& simulation = *back.list[0];
    EXPECT_EQ(simulation.getState(), SimulationFinished);
    EXPECT_EQ(simulation.data().inForcePositions, (ScanPositions{{0, 0, -100}, {10, 0, -100}}));
    simulation.forEachScanPoint([](scan_point& point) {
      EXPECT_EQ(point.state, ScanPointDone);
      EXPECT_EQ(point.electronsDone, 20);
    });
  }
}
