/*
 * Test work for the thread items. RunRecord is shared by several GatedWork objects and keeps,
 * under its mutex, their start order, how many are inside execute and the highest such count.
 * GatedWork::execute polls its item's stop flag, records its thread and any int parameter, then
 * blocks on its Gate until the test opens it or the item is asked to stop. Its atomic counters let
 * the test thread watch progress. ThrowingWork always throws.
 */
#pragma once
// Units of work for the thread tests: they run until a gate opens or their item is
// asked to stop, and record what they saw.

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Threads/IExecutable.h"
#include "Threads/ThreadableItemInterface.h"
#include "Threads/ThreadTestSupport.h"
#include "Base/quivex_error.h"

namespace simtest {

// What several works share: start order and how many ran at once.
struct RunRecord {
  std::mutex mutex;
  std::vector<int> started;
  int running = 0;
  int maxRunning = 0;

  void begin(int id) {
    std::lock_guard<std::mutex> lock(mutex);
    started.push_back(id);
    // Two begins with no end between them give running 2 and a peak of 2; the peak never falls
    // afterwards.
    maxRunning = std::max(maxRunning, ++running);
  }
  void end() {
    std::lock_guard<std::mutex> lock(mutex);
    --running;
  }
  std::vector<int> startOrder() {
    std::lock_guard<std::mutex> lock(mutex);
    return started;
  }
  int peak() {
    std::lock_guard<std::mutex> lock(mutex);
    return maxRunning;
  }
};

class GatedWork : public IExecutable {
 public:
  explicit GatedWork(int id = 0, RunRecord* record = nullptr) : id_(id), record_(record) {}

  int execute(boost::any param) override {
    // item must be set before execute runs; reading it first tells whether a stop was requested
    // before the run began.
    firstPollSawStop = item->isStopRequested();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      threadId_ = std::this_thread::get_id();
      // The pointer form of any_cast gives null for a non-int parameter, which is then not
      // recorded.
      if (const int* value = boost::any_cast<int>(&param)) params_.push_back(*value);
    }
    if (record_) record_->begin(id_);
    ++started;
    const bool opened = gate.waitOpen([this] { return item->isStopRequested(); });
    if (!opened) sawStop = true;
    if (record_) record_->end();
    ++ended;
    return opened ? 1 : 0;
  }

  std::thread::id threadId() {
    std::lock_guard<std::mutex> lock(mutex_);
    return threadId_;
  }
  std::vector<int> params() {
    std::lock_guard<std::mutex> lock(mutex_);
    return params_;
  }

  ThreadableItemInterface* item = nullptr;
  Gate gate;
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
  std::atomic<bool> firstPollSawStop{false};
  std::atomic<bool> sawStop{false};

 private:
  int id_;
  RunRecord* record_;
  std::mutex mutex_;
  std::thread::id threadId_;
  std::vector<int> params_;
};

class ThrowingWork : public IExecutable {
 public:
  explicit ThrowingWork(bool quivexError) : quivexError_(quivexError) {}
  int execute(boost::any) override {
    if (quivexError_) throw quivex_error(ErrorFileWrite, "disk full");
    throw std::runtime_error("out of range");
  }

 private:
  bool quivexError_;
};

}  // namespace simtest
