#include "Threads/DiffusionGate.h"

#include <chrono>

namespace {
// How often a waiter asks the watch whether the holder's calculation can still run.
constexpr std::chrono::milliseconds kWatchPeriod(50);
}  // namespace

uint64_t DiffusionGate::acquire() { return waitFree(true); }

void DiffusionGate::release() {
  // Notified with the mutex held: a waiter that sees the gate free may destroy it at
  // once, so nothing of it may be touched after the unlock.
  std::lock_guard<std::mutex> lock(mutex_);
  busy_ = false;
  abandoned_ = nullptr;
  end_ = nullptr;
  freed_.notify_all();
}

bool DiffusionGate::isBusy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return busy_;
}

void DiffusionGate::waitUntilFree() { waitFree(false); }

void DiffusionGate::watch(uint64_t number, std::function<bool()> abandoned, std::function<void()> end) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!busy_ || number != hold_ || number == unwatched_) return;
  abandoned_ = std::move(abandoned);
  end_ = std::move(end);
}

void DiffusionGate::unwatch(uint64_t number) {
  std::lock_guard<std::mutex> lock(mutex_);
  unwatched_ = number;
  if (number == hold_) {
    abandoned_ = nullptr;
    end_ = nullptr;
  }
}

uint64_t DiffusionGate::waitFree(bool take) {
  for (;;) {
    std::function<void()> end;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (!busy_) {
        if (!take) return 0;
        busy_ = true;
        return ++hold_;
      }
      if (abandoned_ && abandoned_()) {
        end = std::move(end_);
        abandoned_ = nullptr;
        end_ = nullptr;
      } else {
        freed_.wait_for(lock, kWatchPeriod);
        continue;
      }
    }
    if (end) end();
  }
}
