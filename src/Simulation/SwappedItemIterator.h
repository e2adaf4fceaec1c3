#pragma once
// Walks a group's items in id order. An iterator with a swap manager holds the item
// under it in memory (one count, like a lock) and lets it go before taking the next, so
// it pins at most one item at a time; every copy holds its own count. An iterator
// without one (the group's unlocked begin and end) is positions only and posts nothing.
//
// When the next item's contents cannot be read back, making or advancing a locking
// iterator throws quivex_error (the swap file's failure code); the iterator is then left
// at its end, holding nothing, so its holder never reads missing contents and a loop
// over it ends. A later walk may try the item again: its file is kept.
//
// Never make, copy or advance a locking iterator on the swap-manager thread, nor while
// holding a mutex that thread needs to serve the request.

#include <cstdint>
#include <map>
#include <utility>

#include "Simulation/SwapManager.h"
#include "Simulation/SwappableItemStruct.h"
#include "Simulation/SwappedItemLock.h"

template <class T>
class SwappedItemIterator {
 public:
  using Position = typename std::map<int32_t, SwappableItemStruct<T>*>::const_iterator;

  SwappedItemIterator(Position current, Position end, SwapManager** manager)
      : current_(current), end_(end), manager_(manager) {
    acquire();
  }
  SwappedItemIterator(const SwappedItemIterator& other)
      : current_(other.current_), end_(other.end_), manager_(other.manager_) {
    acquire();
  }
  // Takes the other's count over; the other is left at its end.
  SwappedItemIterator(SwappedItemIterator&& other) noexcept
      : current_(other.current_), end_(other.end_), manager_(other.manager_) {
    other.current_ = other.end_;
  }
  // The new item is taken before the old one is let go, so assigning an iterator at the
  // same item never lets it be written out in between.
  SwappedItemIterator& operator=(SwappedItemIterator other) noexcept {
    std::swap(current_, other.current_);
    std::swap(end_, other.end_);
    std::swap(manager_, other.manager_);
    return *this;
  }
  ~SwappedItemIterator() { release(); }

  // Lets the current item go before taking the next one.
  SwappedItemIterator& operator++() {
    release();
    ++current_;
    acquire();
    return *this;
  }
  // The copy made before the step keeps its own count on the old item.
  SwappedItemIterator operator++(int) {
    SwappedItemIterator before(*this);
    ++*this;
    return before;
  }

  // A lock of its own on the current item: it stays valid after the iterator moves on.
  SwappedItemLock<T> operator*() const { return SwappedItemLock<T>(manager_, item()); }
  // The current object, held in memory by this iterator while it stays here.
  T* operator->() const { return item()->get(); }

  // The current item, or null at the end.
  SwappableItemStruct<T>* item() const { return current_ == end_ ? nullptr : current_->second; }
  bool atEnd() const { return current_ == end_; }
  bool isLocking() const { return manager_ && *manager_; }

  friend bool operator==(const SwappedItemIterator& a, const SwappedItemIterator& b) {
    return a.current_ == b.current_;
  }
  friend bool operator!=(const SwappedItemIterator& a, const SwappedItemIterator& b) { return !(a == b); }

 private:
  void acquire() {
    if (!isLocking() || current_ == end_) return;
    try {
      (*manager_)->swapInOrThrow(current_->second);
    } catch (...) {
      current_ = end_;  // holds no count: nothing to release
      throw;
    }
  }
  void release() {
    if (isLocking() && current_ != end_) (*manager_)->release(current_->second);
  }

  Position current_;
  Position end_;
  SwapManager** manager_;
};
