#pragma once
// A thread that runs one IExecutable. Stopping is cooperative: stop sets a request bit
// that the work polls through isStopRequested.
//
// The status word holds 0x10 while the item runs and 0x80 once a stop is requested or
// the run is ending. The item counts as running from start until its thread has cleared
// the word, so a stop issued right after start is never lost. The item owns its thread:
// the destructor joins it, or detaches it when the destructor runs on that very thread
// (an exit callback that deletes the item).

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include <boost/any.hpp>

#include "Threads/IExecutable.h"
#include "Threads/ThreadableItemInterface.h"

class ThreadableItem : public ThreadableItemInterface {
 public:
  static constexpr int32_t StatusRunning = 0x10;
  static constexpr int32_t StatusStopRequested = 0x80;

  // autoDelete must hold a bool (boost::bad_any_cast otherwise); with true the item
  // deletes itself at the end of its thread.
  ThreadableItem(IExecutable* executable, const boost::any& autoDelete);
  ~ThreadableItem() override;
  ThreadableItem(const ThreadableItem&) = delete;
  ThreadableItem& operator=(const ThreadableItem&) = delete;

  // The callback runs once, on the item's thread, after the run has ended and the status
  // word is 0; it may delete the item and its owner. Register it before each start.
  void setOnExit(std::function<void()> callback) override;
  int stop(bool wait) override;
  bool isStopRequested() override;
  bool isRunning() override;
  bool isWaiting() override;
  // Stores the parameter and starts the thread (the priority is ignored on Linux).
  // An earlier thread of this item is joined first. Returns -1, with a level-1 log
  // entry, when the item is still running or no thread could be created.
  int start(const boost::any& param, int priority) override;
  int run(const boost::any& param) override;

  // The whole status word.
  int32_t getStatus();
  // Blocks until isRunning would answer false.
  void waitWhileRunning();

  // Makes every later thread creation fail, as when the system has no thread left.
  static void setThreadCreationFailsForTesting(bool fails);

 protected:
  IExecutable* executable() const { return executable_; }
  // Whether the item runs; called with the status mutex held.
  virtual bool isRunningLocked() const;
  // Changes bits that waiters on the status observe (status mutex held by these).
  void changeStatusBits(int32_t set, int32_t clear);
  template <class Change>
  void changeUnderStatusMutex(Change change) {
    std::lock_guard<std::mutex> lock(statusMutex_);
    change();
    statusChanged_.notify_all();
  }

 private:
  void threadBody();

  IExecutable* executable_;
  std::thread thread_;
  std::function<void()> exitCallback_;
  bool hasExitCallback_ = false;
  int32_t status_ = 0;
  boost::any param_;
  bool autoDelete_;
  // Serialises stop against the end of a run.
  std::recursive_mutex controlMutex_;
  std::mutex statusMutex_;
  std::condition_variable statusChanged_;
};
