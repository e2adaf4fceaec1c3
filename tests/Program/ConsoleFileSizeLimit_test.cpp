// Both console programs under a file-size limit (ulimit -f, which batch systems set),
// started as a shell starts them: a write past the limit raises SIGXFSZ, whose default
// action killed the program without a word (exit 153), the run lost and a temporary
// left at exactly the limit. A results file that cannot fit is refused before the run;
// any other write past the limit fails naming its file and "File too large"; a log that
// cannot grow never ends the script.

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "ConsoleRun.h"
#include "Options/OptionsRuntime.h"
#include "SimulationFiles.h"
#include "support/FolderEntries.h"

namespace {

using console_test::writeBaseSimulation;
namespace fs = std::filesystem;

constexpr std::uint64_t kLimit = 256 * 1024;

// A run whose results pass the limit cannot be rescued either: the rescue file meets
// the same limit, in the user's cache folder and in the temporary folder.
const std::string kRescueFile = "-[0-9]{8}-[0-9]{6}\\.qvx\" \\(File too large\\)";
const std::string kRunLostPastTheLimit =
    "Error when trying to write to a file\\.\nSIM could not save \"out\\.qvx\" \\(File too large\\); the run could "
    "not be rescued either: \"[^\"]*/cache/quivex/rescued/out" +
    kRescueFile + ", \"[^\"]*/tmp/out" + kRescueFile;

// Each scan point keeps its distributions and its two energy matrices of 40^3 cells
// (1 MB), and the simulation has two matrices of its own over the same grid.
void keepPointMatrices(simulation_options& options) {
  options.microscope.electronCount = 5;
  options.microscope.keepPointDistributions = 1;
  options.distributions.energyByPositionEnabled = 1;
  for (int a = 0; a < 3; ++a) {
    options.distributions.cartesianDivisions[a] = 40;
    options.distributions.cartesianSize[a] = 100.0;
  }
}

// A grid of 4^3 cells: the simulation's own matrices take 1 KB of its results file.
void smallGrid(simulation_options& options) {
  for (int a = 0; a < 3; ++a) {
    options.distributions.cartesianDivisions[a] = 4;
    options.distributions.cartesianSize[a] = 100.0;
  }
}

// A results file of a few KB.
void smallRun(simulation_options& options) {
  smallGrid(options);
  options.microscope.electronCount = 1;
}

// Every trajectory kept: 50 electrons of 5 keV make a results file of a few hundred KB,
// which the least a file holds, judged before the run, does not count.
void keepEveryTrajectory(const ConsoleRun& console) {
  writeBaseSimulation(console.file("base.sim"), [](simulation_options& options) {
    smallGrid(options);
    options.microscope.electronCount = 50;
  });
  OptionsRuntime runtime;
  runtime.keepTrajectoriesMode = KeepAll;
  ASSERT_EQ(runtime.writeFile(console.programFolder().file("Settings/Runtime_Settings_Defaults.dat")).code, ErrorNone);
}

// Three points beside a copper box, in vacuum: each of their 40000 electrons leaves
// through the bottom and the detector keeps its angle, 320 KB a point that no estimate
// before the run can count.
void writeTransmittingScan(ConsoleRun& console) {
  console_test::Simulations simulations;
  simulation_& simulation = simulations.add(false);
  simulation_options& options = simulation.data().definedOptions();
  options.microscope.electronCount = 40000;
  options.adf.enabled = 1;
  options.adf.keepAngles = 1;
  options.adf.maxAngle = 1.5;
  options.adf.quantumEfficiency = 1.0;
  smallGrid(options);
  quivex_sample& sample = simulation.data().definedSample();
  sample.hasSubstrate = 0;
  auto* box = new Box();
  box->translation = Vector3(100.0, 0.0, -20.0);
  sample.addObject(box);
  sample.generateRegions();
  for (auto& entry : sample.regions)
    if (entry.second->name == "Box_0 Inside") entry.second->setComposition("Cu");
  simulation.data().definedPositions = {{-100, 0, 0}, {-110, 0, 0}, {-120, 0, 0}};
  simulation.applyDefinedSettings();
  simulations.save(console.file("scan.sim"));
}

std::vector<std::string> temporariesIn(const std::string& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().filename().string().find(".tmp") != std::string::npos) found.push_back(entry.path().string());
  return found;
}

TEST(ConsoleFileSizeLimit, AWritePastTheLimitFailsSayingSoAndTheProgramLives) {
  // A program started from here inherits the test's disposition: an ignored SIGXFSZ
  // would hide the kill a user's shell gives.
  struct sigaction disposition {};
  ASSERT_EQ(::sigaction(SIGXFSZ, nullptr, &disposition), 0);
  ASSERT_EQ(disposition.sa_handler, SIG_DFL);
  const std::string old = "an earlier run's file";
  const struct {
    const char* name;
    bool swapping;
    std::uint64_t limit;
    std::string environment;  // before the limit
    std::function<void(ConsoleRun&)> prepare;  // run without the limit
    std::string script;
    int status;
    std::string said;  // a regular expression over standard output and error
    std::string intact;  // a file the script leaves as it was
    bool refusedBeforeRun;
  } cases[] = {
      {"SIM whose results cannot fit",
       false,
       kLimit,
       "",
       [](ConsoleRun& console) { writeBaseSimulation(console.file("base.sim"), keepPointMatrices); },
       "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0; SIM out.qvx;",
       1,
       "Error when trying to write to a file\\.\nthe results file \"out\\.qvx\" cannot be written: it would hold at "
       "least [0-9]{7} bytes of results of 2 scan point\\(s\\), more than the 262144 bytes the process may write "
       "to a file \\(its file-size limit, ulimit -f\\)\\. Use fewer scan points or energy-grid divisions, keep "
       "fewer distributions per point, or raise the limit\\.\n",
       "out.qvx",
       true},
      {"swapping SIM whose results cannot fit",
       true,
       kLimit,
       "",
       [](ConsoleRun& console) { writeBaseSimulation(console.file("base.sim"), keepPointMatrices); },
       "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM out.qvx;",
       1,
       "Error when trying to write to a file\\.\nthe results file \"out\\.qvx\" cannot be written: it would hold at "
       "least [0-9]{7} bytes of results of 1 scan point\\(s\\), more than the 262144 bytes[^\n]*\n",
       "out.qvx",
       true},
      {"SIM whose results pass the limit as they are written",
       false,
       kLimit,
       "",
       keepEveryTrajectory,
       "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM out.qvx;",
       1,
       kRunLostPastTheLimit + "\n",
       "out.qvx",
       false},
      {"EXPORT past the limit",
       false,
       16 * 1024,  // its 4000 rows take 42 KB
       "",
       [](ConsoleRun& console) {
         writeBaseSimulation(console.file("base.sim"), smallRun);
         std::string script = "LOAD ./base.sim; ";
         for (int i = 0; i < 4000; ++i) script += "ADD_SCANPOINT " + std::to_string(i) + " 0 0; ";
         ASSERT_EQ(console.runScript(script + "SIM scan.qvx;").status, 0);
       },
       "LOAD ./scan.qvx; EXPORT INTENSITY BACKSCAT out.txt;",
       1,
       "Error when trying to write to a file\\.\nthe file could not be written: \"out\\.txt\" \\(File too large\\)\n",
       "out.txt",
       false},
      {"a swap file past the limit",
       true,
       kLimit,
       // Every point is written out as soon as it is done.
       "QUIVEX_SWAP_DISK_ROOM_FOR_TESTING=1000000000000 ",
       writeTransmittingScan,
       "LOAD ./scan.sim; SIM out.qvx;",
       1,
       kRunLostPastTheLimit +
           "\n[12] of 3 scan point\\(s\\) could not be calculated: the swap file .*/temp/temp_0/temp_[0-9_]+\\.tmp could not "
       "be written \\(File too large\\); it needed about [0-9]+ bytes, and the process may write at most 262144 bytes "
       "to a file \\(ulimit -f\\)\n",
       "out.qvx",
       false},
      {"a log past the limit",
       false,
       kLimit,
       "",
       [](ConsoleRun& console) {
         writeBaseSimulation(console.file("base.sim"), smallRun);
         std::ofstream(console.programFolder().file("console_quivex_script_debuglog.txt")) << std::string(kLimit, '.');
       },
       "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM out.qvx; EXPORT INTENSITY BACKSCAT out.txt;",
       0,
       "the log file could not be written: \".*/console_quivex_script_debuglog\\.txt\" \\(File too large\\); later "
       "entries are dropped\n",
       "",
       false},
      {"a swapping program's log past the limit",
       true,
       kLimit,
       "",
       [](ConsoleRun& console) {
         writeBaseSimulation(console.file("base.sim"), smallRun);
         std::ofstream(console.programFolder().file("console_quivex_script_swap_debuglog.txt"))
             << std::string(kLimit, '.');
       },
       "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM out.qvx;",
       0,
       "the log file could not be written: \".*/console_quivex_script_swap_debuglog\\.txt\" \\(File too large\\); "
       "later entries are dropped\n",
       "",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun console;
    c.prepare(console);
    if (!c.intact.empty()) console.write(c.intact, old);
    console.setEnvironment(c.environment + "prlimit --fsize=" + std::to_string(c.limit) + " ");
    const ConsoleResult result = console.runScript(c.script, c.swapping);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    EXPECT_TRUE(std::regex_match(result.out + result.err, std::regex(c.said))) << result.out << result.err;
    if (!c.intact.empty()) {
      EXPECT_TRUE(readWholeFile(console.file(c.intact)) == old) << c.intact << " was changed";
    }
    if (c.refusedBeforeRun) {
      EXPECT_EQ(console.log(c.swapping).find("Start simulation"), std::string::npos);
    }
    if (c.status == 0) {
      EXPECT_TRUE(fs::exists(console.file("out.qvx"))) << "the script did not run to its end";
    }
    EXPECT_EQ(temporariesIn(console.work().path()), std::vector<std::string>());
    // A rescue that failed leaves no file behind (but the lock of the folder it tried).
    for (const char* folder : {"tmp", "cache/quivex/rescued"}) {
      const std::string path = console.programFolder().file(folder);
      EXPECT_TRUE(!fs::exists(path) || folderEntries(path).empty()) << folder;
    }
    if (fs::exists(console.programFolder().file("temp"))) {
      EXPECT_EQ(temporariesIn(console.programFolder().file("temp")), std::vector<std::string>());
    }
  }
}

}  // namespace
