/*
 * Checks the runtime options group: its defaults file, byte for byte, and the log written when it
 * is read. It also checks that counts a run would refuse are kept as read, and that construction
 * logs one thread. A shell command taken from the project README is run in a temporary folder, and
 * the file it writes must read as 8 threads with every other field at its default.
 */
#include "Options/OptionsRuntime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "Base/Constants.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsTestSupport.h"
#include "support/CapturedLog.h"
#include "support/TempDir.h"

TEST(OptionsRuntime, DefaultsFileBytesAndLog) {
  clearTestSettings();
  const std::string path = defaultsFilePath(OptionDefaultsFiles::kRuntime);
  ASSERT_EQ(OptionsRuntime().writeFile(path).code, 0);
  // Begin tag record, version, five int32 values and end tag record, with nothing between them.
  const std::string expected = std::string("\x10\0\0\0*RT_OPT_BEG%%%%\0", 20) + std::string("\x64\x57\xce\x01", 4) +
                               BlockBuilder().i32(200).i32(5).i32(2).i32(1).i32(2).bytes() +
                               std::string("\x10\0\0\0*RT_OPT_END%%%%\0", 20);
  EXPECT_EQ(readWholeFile(path), expected);

  CapturedLog log;
  OptionsRuntime loaded;
  // Set to 4 first, so that reading 1 is seen to overwrite it.
  loaded.maxThreads = 4;
  ASSERT_EQ(loaded.readFile(path).code, 0);
  EXPECT_EQ(loaded.maxThreads, 1);
  const std::string text = log.contents();
  const auto version = text.find("File version of runtime options: 30300004");
  // rfind takes the last such line, because constructing loaded already logged one thread.
  const auto threads = text.rfind("Maximum number of threads: 1");
  ASSERT_NE(version, std::string::npos);
  ASSERT_NE(threads, std::string::npos);
  EXPECT_LT(version, threads);
}

TEST(OptionsRuntime, UnusableCountsAreKeptAsRead) {
  // The run's validation rejects them; the group carries what the file holds.
  for (int32_t threads : {0, -3}) {
    OptionsRuntime group;
    // The second int is scanPointsPerThread, the fourth maxThreads and the fifth threadPriority.
    // Reading neither refuses nor clamps 0 or -3.
    readBlock(group, BlockBuilder().tag("*RT_OPT_BEG").i32(30300004).i32(10).i32(0).i32(1).i32(threads).i32(3)
                         .tag("*RT_OPT_END").bytes());
    EXPECT_EQ(group.maxThreads, threads);
    EXPECT_EQ(group.scanPointsPerThread, 0);
    EXPECT_EQ(group.threadPriority, 3);
  }
}

TEST(OptionsRuntime, ResetLogsOneThread) {
  CapturedLog log;
  OptionsRuntime group;
  // Construction alone logs the reset thread count.
  EXPECT_TRUE(log.holds("Maximum number of threads: 1"));
}

// The README gives console users a command that writes this file for 8 threads, since only
// the graphical program writes it otherwise: the file it makes must read as 8 threads.
TEST(OptionsRuntime, TheReadmesCommandWritesAFileOfEightThreads) {
  // The README is found through the source folder the test is built with.
  std::ifstream readme(std::string(QUIVEX_TEST_SOURCE_DIR) + "/README.md");
  ASSERT_TRUE(readme.is_open());
  std::string command;
  for (std::string line; std::getline(readme, line);) {
    const auto start = line.find("mkdir -p build/bin/Settings && ");
    // The last line holding the marker wins, and the command runs from the marker to the end of
    // that line.
    if (start != std::string::npos) command = line.substr(start);
  }
  ASSERT_FALSE(command.empty()) << "the README no longer says how to write the file";
  TempDir folder;
  // Runs inside the temporary folder, so the command's relative build/bin/Settings path is created
  // there.
  const std::string run = "cd '" + folder.path() + "' && " + command;
  ASSERT_EQ(std::system(run.c_str()), 0) << run;
  OptionsRuntime written;
  ASSERT_EQ(written.readFile(folder.file("build/bin/Settings/Runtime_Settings_Defaults.dat")).code, 0);
  const OptionsRuntime defaults;
  // Only the thread count may differ from a default group.
  EXPECT_EQ(written.maxThreads, 8);
  EXPECT_EQ(written.displayedTrajectories, defaults.displayedTrajectories);
  EXPECT_EQ(written.scanPointsPerThread, defaults.scanPointsPerThread);
  EXPECT_EQ(written.keepTrajectoriesMode, defaults.keepTrajectoriesMode);
  EXPECT_EQ(written.threadPriority, defaults.threadPriority);
}
