#pragma once
// How a simulation keeps its scan points in the builds that swap them (the GUI and the
// 32-bit console): in a swappable group served by the simulator's swap manager, so
// that contents nobody uses may be written to files within the memory budget.
//
// DefaultContainerPolicy offers the same interface over a plain vector; code over a
// policy uses only what both declare:
//   Item                 handle of one object (stable while the object lives)
//   Lock, Iterator       holders keeping an object in memory, and iteration in order
//   add(object)          takes ownership; objects keep the order they were added in
//   addAll(objects)      add for each, in order; on a throw, deletes the objects not added
//   clear()              deletes every object, first added first
//   size(), empty()
//   begin(), end()       unlocked: nothing is read back (fields that never leave memory)
//   lockedBegin(), lockedEnd()
//   lock(item)           keeps item in memory while the lock exists
//   object(item)         the object without locking it
//   swapManagerReference()  null when nothing is ever swapped

#include <cstddef>
#include <vector>

#include "Simulation/SwapHolder.h"
#include "Simulation/SwappableItemGroup.h"
#include "Simulation/SwappableItemStruct.h"
#include "Simulation/SwappedItemIterator.h"
#include "Simulation/SwappedItemLock.h"

template <class T>
class SwapContainerPolicy {
 public:
  static constexpr bool kSwapsItems = true;
  using Item = SwappableItemStruct<T>*;
  using Lock = SwappedItemLock<T>;
  using Iterator = SwappedItemIterator<T>;

  // Registers the group with the holder's swap manager before returning.
  explicit SwapContainerPolicy(SwapHolder& holder) : group_(holder) {}
  SwapContainerPolicy(const SwapContainerPolicy&) = delete;
  SwapContainerPolicy& operator=(const SwapContainerPolicy&) = delete;

  // The next id, then a waiting add request.
  Item add(T* object) { return group_.createItem(object); }
  // Waiting add requests, one per batch of the group. Takes every object; when it throws
  // (no memory), those not added are deleted.
  void addAll(const std::vector<T*>& objects) { group_.createItems(objects); }
  // Waiting remove requests, one per batch of the group; the swap files of swapped-out
  // items are deleted, not read back.
  void clear() { group_.removeAll(); }
  std::size_t size() const { return group_.size(); }
  bool empty() const { return group_.empty(); }

  Iterator begin() const { return group_.begin(); }
  Iterator end() const { return group_.end(); }
  Iterator lockedBegin() const { return group_.lockedBegin(); }
  Iterator lockedEnd() const { return group_.lockedEnd(); }

  Lock lock(Item item) const { return Lock(group_.swapManagerReference(), item); }
  static T* object(Item item) { return item->get(); }
  SwapManager** swapManagerReference() const { return group_.swapManagerReference(); }

  SwappableItemGroup<T>& group() { return group_; }
  const SwappableItemGroup<T>& group() const { return group_; }

 private:
  SwappableItemGroup<T> group_;
};
