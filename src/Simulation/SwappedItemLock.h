#pragma once
// Keeps one swappable item's contents in memory while it exists. Making or copying a
// lock waits until the swap manager has read the contents back and counted one more
// holder; destroying it posts the release without waiting, so the item becomes
// swappable once the swap-manager thread has served it.
//
// When the contents cannot be read back (a damaged or unreadable swap file, which the
// swap manager keeps), making the lock throws quivex_error with the code of that failure
// and holds no count: a lock that exists always has its contents in memory, so no holder
// can read released contents. The item's in-memory bit and the code are atomic.
//
// A lock without a swap manager (a null reference) posts nothing: it is a plain handle,
// for items that are never swapped. Never make a lock on the swap-manager thread, nor
// while holding a mutex that thread needs to serve the request.

#include <utility>

#include "Simulation/SwapManager.h"
#include "Simulation/SwappableItemStruct.h"

template <class T>
class SwappedItemLock {
 public:
  // An empty lock.
  SwappedItemLock() = default;
  // manager is the address of the simulator's swap-manager pointer, or null. Throws
  // quivex_error when the contents cannot be read back.
  SwappedItemLock(SwapManager** manager, SwappableItemStruct<T>* item) : manager_(manager), item_(item) { acquire(); }
  SwappedItemLock(const SwappedItemLock& other) : manager_(other.manager_), item_(other.item_) { acquire(); }
  // Takes the other's count over; the other becomes empty.
  SwappedItemLock(SwappedItemLock&& other) noexcept
      : manager_(std::exchange(other.manager_, nullptr)), item_(std::exchange(other.item_, nullptr)) {}
  // The new item is taken before the old one is let go, so re-locking the same item
  // never lets it be written out in between.
  SwappedItemLock& operator=(SwappedItemLock other) noexcept {
    std::swap(manager_, other.manager_);
    std::swap(item_, other.item_);
    return *this;
  }
  ~SwappedItemLock() { reset(); }

  // Lets the item go; the lock becomes empty.
  void reset() {
    if (counts()) (*manager_)->release(item_);
    manager_ = nullptr;
    item_ = nullptr;
  }

  bool empty() const { return item_ == nullptr; }
  explicit operator bool() const { return item_ != nullptr; }
  SwappableItemStruct<T>* item() const { return item_; }
  SwapManager** swapManagerReference() const { return manager_; }

  T* get() const { return item_ ? item_->get() : nullptr; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }

 private:
  bool counts() const { return manager_ && *manager_ && item_; }
  void acquire() {
    if (counts()) (*manager_)->swapInOrThrow(item_);
  }

  SwapManager** manager_ = nullptr;
  SwappableItemStruct<T>* item_ = nullptr;
};
