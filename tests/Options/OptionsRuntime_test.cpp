#include "Options/OptionsRuntime.h"

#include <gtest/gtest.h>

#include "Base/Constants.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsTestSupport.h"
#include "support/CapturedLog.h"

TEST(OptionsRuntime, DefaultsFileBytesAndLog) {
  clearTestSettings();
  const std::string path = defaultsFilePath(OptionDefaultsFiles::kRuntime);
  ASSERT_EQ(OptionsRuntime().writeFile(path).code, 0);
  const std::string expected = std::string("\x10\0\0\0*RT_OPT_BEG%%%%\0", 20) + std::string("\x64\x57\xce\x01", 4) +
                               BlockBuilder().i32(200).i32(5).i32(2).i32(1).i32(2).bytes() +
                               std::string("\x10\0\0\0*RT_OPT_END%%%%\0", 20);
  EXPECT_EQ(readWholeFile(path), expected);

  CapturedLog log;
  OptionsRuntime loaded;
  loaded.maxThreads = 4;
  ASSERT_EQ(loaded.readFile(path).code, 0);
  EXPECT_EQ(loaded.maxThreads, 1);
  const std::string text = log.contents();
  const auto version = text.find("File version of runtime options: 30300004");
  const auto threads = text.rfind("Maximum number of threads: 1");
  ASSERT_NE(version, std::string::npos);
  ASSERT_NE(threads, std::string::npos);
  EXPECT_LT(version, threads);
}

TEST(OptionsRuntime, UnusableCountsAreKeptAsRead) {
  // The run's validation rejects them; the group carries what the file holds.
  for (int32_t threads : {0, -3}) {
    OptionsRuntime group;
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
  EXPECT_TRUE(log.holds("Maximum number of threads: 1"));
}
