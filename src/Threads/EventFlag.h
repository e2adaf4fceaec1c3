#pragma once
// An auto-reset wake-up flag: wait blocks until the flag is set and clears it on the
// way out; set wakes every waiter. A waiter's flag may live on its stack, so set
// notifies while it still holds the mutex: the waiter cannot return, and destroy the
// flag, before set has let go of it.

#include <chrono>
#include <condition_variable>
#include <mutex>

class EventFlag {
 public:
  EventFlag() = default;
  EventFlag(const EventFlag&) = delete;
  EventFlag& operator=(const EventFlag&) = delete;

  void wait();
  // Like wait, but gives up after the timeout; true when the flag was set (and is now
  // cleared). For loops that keep a timed safety net.
  bool waitFor(std::chrono::milliseconds timeout);
  void set();
  bool isSet();

 private:
  std::mutex mutex_;
  std::condition_variable condition_;
  bool flag_ = false;
};
