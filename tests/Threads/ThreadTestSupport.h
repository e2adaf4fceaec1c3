#pragma once
// Helpers shared by the thread and swap tests: waiting for a condition with a generous
// hang guard (never a timing assertion), and capturing the process log.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Log.h"
#include "Threads/IExecutable.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "support/HangGuard.h"
#include "support/TempDir.h"

namespace simtest {

// Polls a condition that another thread makes true; false when the guard ran out, or
// the test's time for waiting.
inline bool eventually(const std::function<bool()>& condition) {
  const auto deadline = std::min(testtime::Clock::now() + kHangGuard, testtime::waitDeadline());
  while (!condition()) {
    if (testtime::Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Sends the process log to a file of its own for the lifetime of the object.
class LogCapture {
 public:
  LogCapture() : previous_(log().filePath()) { log().setFilePath(dir_.file("debuglog.txt")); }
  ~LogCapture() { log().setFilePath(previous_); }

  std::string text() const { return readWholeFile(dir_.file("debuglog.txt")); }
  bool contains(const std::string& piece) const { return text().find(piece) != std::string::npos; }

 private:
  static Platform::ProcessLog& log() { return Platform::ProcessLog::instance(); }
  TempDir dir_;
  std::string previous_;
};

// A latch the test opens to let blocked work go on.
class Gate {
 public:
  void open() {
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until the gate opens or stop() answers true (polled).
  template <class Stop>
  bool waitOpen(Stop stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!open_) {
      if (stop()) return false;
      changed_.wait_for(lock, std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false;
};

// Thread items whose work waits until the test opens the gate before it starts.
class GatedItemCreator : public ThreadableItemInterfaceCreator {
 public:
  class Item : public ThreadableItem {
   public:
    Item(IExecutable* inner, Gate& gate) : ThreadableItem(&wrapper_, boost::any(false)), wrapper_{inner, gate} {}

   private:
    struct Wrapper : IExecutable {
      Wrapper(IExecutable* inner, Gate& gate) : inner(inner), gate(gate) {}
      int execute(boost::any param) override {
        gate.waitOpen([] { return false; });
        return inner->execute(param);
      }
      IExecutable* inner;
      Gate& gate;
    };
    Wrapper wrapper_;
  };

  ThreadableItemInterface* create(IExecutable* executable) override {
    ++created;
    return new Item(executable, gate);
  }

  Gate gate;
  std::atomic<int> created{0};
};

}  // namespace simtest
