#pragma once
// Starts queued managed items in arrival order, never more than the maximum at once.
// Its own thread schedules whenever something changes (an item queued or ended, the
// maximum changed) and at least every 100 ms.

#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>

#include <boost/any.hpp>

#include "Threads/EventFlag.h"
#include "Threads/IExecutable.h"

class ThreadableItem;
class ThreadableItemManaged;

class ThreadManager : public IExecutable {
 public:
  explicit ThreadManager(int maximum);
  // Stops every running item and waits for them, then ends its own thread.
  ~ThreadManager() override;
  ThreadManager(const ThreadManager&) = delete;
  ThreadManager& operator=(const ThreadManager&) = delete;

  // Lowering the maximum stops nothing: running items finish, and new ones start only
  // while fewer than the new maximum run.
  void setMaxNbThreads(int maximum);
  int getMaxNbThreads();
  void enqueue(ThreadableItemManaged* item, const boost::any& param);
  // Called by an item when its work has ended; whether it was on the running list.
  bool onItemEnd(ThreadableItemManaged* item);
  // Forgets a queued item, or stops a running one and waits until it has ended.
  void removeItem(ThreadableItemManaged* item);
  // Stops every running item and waits for them; queued items are dropped, never started.
  void stopAll();
  int execute(boost::any param) override;
  void schedule();

  int getRunningCount();
  int getQueuedCount();

 private:
  struct Entry {
    ThreadableItemManaged* item;
    boost::any param;
  };

  ThreadableItem* ownItem_ = nullptr;
  std::recursive_mutex mutex_;
  std::list<Entry> queue_;
  std::list<ThreadableItemManaged*> running_;
  int32_t runningCount_ = 0;
  int32_t maximum_ = 0;
  // Calls of removeItem and stopAll in progress; nothing starts while it is above 0.
  int32_t busy_ = 0;
  std::condition_variable_any runningListChanged_;
  EventFlag wake_;
};
