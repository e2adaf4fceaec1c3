#pragma once
// A thread item started through a ThreadManager, which caps how many run at once.
// start only queues the item; the manager calls startNow when a slot is free.

#include <cstdint>

#include "Threads/ThreadableItem.h"

class ThreadManager;

class ThreadableItemManaged : public ThreadableItem {
 public:
  static constexpr int32_t FlagQueued = 0x1;    // waiting in the manager's queue
  static constexpr int32_t FlagStarting = 0x2;  // taken from the queue, not yet executing

  // manager must hold a ThreadManager* (a null one, or int 0, gives an item that starts
  // at once); anything else raises boost::bad_any_cast.
  ThreadableItemManaged(IExecutable* executable, const boost::any& manager);
  // Dequeues the item, or stops it and waits for its run to end.
  ~ThreadableItemManaged() override;

  bool isRunning() override;
  bool isWaiting() override;
  int start(const boost::any& param, int priority) override;
  int run(const boost::any& param) override;
  virtual int startNow(const boost::any& param, int priority);

  int32_t getManagedFlags();
  void changeManagedFlags(int32_t set, int32_t clear);

 protected:
  bool isRunningLocked() const override;

 private:
  ThreadManager* manager_;
  int32_t managedFlags_ = 0;  // guarded by the status mutex
};
