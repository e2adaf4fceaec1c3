#pragma once
// The swappable items of one simulation (its scan points), as the swap manager keeps
// them: ids in creation order, a recency list for choosing what to write out, and the
// sum of the items' memory estimates.
//
// Construction, destruction, createItem and removeAndDelete run on the owner's thread
// and post waiting requests; every operation of SwappableItemGroupAny runs on the
// swap-manager thread only, so the containers need no lock of their own. The item map
// changes only while a waiting request of this group's owner is served: nobody may
// walk the items while that owner adds or removes some.
//
// Final: the swap thread calls the virtual operations from the moment the constructor
// registers the group, so no derived constructor or destructor may run around them.

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>

#include "Platform/Log.h"
#include "Simulation/SwapHolder.h"
#include "Simulation/SwapManager.h"
#include "Simulation/SwapManagerThread.h"
#include "Simulation/SwappableItemGroupAny.h"
#include "Simulation/SwappableItemStruct.h"
#include "Simulation/SwappedItemIterator.h"

template <class T>
class SwappableItemGroup final : public SwappableItemGroupAny {
 public:
  using Item = SwappableItemStruct<T>;
  using ItemMap = std::map<int32_t, Item*>;
  using Iterator = SwappedItemIterator<T>;

  // Registers the group with the swap manager, which gives it its id.
  SwappableItemGroup(SwapManagerThread* thread, SwapManager** manager) : thread_(thread), manager_(manager) {
    (*manager_)->registerGroup(this);
  }
  explicit SwappableItemGroup(SwapHolder& holder) : SwappableItemGroup(holder.thread, &holder.managerPointer) {}

  // Removes and deletes every item (reading swapped-out ones back first, so no swap file
  // stays behind), then unregisters.
  ~SwappableItemGroup() override {
    removeAll();
    (*manager_)->unregisterGroup(this);
  }
  SwappableItemGroup(const SwappableItemGroup&) = delete;
  SwappableItemGroup& operator=(const SwappableItemGroup&) = delete;

  // Wraps object (taking ownership) in a new item with the next id and waits until the
  // swap manager has added it. Struct lets a caller use a type derived from Item.
  template <class Struct = Item>
  Struct* createItem(T* object) {
    auto* item = new Struct(object, ++counter_, id_);
    const int32_t itemId = item->getItemId();
    (*manager_)->addItem(item);
    if (items_.count(itemId) == 0) {
      // Nobody served the request (the swap thread has ended, or never started, which
      // was said once): the group keeps the item in memory, so it is neither lost nor
      // leaked.
      if (!(*manager_)->isNeverServed())
        QUIVEX_LOG(1, "Swap group " + std::to_string(id_) + ": item " + std::to_string(itemId) +
                          " kept in memory, the swap manager did not add it");
      addItem(item);
    }
    return item;
  }

  // Waits until the swap manager has removed and deleted the item.
  void removeAndDelete(Item* item) {
    const int32_t itemId = item->getItemId();
    (*manager_)->removeItem(item);
    const auto it = items_.find(itemId);
    if (it != items_.end() && it->second == item) {
      // Not served (the swap thread has ended, or never knew this group): nothing else
      // touches the item any more, so it goes here.
      if (!(*manager_)->isNeverServed())
        QUIVEX_LOG(1, "Swap group " + std::to_string(id_) + ": item " + std::to_string(itemId) +
                          " deleted without the swap manager");
      removeItem(item);
    }
  }

  // Removes every item, first id first.
  void removeAll() {
    while (!items_.empty()) removeAndDelete(items_.begin()->second);
  }

  std::size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }

  // Positions only: no request, nothing is read back. For fields that never leave
  // memory, or where only the order matters.
  Iterator begin() const { return Iterator(items_.begin(), items_.end(), nullptr); }
  Iterator end() const { return Iterator(items_.end(), items_.end(), nullptr); }
  // The begin iterator holds its first item in memory; advancing lets it go and takes
  // the next.
  Iterator lockedBegin() const { return Iterator(items_.begin(), items_.end(), manager_); }
  Iterator lockedEnd() const { return Iterator(items_.end(), items_.end(), manager_); }

  SwapManager** swapManagerReference() const { return manager_; }
  const ItemMap& items() const { return items_; }

  // --- Swap-manager thread only ---

  void swapInItem(std::istream& in, SwappableItemStructAny* item) override {
    const int64_t before = item->memoryEstimate();
    item->load(in);
    usedBytes_ += item->memoryEstimate() - before;
    toBack(item);
  }

  bool swapOutItem(std::ostream& out, SwappableItemStructAny* item) override { return item->save(out); }

  int64_t commitSwapOut(SwappableItemStructAny* item) override {
    const int64_t before = item->memoryEstimate();
    item->discardSaved();
    const int64_t change = item->memoryEstimate() - before;
    usedBytes_ += change;
    return change;
  }

  // One pass at most; an item that cannot go now still moves to the back, so the next
  // pass starts with others.
  void swapOutAll(int64_t bytes) override {
    if (bytes < 0) return;
    const int64_t start = usedBytes_;
    for (std::size_t visits = recency_.size(); visits > 0 && start - usedBytes_ <= bytes; --visits) {
      SwappableItemStructAny* item = recency_.front();
      toBack(item);
      if (item->canSwapOut()) thread_->writeItemToFile(*this, *item);
    }
  }

  void swapInFromFile(SwappableItemStructAny* anchor, int k) override {
    auto it = items_.find(anchor->getItemId());
    if (it == items_.end()) return;
    for (int step = 0; step <= k && it != items_.end(); ++step) ++it;
    if (it != items_.end() && !it->second->isInMemory()) thread_->readItemFromFile(*this, *it->second);
  }

  int64_t addItem(SwappableItemStructAny* item) override {
    items_[item->getItemId()] = static_cast<Item*>(item);
    toBack(item);
    const int64_t estimate = item->memoryEstimate();
    usedBytes_ += estimate;
    return estimate;
  }

  // Deletes the item and its object.
  void removeItem(SwappableItemStructAny* item) override {
    usedBytes_ -= item->memoryEstimate();
    items_.erase(item->getItemId());
    const auto place = places_.find(item);
    if (place != places_.end()) {
      recency_.erase(place->second);
      places_.erase(place);
    }
    delete item;
  }

  bool swapOutUntilUnderLimit() override {
    for (std::size_t visits = recency_.size(); visits > 0; --visits) {
      SwappableItemStructAny* item = recency_.front();
      toBack(item);
      if (item->canSwapOut() && thread_->writeItemToFile(*this, *item)) return true;
    }
    return false;
  }

  int getId() const override { return id_; }
  void setIdOnItems(int id) override {
    id_ = id;
    for (auto& entry : items_) entry.second->setGroupId(id);
  }
  int64_t getUsedBytes() const override { return usedBytes_; }
  void setUsedBytes(int64_t bytes) override { usedBytes_ = bytes; }

 private:
  // Constant time: a scan of many points moves one item per swap, and a search of the
  // list made swapping out quadratic in the number of points.
  void toBack(SwappableItemStructAny* item) {
    const auto place = places_.find(item);
    if (place == places_.end())
      places_.emplace(item, recency_.insert(recency_.end(), item));
    else
      recency_.splice(recency_.end(), recency_, place->second);
  }

  SwapManagerThread* thread_;
  SwapManager** manager_;
  int32_t counter_ = -1;
  int32_t id_ = -1;
  int64_t usedBytes_ = 0;
  using Recency = std::list<SwappableItemStructAny*>;
  Recency recency_;  // front: least recently used
  std::unordered_map<const SwappableItemStructAny*, Recency::iterator> places_;  // each item's place in recency_
  ItemMap items_;
};
