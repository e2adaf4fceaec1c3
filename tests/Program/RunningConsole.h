#pragma once
// A console's script running on a thread of its own, while the test reads what it says
// on its standard error and does what other programs do meanwhile.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "ConsoleRun.h"
#include "support/TestTimeOut.h"

class RunningConsole {
 public:
  RunningConsole(const ConsoleRun& console, const std::string& script)
      : said_(console.programFolder().file("stderr.txt")) {
    std::filesystem::remove(said_);
    runner_ = std::thread([this, &console, script] {
      result_ = console.runScript(script);
      ended_ = true;
    });
  }
  ~RunningConsole() {
    if (runner_.joinable()) runner_.join();
  }
  // Whether it said text on its standard error before it ended and within `limit`.
  bool says(const std::string& text, std::chrono::seconds limit) const {
    const auto end = std::min(testtime::Clock::now() + limit, testtime::waitDeadline());
    for (;;) {
      const bool endedBefore = ended_;
      if (readWholeFile(said_).find(text) != std::string::npos) return true;
      if (endedBefore || testtime::Clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool ended() const { return ended_; }
  const ConsoleResult& result() {
    if (runner_.joinable()) runner_.join();
    return result_;
  }

 private:
  std::string said_;
  std::atomic<bool> ended_{false};
  ConsoleResult result_;
  std::thread runner_;
};
