#pragma once
// Serialises the diffused-energy calculations of one result owner. Unlike a mutex it
// may be released by another thread than the one that took it: the calculation's
// own thread gives it back when it ends.

#include <condition_variable>
#include <mutex>

class DiffusionGate {
 public:
  DiffusionGate() = default;
  DiffusionGate(const DiffusionGate&) = delete;
  DiffusionGate& operator=(const DiffusionGate&) = delete;

  // Waits until the gate is free, then takes it.
  void acquire() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [this] { return !busy_; });
    busy_ = true;
  }
  // Takes the gate only when it is free now.
  bool tryAcquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (busy_) return false;
    busy_ = true;
    return true;
  }
  // From any thread. Notifies with the mutex held: a waiter that sees the gate free
  // may destroy it at once, so nothing of it may be touched after the unlock.
  void release() {
    std::lock_guard<std::mutex> lock(mutex_);
    busy_ = false;
    freed_.notify_all();
  }
  bool isBusy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
  }
  // Blocks until no calculation holds the gate (without taking it).
  void waitUntilFree() {
    std::unique_lock<std::mutex> lock(mutex_);
    freed_.wait(lock, [this] { return !busy_; });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  bool busy_ = false;
};
