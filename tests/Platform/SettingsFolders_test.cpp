// Where settings are written and read: the program folder's "Settings" while it takes
// files, else the user's configuration folder; reads look in both, the folder written
// to first; a failed write reaches the user once.
#include "Platform/SettingsFolders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
