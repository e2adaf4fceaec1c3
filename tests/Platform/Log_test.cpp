/*
 * Checks the process-wide log: the prefix of each entry, the dropping of levels above the
 * verbosity, whole entries from many threads, and quiet loss when the file cannot be written. The
 * fixture saves the single instance's path and verbosity, since that instance outlives every test.
 * It then points the log at a file in a temporary folder, reads that file back as lines, and
 * restores both settings afterwards.
 */
#include "Platform/Log.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "support/TempDir.h"

namespace {

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousPath_ = log().filePath();
    previousVerbosity_ = log().verbosity();
    log().setFilePath(dir_.file("test_debuglog.txt"));
  }
  void TearDown() override {
    log().setVerbosity(previousVerbosity_);
    log().setFilePath(previousPath_);
  }
  static Platform::ProcessLog& log() { return Platform::ProcessLog::instance(); }
  std::vector<std::string> lines() const {
    std::istringstream in(readWholeFile(dir_.file("test_debuglog.txt")));
    std::vector<std::string> result;
    for (std::string line; std::getline(in, line);) result.push_back(line);
    return result;
  }

  TempDir dir_;
  std::string previousPath_;
  int previousVerbosity_ = 3;
};

}  // namespace

TEST_F(LogTest, EntryPrefixFollowsTheFormat) {
  // The path is cut to begin at src/ and padded to 32 characters, the line number is zero-filled
  // to five digits, and the function name is padded to 16 characters inside its brackets: "main"
  // gets 12 spaces and "f" gets 15, while a path longer than 32 characters is kept whole.
  EXPECT_EQ(Platform::ProcessLog::formatPrefix("/home/x/src/Simulation/quivex_simulator_rw.cpp", 42, "read", 3),
            "src/Simulation/quivex_simulator_rw.cpp(00042): , [read            ], [s_3] ");
  EXPECT_EQ(Platform::ProcessLog::formatPrefix("src/a.cpp", 5, "f", 1), "src/a.cpp                       (00005): , [f               ], [s_1] ");
  log().write(1, "src/Program/main.cpp", 7, "main", "hello world");
  const auto entries = lines();
  ASSERT_EQ(entries.size(), 1u);
  // After the prefix comes a bracketed date and time to the millisecond, then the message.
  const std::regex shape(
      R"(src/Program/main\.cpp {12}\(00007\): , \[main {12}\], \[s_1\] \[\d{4}-\d\d-\d\d, \d\d:\d\d:\d\d\.\d{3}\] hello world)");
  EXPECT_TRUE(std::regex_match(entries[0], shape)) << entries[0];
}

TEST_F(LogTest, LevelsAboveTheVerbosityAreDropped) {
  EXPECT_EQ(log().verbosity(), 3);
  // With verbosity 3, levels 1 to 3 are written and 4 is dropped; after lowering it to 1, level 2
  // is dropped too, leaving three lines, the last from level 3 and naming this file as its source.
  for (int level = 1; level <= 4; ++level) QUIVEX_LOG(level, "level " + std::to_string(level));
  log().setVerbosity(1);
  QUIVEX_LOG(2, "hidden");
  const auto entries = lines();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_NE(entries[2].find("[s_3]"), std::string::npos);
  EXPECT_NE(entries[2].find("Log_test.cpp"), std::string::npos);
}

TEST_F(LogTest, ThreadsNeverInterleaveEntries) {
  constexpr int threads = 8, perThread = 1000;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t)
    workers.emplace_back([t] {
      for (int i = 0; i < perThread; ++i)
        QUIVEX_LOG(3, "thread " + std::to_string(t) + " entry " + std::to_string(i) + " end");
    });
  for (auto& w : workers) w.join();
  const auto entries = lines();
  // 8 threads times 1000 entries gives 8000 lines; each must match the whole pattern and the set
  // must hold 8000 distinct thread:entry pairs, so no entry was split, lost or written twice.
  ASSERT_EQ(entries.size(), static_cast<size_t>(threads * perThread));
  const std::regex whole(R"(.*\[s_3\] \[[^\]]*\] thread (\d) entry (\d+) end)");
  std::set<std::string> seen;
  for (const auto& e : entries) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(e, m, whole)) << e;
    seen.insert(m[1].str() + ":" + m[2].str());
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(threads * perThread));
}

TEST_F(LogTest, UnwritableFileDropsEntriesQuietly) {
  log().setFilePath(dir_.file("no/such/folder/log.txt"));
  EXPECT_NO_THROW(QUIVEX_LOG(1, "lost"));
}
