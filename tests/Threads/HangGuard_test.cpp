// The tests' hang guard: a call that never returns ends the test program with a message
// naming the test and the call; a call that returns goes on as if called directly.

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>

#include "support/HangGuard.h"

TEST(HangGuardDeathTest, ACallThatNeverReturnsEndsTheProgramNamingTestAndCall) {
  // A fresh process: the hung thread of the child must not be forked from a busy one.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(callGuarded(
                  "the blocked call",
                  [] {
                    std::promise<void> never;
                    never.get_future().wait();
                  },
                  std::chrono::seconds(1)),
              ::testing::ExitedWithCode(1),
              "Hang guard: HangGuardDeathTest\\.ACallThatNeverReturnsEndsTheProgramNamingTestAndCall: "
              "the blocked call did not return within 1 s");
}

TEST(HangGuard, AReturningCallRunsOnAThreadOfItsOwnAndPassesItsExceptionOn) {
  std::thread::id ranOn;
  callGuarded("a quick call", [&] { ranOn = std::this_thread::get_id(); });
  EXPECT_NE(ranOn, std::thread::id());
  EXPECT_NE(ranOn, std::this_thread::get_id());
  EXPECT_THROW(callGuarded("a failing call", [] { throw std::runtime_error("refused"); }), std::runtime_error);
}
