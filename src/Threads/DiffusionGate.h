#pragma once
// Serialises the diffused-energy calculations of one result owner. Unlike a mutex it
// may be released by another thread than the one that took it: the calculation's
// own thread gives it back when it ends.
//
// A calculation queued on a thread manager may be dropped without ever running (the
// manager stopped, or its thread could not be made), and then nothing would give
// the gate back. The holder therefore registers a watch: waiters ask it whether the
// calculation can still run, and end the hold themselves when it cannot.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class DiffusionGate {
 public:
  DiffusionGate() = default;
  DiffusionGate(const DiffusionGate&) = delete;
  DiffusionGate& operator=(const DiffusionGate&) = delete;

  // Waits until the gate is free, then takes it; returns the number of this hold.
  uint64_t acquire();
  // From any thread.
  void release();
  bool isBusy() const;
  // Blocks until no calculation holds the gate (without taking it).
  void waitUntilFree();

  // While hold `number` lasts, waiters call abandoned (with the gate's mutex held, so
  // it must not wait) and, the first time it answers true, end (without the mutex),
  // which must release the gate. Ignored once the hold has ended or was unwatched.
  void watch(uint64_t number, std::function<bool()> abandoned, std::function<void()> end);
  // The calculation of hold `number` is ending by itself: its watch goes for good.
  void unwatch(uint64_t number);

 private:
  // Waits until free; with take, takes the gate. Returns the hold's number (0 without take).
  uint64_t waitFree(bool take);

  mutable std::mutex mutex_;
  std::condition_variable freed_;
  bool busy_ = false;
  uint64_t hold_ = 0;       // number of the current (or last) hold
  uint64_t unwatched_ = 0;  // last hold whose watch was withdrawn
  std::function<bool()> abandoned_;
  std::function<void()> end_;
};
