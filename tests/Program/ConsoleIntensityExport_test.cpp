// The console program's intensity exports and profile analysis, end to end: the
// files a script writes, what it prints when an export cannot go on, and its exit
// status, with scan points kept in memory and swapped.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "ConsoleRun.h"
#include "RunningConsole.h"
#include "Simulation/scan_point.h"
#include "SimulationFiles.h"
#include "support/BindMount.h"
#include "support/FileLockHolder.h"
#include "support/HeldSave.h"
#include "support/LockTable.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

using namespace console_test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

// Nine points from x = -40 to 40, 10 nm apart, on the substrate's surface.
const char* const kLineScan =
    "LOAD ./base.sim; SET scanPtDist 10; ERASE_ALL_SCANPOINTS;\n"
    "ADD_SCANPOINT -40 0 0; ADD_SCANPOINT -30 0 0; ADD_SCANPOINT -20 0 0; ADD_SCANPOINT -10 0 0;\n"
    "ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0; ADD_SCANPOINT 20 0 0; ADD_SCANPOINT 30 0 0;\n"
    "ADD_SCANPOINT 40 0 0;\n";

// Three points, the fewest an analysis takes, run into run.qvx.
const std::string kThreePointRun =
    "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0; ADD_SCANPOINT 20 0 0; SIM run.qvx;";

}  // namespace

TEST(ConsoleIntensityExport, HeadersOfEveryTypeAndWhatWritesNothing) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  const struct {
    const char* name;
    const char* header;
  } types[] = {{"BACKSCAT", "BE"},
               {"EN_BACKSCAT", "BE with Sensor"},
               {"SECONDARY", "SE"},
               {"ENERGY", "Absorbed Energy"},
               {"ENERGY_DIFFUSED", "Absorbed Energy with diffusion"},
               {"TRANSMITTED", "Transmitted Electrons"},
               {"TRANSMITTED_SENSOR", "Detected Transmitted Electrons"}};
  std::string script = "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM run.qvx;\n";
  for (const auto& type : types) script += std::string("EXPORT INTENSITY ") + type.name + " " + type.name + ".txt;\n";
  script += "EXPORT INTENSITY ENERGY TIFF tiff.txt;\n";
  const ConsoleResult result = console.runScript(script);
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  for (const auto& type : types) {
    const std::vector<std::string> table = lines(readWholeFile(console.file(std::string(type.name) + ".txt")));
    ASSERT_EQ(table.size(), 2u) << type.name;
    EXPECT_EQ(table[0], std::string("Pos X\tPos Y\tPos Z\t") + type.header);
    EXPECT_EQ(table[1].rfind("0\t0\t0\t", 0), 0u) << table[1];
  }
  EXPECT_FALSE(fs::exists(console.file("tiff.txt")));
}

TEST(ConsoleIntensityExport, ALineScanExportedAnalysedAndRanged) {
  for (bool swapping : {false, true}) {
    SCOPED_TRACE(swapping ? "swapping" : "in memory");
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    const ConsoleResult result =
        console.runScript(std::string(kLineScan) +
                              "SIM run.qvx;\n"
                              "EXPORT INTENSITY SECONDARY se.txt;\n"
                              "EXPORT INTENSITY BACKSCAT DATA_ANALYSE be.txt;\n"
                              "EXPORT INTENSITY SECONDARY DATA_ANALYSE flat.txt;\n"
                              "EXPORT INTENSITY ENERGY_DIFFUSED ed1.txt; EXPORT INTENSITY ENERGY_DIFFUSED ed2.txt;\n"
                              "RANGE scanPtDist 10 20 10;\n"
                              "DATA_ANALYSE BACKSCAT table.txt;\n"
                              "SIM DELETE after_$(ranged_value1).qvx;\n",
                          swapping);
    ASSERT_EQ(result.status, 0) << result.out << result.err;

    // No secondary electrons are generated: every count is 0.
    std::string expected = "Pos X\tPos Y\tPos Z\tSE\n";
    for (int x = -40; x <= 40; x += 10) expected += std::to_string(x) + "\t0\t0\t0\n";
    EXPECT_EQ(readWholeFile(console.file("se.txt")), expected);

    const std::vector<std::string> be = lines(readWholeFile(console.file("be.txt")));
    ASSERT_EQ(be.size(), 1u + 9u + 12u);
    EXPECT_EQ(be[0], "Pos X\tPos Y\tPos Z\tBE");
    EXPECT_EQ(be[10], "sim name:\trun.qvx");
    EXPECT_EQ(be[20].rfind("radius between 10 and 90% right\t", 0), 0u);
    EXPECT_EQ(be[21], "");

    // Without secondary electrons the profile is flat zeros: zero levels and
    // widths, not-a-number noise.
    const std::vector<std::string> flat = lines(readWholeFile(console.file("flat.txt")));
    ASSERT_EQ(flat.size(), 1u + 9u + 12u);
    for (std::size_t i = 1; i <= 9; ++i) EXPECT_EQ(flat[i].substr(flat[i].rfind('\t')), "\t0") << flat[i];
    EXPECT_TRUE(std::regex_match(flat[11], std::regex("snr:\t-?nan"))) << flat[11];
    EXPECT_EQ(flat[12], "mean left:\t0");
    EXPECT_TRUE(std::regex_match(flat[14], std::regex("noise left:\t-?nan"))) << flat[14];
    EXPECT_EQ(flat[16], "max:\t0");
    EXPECT_EQ(flat[17], "FWHM left:\t0");

    // The diffused energy is read once its calculations have finished: twice the same.
    const std::string diffused = readWholeFile(console.file("ed1.txt"));
    EXPECT_EQ(lines(diffused).size(), 10u);
    EXPECT_EQ(readWholeFile(console.file("ed2.txt")), diffused);

    // Two copies after RANGE, both named after their source.
    const std::vector<std::string> table = lines(readWholeFile(console.file("table.txt")));
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[1].rfind("run.qvx\t", 0), 0u);
    EXPECT_EQ(table[2].rfind("run.qvx\t", 0), 0u);
    for (const char* name : {"after_10.qvx", "after_20.qvx"}) EXPECT_TRUE(fs::exists(console.file(name))) << name;
  }
}

// A profile too short to analyse ends the script, and the file of the command that
// failed is left byte for byte as it was: an earlier analysis is not replaced by a
// header line.
TEST(ConsoleIntensityExport, AProfileTooShortEndsTheScriptLeavingItsFileAsItWas) {
  const std::string kTooShort =
      "An index is outside the range of the data: the intensity profile has 2 point(s), too few to analyse "
      "(point 3 needed)\n";
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  const std::string twoPoints = "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0;";
  for (const char* command : {"DATA_ANALYSE BACKSCAT", "EXPORT INTENSITY BACKSCAT DATA_ANALYSE",
                              "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF"}) {
    SCOPED_TRACE(command);
    fs::remove(console.file("new.txt"));
    const std::string earlier = console.write("earlier.txt", "sim name\tsnr\t\nrun.qvx\t12\t\n");
    const ConsoleResult result =
        console.runScript(twoPoints + " SIM p.qvx; " + command + " earlier.txt; " + command + " new.txt; SIM never.qvx;");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, kTooShort);
    EXPECT_EQ(readWholeFile(earlier), "sim name\tsnr\t\nrun.qvx\t12\t\n");
    EXPECT_FALSE(fs::exists(console.file("never.qvx")));
    const ConsoleResult fresh = console.runScript(twoPoints + " SIM p.qvx; " + command + " new.txt;");
    EXPECT_EQ(fresh.status, 1);
    EXPECT_FALSE(fs::exists(console.file("new.txt")));
  }

  // Three points are enough.
  const ConsoleResult result =
      console.runScript(twoPoints + " ADD_SCANPOINT 20 0 0; SIM p.qvx; DATA_ANALYSE BACKSCAT p.txt; SIM never.qvx;");
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(lines(readWholeFile(console.file("p.txt"))).size(), 2u);
  EXPECT_TRUE(fs::exists(console.file("never.qvx")));
}

// An analysed table is written with its block in one save: a write that fails on the
// block (here past a file-size limit that the table alone is under) leaves the old
// file, where the table replaced it and the block's append then failed.
TEST(ConsoleIntensityExport, AnAnalysedTableAndItsBlockAreOneSave) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(std::string(kLineScan) + "SIM run.qvx;").status, 0);
  const std::string script = "LOAD run.qvx; EXPORT INTENSITY BACKSCAT DATA_ANALYSE t.txt;";
  ASSERT_EQ(console.runScript(script).status, 0);
  const std::string whole = readWholeFile(console.file("t.txt"));
  const std::size_t tableBytes = whole.find("sim name:");
  ASSERT_NE(tableBytes, std::string::npos);
  const std::string old = console.write("t.txt", "an earlier table\n");
  // Started as a shell starts it, with the file-size signal at its default: the program
  // itself must keep a write past the limit from killing it.
  console.setEnvironment("prlimit --fsize=" + std::to_string(tableBytes + 16) + " ");
  const ConsoleResult result = console.runScript(script);
  EXPECT_EQ(result.status, 1) << result.out << result.err;
  EXPECT_EQ(result.out,
            "Error when trying to write to a file.\nthe file could not be written: \"t.txt\" (File too large)\n");
  EXPECT_EQ(readWholeFile(old), "an earlier table\n");
}

// Two consoles appending analysis blocks to one file: each append reads the file and
// replaces it, and lost the blocks the other appended in between. Run by an ordinary
// user in a folder that may be written but not read (a drop box).
TEST(ConsoleIntensityExport, TwoConsolesAppendingToOneFileKeepEveryBlock) {
  constexpr int kAppends = 100;
  ConsoleRun first, second;
  writeBaseSimulation(first.file("base.sim"));
  ASSERT_EQ(first.runScript(kThreePointRun).status, 0);
  if (::geteuid() == 0) {
    first.runAsAnotherUser();
    second.runAsAnotherUser();
    fs::permissions(first.work().path(), static_cast<fs::perms>(0733));
  }
  std::string script = "LOAD " + first.file("run.qvx") + ";\n";
  for (int i = 0; i < kAppends; ++i)
    script += "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF \"" + first.file("shared.txt") + "\";\n";
  ConsoleResult results[2];
  std::thread other([&] { results[1] = second.runScript(script); });
  results[0] = first.runScript(script);
  other.join();
  for (const ConsoleResult& result : results) EXPECT_EQ(result.status, 0) << result.out << result.err;
  const std::vector<std::string> all = lines(readWholeFile(first.file("shared.txt")));
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const std::string& line) { return line.rfind("sim name:", 0) == 0; }),
            2 * kAppends);
  EXPECT_EQ(all.size(), 2u * kAppends * 12);
}

// One command's blocks that go to one table by names written apart (through a link, two
// spellings of its folder, a link to its folder) all go into it, in the order of the
// simulations, after what it held; run by an ordinary user. One block was lost without a
// word (a link), or the command failed, saying that another file took the table's name,
// with nothing written (two spellings).
TEST(ConsoleIntensityExport, ATableNamedTwoWaysInOneCommandKeepsEveryBlock) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
  const std::string absolute = console.file("");
  const auto appendTo = [](const std::string& table) {
    return "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF \"" + table + "\";";
  };
  const struct {
    const char* what;
    const char* folder;
    std::string script;
    const char* table;
    const char* otherName;  // made a link ("->") to the table
    bool old;
  } cases[] = {
      {"a link", "a", "LOAD \"a/src.qvx\"; LOAD \"a/srcb.qvx\"; " + appendTo("a/t_$(sim_name).txt"), "a/t_src.txt",
       "->a/t_srcb.txt", true},
      {"a folder and a link to it", "l", "LOAD \"l/src.qvx\"; LOAD \"to-l/srcb.qvx\"; " + appendTo("$(sim_path)/t.txt"),
       "l/t.txt", "", true},
      {"a folder relative and absolute", "b",
       "LOAD \"b/src.qvx\"; LOAD \"" + absolute + "b/srcb.qvx\"; " + appendTo("$(sim_path)/t.txt"), "b/t.txt", "",
       true},
      {"a folder with . and ..", "c", "LOAD \"./c/src.qvx\"; LOAD \"c/../c/srcb.qvx\"; " + appendTo("$(sim_path)/t.txt"),
       "c/t.txt", "", true},
      {"a new table, its folder relative and absolute", "n",
       "LOAD \"n/src.qvx\"; LOAD \"" + absolute + "n/srcb.qvx\"; " + appendTo("$(sim_path)/t.txt"), "n/t.txt", "",
       false},
  };
  for (const auto& c : cases) {
    fs::create_directory(console.file(c.folder));
    for (const char* name : {"/src.qvx", "/srcb.qvx"}) fs::copy_file(console.file("run.qvx"), console.file(c.folder + std::string(name)));
    if (c.old) console.write(c.table, "an earlier table\n");
    const std::string other = c.otherName;
    if (other.rfind("->", 0) == 0) fs::create_symlink(fs::path(c.table).filename(), console.file(other.substr(2)));
  }
  fs::create_directory_symlink("l", console.file("to-l"));
  if (::geteuid() == 0) {
    console.runAsAnotherUser();
    ASSERT_EQ(std::system(("chown -R -h 65534:65534 '" + console.file("") + "'").c_str()), 0);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ConsoleResult result = console.runScript(c.script);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    const std::vector<std::string> table = lines(readWholeFile(console.file(c.table)));
    std::vector<std::string> names;
    for (const std::string& line : table)
      if (line.rfind("sim name:", 0) == 0) names.push_back(line);
    names.resize(2);
    EXPECT_NE(names[0].find("src.qvx"), std::string::npos) << readWholeFile(console.file(c.table));
    EXPECT_NE(names[1].find("srcb.qvx"), std::string::npos) << readWholeFile(console.file(c.table));
    EXPECT_EQ(table.size(), (c.old ? 1u : 0u) + 2 * 12);
    if (c.old) {
      EXPECT_EQ(table.front(), "an earlier table");
    }
    if (const std::string other = c.otherName; other.rfind("->", 0) == 0) {
      EXPECT_TRUE(fs::is_symlink(console.file(other.substr(2))));
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(console.file(c.folder)))
      if (entry.path().filename().string().find(".tmp") != std::string::npos) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<std::string>());
  }
}

// Two (hard) names of one table are two files for a save, which puts a new file at each
// name: each name gets what the table held, then its own block (DATA_ANALYSE TIFF), or
// its own table; run by an ordinary user. Both blocks went into a new file at the first
// name, the second keeping the old table alone, or the tables were refused as one file.
TEST(ConsoleIntensityExport, TwoHardNamesOfOneTableEachGetTheirOwnBlocks) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
  for (const char* name : {"src.qvx", "srcb.qvx"}) fs::copy_file(console.file("run.qvx"), console.file(name));
  const struct {
    const char* what;
    std::string command;
    std::string prefix;
    bool appended;
  } cases[] = {
      {"blocks appended", "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF \"t_$(sim_name).txt\";", "t_", true},
      {"tables", "EXPORT INTENSITY BACKSCAT DATA_ANALYSE \"x_$(sim_name).txt\";", "x_", false},
  };
  for (const auto& c : cases) {
    console.write(c.prefix + "src.txt", "an earlier table\n");
    fs::create_hard_link(console.file(c.prefix + "src.txt"), console.file(c.prefix + "srcb.txt"));
  }
  if (::geteuid() == 0) {
    console.runAsAnotherUser();
    ASSERT_EQ(std::system(("chown -R -h 65534:65534 '" + console.file("") + "'").c_str()), 0);
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ConsoleResult result = console.runScript("LOAD src.qvx; LOAD srcb.qvx; " + c.command);
    EXPECT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_EQ(result.out, "");
    for (const std::string simulation : {"src", "srcb"}) {
      const std::string path = console.file(c.prefix + simulation + ".txt");
      SCOPED_TRACE(path);
      const std::vector<std::string> table = lines(readWholeFile(path));
      std::vector<std::string> names;
      for (const std::string& line : table)
        if (line.rfind("sim name:", 0) == 0) names.push_back(line);
      ASSERT_EQ(names.size(), 1u) << readWholeFile(path);
      EXPECT_NE(names[0].find(simulation + ".qvx"), std::string::npos) << names[0];
      const bool earlier = std::find(table.begin(), table.end(), "an earlier table") != table.end();
      EXPECT_EQ(earlier, c.appended);
      if (c.appended) {
        EXPECT_EQ(table.size(), 1u + 12);
        EXPECT_EQ(table.front(), "an earlier table");
      }
    }
    EXPECT_FALSE(fs::equivalent(console.file(c.prefix + "src.txt"), console.file(c.prefix + "srcb.txt")));
  }
  for (const auto& entry : fs::directory_iterator(console.file("")))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

// A folder bound to another place (mount --bind) is the same folder there: one command's
// blocks that go to one table through both places all go into it, in order, after what
// it held; run by an ordinary user.
TEST(ConsoleIntensityExport, ATableInAFolderBoundElsewhereKeepsEveryBlock) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
  fs::create_directory(console.file("a"));
  fs::create_directory(console.file("bound"));
  for (const char* name : {"a/src.qvx", "a/srcb.qvx"}) fs::copy_file(console.file("run.qvx"), console.file(name));
  console.write("a/t.txt", "an earlier table\n");
  const BindMount mount(console.file("a"), console.file("bound"));
  if (!mount.mounted()) GTEST_SKIP() << mount.failure();
  if (::geteuid() == 0) {
    console.runAsAnotherUser();
    ASSERT_EQ(std::system(("chown -R -h 65534:65534 '" + console.file("") + "'").c_str()), 0);
  }
  const ConsoleResult result = console.runScript(
      "LOAD \"a/src.qvx\"; LOAD \"bound/srcb.qvx\"; "
      "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF \"$(sim_path)/t.txt\";");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  const std::vector<std::string> table = lines(readWholeFile(console.file("a/t.txt")));
  std::vector<std::string> names;
  for (const std::string& line : table)
    if (line.rfind("sim name:", 0) == 0) names.push_back(line);
  ASSERT_EQ(names.size(), 2u) << readWholeFile(console.file("a/t.txt"));
  EXPECT_NE(names[0].find("a/src.qvx"), std::string::npos) << names[0];
  EXPECT_NE(names[1].find("bound/srcb.qvx"), std::string::npos) << names[1];
  EXPECT_EQ(table.size(), 1u + 2 * 12);
  EXPECT_EQ(table.front(), "an earlier table");
  for (const auto& entry : fs::directory_iterator(console.file("a")))
    EXPECT_EQ(entry.path().filename().string().find(".tmp"), std::string::npos) << entry.path();
}

namespace {

// Another program's save between an export's checks and its save, as a table or a
// simulation that it puts in place.
enum class OtherSave {
  // Of a new file, put in place while the export's own save, held once its temporary is
  // written, has not yet put its file there.
  WhileTheExportWrites,
  // Over the file the export writes, while the other program holds that file's lock,
  // which the export waits for.
  WhileTheExportWaits,
};

// Runs the script while another program saves `bytes` at `name`, the way given; says
// whether the console said it waited for that program (by its process) when it did.
bool runWhileAnotherProgramSaves(ConsoleRun& console, const std::string& script, OtherSave way,
                                 const std::string& name, const std::string& bytes, ConsoleResult& result) {
  const std::string path = console.file(name);
  const auto save = [&] {
    console.write(name + ".other", bytes);
    EXPECT_EQ(::rename((path + ".other").c_str(), path.c_str()), 0);
  };
  const std::string environment = console.environment();
  if (way == OtherSave::WhileTheExportWrites) {
    HeldSave held(console.programFolder().file("hold"));
    console.setEnvironment(held.environment() + environment);
    RunningConsole running(console, script);
    bool wasHeld = false;
    while (!(wasHeld = held.awaitHeld(std::chrono::milliseconds(200))) && !running.ended() &&
           testtime::secondsLeft().count() > 0) {
    }
    EXPECT_TRUE(wasHeld) << "the save did not reach its hold";
    EXPECT_FALSE(fs::exists(path));
    save();
    if (wasHeld) held.letGo();
    result = running.result();
    console.setEnvironment(environment);
    return true;
  }
  console.write(name, "an earlier table\n");
  ::chmod(path.c_str(), 0644);
  FileLockHolder holder(path);
  EXPECT_TRUE(holder.holds()) << holder.failure();
  RunningConsole running(console, script);
  // Timed from the wait's own start: the console's start and its LOAD take seconds on a
  // loaded machine.
  const bool waited =
      awaitLockWaitOn(path, kLockWaitBeginsWithin, [&] { return running.ended(); }) &&
      running.says("Waiting for process " + std::to_string(holder.pid()) + " to let go of the file \"" +
                       fs::canonical(path).string() + "\"...",
                   kLockWaitSaidWithin);
  save();
  holder.letGo();
  result = running.result();
  return waited;
}

}  // namespace

// Another program's save between an export's checks and its save: the export checks the
// file it writes again, once it holds it, so a simulation saved in between is not
// replaced by a table, and a SIM saved over a table that another program put in place
// meanwhile replaces it. A table replaced the simulation.
TEST(ConsoleIntensityExport, AnExportAndAnotherProgramsSaveTakeTurns) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
  const std::string simulation = readWholeFile(console.file("run.qvx"));
  const struct {
    const char* command;
    std::string out;  // empty: any refusal
  } cases[] = {
      {"EXPORT INTENSITY BACKSCAT", "EXPORT INTENSITY: cannot write \"r.qvx\": it is a simulation file (its first "
                                    "bytes are a simulation file's header)\n"},
      {"EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF", ""},
      {"DATA_ANALYSE BACKSCAT", ""},
  };
  for (const OtherSave way : {OtherSave::WhileTheExportWrites, OtherSave::WhileTheExportWaits}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.command) + (way == OtherSave::WhileTheExportWrites ? ", written meanwhile" : ", waiting"));
      fs::remove(console.file("r.qvx"));
      ConsoleResult result;
      const bool waited = runWhileAnotherProgramSaves(console, std::string("LOAD run.qvx; ") + c.command + " r.qvx;",
                                                      way, "r.qvx", simulation, result);
      EXPECT_TRUE(waited) << "the export did not say it waited";
      EXPECT_EQ(result.status, 1) << result.out << result.err;
      if (!c.out.empty()) {
        EXPECT_EQ(result.out, c.out);
      }
      EXPECT_TRUE(readWholeFile(console.file("r.qvx")) == simulation) << "the simulation was replaced";
    }
  }

  // A SIM replaces the table that another program put in place.
  fs::remove(console.file("r.qvx"));
  ConsoleResult result;
  runWhileAnotherProgramSaves(console, "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM r.qvx;", OtherSave::WhileTheExportWrites,
                              "r.qvx", "a table\n", result);
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_TRUE(quivex_simulator_rw::holdsSimulationHeader(console.file("r.qvx"))) << "the table was not replaced";
}

// The same as an ordinary user in folders that may be written but not read (drop boxes):
// the export refuses the simulation saved meanwhile.
TEST(ConsoleIntensityExport, InAFolderOthersMayNotReadAnExportAndASaveTakeTurns) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as another user";
  for (const unsigned mode : {0733u, 01733u}) {
    SCOPED_TRACE(mode);
    ConsoleRun console;
    writeBaseSimulation(console.file("base.sim"));
    ASSERT_EQ(console.runScript(kThreePointRun).status, 0);
    const std::string simulation = readWholeFile(console.file("run.qvx"));
    console.runAsAnotherUser();
    fs::permissions(console.work().path(), static_cast<fs::perms>(mode));
    ConsoleResult result;
    runWhileAnotherProgramSaves(console, "LOAD run.qvx; EXPORT INTENSITY BACKSCAT r.qvx;",
                                OtherSave::WhileTheExportWrites, "r.qvx", simulation, result);
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_TRUE(readWholeFile(console.file("r.qvx")) == simulation) << "the simulation was replaced";
  }
}

// One command over several simulations: every file it will write is checked before the
// run (as SIM's own are), and every table and analysis is made before the first file
// is written, so a command that fails has written none of them.
TEST(ConsoleIntensityExport, ACommandOverSeveralSimulationsWritesAllOrNothing) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  fs::create_directory(console.file("d5"));
  for (const char* command : {"EXPORT INTENSITY BACKSCAT", "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF"}) {
    SCOPED_TRACE(command);
    const ConsoleResult result = console.runScript(
        "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0; ADD_SCANPOINT 20 0 0; RANGE ENERGY 5 10 5; "
        "SIM r$(ranged_value1).qvx; " + std::string(command) + " \"d$(ranged_value1)/t.txt\";");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error when trying to write to a file.\nEXPORT INTENSITY: cannot write \"d10/t.txt\": the "
                          "folder \"d10\" does not exist\n");
    EXPECT_FALSE(fs::exists(console.file("r5.qvx"))) << "the runs were made";
    EXPECT_FALSE(fs::exists(console.file("d5/t.txt")));
  }

  // The second simulation's profile is too short to analyse.
  const std::string points = "ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0;";
  ASSERT_EQ(console.runScript("LOAD ./base.sim; " + points + " ADD_SCANPOINT 20 0 0; SIM three.qvx;").status, 0);
  ASSERT_EQ(console.runScript("LOAD ./base.sim; " + points + " SIM two.qvx;").status, 0);
  for (const char* command :
       {"EXPORT INTENSITY BACKSCAT DATA_ANALYSE", "EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF"}) {
    SCOPED_TRACE(command);
    const ConsoleResult result =
        console.runScript(std::string("LOAD three.qvx; LOAD two.qvx; ") + command + " \"$(sim_name)_x.txt\";");
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.out.find("too few to analyse"), std::string::npos) << result.out;
    EXPECT_FALSE(fs::exists(console.file("three_x.txt")));
    EXPECT_FALSE(fs::exists(console.file("two_x.txt")));
  }
}

// A write or a rename that fails half way through a command over several simulations
// leaves every file as it was: the tables and the blocks appended are all written
// before the first is renamed into place, and the renames are undone.
TEST(ConsoleIntensityExport, AFailedWriteOrRenameOfOneFileLeavesEveryFileAsItWas) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0; ADD_SCANPOINT 20 0 0; "
                              "SIM a.qvx;").status, 0);
  std::string longScan = "LOAD ./base.sim; SET scanPtDist 10; ERASE_ALL_SCANPOINTS;";
  for (int x = -100; x <= 100; x += 10) longScan += " ADD_SCANPOINT " + std::to_string(x) + " 0 0;";
  ASSERT_EQ(console.runScript(longScan + " SIM b.qvx;").status, 0);
  const std::string tables = "LOAD a.qvx; LOAD b.qvx; EXPORT INTENSITY BACKSCAT \"$(sim_name).txt\";";
  ASSERT_EQ(console.runScript(tables).status, 0);
  // The limit binds the console's output too, which the failure's two lines fit in.
  constexpr std::uintmax_t kLimit = 128;
  ASSERT_LE(fs::file_size(console.file("a.txt")), kLimit);
  ASSERT_GT(fs::file_size(console.file("b.txt")), kLimit);
  const struct {
    const char* what;
    std::string environment;
    std::string script;
    const char* reason;
  } cases[] = {
      // Started as a shell starts it: the program itself keeps the write past the
      // limit from killing it.
      {"b's table past the file-size limit", "prlimit --fsize=" + std::to_string(kLimit) + " ", tables,
       "File too large"},
      {"the second rename", "QUIVEX_FAIL_RENAME_FOR_TESTING=2 ", tables, "Input/output error"},
      {"the second block's rename", "QUIVEX_FAIL_RENAME_FOR_TESTING=2 ",
       "LOAD a.qvx; LOAD b.qvx; EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF \"$(sim_name).txt\";",
       "Input/output error"}};
  for (const auto& failing : cases) {
    SCOPED_TRACE(failing.what);
    console.write("a.txt", "old a\n");
    console.write("b.txt", "old b\n");
    console.setEnvironment(failing.environment);
    const ConsoleResult result = console.runScript(failing.script);
    EXPECT_EQ(result.status, 1) << result.out << result.err;
    EXPECT_EQ(result.out, "Error when trying to write to a file.\nthe file could not be written: \"b.txt\" (" +
                              std::string(failing.reason) + ")\n");
    EXPECT_EQ(readWholeFile(console.file("a.txt")), "old a\n");
    EXPECT_EQ(readWholeFile(console.file("b.txt")), "old b\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(console.work().path()))
      if (entry.path().filename().string().find(".tmp") != std::string::npos) left.push_back(entry.path());
    EXPECT_EQ(left, std::vector<std::string>());
  }
}

// The file is named with the reason: a missing folder, found before anything is
// written, a full disk (a write past the console's file-size limit fails as on a full
// disk; its output goes through a pipe, which the limit does not bind). The program is
// started as a shell starts it, the signal such a write raises left to kill it: the
// program itself must make it fail.
TEST(ConsoleIntensityExport, AnUnwritablePathEndsTheScriptSayingWhy) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  const struct {
    const char* limit;
    const char* path;
    const char* said;
  } cases[] = {
      {"", "nodir/x.txt", "EXPORT INTENSITY: cannot write \"nodir/x.txt\": the folder \"nodir\" does not exist"},
      {"prlimit --fsize=16 ", "full.txt", "the file could not be written: \"full.txt\" (File too large)"}};
  ASSERT_EQ(console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM run.qvx;").status, 0);
  for (const auto& c : cases) {
    console.write("script.txt", std::string("LOAD run.qvx; EXPORT INTENSITY BACKSCAT ") + c.path + "; SIM never.qvx;");
    const std::string command = "cd '" + console.work().path() + "' && export QUIVEX_PROGRAM_DIR='" +
                                console.programFolder().path() + "' && (" + c.limit + "'" +
                                ConsoleRun::executable(false) + "' script.txt 2>/dev/null; echo \"exit $?\") | cat";
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    for (int ch; (ch = std::fgetc(pipe)) != EOF;) out += static_cast<char>(ch);
    EXPECT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(out, std::string("Error when trying to write to a file.\n") + c.said + "\nexit 1\n") << c.path;
    EXPECT_FALSE(fs::exists(console.file("never.qvx")));
    EXPECT_FALSE(fs::exists(console.file(c.path)));
  }
}

// A results file of a run that did not reach every point (stopped in the GUI, or with
// points that failed): the export leaves those points out and says how many, the
// script goes on.
TEST(ConsoleIntensityExport, AnUnfinishedRunIsExportedWithoutItsMissingPoints) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(std::string(kLineScan) + "SIM run.qvx;").status, 0);
  {
    Simulations run;
    run.read(console.file("run.qvx"));
    ASSERT_EQ(run.list.size(), 1u);
    int index = 0;
    run.list[0]->forEachScanPoint([&](scan_point& point) {
      if (index++ >= 6) point.state = ScanPointNew;
    });
    run.list[0]->setState(SimulationStopRequested);
    run.save(console.file("stopped.qvx"), "qvx");
  }
  const ConsoleResult result = console.runScript("LOAD stopped.qvx; EXPORT INTENSITY BACKSCAT be.txt;");
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err,
            "EXPORT INTENSITY: 3 of 9 scan point(s) of \"stopped.qvx\" hold no result (its run did not finish them) "
            "and are left out of \"be.txt\"\n");
  const std::vector<std::string> table = lines(readWholeFile(console.file("be.txt")));
  ASSERT_EQ(table.size(), 7u);
  EXPECT_EQ(table[0], "Pos X\tPos Y\tPos Z\tBE");
  EXPECT_EQ(table[6].rfind("10\t0\t0\t", 0), 0u) << table[6];

  // The analysis of the same run says the same of its table.
  const ConsoleResult analysed = console.runScript("LOAD stopped.qvx; DATA_ANALYSE BACKSCAT an.txt;");
  ASSERT_EQ(analysed.status, 0) << analysed.out << analysed.err;
  EXPECT_EQ(analysed.err,
            "DATA_ANALYSE: 3 of 9 scan point(s) of \"stopped.qvx\" hold no result (its run did not finish them) "
            "and are left out of the analysis in \"an.txt\"\n");
  EXPECT_EQ(lines(readWholeFile(console.file("an.txt"))).size(), 2u);
}

// No export replaces or appends to a file that holds a simulation: one the script
// loads or a SIM of it saves, however its path is written, or any file that begins
// with a simulation file's header. Refused before anything runs.
TEST(ConsoleIntensityExport, AnExportNeverDestroysASimulation) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  const std::string base = readWholeFile(console.file("base.sim"));
  console.write("old.tab", base);
  fs::create_directory(console.file("sub"));
  fs::create_symlink("base.sim", console.file("link.tab"));
  fs::create_hard_link(console.file("base.sim"), console.file("twin.tab"));
  // Links to the file a SIM saves, which does not exist yet: followed to the path they
  // name (relative to the link's own folder, through a link to a link).
  fs::create_symlink("r.qvx", console.file("ahead.tab"));
  fs::create_symlink("../r.qvx", console.file("sub/up.tab"));
  fs::create_symlink("ahead.tab", console.file("chain.tab"));
  const std::string saved = "it is the results file \"r.qvx\" of a SIM";
  const std::string loaded = "it is the simulation file \"./base.sim\" the script loaded";
  const std::string header = "it is a simulation file (its first bytes are a simulation file's header)";
  const struct {
    std::string script;
    std::string out;
  } cases[] = {
      {"SIM r.qvx; EXPORT INTENSITY BACKSCAT r.qvx;", "EXPORT INTENSITY: cannot write \"r.qvx\": " + saved},
      {"SIM r.qvx; EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF sub/../r.qvx;",
       "EXPORT INTENSITY: cannot write \"sub/../r.qvx\": " + saved},
      {"SIM r.qvx; DATA_ANALYSE BACKSCAT ./r.qvx;", "DATA_ANALYSE: cannot write \"./r.qvx\": " + saved},
      {"SIM r.qvx; EXPORT INTENSITY BACKSCAT base.sim;", "EXPORT INTENSITY: cannot write \"base.sim\": " + loaded},
      {"SIM r.qvx; EXPORT INTENSITY SECONDARY link.tab;", "EXPORT INTENSITY: cannot write \"link.tab\": " + loaded},
      // A second (hard) name is another file for a save, refused for what it holds.
      {"SIM r.qvx; DATA_ANALYSE BACKSCAT twin.tab;", "DATA_ANALYSE: cannot write \"twin.tab\": " + header},
      {"SIM r.qvx; EXPORT INTENSITY BACKSCAT ahead.tab;", "EXPORT INTENSITY: cannot write \"ahead.tab\": " + saved},
      {"SIM r.qvx; DATA_ANALYSE BACKSCAT sub/up.tab;", "DATA_ANALYSE: cannot write \"sub/up.tab\": " + saved},
      {"SIM r.qvx; EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF chain.tab;",
       "EXPORT INTENSITY: cannot write \"chain.tab\": " + saved},
      {"SIM r.qvx; EXPORT INTENSITY BACKSCAT old.tab;", "EXPORT INTENSITY: cannot write \"old.tab\": " + header},
      {"SIM r.qvx; DATA_ANALYSE BACKSCAT old.tab;", "DATA_ANALYSE: cannot write \"old.tab\": " + header},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    const ConsoleResult result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 0; " + c.script);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.out + "\n");
    EXPECT_FALSE(fs::exists(console.file("r.qvx")));
    EXPECT_EQ(readWholeFile(console.file("base.sim")), base);
    EXPECT_EQ(readWholeFile(console.file("twin.tab")), base);
    EXPECT_EQ(readWholeFile(console.file("old.tab")), base);
  }

  // The export that comes after the run, which the checks before it could not see,
  // refuses the same.
  ConsoleResult result = console.runScript(
      "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM r.qvx; RANGE ENERGY 5 5 1; EXPORT INTENSITY BACKSCAT r.qvx;");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "EXPORT INTENSITY: cannot write \"r.qvx\": " + saved + "\n");
  const std::string run = readWholeFile(console.file("r.qvx"));
  result = console.runScript("LOAD r.qvx; EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF r.qvx;");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "EXPORT INTENSITY: cannot write \"r.qvx\": it is the simulation file \"r.qvx\" the script "
                        "loaded\n");
  EXPECT_EQ(readWholeFile(console.file("r.qvx")), run);
}

// A simulation that never ran holds nothing to export: the export is refused as after
// SIM DELETE, not written as a table without rows (or an analysis without a maximum).
TEST(ConsoleIntensityExport, ASimulationThatNeverRanIsNotExported) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  const std::string refusal =
      ": the simulation of \"./base.sim\" holds no results to export: none of its scan points has run (a SIM before "
      "the export runs them)\n";
  for (const char* command : {"EXPORT INTENSITY BACKSCAT", "EXPORT INTENSITY SECONDARY DATA_ANALYSE TIFF",
                              "DATA_ANALYSE BACKSCAT"}) {
    SCOPED_TRACE(command);
    const ConsoleResult result =
        console.runScript(std::string("LOAD ./base.sim; ADD_SCANPOINT 0 0 0; ") + command + " t.tab; SIM a.qvx;");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, std::string(command).substr(0, std::string(command).find(' ', 7)) + refusal);
    EXPECT_FALSE(fs::exists(console.file("t.tab")));
    EXPECT_FALSE(fs::exists(console.file("a.qvx")));
  }
}

// Standard output (a pipe or a file), /dev/null and a named pipe that a program reads
// are written as they are; a named pipe that nothing reads fails at once, instead of
// holding the script for ever.
TEST(ConsoleIntensityExport, StandardOutputDevicesAndReadPipesAreWritten) {
  ConsoleRun console;
  writeBaseSimulation(console.file("base.sim"));
  ASSERT_EQ(console.runScript(kThreePointRun + " EXPORT INTENSITY BACKSCAT table.txt;").status, 0);
  const std::string table = readWholeFile(console.file("table.txt"));

  // The program's log goes to standard output as well, so that the program has printed
  // there before the export: what it printed comes before the table, not after it.
  const std::string log = console.programFolder().file(
      fs::path(ConsoleRun::executable(false)).filename().string() + "_debuglog.txt");
  fs::remove(log);
  fs::create_symlink("/dev/stdout", log);
  console.write("script.txt", "LOAD run.qvx; EXPORT INTENSITY BACKSCAT /dev/stdout;");
  const std::string command = "cd '" + console.work().path() + "' && export QUIVEX_PROGRAM_DIR='" +
                              console.programFolder().path() + "' && ('" + ConsoleRun::executable(false) +
                              "' script.txt 2>&1; echo \"exit $?\") | cat";
  std::string out;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  for (int ch; (ch = std::fgetc(pipe)) != EOF;) out += static_cast<char>(ch);
  EXPECT_EQ(::pclose(pipe), 0);
  fs::remove(log);
  const std::size_t tableAt = out.find(table);
  ASSERT_NE(tableAt, std::string::npos) << out;
  EXPECT_NE(out.substr(0, tableAt).find("Number of processors"), std::string::npos) << out;
  EXPECT_EQ(out.substr(out.size() - std::min(out.size(), std::string("exit 0\n").size())), "exit 0\n") << out;
  // Standard output sent to a file: the table, or the block appended alone, goes into
  // it, and what the script prints after it is not lost.
  const struct {
    const char* command;
    std::string begins;
  } toFile[] = {{"EXPORT INTENSITY BACKSCAT", table},
                {"EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF", "sim name:\trun.qvx\n"}};
  for (const auto& c : toFile) {
    const ConsoleResult result =
        console.runScript(std::string("LOAD run.qvx; ") + c.command + " /dev/stdout; LOAD missing.qvx;");
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out.rfind(c.begins, 0), 0u) << result.out;
    const std::string end = "In File : missing.qvx (No such file or directory)\n";
    EXPECT_EQ(result.out.substr(result.out.size() - std::min(result.out.size(), end.size())), end) << result.out;
  }
  for (const char* script : {"LOAD run.qvx; EXPORT INTENSITY BACKSCAT /dev/null;",
                             "LOAD run.qvx; EXPORT INTENSITY BACKSCAT DATA_ANALYSE TIFF /dev/null;",
                             "LOAD run.qvx; DATA_ANALYSE BACKSCAT /dev/null;"}) {
    const ConsoleResult result = console.runScript(script);
    EXPECT_EQ(result.status, 0) << script << "\n" << result.out << result.err;
  }

  // The test reads the pipe (opened for writing as well, so that opening it waits for
  // nobody) and takes what the export put in it once the console is gone.
  ASSERT_EQ(::mkfifo(console.file("pipe.tab").c_str(), 0600), 0);
  const int reader = ::open(console.file("pipe.tab").c_str(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  // A console that waits on the pipe fails instead of holding the tests.
  console.setEnvironment("timeout 60 ");
  ConsoleResult result = console.runScript("LOAD run.qvx; EXPORT INTENSITY BACKSCAT pipe.tab;");
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  std::string received(1 << 16, '\0');
  const ssize_t count = ::read(reader, &received[0], received.size());
  received.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  ::close(reader);
  EXPECT_EQ(received, table);

  result = console.runScript("LOAD run.qvx; EXPORT INTENSITY BACKSCAT pipe.tab; SIM never.qvx;");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Error when trying to write to a file.\nthe file could not be written: \"pipe.tab\" (no "
                        "program reads the named pipe)\n");
  EXPECT_FALSE(fs::exists(console.file("never.qvx")));
}
