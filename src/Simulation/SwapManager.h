#pragma once
// The request queues of the swap-manager thread. Any thread but that one posts here;
// all requests except a release wait until they have been served.

#include <atomic>
#include <mutex>
#include <vector>

#include "Threads/EventFlag.h"
#include "Threads/RequestQueue.h"
#include "Simulation/SwappableItemGroupAny.h"
#include "Simulation/SwappableItemStructAny.h"

class SwapManager {
 public:
  SwapManager();
  SwapManager(const SwapManager&) = delete;
  SwapManager& operator=(const SwapManager&) = delete;

  // Reads the item back if needed and counts one more holder of it. The contents may
  // still be out afterwards (a damaged or unreadable swap file, which is kept): check
  // isInMemory, or use swapInOrThrow.
  void swapIn(SwappableItemStructAny* item) { swapInQueue.pushAndWait(item); }
  // swapIn for holders that read the contents: when they could not be read back, the
  // count just taken is released again and the swap file's failure is thrown, naming
  // the file and what was wrong (the file stays, so a later attempt may succeed).
  void swapInOrThrow(SwappableItemStructAny* item);
  // Counts one holder less; never waits.
  void release(SwappableItemStructAny* item) { releaseQueue.push(item, false); }
  // Gives the group its id.
  void registerGroup(SwappableItemGroupAny* group) { registerGroupQueue.pushAndWait(group); }
  // The item's group id names the group it joins.
  void addItem(SwappableItemStructAny* item) { addItemQueue.pushAndWait(item); }
  // addItem for each, in order, with one wait for them all.
  void addItems(const std::vector<SwappableItemStructAny*>& items) { addItemQueue.pushAllAndWait(items); }
  // Deletes the item, and the swap file of one swapped out, which is not read back.
  void removeItem(SwappableItemStructAny* item) { removeItemQueue.pushAndWait(item); }
  // removeItem for each, in order, with one wait for them all.
  void removeItems(const std::vector<SwappableItemStructAny*>& items) { removeItemQueue.pushAllAndWait(items); }
  void unregisterGroup(SwappableItemGroupAny* group) { unregisterGroupQueue.pushAndWait(group); }

  // Set once when the system refused the swap-manager its thread: nothing is ever
  // served, and the groups, which may outlive the thread, keep their items without a
  // word about each.
  void markNeverServed() { neverServed_ = true; }
  bool isNeverServed() const { return neverServed_; }

  // Set by every push; the swap-manager thread sleeps on it.
  EventFlag wakeFlag;
  // Shared by the six queues.
  std::recursive_mutex mutex;
  RequestQueue<SwappableItemStructAny> swapInQueue;
  RequestQueue<SwappableItemGroupAny> registerGroupQueue;
  RequestQueue<SwappableItemStructAny> addItemQueue;
  RequestQueue<SwappableItemStructAny> removeItemQueue;
  RequestQueue<SwappableItemGroupAny> unregisterGroupQueue;
  RequestQueue<SwappableItemStructAny> releaseQueue;
 private:
  std::atomic<bool> neverServed_{false};
};
