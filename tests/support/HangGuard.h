#pragma once
// Waits that cannot hang a test program: a call that does not return in time ends the
// program, saying which test and which call, so that one test fails instead of the run
// waiting for ever.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>
#include <utility>

#include "support/TestTimeOut.h"

// Long enough for any sane machine under a sanitizer; only a guard against hanging.
constexpr std::chrono::seconds kHangGuard(20);

// Writes straight to the standard error: a stream buffer may be held by the call
// that hangs.
[[noreturn]] inline void endHungTestProgram(const std::string& what, std::chrono::seconds limit) {
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = test ? std::string(test->test_suite_name()) + "." + test->name() : "(no test)";
  const std::string message = "Hang guard: " + name + ": " + what + " did not return within " +
                              std::to_string(limit.count()) + " s; the test program ends here.\n";
  for (size_t written = 0; written < message.size();) {
    const ssize_t n = ::write(STDERR_FILENO, message.data() + written, message.size() - written);
    if (n <= 0) break;
    written += static_cast<size_t>(n);
  }
  std::_Exit(EXIT_FAILURE);
}

// Runs call on a thread of its own and waits at most `limit` for it, and never past the
// test's time for waiting; an exception it throws reaches the caller. A call still
// running at the deadline can be neither joined nor left behind (it may hold what the
// rest of the test needs), so the program ends.
template <class Call>
void callGuarded(const std::string& what, Call call, std::chrono::seconds limit = kHangGuard) {
  limit = std::min(limit, testtime::secondsLeft());
  std::packaged_task<void()> task(std::move(call));
  std::future<void> done = task.get_future();
  std::thread runner(std::move(task));
  if (done.wait_for(limit) != std::future_status::ready) endHungTestProgram(what, limit);
  runner.join();
  done.get();
}
