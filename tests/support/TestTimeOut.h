#pragma once
// The time-out of the running test, and when its waits must have given up: all of a
// test's waits together end before ctest ends the test, so that the test itself says
// what did not happen.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>

namespace testtime {

using Clock = std::chrono::system_clock;  // the clock of gtest's start times

// ctest gives each test its folder's time-out in QUIVEX_TEST_TIMEOUT (tests/CMakeLists.txt);
// a test program started by hand has none, and its waits keep to two minutes.
inline std::chrono::seconds timeOut() {
  const char* given = std::getenv("QUIVEX_TEST_TIMEOUT");
  const long seconds = given ? std::strtol(given, nullptr, 10) : 0;
  return std::chrono::seconds(seconds > 0 ? seconds : 120);
}

// A quarter of the time-out is kept for the test to report and end after a wait gave up.
inline Clock::time_point waitDeadline() {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const Clock::time_point start =
      test ? Clock::time_point(std::chrono::milliseconds(test->result()->start_timestamp())) : Clock::now();
  return start + timeOut() - timeOut() / 4;
}

// What is left of the running test's time for waiting, never below 0.
inline std::chrono::seconds secondsLeft() {
  return std::max(std::chrono::seconds(0),
                  std::chrono::duration_cast<std::chrono::seconds>(waitDeadline() - Clock::now()));
}

}  // namespace testtime
