#pragma once
// A queue of requests for one consumer thread. A producer either waits until the
// consumer has served its request, or posts it and goes on. All queues of one consumer
// share its wake-up flag and one mutex, so the consumer can hold several of them still.

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "Threads/EventFlag.h"

template <class T>
class RequestQueue {
 public:
  RequestQueue(EventFlag* consumerFlag, std::recursive_mutex* sharedMutex)
      : consumerFlag_(consumerFlag), mutex_(sharedMutex) {}
  RequestQueue(const RequestQueue&) = delete;
  RequestQueue& operator=(const RequestQueue&) = delete;

  // With wait, blocks until the consumer sets the waiter it pops with the item. A queue
  // that is closed takes nothing and does not block. afterAppend, when given, runs once
  // the item is queued and before the producer blocks, outside the mutex: a consumer
  // that sleeps in an event loop of its own is woken there.
  void push(T* item, bool wait, const std::function<void()>& afterAppend = nullptr) {
    if (wait) {
      EventFlag served;
      {
        std::lock_guard<std::recursive_mutex> lock(*mutex_);
        if (closed_) return;
        items_.push_back(item);
        waiters_.push_back(&served);
      }
      // The mutex is released before blocking, so the consumer can always pop.
      consumerFlag_->set();
      if (afterAppend) afterAppend();
      served.wait();
    } else {
      {
        std::lock_guard<std::recursive_mutex> lock(*mutex_);
        if (closed_) return;
        items_.push_back(item);
        waiters_.push_back(nullptr);
        consumerFlag_->set();
      }
      if (afterAppend) afterAppend();
    }
  }

  void pushAndWait(T* item) { push(item, true); }

  // Posts every item in order and blocks once, until the consumer has served the last
  // one: the consumer serves a queue in order, so the others were served before it. A
  // round trip per item would cost a wake-up of each thread per item.
  void pushAllAndWait(const std::vector<T*>& items) {
    if (items.empty()) return;
    EventFlag served;
    {
      std::lock_guard<std::recursive_mutex> lock(*mutex_);
      if (closed_) return;
      const std::size_t before = items_.size();
      try {
        items_.insert(items_.end(), items.begin(), items.end());
        waiters_.insert(waiters_.end(), items.size() - 1, nullptr);
        waiters_.push_back(&served);
      } catch (...) {  // no memory: nothing half queued
        items_.resize(before);
        waiters_.resize(before);
        throw;
      }
    }
    consumerFlag_->set();
    served.wait();
  }

  // Takes the oldest request; waiter is null when its producer did not wait. A non-null
  // waiter must be set exactly once, after the request has been served.
  bool pop(T*& item, EventFlag*& waiter) {
    std::lock_guard<std::recursive_mutex> lock(*mutex_);
    if (items_.empty()) return false;
    item = items_.front();
    waiter = waiters_.front();
    items_.pop_front();
    waiters_.pop_front();
    return true;
  }

  // For a consumer that stops serving: drops the pending requests, lets their
  // producers go and refuses later ones, so that nobody waits for ever.
  void close() {
    std::lock_guard<std::recursive_mutex> lock(*mutex_);
    closed_ = true;
    for (EventFlag* waiter : waiters_)
      if (waiter) waiter->set();
    items_.clear();
    waiters_.clear();
  }

  // Takes out the requests nobody waits for that match, oldest first, and hands them
  // to the caller; the others keep their order and their waiters.
  template <class Match>
  std::vector<T*> takeUnwaited(const Match& match) {
    std::lock_guard<std::recursive_mutex> lock(*mutex_);
    std::vector<T*> taken;
    for (std::size_t i = 0; i < items_.size();) {
      if (waiters_[i] == nullptr && match(items_[i])) {
        taken.push_back(items_[i]);
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        waiters_.erase(waiters_.begin() + static_cast<std::ptrdiff_t>(i));
      } else {
        ++i;
      }
    }
    return taken;
  }

  bool empty() const {
    std::lock_guard<std::recursive_mutex> lock(*mutex_);
    return items_.empty();
  }

 private:
  std::deque<T*> items_;
  std::deque<EventFlag*> waiters_;  // parallel to items_
  EventFlag* consumerFlag_;
  std::recursive_mutex* mutex_;
  bool closed_ = false;
};
