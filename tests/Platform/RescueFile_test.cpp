// Rescue files: a new name each time, in the user's cache folder, else the temporary
// folder; a save that fails everywhere leaves nothing and names every place tried.
#include "Platform/RescueFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "support/TempDir.h"
#include "support/TestProgramDir.h"

namespace fs = std::filesystem;

namespace {

const std::string& kProgramDir = useTestProgramDirectory();

// The user's cache and temporary folders are the test's, and are put back after.
class RescueFile : public testing::Test {
 protected:
  void SetUp() override {
    oldCache_ = std::getenv("XDG_CACHE_HOME") ? std::getenv("XDG_CACHE_HOME") : "";
    oldTemporary_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("XDG_CACHE_HOME", folder_.file("cache").c_str(), 1);
    fs::create_directory(folder_.file("tmp"));
    ::setenv("TMPDIR", folder_.file("tmp").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("XDG_CACHE_HOME", oldCache_.c_str(), 1);
    if (oldTemporary_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", oldTemporary_.c_str(), 1);
  }
  std::string cacheFolder() const { return folder_.file("cache/quivex/rescued"); }
  std::string temporaryFolder() const { return folder_.file("tmp"); }

  TempDir folder_;
  std::string oldCache_;
  std::string oldTemporary_;
};

// A save that writes its text, or fails with reason in the folders named.
auto saving(const std::string& text, const std::string& failingIn = "\n", const std::string& reason = "") {
  return [=](const std::string& path, std::string& failure) {
    if (path.rfind(failingIn, 0) == 0) {
      failure = reason;
      return false;
    }
    std::ofstream(path) << text;
    return true;
  };
}

}  // namespace

TEST_F(RescueFile, EachRescueGetsANameOfItsOwnInTheCacheFolder) {
  std::string failure;
  // Two rescues within one second: the second is numbered (tried again when the clock
  // turned a second between them).
  for (int attempt = 0; attempt < 3; ++attempt) {
    // A fresh folder each time: the names an attempt took would number the next one's.
    fs::remove_all(cacheFolder());
    const std::string first = Platform::saveRescueFile("r", ".qvx", saving("first"), failure);
    const std::string second = Platform::saveRescueFile("r", ".qvx", saving("second"), failure);
    ASSERT_EQ(fs::path(first).parent_path(), cacheFolder());
    const std::string name = fs::path(first).filename().string();
    ASSERT_TRUE(std::regex_match(name, std::regex("r-[0-9]{8}-[0-9]{6}\\.qvx"))) << name;
    if (fs::path(second).filename() != name.substr(0, name.size() - 4) + "-2.qvx") continue;
    EXPECT_EQ(readWholeFile(first), "first");
    EXPECT_EQ(readWholeFile(second), "second");
    return;
  }
  FAIL() << "no two rescues in one second";
}

TEST_F(RescueFile, ASaveThatFailsGoesOnInTheNextFolderAndLeavesNothingBehind) {
  const struct {
    const char* name;
    std::string failingIn;
    bool saved;
  } cases[] = {
      {"the cache folder fails", cacheFolder(), true},
      {"both fail", folder_.path(), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string failure;
    const std::string rescued = Platform::saveRescueFile("r", ".qvx", saving("run", c.failingIn, "Disk full"), failure);
    EXPECT_EQ(rescued.empty(), !c.saved);
    if (c.saved) {
      EXPECT_EQ(fs::path(rescued).parent_path(), temporaryFolder());
      EXPECT_EQ(readWholeFile(rescued), "run");
      fs::remove(rescued);
    }
    const std::string stamped = std::regex_replace(failure, std::regex("-[0-9]{8}-[0-9]{6}\\.qvx"), "-TIME.qvx");
    const std::string inCache = "\"" + cacheFolder() + "/r-TIME.qvx\" (Disk full)";
    EXPECT_EQ(stamped, c.saved ? "" : inCache + ", \"" + temporaryFolder() + "/r-TIME.qvx\" (Disk full)");
    EXPECT_TRUE(fs::is_empty(cacheFolder()));
    EXPECT_TRUE(fs::is_empty(temporaryFolder()));
  }
}

// A cache folder that cannot be made is named with the system's reason.
TEST_F(RescueFile, ACacheFolderThatCannotBeMadeIsNamedWithItsReason) {
  std::ofstream(folder_.file("cache")) << "a file where the folder should be";
  std::string failure;
  const std::string rescued = Platform::saveRescueFile("r", ".qvx", saving("run", folder_.path(), "Disk full"), failure);
  EXPECT_EQ(rescued, "");
  const std::string stamped = std::regex_replace(failure, std::regex("-[0-9]{8}-[0-9]{6}\\.qvx"), "-TIME.qvx");
  EXPECT_EQ(stamped, "\"" + cacheFolder() + "\" (Not a directory), \"" + temporaryFolder() + "/r-TIME.qvx\" (Disk full)");
}

// A rescue file is its owner's alone whatever the umask, and goes into the cache folder
// only when nobody else may write it there (made private when missing): one that others
// may write passes it to the temporary folder. It was 0666 less the umask, in the folder
// others may write.
TEST_F(RescueFile, ARescueIsPrivateAndOnlyInACacheFolderNobodyElseMayWrite) {
  const struct {
    const char* what;
    bool sharedBefore;  // the cache folder made 0777 before the rescue
    std::string folder;
  } cases[] = {
      {"a cache folder made for the rescue", false, cacheFolder()},
      {"a cache folder others may write", true, temporaryFolder()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(folder_.file("cache"));
    if (c.sharedBefore) {
      fs::create_directories(cacheFolder());
      fs::permissions(cacheFolder(), fs::perms::all);
    }
    const mode_t mask = ::umask(0);
    std::string failure;
    const std::string rescued = Platform::saveRescueFile("r", ".qvx", saving("run"), failure);
    ::umask(mask);
    ASSERT_EQ(fs::path(rescued).parent_path(), c.folder) << failure;
    EXPECT_EQ(fs::status(rescued).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(cacheFolder()).permissions() & (fs::perms::group_write | fs::perms::others_write),
              c.sharedBefore ? fs::perms::group_write | fs::perms::others_write : fs::perms::none);
    fs::remove(rescued);
  }
}
