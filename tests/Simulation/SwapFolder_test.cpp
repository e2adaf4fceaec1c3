// The numbered swap folder: which folder a process takes, what the question about a
// non-empty temporary root leads to, and how failure ends the search.

#include "Simulation/SwapFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "Threads/QuivexUIMessageInterface.h"
#include "Threads/ThreadTestSupport.h"
#include "support/CapturedLog.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Answers report_error with a fixed code and remembers what it was asked.
class AnsweringUI : public QuivexUIMessageInterface {
 public:
  explicit AnsweringUI(int answer) : answer_(answer) {}
  void updateStatusBar(const SimulationStatus&) override {}
  bool askUserYesNo(const std::string&, const std::string&) override { return true; }
  int report_error(const quivex_error& error) override {
    reported.push_back(error);
    return answer_;
  }
  void tellUser(const std::string&, const std::string&) override {}
  void passMsg(int) override {}

  std::vector<quivex_error> reported;

 private:
  int answer_;
};

std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Settles folder in root as a process whose answer would empty the root: nothing is asked
// and the folder named is taken.
void settleUnasked(SwapFolder& folder, const std::string& root, const std::string& taken) {
  AnsweringUI ui(SwapFolder::kAnswerEmptyRoot);
  ASSERT_TRUE(folder.settle(root, ui));
  EXPECT_TRUE(ui.reported.empty());
  EXPECT_EQ(folder.path(), taken);
}

TEST(SwapFolder, FirstStartCreatesRootAndFolderZeroWithoutAQuestion) {
  TempDir dir;
  const std::string root = dir.file("temp");
  AnsweringUI ui(17);
  SwapFolder folder;
  ASSERT_TRUE(folder.settle(root, ui));
  EXPECT_EQ(folder.path(), root + "/temp_0");
  EXPECT_TRUE(fs::is_directory(folder.path()));
  EXPECT_TRUE(ui.reported.empty());
  EXPECT_TRUE(SwapFolder::isHeldByLiveProcess(folder.path()));
}

TEST(SwapFolder, AnAnswerOtherThanEmptyKeepsTheContentAndTakesTheNextFreeNumber) {
  for (int answer : {17, 32, 0}) {
    SCOPED_TRACE(answer);
    TempDir dir;
    const std::string root = dir.file("temp");
    fs::create_directories(root + "/temp_0");
    fs::create_directories(root + "/temp_1");
    dir.write("temp/temp_1/temp_0_3.tmp", "old");
    AnsweringUI ui(answer);
    SwapFolder folder;
    ASSERT_TRUE(folder.settle(root, ui));
    EXPECT_EQ(folder.path(), root + "/temp_2");
    ASSERT_EQ(ui.reported.size(), 1u);
    EXPECT_EQ(ui.reported[0].code, 17);
    EXPECT_EQ(ui.reported[0].detail, "");
    EXPECT_EQ(entries(root), (std::vector<std::string>{"temp_0", "temp_1", "temp_2"}));
    EXPECT_EQ(readWholeFile(root + "/temp_1/temp_0_3.tmp"), "old");
  }
}

TEST(SwapFolder, AnswerEmptyRemovesLeftoversButNotTheFolderOfALiveProcess) {
  TempDir dir;
  const std::string root = dir.file("temp");
  AnsweringUI first(17);
  SwapFolder live;  // stands for another process still swapping into temp_0
  ASSERT_TRUE(live.settle(root, first));
  dir.write("temp/temp_0/temp_0_1.tmp", "live data");
  fs::create_directories(root + "/temp_1");  // left by a process that died
  dir.write("temp/temp_1/temp_0_0.tmp", "stale");
  dir.write("temp/loose.txt", "the user's");

  AnsweringUI ui(SwapFolder::kAnswerEmptyRoot);
  SwapFolder folder;
  ASSERT_TRUE(folder.settle(root, ui));
  ASSERT_EQ(ui.reported.size(), 1u);
  EXPECT_EQ(folder.path(), root + "/temp_1");
  EXPECT_EQ(entries(root), (std::vector<std::string>{"loose.txt", "temp_0", "temp_1"}));
  EXPECT_EQ(entries(root + "/temp_1"), (std::vector<std::string>{SwapFolder::kLockFileName}));
  EXPECT_EQ(readWholeFile(root + "/temp_0/temp_0_1.tmp"), "live data");
}

TEST(SwapFolder, AnswerEmptyWithNoLiveProcessGivesFolderZero) {
  TempDir dir;
  const std::string root = dir.file("temp");
  {
    AnsweringUI earlier(17);
    SwapFolder ended;  // its process has ended: the lock is gone, the folder stayed
    ASSERT_TRUE(ended.settle(root, earlier));
  }
  EXPECT_FALSE(SwapFolder::isHeldByLiveProcess(root + "/temp_0"));
  dir.write("temp/temp_0/temp_0_0.tmp", "stale");
  AnsweringUI ui(SwapFolder::kAnswerEmptyRoot);
  SwapFolder folder;
  ASSERT_TRUE(folder.settle(root, ui));
  EXPECT_EQ(folder.path(), root + "/temp_0");
  EXPECT_FALSE(fs::exists(root + "/temp_0/temp_0_0.tmp"));
}

TEST(SwapFolder, ARootThatCannotBeAFolderFailsAtOnceAndIsReported) {
  TempDir dir;
  dir.write("file", "not a folder");
  struct Case {
    const char* name;
    std::string root;
  };
  for (const Case& c : {Case{"root is a file", dir.file("file")}, Case{"root below a file", dir.file("file/temp")}}) {
    SCOPED_TRACE(c.name);
    simtest::LogCapture log;
    AnsweringUI ui(0);
    SwapFolder folder;
    EXPECT_FALSE(folder.settle(c.root, ui));
    EXPECT_EQ(folder.path(), "");
    ASSERT_EQ(ui.reported.size(), 1u);
    EXPECT_EQ(ui.reported[0].code, 3);
    // The folder, the system's reason and what follows, as the log says it.
    const std::string& said = ui.reported[0].detail;
    const std::string before = "Cannot create the swap folder " + c.root + ": ";
    const std::string after = "; scan points stay in memory";
    ASSERT_GT(said.size(), before.size() + after.size()) << said;
    EXPECT_EQ(said.substr(0, before.size()), before);
    EXPECT_EQ(said.substr(said.size() - after.size()), after);
    EXPECT_TRUE(log.contains("[s_1]"));
    EXPECT_TRUE(log.contains(said));
  }
}

TEST(SwapFolder, TheSearchForAFreeNumberIsBounded) {
  TempDir dir;
  const std::string root = dir.file("temp");
  for (int n = 0; n < 3; ++n) fs::create_directories(SwapFolder::numberedFolder(root, n));
  AnsweringUI ui(17);
  SwapFolder folder;
  EXPECT_FALSE(folder.settle(root, ui, 3));
  EXPECT_EQ(folder.path(), "");
  ASSERT_EQ(ui.reported.size(), 1u);  // empty folders hold nothing to ask about: only the failure
  EXPECT_EQ(ui.reported[0].code, 3);
  EXPECT_EQ(ui.reported[0].detail, "Cannot create the swap folder " + root +
                                        ": no free numbered folder after 3 attempts; scan points stay in memory");
  EXPECT_EQ(entries(root), (std::vector<std::string>{"temp_0", "temp_1", "temp_2"}));
}

}  // namespace

namespace {

// A killed process leaves its locked folder behind; once nobody holds the lock the
// folder is taken over without a question, and a live process's folder is no cause
// for one either: each process has its own.
TEST(SwapFolder, AFolderLeftByAnEndedProcessIsTakenOverWithoutAQuestion) {
  TempDir dir;
  const std::string root = dir.file("temp");
  fs::create_directories(root + "/temp_0");
  { std::ofstream(root + "/temp_0/" + SwapFolder::kLockFileName); }
  { std::ofstream(root + "/temp_0/temp_0_3.tmp") << "swapped contents"; }
  CapturedLog log;
  AnsweringUI ui(17);
  SwapFolder folder;
  ASSERT_TRUE(folder.settle(root, ui));
  EXPECT_TRUE(ui.reported.empty());
  EXPECT_EQ(folder.path(), root + "/temp_0");
  EXPECT_EQ(entries(folder.path()), std::vector<std::string>{SwapFolder::kLockFileName});
  EXPECT_EQ(log.find(1, "Taking over the temporary folder " + root + "/temp_0").size(), 1u) << log.contents();
  EXPECT_EQ(fs::status(folder.path()).permissions() & fs::perms::all, fs::perms::owner_all);

  // Now held by a live process (this one), swapping: the next one says nothing, takes
  // the next number and leaves the live folder as it is.
  { std::ofstream(root + "/temp_0/temp_0_4.tmp") << "live data"; }
  SwapFolder other;
  settleUnasked(other, root, root + "/temp_1");
  EXPECT_EQ(readWholeFile(root + "/temp_0/temp_0_4.tmp"), "live data");
  EXPECT_EQ(log.find(1, "Taking over the temporary folder").size(), 1u) << log.contents();
}

// What is in the root besides live and ended processes' folders: what is asked about, and
// what the answer that empties the root removes. Only what swapping runs make (numbered
// folders, their swap and lock files) is asked about or removed; links are neither
// followed nor removed, and a user's own files and folders stay. The answer emptied the
// root whole, and a link at its name emptied a home.
TEST(SwapFolder, OnlyWhatNoProcessClaimsIsAskedAboutAndEmptyingRemovesOnlySwapFiles) {
  TempDir dir;
  const std::string root = dir.file("temp");
  const std::string outsideFolder = dir.file("outside");
  fs::create_directories(outsideFolder);
  const std::string outside = dir.write("outside/kept.txt", "not the program's");
  const std::string numbered = root + "/temp_7";
  const std::string swapFile = numbered + "/temp_0_1.tmp";
  struct Case {
    const char* name;
    std::function<void()> plant;
    bool asked;                     // and then named in the log
    std::vector<std::string> left;  // in the root after the answer that empties it
    bool emptyFolderMade = false;   // an empty numbered folder, which emptying removes
  };
  const Case cases[] = {
      {"an empty numbered folder (its process is making it or has just emptied it)",
       [&] { fs::create_directories(numbered); }, false, {"temp_0", "temp_7"}, true},
      {"a numbered folder of swap files without its lock",
       [&] {
         fs::create_directories(numbered);
         std::ofstream(swapFile) << "x";
       },
       true, {"temp_0"}},
      {"a numbered folder holding the user's own file beside swap files",
       [&] {
         fs::create_directories(numbered);
         std::ofstream(swapFile) << "x";
         std::ofstream(numbered + "/notes.txt") << "the user's";
       },
       true, {"temp_0", "temp_7"}},
      {"a loose file", [&] { std::ofstream(root + "/planted") << "x"; }, false, {"planted", "temp_0"}},
      {"a folder of the user's with content",
       [&] {
         fs::create_directories(root + "/planted");
         std::ofstream(root + "/planted/data.tmp") << "x";
       },
       false, {"planted", "temp_0"}},
      {"a link at a numbered folder's name, to a folder outside",
       [&] { fs::create_directory_symlink(outsideFolder, numbered); }, false, {"temp_0", "temp_7"}},
      {"a numbered folder whose lock file is a link outside",
       [&] {
         fs::create_directories(numbered);
         fs::create_symlink(outside, numbered + "/" + SwapFolder::kLockFileName);
       },
       false, {"temp_0", "temp_7"}},
      {"a numbered folder whose swap file is a link outside",
       [&] {
         fs::create_directories(numbered);
         fs::create_symlink(outside, swapFile);
       },
       false, {"temp_0", "temp_7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(root);
    fs::create_directories(root);
    c.plant();
    CapturedLog log;
    AnsweringUI ui(SwapFolder::kAnswerEmptyRoot);
    SwapFolder folder;
    ASSERT_TRUE(folder.settle(root, ui));
    EXPECT_EQ(folder.path(), root + "/temp_0");
    EXPECT_EQ(ui.reported.size(), c.asked ? 1u : 0u);
    EXPECT_EQ(log.find(1, "No running program claims " + numbered).size(), c.asked ? 1u : 0u) << log.contents();
    EXPECT_EQ(entries(root), c.left);
    // Emptied again, as the question's answer would empty it: nothing more goes.
    SwapFolder::emptyRoot(root);
    EXPECT_EQ(entries(root), c.emptyFolderMade ? std::vector<std::string>{"temp_0"} : c.left);
    if (fs::exists(numbered + "/notes.txt")) {
      EXPECT_EQ(readWholeFile(numbered + "/notes.txt"), "the user's");
    }
    EXPECT_EQ(readWholeFile(outside), "not the program's");
    EXPECT_EQ(entries(outsideFolder), std::vector<std::string>{"kept.txt"});
  }
}

// In a shared program folder another user's folders are theirs: neither asked about nor
// removed, live or not (their own next run clears what they leave).
TEST(SwapFolder, AnotherUsersFoldersAreNeitherAskedAboutNorRemoved) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user";
  TempDir dir;
  const std::string root = dir.file("temp");
  fs::create_directories(root + "/temp_0");
  { std::ofstream(root + "/temp_0/" + SwapFolder::kLockFileName); }  // its process has ended
  dir.write("temp/temp_0/temp_0_1.tmp", "theirs");
  dir.write("temp/theirs.txt", "theirs");
  for (const std::string& path : {root + "/temp_0", root + "/temp_0/" + SwapFolder::kLockFileName,
                                  root + "/temp_0/temp_0_1.tmp", root + "/theirs.txt"})
    ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path;
  fs::permissions(root, fs::perms::all | fs::perms::sticky_bit);
  SwapFolder folder;
  settleUnasked(folder, root, root + "/temp_1");
  EXPECT_EQ(readWholeFile(root + "/temp_0/temp_0_1.tmp"), "theirs");
  EXPECT_EQ(readWholeFile(root + "/theirs.txt"), "theirs");
  // Emptied on request, the root still keeps them.
  SwapFolder::emptyRoot(root);
  EXPECT_EQ(entries(root), (std::vector<std::string>{"temp_0", "temp_1", "theirs.txt"}));
}

}  // namespace
