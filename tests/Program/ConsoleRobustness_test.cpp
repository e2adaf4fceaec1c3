// What the console program does with the inputs a careless user or an attacker gives
// it: huge or non-finite values and positions, a folder that does not exist, a file
// that holds no simulation, a scan far larger than the machine's thread count. Every
// run ends; it either computes every point or says what failed and exits 1.

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>

#include "ConsoleRun.h"
#include "SimulationFiles.h"
#include "support/GoneProcess.h"
#include "support/FolderEntries.h"

namespace {

using console_test::Simulations;
using console_test::writeBaseSimulation;
namespace fs = std::filesystem;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ConsoleRobustness, HugeAndNonFiniteValuesAndPositionsAreRefusedNamingThem) {
  const struct {
    std::string command;
    std::string message;
  } cases[] = {
      {"SET Beam_Radius 1e200;", "SET Beam_Radius: Invalid option beamRadius: 1e+200 nm (allowed 0 to 1000000000 nm)"},
      // A whole number is printed with all its digits.
      {"SET scanPtDist 1e10;",
       "SET scanPtDist: Invalid option scanPointSpacing: 10000000000 nm (allowed 0 to 1000000000 nm)"},
      {"ADD_SCANPOINT nan 0 0;", "ADD_SCANPOINT: Invalid scan point x: not a finite number"},
      {"ADD_SCANPOINT 0 inf 0;", "ADD_SCANPOINT: Invalid scan point y: not a finite number"},
      {"ADD_SCANPOINT 1e308 1e308 1e308;",
       "ADD_SCANPOINT: Invalid scan point x: 1e+308 nm (allowed -1000000000 to 1000000000 nm)"},
      {"IMPORT_SCANPOINTS points.txt;",
       "IMPORT_SCANPOINTS: Invalid scan point on line 2 of points.txt z: 1e+300 nm (allowed -1000000000 to 1000000000 nm)"},
  };
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  console.write("points.txt", "0 0 0\n1 2 1e300\n");
  for (const auto& c : cases) {
    const ConsoleResult result = console.runScript("LOAD ./base.sim; " + c.command + " SIM out.qvx;");
    EXPECT_EQ(result.status, 1) << c.command;
    EXPECT_EQ(result.out, c.message + "\n") << c.command;
    EXPECT_FALSE(fs::exists(console.file("out.qvx"))) << c.command;
  }
}

TEST(ConsoleRobustness, AStoredFileWithAHugeBeamRadiusLoadsButDoesNotRun) {
  ConsoleRun console;
  {
    Simulations simulations;
    simulations.add().data().definedOptions().microscope.beamRadius = 1e308;
    simulations.list.front()->applyDefinedSettings();
    simulations.save(console.file("huge.sim"));
  }
  const ConsoleResult result = console.runScript("LOAD ./huge.sim; ADD_SCANPOINT 0 0 0; SIM out.qvx;");
  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(contains(result.out, "Invalid option beamRadius: 1e+308 nm (allowed 0 to 1000000000 nm)")) << result.out;
  EXPECT_FALSE(fs::exists(console.file("out.qvx")));
}

TEST(ConsoleRobustness, AResultThatCannotBeSavedIsRefusedBeforeAnyElectronRuns) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  fs::create_directory(console.file("folder.qvx"));
  // Only a folder that is not there "does not exist": the others say the system's reason.
  const std::string longFolder = std::string(PATH_MAX, 'd');
  const struct {
    std::string target;
    std::string message;
  } cases[] = {
      {"/no/such/dir/x.qvx", "cannot save \"/no/such/dir/x.qvx\": the folder \"/no/such/dir\" does not exist"},
      {"base.sim/x.qvx", "cannot save \"base.sim/x.qvx\": \"base.sim\" is not a folder"},
      {"base.sim/sub/x.qvx",
       "cannot save \"base.sim/sub/x.qvx\": the folder \"base.sim/sub\" cannot be reached (Not a directory)"},
      {longFolder + "/x.qvx", "cannot save \"" + longFolder + "/x.qvx\": the folder \"" + longFolder +
                                  "\" cannot be reached (File name too long)"},
      {"folder.qvx", "cannot save \"folder.qvx\": \"folder.qvx\" is a folder"},
  };
  for (const auto& c : cases) {
    const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM " + c.target + ";");
    EXPECT_EQ(result.status, 1) << c.target;
    EXPECT_EQ(result.out, "Error when trying to write to a file.\n" + c.message + "\n") << c.target;
    EXPECT_FALSE(contains(console.log(), "Start simulation")) << c.target;
  }
}

// A save the system will refuse is found by trying what the save does, before the
// run: it ran the whole simulation and then failed.
TEST(ConsoleRobustness, ASaveTheSystemWouldRefuseIsFoundBeforeTheRun) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  // A name the folder takes, too long once the save's temporary adds its mark to it.
  const std::string name = std::string(246, 'x') + ".qvx";
  const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM " + name + ";");
  EXPECT_EQ(result.status, 1);
  const std::regex refusal("Error when trying to write to a file\\.\ncannot save \"" + name + "\": the temporary file \"" +
                           name + "\\.tmp[0-9]+_[0-9]+\" that the save writes first cannot be created \\(File name "
                           "too long\\)\n");
  EXPECT_TRUE(std::regex_match(result.out, refusal)) << result.out;
  EXPECT_FALSE(contains(console.log(), "Start simulation"));
  EXPECT_EQ(folderEntries(console.work().path()).size(), 2u);
}

// Another user's file in a sticky folder (as in /tmp) cannot be replaced, even when
// its mode lets everyone write it.
TEST(ConsoleRobustness, AnotherUsersFileInAStickyFolderIsRefusedBeforeTheRun) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the console as another user needs root";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  console.runAsAnotherUser();
  fs::create_directory(console.file("shared"));
  fs::permissions(console.file("shared"), fs::perms::all | fs::perms::sticky_bit);
  const std::string old = console.write("shared/res.qvx", "old");
  fs::permissions(old, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                           fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);
  const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM shared/res.qvx;");
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out,
            "Error when trying to write to a file.\ncannot save \"shared/res.qvx\": \"shared/res.qvx\" cannot be "
            "replaced (Operation not permitted)\n");
  EXPECT_FALSE(contains(console.log(), "Start simulation"));
  EXPECT_EQ(readWholeFile(old), "old");
}

// A user's save never replaces a file the user may not write, though the folder lets
// the rename through: the run was made and then lost on its save, and an export
// replaced another user's results. An export neither replaces a file the user may not
// read, which may hold a simulation. Each is refused in the system's words, before
// any run when a SIM comes first.
TEST(ConsoleRobustness, FilesTheUserMayNotWriteOrReadAreNotReplaced) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the console as another user needs root";
  ConsoleRun maker;
  writeBaseSimulation(maker.file("base.sim"));
  ASSERT_EQ(maker.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM mine.qvx;").status, 0);
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  console.runAsAnotherUser();
  fs::copy_file(maker.file("mine.qvx"), console.file("mine.qvx"));
  fs::create_directory(console.file("shared"));
  fs::permissions(console.file("shared"), fs::perms::all);  // a group's or everyone's, not sticky
  const struct {
    std::string name;
    mode_t mode;
    bool mine;
  } files[] = {
      {"mine.qvx", 0644, true}, {"r.qvx", 0444, true}, {"t.txt", 0444, true},
      {"w.txt", 0200, true},    {"shared/colleague.qvx", 0600, false},
  };
  for (const auto& f : files) {
    if (f.name != "mine.qvx") console.write(f.name, "old " + f.name);
    if (f.mine) {
      ASSERT_EQ(::chown(console.file(f.name).c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(::chmod(console.file(f.name).c_str(), f.mode), 0);
  }
  const std::string run = "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; ";
  const std::string cannotRead = "cannot write \"w.txt\": it cannot be read (Permission denied), so it may be a "
                                 "simulation file";
  const struct {
    std::string script;
    std::string out;
  } cases[] = {
      {run + "SIM r.qvx;",
       "Error when trying to write to a file.\ncannot save \"r.qvx\": cannot replace \"r.qvx\" (Permission denied)"},
      {run + "SIM new.qvx; EXPORT INTENSITY BACKSCAT t.txt;",
       "EXPORT INTENSITY: cannot replace \"t.txt\" (Permission denied)"},
      {run + "SIM new.qvx; EXPORT INTENSITY BACKSCAT \"shared/colleague.qvx\";",
       "EXPORT INTENSITY: cannot replace \"shared/colleague.qvx\" (Permission denied)"},
      {run + "SIM new.qvx; EXPORT INTENSITY BACKSCAT w.txt;", "EXPORT INTENSITY: " + cannotRead},
      {"LOAD mine.qvx; EXPORT INTENSITY BACKSCAT \"shared/colleague.qvx\";",
       "EXPORT INTENSITY: cannot replace \"shared/colleague.qvx\" (Permission denied)"},
      {"LOAD mine.qvx; EXPORT INTENSITY BACKSCAT w.txt;", "EXPORT INTENSITY: " + cannotRead},
  };
  for (const auto& c : cases) {
    const ConsoleResult result = console.runScript(c.script);
    EXPECT_EQ(result.status, 1) << c.script << "\n" << result.err;
    EXPECT_EQ(result.out, c.out + "\n") << c.script;
    EXPECT_FALSE(contains(console.log(), "Start simulation")) << c.script;
  }
  for (const auto& f : files) {
    if (f.name == "mine.qvx") continue;
    EXPECT_EQ(readWholeFile(console.file(f.name)), "old " + f.name) << f.name;
  }
  EXPECT_FALSE(fs::exists(console.file("new.qvx")));
}

// Behind a folder the user may not search, a file is not "missing": LOAD, SIM and
// IMPORT_SCANPOINTS say the system's reason (the console runs as another user, since
// root searches every folder).
TEST(ConsoleRobustness, AFolderThatMayNotBeSearchedIsSaidSo) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the console as another user needs root";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  console.runAsAnotherUser();
  fs::create_directories(console.file("locked/sub"));
  writeBaseSimulation(console.file("locked/base.sim"));
  console.write("locked/points.txt", "0 0 -100\n");
  fs::permissions(console.file("locked"), fs::perms::owner_all);
  const struct {
    std::string script;
    std::string out;
  } cases[] = {
      {"LOAD ./locked/base.sim;",
       "Impossible to open the requested file.\n\nIn File : ./locked/base.sim (Permission denied)\n"},
      {"LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM locked/sub/out.qvx;",
       "Error when trying to write to a file.\ncannot save \"locked/sub/out.qvx\": the folder \"locked/sub\" cannot be "
       "reached (Permission denied)\n"},
      {"LOAD ./base.sim; IMPORT_SCANPOINTS locked/points.txt;",
       "cannot open the scan-point file \"locked/points.txt\": Permission denied\n"},
  };
  for (const auto& c : cases) {
    const ConsoleResult result = console.runScript(c.script);
    EXPECT_EQ(result.status, 1) << c.script << "\n" << result.err;
    EXPECT_EQ(result.out, c.out) << c.script;
  }
  EXPECT_FALSE(contains(console.log(), "Start simulation"));
}

// What a command of the script would fail on is found before the first run: a SIM
// into a file that cannot hold results, a SIM with no scan point (the engine would
// run one at (0, 0, 0)), an export of results SIM DELETE removes, an export into a
// folder. A RANGE or LOAD between them makes the entries anew: a command after it is
// checked when it comes.
TEST(ConsoleRobustness, WhatALaterCommandWouldFailOnIsRefusedBeforeAnyRun) {
  const std::string deleted =
      " the simulation of \"./base.sim\" holds no results to export: SIM DELETE removes them once saved in "
      "\"a.qvx\" (export before SIM DELETE, or LOAD \"a.qvx\" in a script of its own)";
  const std::string noPoint =
      "SIM: the simulation of \"./base.sim\" has no scan point to run (ADD_SCANPOINT or IMPORT_SCANPOINTS gives it "
      "some)";
  const struct {
    std::string script;
    std::string out;
    bool ran = false;  // the refusal comes after a RANGE, once the SIM before it has run
  } cases[] = {
      {"SIM a.sim;", "SIM: \"a.sim\" would hold only the simulation's settings and sample, not the results of its "
                     "run (a result file's name ends in .qvx)"},
      {"SIM a.qvx; SIM DELETE b.cop;", "SIM: \"b.cop\" would hold only the simulation's options, not the results "
                                       "of its run (a result file's name ends in .qvx)"},
      {"SIM a.qvx; SET ENERGY 4; SIM b.sam;", "SIM: \"b.sam\" would hold only the simulation's sample, not the "
                                              "results of its run (a result file's name ends in .qvx)"},
      {"ERASE_ALL_SCANPOINTS; SIM a.qvx;", noPoint},
      {"SIM a.qvx; ERASE_ALL_SCANPOINTS; SIM b.qvx;", noPoint},
      {"SIM DELETE a.qvx; EXPORT INTENSITY BACKSCAT b.tab;", "EXPORT INTENSITY:" + deleted},
      {"SIM DELETE a.qvx; ADD_SCANPOINT 5 0 -100; EXPORT INTENSITY SECONDARY DATA_ANALYSE TIFF b.tab;",
       "EXPORT INTENSITY:" + deleted},
      {"SIM DELETE a.qvx; DATA_ANALYSE BACKSCAT b.tab;", "DATA_ANALYSE:" + deleted},
      {"SIM DELETE a.qvx; RANGE ENERGY 3 4 1; EXPORT INTENSITY BACKSCAT b_$(ranged_value1).tab;",
       "EXPORT INTENSITY:" + deleted, true},
      {"SIM a.qvx; EXPORT INTENSITY BACKSCAT folder;", "EXPORT INTENSITY: cannot write \"folder\": it is a folder"},
      {"SIM a.qvx; DATA_ANALYSE BACKSCAT folder;", "DATA_ANALYSE: cannot write \"folder\": it is a folder"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    fs::create_directory(console.file("folder"));
    const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; " + c.script);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out + "\n");
    EXPECT_EQ(contains(console.log(), "Start simulation"), c.ran);
    EXPECT_EQ(fs::exists(console.file("a.qvx")), c.ran);
    for (const char* name : {"a.sim", "b.qvx", "b.cop", "b.sam", "b.tab", "b_3.tab"})
      EXPECT_FALSE(fs::exists(console.file(name))) << name;
  }

  // A name that reads a ranged field after a SET changed it is known only when its SIM
  // comes: it is not judged from the value before.
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  fs::create_directory(console.file("dir_4"));
  const ConsoleResult result = console.runScript(
      "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; RANGE ENERGY 3 3 1; SIM DELETE a.qvx; SET ENERGY 4;"
      "SIM dir_$(ranged_value1)/b.qvx;");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_TRUE(fs::exists(console.file("dir_4/b.qvx")));
}

TEST(ConsoleRobustness, AFileHoldingNoSimulationDoesNotLoadSilently) {
  ConsoleRun console;
  {
    Simulations none;
    none.save(console.file("empty.qvx"), "qvx");
  }
  ASSERT_LT(fs::file_size(console.file("empty.qvx")), 100u);
  const ConsoleResult result = console.runScript("LOAD ./empty.qvx; SIM out.qvx;");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Error when trying to read from a file.\n\"./empty.qvx\" holds no simulation\n");
}

// A save killed before its rename left temporaries in the program's folders: the next
// start of either console removes them, and the swap console does not take them for
// another instance's temporary folder.
TEST(ConsoleRobustness, StaleSaveTemporariesInTheProgramsFoldersGoAtStart) {
  const std::string mark = ".tmp" + goneProcessId() + "_0";
  ASSERT_NE(mark, ".tmp-1_0");
  for (bool swapping : {false, true}) {
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    fs::create_directories(console.programFolder().file("temp"));
    const std::string stale[] = {console.programFolder().write("DoNotAsk.ini" + mark, "half"),
                                 console.programFolder().write("temp/results.txt" + mark, "half"),
                                 console.programFolder().write("Settings/Runtime_Settings_Defaults.dat" + mark, "half")};
    const ConsoleResult result =
        console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;", swapping);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_FALSE(contains(result.out, "The temporary folder is not empty")) << result.out;
    for (const std::string& path : stale) EXPECT_FALSE(fs::exists(path)) << path;
  }
}

// Far more groups of points (1000 of 5) than the machine has threads: every point is
// computed on the run's few workers (a thread per group ran out of threads on large
// scans). 200 000 points behave alike but take minutes.
TEST(ConsoleRobustness, AScanOfThousandsOfPointsComputesEveryPoint) {
  ConsoleRun console;
  {
    Simulations simulations;
    simulation_& simulation = simulations.add();
    simulation.data().definedOptions().microscope.electronCount = 1;
    simulation.applyDefinedSettings();
    simulations.save(console.file("one.sim"));
  }
  {
    std::ofstream points(console.file("points.txt"));
    for (int i = 0; i < 5000; ++i) points << (i % 100) << ' ' << (i / 100) << " 0\n";
  }
  const ConsoleResult result = console.runScript("LOAD ./one.sim; IMPORT_SCANPOINTS points.txt; SIM out.qvx;");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(fs::exists(console.file("out.qvx")));
  EXPECT_FALSE(contains(console.log(), "Cannot create a thread"));
  EXPECT_FALSE(contains(console.log(), "could not be calculated"));
}

// A swap disk that fills ends the run at once with the reason, and no swap file stays.
TEST(ConsoleRobustness, TheSwapConsoleEndsOnAFullSwapDiskAndLeavesNoSwapFiles) {
  ConsoleRun console;
  {
    Simulations simulations;
    simulation_& simulation = simulations.add();
    simulation.data().definedOptions().microscope.keepPointDistributions = 1;  // something to swap
    simulation.applyDefinedSettings();
    simulations.save(console.file("one.sim"));
  }
  {
    std::ofstream points(console.file("points.txt"));
    for (int i = 0; i < 1000; ++i) points << (i % 100) << ' ' << (i / 100) << " 0\n";
  }
  // The disk had room when the run was judged; it fills as the run goes.
  console.setEnvironment("QUIVEX_SWAP_FOLDER_ROOM_FOR_TESTING=1000000000000 QUIVEX_SWAP_DISK_ROOM_FOR_TESTING=20000 ");
  const ConsoleResult result = console.runScript("LOAD ./one.sim; IMPORT_SCANPOINTS points.txt; SIM out.qvx;", true);
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  const std::string all = result.out + result.err;
  for (const char* part : {"scan point(s) could not be calculated: the swap file", "No space left on device",
                           "bytes are free in", "/temp/temp_0"})
    EXPECT_TRUE(contains(all, part)) << part << "\n" << all;
  // Said once, with where the calculated points went.
  EXPECT_EQ(all.find("could not be calculated"), all.rfind("could not be calculated")) << all;
  EXPECT_TRUE(contains(all, "The points that were calculated are saved in \"out.qvx\".")) << all;
  EXPECT_EQ(fs::directory_iterator(console.programFolder().file("temp")), fs::directory_iterator());
}

// Under a memory limit the swapping console keeps in memory only what the limit leaves
// room for: 300 points of 1 MB each are swapped out as they come. With a budget fixed
// at 1 GB they stayed in memory and the points failed for want of it.
TEST(ConsoleRobustness, TheSwapConsoleKeepsOnlyWhatTheMemoryLimitLeavesRoomFor) {
  if (!runsUnderAddressSpaceLimits()) GTEST_SKIP() << "a sanitizer build cannot run under prlimit --as";
  ConsoleRun console;
  writeBaseSimulation(console.file("scan.sim"), [](simulation_options& options) {
    options.microscope.electronCount = 1;
    options.microscope.keepPointDistributions = 1;  // each point keeps its matrices:
    for (int32_t& n : options.distributions.cartesianDivisions) n = 40;  // 2 x 8 x 40^3 bytes
  });
  {
    std::ofstream points(console.file("points.txt"));
    for (int i = 0; i < 300; ++i) points << (i % 20) << ' ' << (i / 20) << " 0\n";
  }
  // The program's own 5 threads (main, launcher, scheduler, swap manager and one worker)
  // map their stacks and 4 allocator arenas of 64 MB; 160 MB are left beside them.
  pthread_attr_t attributes;
  std::size_t stack = 8 << 20;
  if (::pthread_getattr_default_np(&attributes) == 0) {
    ::pthread_attr_getstacksize(&attributes, &stack);
    ::pthread_attr_destroy(&attributes);
  }
  const std::uint64_t limit = 5 * static_cast<std::uint64_t>(stack) + (4 * 64 + 160) * (std::uint64_t(1) << 20);
  console.setEnvironment("prlimit --as=" + std::to_string(limit) + " ");
  const ConsoleResult result = console.runScript("LOAD ./scan.sim; IMPORT_SCANPOINTS points.txt; SIM all.qvx;", true);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
}

// The system refuses the launcher or the swap manager its thread (a process limit): the
// run is refused with the reason at once, where it used to wait for an end that never
// came (or, without the swap manager, LOAD waited for ever).
TEST(ConsoleRobustness, AConsoleWithoutItsLauncherOrSwapThreadRefusesTheRunAndExits1) {
  const struct {
    const char* environment;
    bool swapping;
    const char* out;
  } cases[] = {
      {"QUIVEX_LAUNCHER_THREAD_FAILS_FOR_TESTING=1 ", false,
       "the simulation launcher could not be started: the system refused it a thread\n"},
      {"QUIVEX_LAUNCHER_THREAD_FAILS_FOR_TESTING=1 ", true,
       "the simulation launcher could not be started: the system refused it a thread\n"},
      {"QUIVEX_SWAP_THREAD_FAILS_FOR_TESTING=1 ", true,
       "the swap manager could not be started: the system refused it a thread\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.environment) + (c.swapping ? "swapping" : "in memory"));
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    // A run that still waited for ever ends, and fails, instead of holding the tests.
    console.setEnvironment(std::string(c.environment) + "timeout 600 ");
    const ConsoleResult result =
        console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;", c.swapping);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out);
    EXPECT_FALSE(fs::exists(console.file("out.qvx")));
  }
}

// A sphere of 357142 θ divisions would make some 20 million triangles: the run refuses
// it from its divisions before making any, in a process given 2 GB of address space
// (where making them ran out of memory), and the user reads the refusal's own sentence
// with its sizes in the unit that shows them.
TEST(ConsoleRobustness, ASampleTooLargeForMemoryIsRefusedFromItsDivisionsWithTheReason) {
  // Without the limit the refusal would depend on the machine's memory.
  if (!runsUnderAddressSpaceLimits()) GTEST_SKIP() << "a sanitizer build cannot run under prlimit --as";
  const std::regex refusal(
      "Memory allocation failed: there is not enough memory on your system\\.\n"
      "The sample's 19999966 triangles and their oct-tree would take about [0-9]+\\.[0-9] GB of memory; "
      "([0-9]+\\.[0-9] GB|[0-9]+ MB) are available\\. Use fewer divisions or smaller meshes\\.\n");
  for (bool swapping : {false, true}) {
    SCOPED_TRACE(swapping ? "swapping" : "in memory");
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));  // a sphere of 4 x 4 divisions, a box, the substrate
    console.setEnvironment("prlimit --as=2000000000 ");
    const ConsoleResult result = console.runScript(
        "LOAD ./base.sim; RANGE_SAMPLE DIVTHETA Sphere_0 357142 357142 1; ADD_SCANPOINT 0 0 -100; SIM out.qvx;",
        swapping);
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_TRUE(std::regex_match(result.out, refusal)) << result.out << result.err;
    EXPECT_FALSE(fs::exists(console.file("out.qvx")));
  }
}

// A damaged file, loaded by its name or found in a folder beside good ones, is named
// with the block and what is wrong with it: cut in the sample's triangles, or inside an
// options group, whose end tag is then missing.
TEST(ConsoleRobustness, ADamagedFileIsNamedWithItsBlockAndWhatIsWrong) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  const std::string whole = readWholeFile(console.file("base.sim"));
  // Half way lies within the sample's triangles.
  const std::string inTriangles = whole.substr(0, whole.size() / 2);
  const std::string inOptions = whole.substr(0, whole.find("*MATRX_SET_END") - 4);
  const std::string triangles =
      "oct-tree block: its [0-9]+ triangles would need [0-9]+ bytes, [0-9]+ are left";
  const std::string options = "options block: no tag \\*MATRX_SET_END before the end of the file";
  console.write("b.sim", inTriangles);
  console.write("o.sim", inOptions);
  for (const char* folder : {"runs", "options"}) {
    fs::create_directories(console.file(folder));
    console.write(std::string(folder) + "/a.sim", whole);
    console.write(std::string(folder) + "/c.sim", whole);
  }
  console.write("runs/b.sim", inTriangles);
  console.write("options/b.sim", inOptions);
  const struct {
    const char* target;
    const char* file;  // as a pattern
    std::string what;
  } cases[] = {{"./b.sim", "\\./b\\.sim", triangles},
               {"./runs", "\\./runs/b\\.sim", triangles},
               {"./o.sim", "\\./o\\.sim", options},
               {"./options", "\\./options/b\\.sim", options}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const ConsoleResult result = console.runScript(std::string("LOAD ") + c.target + "; SIM out.qvx;");
    EXPECT_EQ(result.status, 1);
    const std::regex damaged(std::string("The stream is invalid\\.\nThe file \"") + c.file + "\" is damaged \\(" +
                             c.what + "\\)\\.\n");
    EXPECT_TRUE(std::regex_match(result.out, damaged)) << result.out;
  }
}

// An element without a symbol (here with no atomic number either) is named with its
// file and region by LOAD: the run failed on "interpolation files for element : ".
TEST(ConsoleRobustness, AnElementWithoutASymbolIsNamedWithItsFileAndRegionByLoad) {
  ConsoleRun console;
  {
    Simulations simulations;
    simulation_& simulation = simulations.add();
    simulation.data().definedOptions().physicModel.totalCrossSectionModel = CrossSectionMottInterpolation;
    for (auto& entry : simulation.data().definedSample().regions) {
      if (entry.second->name != "Box_0 Inside") continue;
      entry.second->elements.front()->setSymbol("");
      entry.second->elements.front()->atomicNumber = 0;
    }
    simulation.applyDefinedSettings();
    simulations.save(console.file("blank.sim"));
  }
  const ConsoleResult result = console.runScript("LOAD ./blank.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "The stream is invalid.\nThe file \"./blank.sim\" is damaged (sample block: the region \"Box_0 Inside\" "
            "holds an element without a symbol).\n");
  EXPECT_FALSE(fs::exists(console.file("out.qvx")));
}

// What holds no simulation at all is named and said to be no simulation file, at once
// however large it is: only its head is read (2 GB of zeros, under an address-space
// limit of 1 GB where the build allows one).
TEST(ConsoleRobustness, AFileThatIsNoSimulationFileIsNamedAsSuch) {
  ConsoleRun console;
  std::string noise(3000, '\0');
  std::mt19937 random(7);
  for (char& c : noise) c = static_cast<char>(random());
  console.write("empty.sim", "");
  console.write("noise.qvx", noise);
  console.write("notes.sim", "LOAD ./base.sim;\nSIM out.qvx;\n");
  console.write("zeros.sim", "");
  fs::resize_file(console.file("zeros.sim"), std::uintmax_t(2) << 30);
  const bool limited = std::string(QUIVEX_TEST_SANITIZER).empty();
  if (limited) console.setEnvironment("prlimit --as=1000000000 ");
  const std::string header = "no simulation file header in its first 1024 bytes";
  const struct {
    const char* file;
    std::string why;
  } cases[] = {
      {"./empty.sim", "it is empty"}, {"./noise.qvx", header}, {"./notes.sim", header}, {"./zeros.sim", header}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const auto start = std::chrono::steady_clock::now();
    const ConsoleResult result = console.runScript(std::string("LOAD ") + c.file + "; SIM out.qvx;");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string("The file \"") + c.file + "\" is not a simulation file (" + c.why + ").\n");
  }
  EXPECT_FALSE(fs::exists(console.file("out.qvx")));
}

// A group of three that the file cuts short, or that holds what is no number, is
// named with the file and the line; nothing else is written about it.
TEST(ConsoleRobustness, AnImportFileCutInAGroupIsNamedWithItsLine) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  console.write("cut.txt", "1 2 3\n\n1.5 0\n");
  console.write("huge.txt", "1 2 3\n4 5 1e999\n");
  console.write("marked.txt", "\xEF\xBB\xBF" "1 2 3\n");
  const struct {
    const char* file;
    const char* message;
  } cases[] = {{"./cut.txt", "./cut.txt line 3: the scan point \"1.5 0\" has only 2 of its 3 numbers"},
               {"./huge.txt", "./huge.txt line 2: \"1e999\" is not a number"},
               {"./marked.txt", "./marked.txt line 1: a UTF-8 byte-order mark is not a number"}};
  for (const auto& c : cases) {
    const ConsoleResult result =
        console.runScript(std::string("LOAD ./base.sim; IMPORT_SCANPOINTS ") + c.file + "; SIM out.qvx;");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string(c.message) + "\n");
    EXPECT_FALSE(fs::exists(console.file("out.qvx")));
  }
}


// A save through a link writes where the link leads, a file there or still to come,
// and keeps the link: the folder judged is the one written, not the link's. As an
// ordinary user when the test runs as root, whom a folder of root's keeps out.
TEST(ConsoleRobustness, ASaveThroughALinkWritesWhereTheLinkLeadsAndKeepsIt) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  if (::geteuid() == 0) console.runAsAnotherUser();
  fs::create_directory(console.file("results"));
  fs::permissions(console.file("results"), fs::perms::all);
  fs::create_directory(console.file("links"));
  fs::create_symlink("r.qvx", console.file("link.qvx"));
  fs::create_symlink("../results/s.qvx", console.file("links/s.qvx"));
  fs::create_symlink("../results/t.txt", console.file("links/t.txt"));
  fs::permissions(console.file("links"), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                             fs::perms::others_read | fs::perms::others_exec);
  const std::string run = "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; ";
  ConsoleResult result =
      console.runScript(run + "SIM \"link.qvx\"; SIM \"links/s.qvx\"; EXPORT INTENSITY BACKSCAT \"links/t.txt\";");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  for (const char* link : {"link.qvx", "links/s.qvx", "links/t.txt"}) EXPECT_TRUE(fs::is_symlink(console.file(link)));
  for (const char* saved : {"r.qvx", "results/s.qvx"})
    EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file(saved))) << saved;
  EXPECT_TRUE(contains(readWholeFile(console.file("results/t.txt")), "Pos X\tPos Y\tPos Z\tBE"));

  // The file a SIM writes through a link is that SIM's, before the run and after it.
  const std::string results = readWholeFile(console.file("r.qvx"));
  result = console.runScript(run + "SIM \"link.qvx\"; EXPORT INTENSITY BACKSCAT \"r.qvx\";");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "EXPORT INTENSITY: cannot write \"r.qvx\": it is the results file \"link.qvx\" of a SIM\n");
  EXPECT_EQ(readWholeFile(console.file("r.qvx")), results);
}

// A save keeps the replaced file's owner and group where it may, and never leaves the
// old owner without the access they had: root's SIM over a user's private results, a
// group member's export over a colleague's table in their group's folder. One that
// could neither keep the owner nor leave them their access is refused before the run.
// daemon (1), whose group is daemon (1) and who is no member of bin (2), is the
// colleague of nobody.
TEST(ConsoleRobustness, AReplacedFileKeepsItsOwnersAccess) {
  if (::geteuid() != 0) GTEST_SKIP() << "making other users' files and running the console as one needs root";
  const std::string run = "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; ";
  const std::string lockedOut = "the new file would belong to nobody and the group bin, and its owner daemon would "
                                "lose the access they have to it";
  const struct {
    std::string groups;  // nobody's; "root" runs the console as root
    std::string file;
    uid_t owner;
    gid_t group;
    mode_t mode;
    std::string script;
    std::string out;   // empty: saved
    uid_t savedOwner;
  } cases[] = {
      {"root", "users/r.qvx", 65534, 65534, 0600, run + "SIM \"users/r.qvx\";", "", 65534},
      {"1", "group/table.txt", 1, 1, 0660, run + "SIM new.qvx; EXPORT INTENSITY BACKSCAT \"group/table.txt\";", "",
       65534},
      {"2", "group/c.qvx", 1, 2, 0660, run + "SIM \"group/c.qvx\";",
       "Error when trying to write to a file.\ncannot save \"group/c.qvx\": cannot replace \"group/c.qvx\": " +
           lockedOut,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    if (c.groups != "root") console.runAsAnotherUser(c.groups);
    fs::permissions(console.work().path(), fs::perms::all);  // the old owner opens the file in it
    const std::string folder = fs::path(console.file(c.file)).parent_path().string();
    fs::create_directory(folder);
    ASSERT_EQ(::chown(folder.c_str(), 0, c.group), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0775), 0);  // no set-group-id
    const std::string path = console.write(c.file, "old");
    ASSERT_EQ(::chown(path.c_str(), c.owner, c.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    const ConsoleResult result = console.runScript(c.script);
    EXPECT_EQ(result.status, c.out.empty() ? 0 : 1) << result.out << result.err;
    EXPECT_EQ(result.out, c.out.empty() ? "" : c.out + "\n");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, c.savedOwner);
    EXPECT_EQ(info.st_gid, c.group);
    EXPECT_EQ(info.st_mode & 07777, c.mode);
    EXPECT_EQ(readWholeFile(path) == "old", !c.out.empty());
    // The old owner opens it for reading and writing as before.
    const std::string owner = std::to_string(c.owner);
    const std::string opens = "setpriv --reuid=" + owner + " --regid=" + owner + " --init-groups sh -c ': <>\"$0\"' " +
                              "'" + path + "' 2>/dev/null";
    EXPECT_EQ(std::system(opens.c_str()), 0);
  }
}

}  // namespace
