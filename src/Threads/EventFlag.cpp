/*
 * set wakes all waiters. The first to retake the mutex clears flag_, and the others go back to
 * sleep. A timed wait that runs out leaves the flag unchanged.
 */
#include "Threads/EventFlag.h"

void EventFlag::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  condition_.wait(lock, [this] { return flag_; });
  flag_ = false;
}

bool EventFlag::waitFor(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (!condition_.wait_for(lock, timeout, [this] { return flag_; })) return false;
  flag_ = false;
  return true;
}

void EventFlag::set() {
  std::lock_guard<std::mutex> lock(mutex_);
  flag_ = true;
  condition_.notify_all();
}

bool EventFlag::isSet() {
  std::lock_guard<std::mutex> lock(mutex_);
  return flag_;
}
