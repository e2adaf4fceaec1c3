// The console program's entry: arguments, the log, reading the script, syntax
// errors and the exit status.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <thread>

#include "ConsoleRun.h"
#include "Options/OptionsRuntime.h"
#include "SimulationFiles.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

}  // namespace

TEST(ConsoleEntry, WithoutArgumentTheUsageIsWrittenAndTheStatusIs2) {
  for (bool swapping : {false, true}) {
    ConsoleRun console;
    const ConsoleResult result = console.run({}, swapping);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    const std::string exe = ConsoleRun::executable(swapping);
    const std::string name = std::filesystem::path(exe).filename().string();
    EXPECT_TRUE(contains(result.err, "usage: " + name + " SCRIPT_FILE\n")) << result.err;
    EXPECT_TRUE(contains(result.err, "Runs the commands of the script file")) << result.err;
    EXPECT_EQ(result.err.back(), '\n');
    const std::string log = console.log(swapping);
    EXPECT_TRUE(contains(log, "main() arg(s) { arg#0 = '" + exe + "' }   Program Call Signature --->>   " + exe))
        << log;
  }
}

// An installed program's folder is not the user's to write: the log goes to the user's
// cache folder, whose first entry says why; where the program folder may be written its
// log is there; where neither may be, standard error says so once.
TEST(ConsoleEntry, TheLogGoesToTheUsersCacheFolderWhenTheProgramFolderCannotBeWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder the user may not write needs another user, whom only root can be";
  namespace fs = std::filesystem;
  const struct {
    const char* name;
    bool programWritable;
    bool cacheWritable;
  } cases[] = {{"an installed program", false, true},
               {"a program folder the user may write", true, true},
               {"neither folder", false, false}};
  const std::string exe = ConsoleRun::executable(false);
  const std::string name = fs::path(exe).filename().string() + "_debuglog.txt";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleRun console;
    console.runAsAnotherUser();
    const fs::perms readOnly = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
    const std::string program = console.programFolder().path();
    const std::string cache = console.programFolder().file("cache");  // the user's $XDG_CACHE_HOME
    fs::create_directory(cache);
    fs::permissions(cache, c.cacheWritable ? fs::perms::all : readOnly);
    if (!c.programWritable) fs::permissions(program, readOnly);
    const ConsoleResult result = console.run({});
    EXPECT_EQ(result.status, 2);
    const std::string inProgram = program + "/" + name;
    const std::string inCache = cache + "/quivex/" + name;
    const std::string signature = "Program Call Signature --->>   " + exe;
    if (c.programWritable) {
      EXPECT_TRUE(contains(readWholeFile(inProgram), signature)) << readWholeFile(inProgram);
      EXPECT_FALSE(fs::exists(inCache));
    } else if (c.cacheWritable) {
      EXPECT_FALSE(fs::exists(inProgram));
      const std::string log = readWholeFile(inCache);
      const std::string first = log.substr(0, log.find('\n'));
      EXPECT_TRUE(contains(first, "The program folder's log \"" + inProgram +
                                      "\" (Permission denied) cannot be written: the log is kept here, in \"" +
                                      inCache + "\"."))
          << log;
      EXPECT_TRUE(contains(log, signature)) << log;
    } else {
      EXPECT_FALSE(fs::exists(inProgram));
      EXPECT_FALSE(fs::exists(inCache));
      EXPECT_TRUE(contains(result.err, "the log file could not be opened: \"" + inProgram +
                                           "\" (Permission denied), nor \"" + inCache +
                                           "\" (Permission denied); its entries are dropped\n"))
          << result.err;
    }
    if (c.cacheWritable) {
      EXPECT_FALSE(contains(result.err, "log file")) << result.err;
    }
  }
}

TEST(ConsoleEntry, OnlyTheFirstArgumentIsReadAndAllAreLogged) {
  ConsoleRun console;
  console_test::writeBaseSimulation(console.file("base.sim"));
  console.write("first.txt", "LOAD ./base.sim; SET ENERGY 5;");
  const ConsoleResult result = console.run({"first.txt", "missing.txt", "x y"});
  EXPECT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "");
  const std::string exe = ConsoleRun::executable(false);
  EXPECT_TRUE(contains(console.log(), "main() arg(s) { arg#0 = '" + exe +
                                          "'  arg#1 = 'first.txt'  arg#2 = 'missing.txt'  arg#3 = 'x y' }"
                                          "   Program Call Signature --->>   " +
                                          exe + " \"first.txt\" \"missing.txt\" \"x y\""))
      << console.log();
}

// A script that cannot be read is refused with the system's reason: a missing (or
// empty) name, a folder, a file the user may not read.
TEST(ConsoleEntry, AScriptThatCannotBeReadIsRefusedWithTheSystemsReason) {
  const struct {
    std::string path;
    bool asAnotherUser;
    const char* reason;
  } cases[] = {
      {"missing.txt", false, "No such file or directory"},
      {"", false, "No such file or directory"},
      {"folder", false, "Is a directory"},
      {"unreadable.txt", true, "Permission denied"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ConsoleRun console;
    std::filesystem::create_directory(console.file("folder"));
    std::filesystem::permissions(console.write("unreadable.txt", "SET ENERGY 5;"), std::filesystem::perms::none);
    // Root reads any file, so the console then runs as another user; only root may
    // switch users (setpriv fails "setgroups failed"), and an ordinary user cannot
    // read a mode-0000 file anyway, so such a run checks it as it is.
    if (c.asAnotherUser && ::geteuid() == 0) console.runAsAnotherUser();
    const ConsoleResult result = console.run({c.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    const std::string said = "cannot open script file \"" + c.path + "\" (" + c.reason + ")";
    EXPECT_EQ(result.err, said + "\n");
    EXPECT_TRUE(contains(console.log(), said)) << console.log();
  }
}

// A standard descriptor the shell closed (prog >&-) was taken by the first file the
// program opened, its log: a table exported to /dev/stdout, or a message for standard
// error, went into the log.
TEST(ConsoleEntry, AClosedStandardDescriptorIsTakenByNoFile) {
  const struct {
    const char* closed;
    std::string script;
    int status;
    const char* notInLog;
  } cases[] = {
      {">&-", "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; SIM run.qvx; EXPORT INTENSITY BACKSCAT \"/dev/stdout\";", 0,
       "Pos X\tPos Y"},
      {"2>&-", "load ./base.sim;", 1, "\nthe script does not start with a command"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.closed);
    ConsoleRun console;
    console_test::writeBaseSimulation(console.file("base.sim"));
    console.setEnvironment(std::string("sh -c 'exec \"$0\" \"$@\" ") + c.closed + "' ");
    const ConsoleResult result = console.runScript(c.script);
    EXPECT_EQ(result.status, c.status) << result.out << result.err;
    const std::string log = console.log();
    EXPECT_TRUE(contains(log, "Program Call Signature")) << log;
    EXPECT_FALSE(contains(log, c.notInLog)) << log;
  }
}

// Each script is written without a line end: the rest of a message runs to the
// end of the text. Nothing runs: the LOAD of a missing file would report itself.
TEST(ConsoleEntry, SyntaxErrorsRunNothingAndGiveStatusOne) {
  struct Case {
    std::string script;
    std::string out;
  };
  const Case cases[] = {
      {"LOAD ./missing.sim; SIM out.qvx", "Error! Expecting \";\" here: \"\""},
      {"LOAD ./missing.sim; SIM DELETE;", "Error! Expecting <path> here: \";\""},
      {"LOAD ./missing.sim; EXPORT FOO a.txt;", "Error! Expecting <export intensity args> here: \" FOO a.txt;\""},
      {"LOAD ./missing.sim; ADD_SCANPOINT 1 2;", "Error! Expecting <real-number> here: \";\""},
      {"LOAD ./missing.sim; SET ENERGYX 20;", "Error! Expecting <real-number> here: \"X 20;\""},
      {"LOAD $(foo).sim;",
       "Error! Expecting <symbols> here: \"foo).sim;\"Error! Expecting <path> here: \" $(foo).sim;\""},
      {"LOAD \"a.sim;", "Error! Expecting \"\"\" here: \"\"Error! Expecting <path> here: \" \"a.sim;\""},
  };
  ConsoleRun console;
  for (const Case& c : cases) {
    const ConsoleResult result = console.runScript(c.script);
    EXPECT_EQ(result.status, 1) << c.script;
    // The messages end with a line end, so that the shell's prompt gets a line of its own.
    EXPECT_EQ(result.out, c.out + "\n") << c.script;
    EXPECT_EQ(result.err, "") << c.script;
  }
}

// Text where no command starts is said on standard error; after a command it is a
// syntax error, and nothing runs: a misspelt export after a SIM leaves no results file
// and no run in the log.
TEST(ConsoleEntry, TextThatIsNotACommandRunsNothing) {
  ConsoleRun console;
  // No command at all: nothing runs.
  ConsoleResult result = console.runScript("load ./missing.sim;");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(contains(result.err, "does not start with a command")) << result.err;

  result = console.runScript("");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(contains(result.err, "holds no command")) << result.err;

  console_test::writeBaseSimulation(console.file("base.sim"));
  result = console.runScript("LOAD ./base.sim; ADD_SCANPOINT 0 0 -100;\nSIM \"r.qvx\";\n  EXPROT INTENSITY BACKSCAT \"t.tab\";");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "Error! Expecting <command> at line 3, column 3 here: \"EXPROT INTENSITY BACKSCAT \"t.tab\";\"\n");
  EXPECT_EQ(result.err, "");
  EXPECT_FALSE(std::filesystem::exists(console.file("r.qvx")));
  EXPECT_FALSE(contains(console.log(), "Start simulation")) << console.log();
}

// A NUL byte anywhere refuses the script before anything runs: the LOAD of a missing
// file would report itself.
TEST(ConsoleEntry, AScriptHoldingANulRunsNothingAndCrlfReadsAsLf) {
  ConsoleRun console;
  const std::string nul(1, '\0');
  const struct {
    std::string script;
    int line;
  } cases[] = {
      {"LOAD ./missing.sim;\n" + nul + "SIM out.qvx;\n", 2},
      {nul + "LOAD ./missing.sim;", 1},
      {"LOAD ./missing.sim;\r\n\r\nSIM out.qvx; " + nul, 3},
  };
  for (const auto& c : cases) {
    const ConsoleResult result = console.runScript(c.script);
    EXPECT_EQ(result.status, 1) << c.line;
    EXPECT_EQ(result.out, "") << c.line;
    EXPECT_EQ(result.err,
              "the script \"script.txt\" holds a NUL byte on line " + std::to_string(c.line) + ": nothing was run\n");
  }

  // The rest of the message shows no carriage return.
  const ConsoleResult result = console.runScript("SET ENERGY 5;\r\nLOAD \"a.sim;\r\n");
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out,
            "Error! Expecting \"\"\" at line 2, column 1 here: \"\"Error! Expecting <path> at line 2, column 5 here: "
            "\" \"a.sim;\n\"\n");
}

// An input without an end is refused as soon as it shows what it is, without being read
// whole: a NUL byte ends the reading, and so does a size past the bound a script may
// have. A NUL right after the most text a script may hold is met before the bound.
TEST(ConsoleEntry, AScriptWithoutAnEndIsRefusedBeforeItIsReadWhole) {
  constexpr std::size_t kMostBytes = std::size_t(64) << 20;
  const struct {
    std::string path;
    std::size_t blanks;  // the spaces written into the file there
    bool nulAfter;       // and a NUL byte after them
    std::string err;     // "line N" where the line is any
  } cases[] = {
      {"/dev/zero", 0, false, "the script \"/dev/zero\" holds a NUL byte on line 1: nothing was run\n"},
      {"/dev/urandom", 0, false, "the script \"/dev/urandom\" holds a NUL byte on line N: nothing was run\n"},
      {"large.txt", kMostBytes + 1, false,
       "the script \"large.txt\" is larger than 64 MiB (67108864 bytes), more than a script may hold: nothing was "
       "run\n"},
      {"largest.txt", kMostBytes, true, "the script \"largest.txt\" holds a NUL byte on line 1: nothing was run\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    ConsoleRun console;
    if (c.blanks) console.write(c.path, std::string(c.blanks, ' ') + (c.nulAfter ? std::string(1, '\0') : ""));
    // Were the whole input read, this ends it before it takes the machine's memory.
    if (runsUnderAddressSpaceLimits()) console.setEnvironment("prlimit --as=2000000000 ");
    const ConsoleResult result = console.run({c.path});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "");
    const bool anyLine = c.err.find("line N:") != std::string::npos;
    EXPECT_EQ(anyLine ? std::regex_replace(result.err, std::regex("line [0-9]+:"), "line N:") : result.err, c.err);
  }
}

// A command that works on the loaded simulations, with none loaded (no LOAD, or the
// LOAD of a folder without a simulation file), ends the script saying so.
TEST(ConsoleEntry, ACommandWithNoSimulationToActOnEndsTheScript) {
  ConsoleRun console;
  namespace fs = std::filesystem;
  fs::create_directories(console.file("empty"));
  fs::create_directories(console.file("other/deeper"));
  console.write("other/b.SIM", "not a simulation");
  console.write("other/deeper/c.txt", "");
  const struct {
    std::string script;
    std::string out;
  } cases[] = {
      {"SIM out.qvx;", "SIM: no simulation is loaded"},
      {"SIM DELETE out.qvx;", "SIM: no simulation is loaded"},
      {"SET ENERGY 5;", "SET: no simulation is loaded"},
      {"ADD_SCANPOINT 0 0 0;", "ADD_SCANPOINT: no simulation is loaded"},
      {"ERASE_ALL_SCANPOINTS;", "ERASE_ALL_SCANPOINTS: no simulation is loaded"},
      {"IMPORT_SCANPOINTS nofile.txt;", "IMPORT_SCANPOINTS: no simulation is loaded"},
      {"RANGE ENERGY 1 2 1;", "RANGE: no simulation is loaded"},
      {"RANGE_SAMPLE RADIUS Sphere_0 1 2 1 && RANGE ENERGY 1 2 1;", "RANGE_SAMPLE: no simulation is loaded"},
      {"EXPORT INTENSITY BACKSCAT out.txt;", "EXPORT INTENSITY: no simulation is loaded"},
      {"DATA_ANALYSE BACKSCAT out.txt;", "DATA_ANALYSE: no simulation is loaded"},
      {"LOAD empty;", "LOAD: the folder \"empty\" holds no simulation file (.qvx or .sim)"},
      {"LOAD ./other/;", "LOAD: the folder \"./other/\" holds no simulation file (.qvx or .sim)"},
  };
  for (const auto& c : cases) {
    const ConsoleResult result = console.runScript(c.script + " SIM out.qvx;");
    EXPECT_EQ(result.status, 1) << c.script;
    EXPECT_EQ(result.out, c.out + "\n") << c.script;
    EXPECT_EQ(result.err, "") << c.script;
    for (const char* name : {"out.qvx", "out.txt"}) EXPECT_FALSE(fs::exists(console.file(name))) << c.script;
    EXPECT_FALSE(contains(console.log(), "Start simulation")) << c.script;
  }
}

// The simulator's maximum is lowered to the number of processors, never raised.
TEST(ConsoleEntry, TheThreadMaximumIsOnlyLoweredToTheProcessorCount) {
  const unsigned processors = std::max(1u, std::thread::hardware_concurrency());
  for (int configured : {4096, 1}) {
    ConsoleRun console;
    console_test::writeBaseSimulation(console.file("base.sim"));
    OptionsRuntime runtime;
    runtime.maxThreads = configured;
    ASSERT_EQ(runtime.writeFile(console.programFolder().file("Settings/Runtime_Settings_Defaults.dat")).code, 0);
    EXPECT_EQ(console.runScript("LOAD ./base.sim; ERASE_ALL_SCANPOINTS;").status, 0);
    bool lowered = false;
    std::istringstream lines(console.log());
    for (std::string line; std::getline(lines, line);)
      lowered = lowered || (contains(line, "setMaxNbOfThread") &&
                            contains(line, "Maximum number of threads: " + std::to_string(processors)));
    EXPECT_EQ(lowered, configured == 4096) << console.log();
  }
}
