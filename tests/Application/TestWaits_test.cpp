// The application tests' waits give up before ctest's time-out ends the test, all the
// waits of a test together, so that the test says what did not happen.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "ApplicationTestSupport.h"
#include "support/CommandRun.h"

using namespace apptest;

// Run only by the test below, in a program of its own with a short time-out.
TEST_F(Application, DISABLED_WaitsTwiceForWhatNeverHappens) {
  start();
  EXPECT_TRUE(drainUntil(frame(), [] { return false; })) << "first wait";
  EXPECT_TRUE(drainUntil(frame(), [] { return false; })) << "second wait";
}

TEST(TestWaits, AllWaitsOfATestGiveUpWithinItsTimeOut) {
  // This program again, told a time-out of 10 s and ended from outside at 10 s as ctest
  // would (status 124): the test fails by itself instead, both of its waits reported.
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const CommandRun run = runCommand("QUIVEX_TEST_TIMEOUT=10 timeout 10 '" + self +
                                    "' --gtest_also_run_disabled_tests"
                                    " --gtest_filter=Application.DISABLED_WaitsTwiceForWhatNeverHappens 2>&1");
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("first wait"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("second wait"), std::string::npos) << run.output;
}
