// The names a console picks itself (its log, its swap folder, its settings files) in a
// program folder that a lab's group shares (root:lab 2775, sticky or not), where any
// member may put something at such a name before another runs the program. What bob
// (1002) put there never leads alice's (1001) console into her own files, never holds
// it, and is said once: her console keeps its log and swap files in her own cache
// folder instead. What alice herself or the folder's owner put there is used as before.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ConsoleRun.h"
#include "SimulationFiles.h"
#include "support/FolderEntries.h"
#include "support/TempDir.h"
#include "support/UserNames.h"

namespace {

namespace fs = std::filesystem;
using console_test::writeBaseSimulation;

constexpr uid_t kAlice = 1001;
constexpr uid_t kBob = 1002;
constexpr gid_t kLab = 5000;

const std::string kThreePointRun =
    "LOAD ./base.sim; ADD_SCANPOINT 0 0 0; ADD_SCANPOINT 10 0 0; ADD_SCANPOINT 20 0 0; SIM run.qvx;";

std::size_t timesIn(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

void own(const std::string& path, uid_t user, gid_t group, mode_t mode) {
  ASSERT_EQ(::lchown(path.c_str(), user, group), 0) << path << ": " << std::strerror(errno);
  if (!fs::is_symlink(path)) {
    ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
  }
}

// A console whose program folder the group lab shares, run by alice, whose home (with
// her results) and cache and configuration folders are her own.
class SharedProgramFolder {
 public:
  explicit SharedProgramFolder(mode_t programMode) {
    writeBaseSimulation(console.file("base.sim"));
    ran = console.runScript(kThreePointRun).status == 0;
    console.runAsAnotherUser();
    // What the run made there, as root, is not the group's.
    fs::remove(console.programFolder().file(logName(false)));
    fs::remove_all(console.programFolder().file("temp"));
    for (const std::string& folder : {program(), program() + "/Settings"}) own(folder, 0, kLab, programMode);
    fs::create_directories(home() + "/thesis/data");
    fs::copy_file(console.file("run.qvx"), home() + "/private.qvx");
    fs::copy_file(console.file("run.qvx"), home() + "/thesis/data/run1.qvx");
    for (const std::string& path : {home(), home() + "/thesis", home() + "/thesis/data"}) own(path, kAlice, kLab, 0700);
    for (const std::string& path : {home() + "/private.qvx", home() + "/thesis/data/run1.qvx"})
      own(path, kAlice, kLab, 0600);
    results = readWholeFile(home() + "/private.qvx");
    homeBefore = homeListing();
    // Her run ends within a minute, whatever holds it.
    console.setEnvironment("XDG_CACHE_HOME='" + home() + "/.cache' XDG_CONFIG_HOME='" + home() +
                           "/.config' timeout -s KILL 60 setpriv --reuid=" + std::to_string(kAlice) +
                           " --regid=" + std::to_string(kLab) + " --clear-groups ");
  }

  std::string program() const { return console.programFolder().path(); }
  std::string home() const { return console.file("alice"); }
  std::string cache() const { return home() + "/.cache/quivex"; }
  static std::string logName(bool swapping) {
    return fs::path(ConsoleRun::executable(swapping)).filename().string() + "_debuglog.txt";
  }
  // What alice's home holds, her own folders for the program's files left out.
  std::vector<std::string> homeListing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(home())) {
      const std::string name = fs::relative(entry.path(), home()).string();
      if (name.rfind(".cache", 0) != 0 && name.rfind(".config", 0) != 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  ConsoleRun console;
  bool ran = false;
  std::string results;
  std::vector<std::string> homeBefore;
};

// What one of them put at a name, said as the program says it.
std::string plantedText(const std::string& path, const char* kind, uid_t owner) {
  return "\"" + path + "\" is a " + kind + " of " + userName(owner) + "'s in the folder \"" +
         fs::path(path).parent_path().string() + "\", which others may write";
}

}  // namespace

// Each row: what is put at which of the console's names, by whom; the console's run; where
// its log must end up; what it must say once on its standard error (nothing for what may
// be used). It appended its log to alice's results file, swapped into her home, or hung
// at start or at the export, saying nothing.
TEST(ConsoleSharedProgramFolder, WhatAnotherMemberPutAtTheConsolesOwnNamesIsNeitherUsedNorWaitedFor) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can run the console as two users of one group";
  struct Row {
    const char* name;
    bool swapping;
    std::string script;
    // Puts the entry in place (f: the folders) and returns it.
    std::function<std::string(const SharedProgramFolder& f)> plant;
    // Where alice's log goes: "cache", "planted" (the file planted, or where its link
    // leads) or "program".
    const char* log;
    // What is said once: the planted text's kind, and its end; nothing when empty.
    const char* kind;
    uid_t planter;
    std::function<std::string(const SharedProgramFolder& f)> said;
  };
  const auto logLink = [](uid_t owner) {
    return [owner](const SharedProgramFolder& f) {
      const std::string log = f.program() + "/" + SharedProgramFolder::logName(false);
      fs::create_symlink(f.home() + "/private.qvx", log);
      own(log, owner, kLab, 0);
      return log;
    };
  };
  const auto logKeptInCache = [](const SharedProgramFolder& f) {
    return ": the log is kept in \"" + f.cache() + "/" + SharedProgramFolder::logName(false) + "\".";
  };
  const Row rows[] = {
      {"bob's link at the log's name, to alice's results", false, "LOAD ./base.sim;", logLink(kBob), "cache", "link",
       kBob, logKeptInCache},
      {"bob's named pipe at the log's name", false, "LOAD ./base.sim;",
       [](const SharedProgramFolder& f) {
         const std::string log = f.program() + "/" + SharedProgramFolder::logName(false);
         EXPECT_EQ(::mkfifo(log.c_str(), 0666), 0);
         own(log, kBob, kLab, 0666);
         return log;
       },
       "cache", "named pipe", kBob, logKeptInCache},
      {"bob's file at the log's name", false, "LOAD ./base.sim;",
       [](const SharedProgramFolder& f) {
         const std::string log = f.console.programFolder().write(SharedProgramFolder::logName(false), "bob's\n");
         own(log, kBob, kLab, 0666);
         return log;
       },
       "cache", "file", kBob, logKeptInCache},
      {"bob's named pipe at the graph settings' name", false, "LOAD run.qvx; EXPORT INTENSITY BACKSCAT t.txt;",
       [](const SharedProgramFolder& f) {
         const std::string settings = f.program() + "/Settings/Graph_Settings_Defaults.dat";
         EXPECT_EQ(::mkfifo(settings.c_str(), 0666), 0);
         own(settings, kBob, kLab, 0666);
         return settings;
       },
       "program", "named pipe", kBob,
       [](const SharedProgramFolder& f) {
         return ": the settings file is kept in \"" + f.home() + "/.config/quivex/Graph_Settings_Defaults.dat\" instead";
       }},
      {"bob's link at the swap folder's name, to alice's home", true,
       "LOAD ./base.sim; ADD_SCANPOINT 0 0 -100; SIM out.qvx;",
       [](const SharedProgramFolder& f) {
         const std::string temp = f.program() + "/temp";
         fs::create_directory_symlink(f.home(), temp);
         own(temp, kBob, kLab, 0);
         return temp;
       },
       "program", "link", kBob,
       [](const SharedProgramFolder& f) { return ": the swap files go to \"" + f.cache() + "/temp\" instead"; }},
      // Used as before.
      {"alice's own link at the log's name", false, "LOAD ./base.sim;",
       [](const SharedProgramFolder& f) {
         const std::string log = f.program() + "/" + SharedProgramFolder::logName(false);
         const std::string mine = f.home() + "/mine.log";
         fs::create_symlink(mine, log);
         own(log, kAlice, kLab, 0);
         return mine;
       },
       "planted", "", kAlice, nullptr},
      {"the folder owner's log file that the group may write", false, "LOAD ./base.sim;",
       [](const SharedProgramFolder& f) {
         const std::string log = f.console.programFolder().write(SharedProgramFolder::logName(false), "");
         own(log, 0, kLab, 0664);
         return log;
       },
       "planted", "", 0, nullptr},
  };
  for (const mode_t mode : {02775, 03775}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(std::string(row.name) + (mode & S_ISVTX ? ", sticky folder" : ""));
      SharedProgramFolder f(mode);
      ASSERT_TRUE(f.ran);
      const std::string planted = row.plant(f);
      const std::string plantedBytes = fs::is_regular_file(planted) ? readWholeFile(planted) : "";
      const ConsoleResult result = f.console.runScript(row.script, row.swapping);
      EXPECT_EQ(result.status, 0) << "(137: still there after a minute)\n" << result.out << result.err;

      // Alice's results and home are as they were, but for a log she chose to keep there.
      EXPECT_TRUE(readWholeFile(f.home() + "/private.qvx") == f.results) << "alice's results were written into";
      std::vector<std::string> home = f.homeBefore;
      if (planted.rfind(f.home() + "/", 0) == 0 && planted != f.home() + "/private.qvx") {
        home.push_back(fs::relative(planted, f.home()).string());
        std::sort(home.begin(), home.end());
      }
      EXPECT_EQ(f.homeListing(), home);
      // The log: where it went, and its first entry naming why when it moved.
      const std::string logName = SharedProgramFolder::logName(row.swapping);
      const std::string inCache = readWholeFile(f.cache() + "/" + logName);
      const std::string log = std::string(row.log) == "cache"     ? inCache
                              : std::string(row.log) == "planted" ? readWholeFile(planted)
                                                                  : readWholeFile(f.program() + "/" + logName);
      EXPECT_NE(log.find("version: "), std::string::npos) << row.log;
      if (std::string(row.log) != "cache") {
        EXPECT_FALSE(fs::exists(f.cache() + "/" + logName));
      }
      if (std::string(row.log) == "planted") {
        EXPECT_EQ(log.compare(0, plantedBytes.size(), plantedBytes), 0);
      } else if (fs::is_regular_file(planted) && !fs::is_symlink(planted)) {
        EXPECT_TRUE(readWholeFile(planted) == plantedBytes) << "bob's file was written into";
      }
      if (!row.said) {
        EXPECT_EQ(result.err, "");
        continue;
      }
      const std::string said = plantedText(planted, row.kind, row.planter) + row.said(f);
      EXPECT_EQ(timesIn(result.err, said), 1u) << said << "\n" << result.err;
      EXPECT_EQ(timesIn(log, said), 1u) << said << "\n" << log;
      if (row.swapping) {
        EXPECT_EQ(timesIn(log, "Swap folder: " + f.cache() + "/temp/temp_0"), 1u) << log;
        EXPECT_TRUE(fs::is_directory(f.cache() + "/temp") && folderEntries(f.cache() + "/temp").empty());
        EXPECT_EQ(result.err.find("The temporary folder is not empty"), std::string::npos);
      }
    }
  }
}
