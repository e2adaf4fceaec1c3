// Where settings are written and read: the program folder's "Settings" while it takes
// files, else the user's configuration folder; reads look in both, the folder written
// to first; a failed write reaches the user once.
#include "Platform/SettingsFolders.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "Base/Constants.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsRuntime.h"
#include "Base/Utilities.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace fs = std::filesystem;

namespace {

const std::string& kProgramDir = useTestProgramDirectory();

void writeText(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::string text;
  std::getline(in, text);
  return text;
}

// Each test has its own configuration folder and puts the program's "Settings" back.
class SettingsFolders : public testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    user = config.file("quivex");
    program = testSettingsDirectory();
    fs::remove_all(program);
    fs::create_directories(program);
  }
  void TearDown() override {
    fs::remove_all(program);
    fs::create_directories(program);
    ::setenv("XDG_CONFIG_HOME", (kProgramDir + "/config").c_str(), 1);
    Platform::setSettingsWriteFailureHandler(nullptr);
    Platform::resetSettingsWriteFailureReport();
  }
  // Something that is not a folder where the program's "Settings" should be: even a
  // privileged user cannot write into it.
  void blockProgramFolder() {
    fs::remove_all(program);
    writeText(program, "not a folder");
  }

  TempDir config;
  std::string user;
  std::string program;
};

}  // namespace

TEST_F(SettingsFolders, TheProgramFolderWhileItTakesFilesThenTheUsersFolder) {
  EXPECT_EQ(Platform::programSettingsFolder(), program);
  EXPECT_EQ(Platform::userSettingsFolder(), user);
  EXPECT_EQ(Platform::settingsWriteFolder(), program);
  EXPECT_EQ(getSettingsDirectory(), program);

  fs::remove_all(program);  // missing but can be made in the program folder
  EXPECT_EQ(Platform::settingsWriteFolder(), program);
  EXPECT_EQ(Platform::settingsFileToWrite("a.dat"), program + "/a.dat");
  EXPECT_TRUE(fs::is_directory(program));

  blockProgramFolder();
  EXPECT_EQ(Platform::settingsWriteFolder(), user);
  EXPECT_FALSE(fs::exists(user));
  EXPECT_EQ(Platform::settingsFileToWrite("a.dat"), user + "/a.dat");
  EXPECT_TRUE(fs::is_directory(user));  // made for the write
}

TEST_F(SettingsFolders, TheUsersFolderWithoutAnAbsoluteConfigHome) {
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  TempDir otherHome;
  ::setenv("HOME", otherHome.path().c_str(), 1);
  for (const char* config : {"", "relative/config"}) {
    SCOPED_TRACE(config);
    ::setenv("XDG_CONFIG_HOME", config, 1);
    EXPECT_EQ(Platform::userSettingsFolder(), otherHome.path() + "/.config/quivex");
  }
  ::setenv("HOME", home.c_str(), 1);
}

TEST_F(SettingsFolders, ReadsTheFolderWrittenToFirstThenTheOther) {
  // Program folder usable: its file wins, the user's is the fallback.
  writeText(user + "/both.txt", "user");
  writeText(program + "/both.txt", "program");
  writeText(user + "/user-only.txt", "user");
  EXPECT_EQ(readText(Platform::settingsFileToRead("both.txt")), "program");
  EXPECT_EQ(readText(Platform::settingsFileToRead("user-only.txt")), "user");
  EXPECT_EQ(Platform::settingsFileToRead("none.txt"), program + "/none.txt");

  // Program folder not usable: what the user saved wins over what was shipped.
  fs::remove(program + "/both.txt");
  fs::rename(program, config.file("shipped"));
  blockProgramFolder();
  EXPECT_EQ(readText(Platform::settingsFileToRead("both.txt")), "user");
  EXPECT_EQ(Platform::settingsFileToRead("none.txt"), user + "/none.txt");
}

TEST_F(SettingsFolders, DefaultsSavedWithoutAWritableProgramFolderAreFoundAgain) {
  blockProgramFolder();
  OptionsRuntime saved;
  saved.maxThreads = 3;
  ASSERT_EQ(saveDefaultsFile(saved, OptionDefaultsFiles::kRuntime).code, ErrorNone);
  EXPECT_TRUE(fs::exists(user + "/" + OptionDefaultsFiles::kRuntime));
  OptionsRuntime loaded;
  ASSERT_TRUE(loadDefaultsOrReset(loaded, OptionDefaultsFiles::kRuntime));
  EXPECT_EQ(loaded.maxThreads, 3);
}

TEST_F(SettingsFolders, AFailedWriteIsReportedOnce) {
  std::vector<std::string> told;
  Platform::setSettingsWriteFailureHandler(
      [&told](const std::string& path, const std::string&) { told.push_back(path); });
  blockProgramFolder();
  // The user's folder cannot be made either: its parent is a file.
  writeText(config.file("blocked"), "not a folder");
  ::setenv("XDG_CONFIG_HOME", config.file("blocked").c_str(), 1);
  const std::string path = config.file("blocked") + "/quivex/" + OptionDefaultsFiles::kRuntime;
  OptionsRuntime runtime;
  EXPECT_NE(saveDefaultsFile(runtime, OptionDefaultsFiles::kRuntime).code, ErrorNone);
  EXPECT_NE(saveDefaultsFile(runtime, OptionDefaultsFiles::kRuntime).code, ErrorNone);
  EXPECT_EQ(told, std::vector<std::string>{path});
}

// A program folder that others may write (the group's, as a lab shares one): what another
// user put at a settings file's name, or at "Settings" itself, is neither read nor
// written; the user's folder takes the file, and it is said once. What the folder's
// owner put there (here, the test's own user) is used as before. A pipe is never waited
// for. Another user's file there was written into, their link followed, their pipe held
// the reader.
TEST_F(SettingsFolders, WhereOthersMayWriteTheProgramFolderWhatAnotherUserPutThereIsLeftForTheUsersFolder) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give entries to another user";
  constexpr uid_t kBob = 1002;
  const std::string programFolder = fs::path(program).parent_path().string();
  const auto own = [](const std::string& path, uid_t user) { ASSERT_EQ(::lchown(path.c_str(), user, 5000), 0) << path; };
  TempDir outside;
  const std::string elsewhere = outside.file("elsewhere");
  struct Row {
    const char* name;
    std::function<void(const std::string& path)> plant;  // at the settings file's name
    bool programsOwn;  // read and written in the program's folder (through the link)
  };
  const Row rows[] = {
      {"another user's file", [&](const std::string& path) { writeText(path, "bob"), own(path, kBob); }, false},
      {"another user's link", [&](const std::string& path) { fs::create_symlink(elsewhere, path), own(path, kBob); },
       false},
      {"another user's pipe", [&](const std::string& path) { ::mkfifo(path.c_str(), 0666), own(path, kBob); }, false},
      {"the folder owner's file", [&](const std::string& path) { writeText(path, "owner"); }, true},
      {"the folder owner's link", [&](const std::string& path) { fs::create_symlink(elsewhere, path); }, true},
      {"another user's Settings folder",
       [&](const std::string&) {
         own(program, kBob);
         fs::permissions(program, fs::perms::all);
       },
       false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    fs::remove_all(program);
    fs::remove_all(user);
    fs::create_directories(program);
    for (const std::string& folder : {programFolder, program})
      fs::permissions(folder, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                  fs::perms::others_exec);
    outside.write("elsewhere", "elsewhere");
    row.plant(program + "/a.ini");
    const std::string inProgram = program + "/a.ini";
    const std::string inUsers = user + "/a.ini";
    const std::string expected = row.programsOwn ? inProgram : inUsers;
    EXPECT_EQ(Platform::settingsFileToRead("a.ini"), expected);
    EXPECT_EQ(Platform::settingsFileToWrite("a.ini"), expected);
    OptionsRuntime runtime;
    EXPECT_EQ(saveDefaultsFile(runtime, "a.ini").code, ErrorNone);
    EXPECT_EQ(readWholeFile(elsewhere) == "elsewhere", !(row.programsOwn && fs::is_symlink(inProgram)));
    if (!row.programsOwn) {
      EXPECT_TRUE(fs::is_regular_file(inUsers));
    }
  }
  fs::permissions(programFolder, fs::perms::owner_all);
  fs::permissions(program, fs::perms::owner_all);
}
