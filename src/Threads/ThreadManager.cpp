#include "Threads/ThreadManager.h"

#include <algorithm>
#include <chrono>

#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemManaged.h"

namespace {
// The safety net of the scheduling loop; every change that matters also wakes it.
constexpr std::chrono::milliseconds kSchedulePeriod(100);
}  // namespace

ThreadManager::ThreadManager(int maximum) {
  setMaxNbThreads(maximum);
  ownItem_ = new ThreadableItem(this, false);
  ownItem_->start(0, -1);
}

ThreadManager::~ThreadManager() {
  stopAll();
  ownItem_->stop(false);
  wake_.set();
  delete ownItem_;  // waits for the scheduling thread to end
}

void ThreadManager::setMaxNbThreads(int maximum) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    maximum_ = maximum;
  }
  wake_.set();
}

int ThreadManager::getMaxNbThreads() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return maximum_;
}

void ThreadManager::enqueue(ThreadableItemManaged* item, const boost::any& param) {
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    queue_.push_back(Entry{item, param});
    item->changeManagedFlags(ThreadableItemManaged::FlagQueued, 0);
  }
  wake_.set();
}

bool ThreadManager::onItemEnd(ThreadableItemManaged* item) {
  bool found = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const auto it = std::find(running_.begin(), running_.end(), item);
    if (it != running_.end()) {
      running_.erase(it);
      --runningCount_;
      found = true;
      runningListChanged_.notify_all();
    }
  }
  wake_.set();
  return found;
}

void ThreadManager::removeItem(ThreadableItemManaged* item) {
  bool wait = false;
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    ++busy_;
    const auto queued = std::find_if(queue_.begin(), queue_.end(), [item](const Entry& e) { return e.item == item; });
    if (queued != queue_.end()) {
      queue_.erase(queued);
      item->changeManagedFlags(0, ThreadableItemManaged::FlagQueued);
    } else if (std::find(running_.begin(), running_.end(), item) != running_.end()) {
      item->stop(false);
      wait = true;
    }
  }
  if (wait) item->waitWhileRunning();
  {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    --busy_;
  }
  wake_.set();
}

void ThreadManager::stopAll() {
  {
    std::unique_lock<std::recursive_mutex> lock(mutex_);
    ++busy_;
    for (ThreadableItemManaged* item : running_) item->stop(false);
    for (Entry& entry : queue_) entry.item->changeManagedFlags(0, ThreadableItemManaged::FlagQueued);
    queue_.clear();
    // Each item leaves the running list at the end of its run.
    runningListChanged_.wait(lock, [this] { return running_.empty(); });
    --busy_;
  }
  wake_.set();
}

int ThreadManager::execute(boost::any /*param*/) {
  while (!ownItem_->isStopRequested()) {
    schedule();
    wake_.waitFor(kSchedulePeriod);
  }
  return 0;
}

void ThreadManager::schedule() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (busy_ >= 1) return;
  while (runningCount_ < maximum_ && !queue_.empty()) {
    Entry entry = std::move(queue_.front());
    queue_.pop_front();
    // The running list and count move together; a start that fails takes the item off
    // both again through onItemEnd.
    running_.push_back(entry.item);
    ++runningCount_;
    // Queued becomes being-started in one step, so that no observer ever sees an item
    // that is already executing as still queued.
    entry.item->changeManagedFlags(ThreadableItemManaged::FlagStarting, ThreadableItemManaged::FlagQueued);
    entry.item->startNow(entry.param, -1);
  }
}

int ThreadManager::getRunningCount() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return runningCount_;
}

int ThreadManager::getQueuedCount() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return static_cast<int>(queue_.size());
}
