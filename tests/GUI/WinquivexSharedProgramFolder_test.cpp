// The GUI program started by alice (1001) from a program folder that her lab's group
// shares (root:lab 2775), where bob (1002) put links at names the program picks itself:
// its settings files and its swap folder. What bob put there never leads her program
// into her own files, and is said once; her settings go to her own folder. A settings
// file that is her own link to a results file, in a program folder of her own, is refused
// as every other writer refuses a simulation file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/TempDir.h"
#include "support/UserNames.h"

namespace {

namespace fs = std::filesystem;

constexpr uid_t kAlice = 1001;
constexpr uid_t kBob = 1002;
constexpr gid_t kLab = 5000;

std::size_t timesIn(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

class WinquivexSharedProgramFolder : public WinquivexRunTest {
 protected:
  void SetUp() override {
    WinquivexRunTest::SetUp();
    if (IsSkipped()) return;
    if (::geteuid() != 0) GTEST_SKIP() << "only root can run the program as two users of one group";
    run = saveExampleRun("g.qvx", false, [](simulation_data& data) {
      data.definedOptions().microscope.electronCount = 40;
      data.definedPositions = {{0, 0, 0}};
    });
    ASSERT_FALSE(run.empty());
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // Alice's own folders: her home with her results, her configuration, cache and data.
    fs::create_directories(home() + "/thesis/data");
    fs::copy_file(run, home() + "/private.qvx");
    fs::copy_file(run, home() + "/thesis/data/run1.qvx");
    for (const char* folder : {"alice", "alice/thesis", "alice/thesis/data", "config", "data", ".cache", "out"}) {
      fs::create_directories(dir.file(folder));
      give(dir.file(folder), kAlice, 0700);
    }
    for (const char* file : {"alice/private.qvx", "alice/thesis/data/run1.qvx"}) give(dir.file(file), kAlice, 0600);
    results = readWholeFile(home() + "/private.qvx");
    homeBefore = listing(home());
  }

  std::string home() const { return dir.file("alice"); }
  std::string program() const { return dir.file("program"); }

  static void give(const std::string& path, uid_t user, mode_t mode) {
    ASSERT_EQ(::lchown(path.c_str(), user, kLab), 0) << path << ": " << std::strerror(errno);
    if (!fs::is_symlink(path)) {
      ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
    }
  }

  // The program folder, owned by owner with that mode, as its Settings.
  void makeProgramFolder(uid_t owner, mode_t mode) {
    fs::create_directories(program() + "/Settings");
    give(program(), owner, mode);
    give(program() + "/Settings", owner, mode);
  }

  // A link of user's at path to target.
  static void plantLink(const std::string& target, const std::string& path, uid_t user) {
    fs::create_symlink(target, path);
    give(path, user, 0);
  }

  static std::vector<std::string> listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
      names.push_back(fs::relative(entry.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
  }

  int runAsAlice(const std::vector<std::string>& script) {
    return runProgram(dir, script, "nosplash", "1280x1024x24", false, kScriptTimeLimit,
                      "env XDG_CACHE_HOME='" + dir.file(".cache") + "' setpriv --reuid=" + std::to_string(kAlice) +
                          " --regid=" + std::to_string(kLab) + " --clear-groups");
  }

  std::string run;
  std::string results;
  std::vector<std::string> homeBefore;
};

// What bob put at which name, what alice does, and where the program keeps what it
// writes instead. Her results file was replaced by the export's settings or the
// microscope's defaults; No to the question about the swap folder, her answer since she
// runs no other instance, emptied her home.
TEST_F(WinquivexSharedProgramFolder, WhatAnotherMemberPutAtTheProgramsOwnNamesIsNeitherUsedNorEmptied) {
  struct Row {
    const char* name;
    const char* planted;  // below the program folder: a link of bob's to alice's home or results
    bool toHome;
    std::vector<std::string> script;  // after the run is opened
    const char* said;                 // after the planted text
    const char* kept;                 // what the program writes instead, below dir
  };
  const std::string table = dir.file("out/table.txt");
  const Row rows[] = {
      {"Export Data into a table", "Settings/textExportOptions.ini", false,
       {"select g [20.00 KeV]", "file " + table, "command 32959", "press ok"},
       ": the settings file is kept in \"%s\" instead", "config/quivex/textExportOptions.ini"},
      {"Save Defaults of the microscope", "Settings/Microscope_Settings_Defaults.dat", false,
       {"command 32773", "press 1231", "press ok"}, ": the settings file is kept in \"%s\" instead",
       "config/quivex/Microscope_Settings_Defaults.dat"},
      {"a start with the swap folder's name taken", "temp", true, {}, ": the swap files go to \"%s\" instead",
       ".cache/quivex/temp"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string shot = dir.file("out/shot" + std::to_string(&row - rows) + ".png");
    fs::remove_all(program());
    fs::remove_all(dir.file("config/quivex"));
    fs::remove_all(dir.file(".cache/quivex"));
    makeProgramFolder(0, 02775);
    const std::string planted = program() + "/" + row.planted;
    plantLink(row.toHome ? home() : home() + "/private.qvx", planted, kBob);
    std::vector<std::string> script = {"file " + run, "command 57601"};
    script.insert(script.end(), row.script.begin(), row.script.end());
    script.insert(script.end(), {"shot " + shot, "exit"});
    ASSERT_EQ(runAsAlice(script), 0) << log();

    EXPECT_TRUE(readWholeFile(home() + "/private.qvx") == results) << "alice's results were written into";
    EXPECT_EQ(listing(home()), homeBefore);
    EXPECT_TRUE(fs::exists(dir.file(row.kept))) << row.kept;
    EXPECT_EQ(timesIn(log(), "question [Temporary directory aldready exist]"), 0u) << log();
    char said[1024];
    std::snprintf(said, sizeof said, row.said, dir.file(row.kept).c_str());
    const std::string text = "\"" + planted + "\" is a link of " + userName(kBob) + "'s in the folder \"" +
                             fs::path(planted).parent_path().string() + "\", which others may write" + said;
    EXPECT_EQ(timesIn(log(), text), 1u) << text << "\n" << log();
    expectNotBlank(shot);
  }
  EXPECT_TRUE(fs::exists(table));
}

// In a program folder of her own, her own link at the export settings' name to her results
// file is followed, as any link of hers, but the settings are not written over a
// simulation file: the user hears why, in the words of every other writer, once.
TEST_F(WinquivexSharedProgramFolder, ASettingsFileThatIsASimulationFileIsRefusedInTheUsersOwnFolderToo) {
  makeProgramFolder(kAlice, 0755);
  const std::string settings = program() + "/Settings/textExportOptions.ini";
  plantLink(home() + "/private.qvx", settings, kAlice);
  const std::string table = dir.file("out/table.txt");
  const std::string shot = dir.file("out/refused.png");
  ASSERT_EQ(runAsAlice({"file " + run, "command 57601", "select g [20.00 KeV]", "boxes", "file " + table,
                        "command 32959", "press ok", "dialog-shot " + shot, "press ok", "file " + dir.file("out/again.txt"),
                        "command 32959", "press ok", "exit"}),
            0)
      << log();
  expectNotBlank(shot, 2);
  EXPECT_TRUE(readWholeFile(home() + "/private.qvx") == results) << "alice's results were written into";
  EXPECT_TRUE(fs::exists(table));
  EXPECT_TRUE(fs::exists(dir.file("out/again.txt")));
  const std::string refusal = "cannot write \"" + settings +
                              "\": it is a simulation file (its first bytes are a simulation file's header)";
  EXPECT_EQ(timesIn(log(), "message [Settings not saved] The settings could not be saved in " + settings + ".\n" +
                               refusal + "\nChanged settings are kept only until the program ends."),
            1u)
      << log();
}

}  // namespace
