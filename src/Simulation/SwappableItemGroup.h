#pragma once
// The swappable items of one simulation (its scan points), as the swap manager keeps
// them: ids in creation order, recency lists for choosing what to write out, and the
// sum of the items' memory estimates.
//
// Construction, destruction, createItem(s), removeAndDelete and removeAll run on the
// owner's thread and post waiting requests; every operation of SwappableItemGroupAny
// runs on the swap-manager thread only, so the containers need no lock of their own. The item map
// changes only while a waiting request of this group's owner is served: nobody may
// walk the items while that owner adds or removes some.
//
// Final: the swap thread calls the virtual operations from the moment the constructor
// registers the group, so no derived constructor or destructor may run around them.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Log.h"
#include "Platform/Platform.h"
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

  // Items added or removed per wait for the swap manager. The swap thread holds its
  // queues still while it removes a batch.
  static constexpr std::size_t kBatchItems = 1024;
  // How long a walk that found nothing it could write among the items it had looked at
  // before is believed, unless something the swap manager is told of changed: an item
  // may become writable unseen (a diffused calculation ending after its holder let go).
  static constexpr int64_t kLookAgainMilliseconds = 1000;

  // Registers the group with the swap manager, which gives it its id.
  SwappableItemGroup(SwapManagerThread* thread, SwapManager** manager) : thread_(thread), manager_(manager) {
    (*manager_)->registerGroup(this);
  }
  explicit SwappableItemGroup(SwapHolder& holder) : SwappableItemGroup(holder.thread, &holder.managerPointer) {}

  // Removes and deletes every item (the swap files of swapped-out ones with them, so
  // none stays behind), then unregisters.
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
    return createItems<Struct>(std::vector<T*>{object}).front();
  }

  // createItem for each object, in order, with one wait per kBatchItems: a large file's
  // points come in at the pace it is read, not at that of two threads waking each other
  // for every point. When it throws (no memory), the objects it has not handed to the
  // swap manager are deleted: the others belong to the group.
  template <class Struct = Item>
  std::vector<Struct*> createItems(const std::vector<T*>& objects) {
    std::vector<Struct*> created;
    std::size_t handed = 0;
    try {
      created.reserve(objects.size());
      for (T* object : objects) created.push_back(new Struct(object, ++counter_, id_));
      inBatches(created, [this, &handed](const std::vector<SwappableItemStructAny*>& batch) {
        (*manager_)->addItems(batch);
        handed += batch.size();
        // Nobody served what the map lacks (the swap thread has ended, or never started,
        // which was said once): the group keeps it in memory, so it is neither lost nor
        // leaked.
        std::size_t kept = 0;
        for (SwappableItemStructAny* item : batch) {
          if (items_.count(item->getItemId()) != 0) continue;
          addItem(item);
          ++kept;
        }
        if (kept > 0 && !(*manager_)->isNeverServed())
          QUIVEX_LOG(1, "Swap group " + std::to_string(id_) + ": " + std::to_string(kept) +
                            " item(s) kept in memory, the swap manager did not add them");
      });
    } catch (...) {
      for (std::size_t i = handed; i < created.size(); ++i) delete created[i];  // with its object
      for (std::size_t i = created.size(); i < objects.size(); ++i) delete objects[i];
      throw;
    }
    return created;
  }

  // Waits until the swap manager has removed and deleted the item.
  void removeAndDelete(Item* item) { removeInBatches(std::vector<Item*>{item}); }

  // Removes every item, first id first.
  void removeAll() {
    std::vector<Item*> all;
    all.reserve(items_.size());
    for (const auto& entry : items_) all.push_back(entry.second);
    removeInBatches(all);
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

  void letGo(SwappableItemStructAny* item) override {
    const auto place = places_.find(item);
    if (place != places_.end() && place->second->lookedAt) toBack(item);
  }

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
    offerWritable([&](SwappableItemStructAny* item) {
      thread_->writeItemToFile(*this, *item);
      return start - usedBytes_ > bytes;
    });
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
      (place->second->lookedAt ? lookedAt_ : fresh_).erase(place->second);
      places_.erase(place);
    }
    delete item;
  }

  bool swapOutUntilUnderLimit() override {
    bool written = false;
    offerWritable([&](SwappableItemStructAny* item) { return written = thread_->writeItemToFile(*this, *item); });
    return written;
  }

  int getId() const override { return id_; }
  void setIdOnItems(int id) override {
    id_ = id;
    for (auto& entry : items_) entry.second->setGroupId(id);
  }
  int64_t getUsedBytes() const override { return usedBytes_; }
  void setUsedBytes(int64_t bytes) override { usedBytes_ = bytes; }

  // How many times the walks choosing what to write have looked at an item, for
  // measuring them; any thread.
  uint64_t itemsLookedAt() const { return itemsLookedAt_.load(std::memory_order_relaxed); }

 private:
  // The items not known to be served (see createItem) in their batches.
  template <class Each, class Serve>
  static void inBatches(const std::vector<Each*>& items, Serve serve) {
    for (std::size_t first = 0; first < items.size(); first += kBatchItems) {
      const auto begin = items.begin() + static_cast<std::ptrdiff_t>(first);
      serve(std::vector<SwappableItemStructAny*>(begin, begin + static_cast<std::ptrdiff_t>(std::min(
                                                                   kBatchItems, items.size() - first))));
    }
  }

  void removeInBatches(const std::vector<Item*>& items) {
    inBatches(items, [this](const std::vector<SwappableItemStructAny*>& batch) {
      std::vector<int32_t> ids;  // the served items are gone
      ids.reserve(batch.size());
      for (SwappableItemStructAny* item : batch) ids.push_back(item->getItemId());
      (*manager_)->removeItems(batch);
      // Not served (the swap thread has ended, or never knew this group): nothing else
      // touches these items any more, so they go here.
      std::size_t left = 0;
      for (std::size_t i = 0; i < batch.size(); ++i) {
        const auto it = items_.find(ids[i]);
        if (it == items_.end() || it->second != batch[i]) continue;
        removeItem(batch[i]);
        ++left;
      }
      if (left > 0 && !(*manager_)->isNeverServed())
        QUIVEX_LOG(1, "Swap group " + std::to_string(id_) + ": " + std::to_string(left) +
                          " item(s) deleted without the swap manager");
    });
  }

  // Offers write each item that can be written now, least recently used first and each
  // at most once, until write answers true. The items added, read back or let go since
  // a walk last looked at them come first; those looked at before only while a look at
  // all of them may find one (see kLookAgainMilliseconds). Otherwise a scan whose points
  // cannot be written (none has distributions) was walked through whole after every
  // request: minutes for a million points.
  template <class Write>
  void offerWritable(Write write) {
    const std::size_t before = lookedAt_.size();
    for (std::size_t n = fresh_.size(); n > 0; --n) {
      SwappableItemStructAny* item = fresh_.front().item;
      fresh_.front().lookedAt = true;
      lookedAt_.splice(lookedAt_.end(), fresh_, fresh_.begin());
      itemsLookedAt_.fetch_add(1, std::memory_order_relaxed);
      if (item->canSwapOut() && write(item)) return;
    }
    const uint64_t conditions = thread_->writeConditionsVersion();
    const int64_t now = Platform::monotonicMilliseconds();
    if (lookedAtInVain_ && conditions == inVainConditions_ && now - inVainAt_ < kLookAgainMilliseconds) return;
    lookedAtInVain_ = false;
    for (std::size_t n = before; n > 0; --n) {
      SwappableItemStructAny* item = lookedAt_.front().item;
      lookedAt_.splice(lookedAt_.end(), lookedAt_, lookedAt_.begin());
      itemsLookedAt_.fetch_add(1, std::memory_order_relaxed);
      if (item->canSwapOut() && write(item)) return;
    }
    lookedAtInVain_ = true;
    inVainAt_ = now;
    inVainConditions_ = conditions;
  }

  // Constant time: a scan of many points moves one item per swap, and a search of the
  // list made swapping out quadratic in the number of points.
  void toBack(SwappableItemStructAny* item) {
    const auto place = places_.find(item);
    if (place == places_.end()) {
      places_.emplace(item, fresh_.insert(fresh_.end(), Entry{item, false}));
      return;
    }
    fresh_.splice(fresh_.end(), place->second->lookedAt ? lookedAt_ : fresh_, place->second);
    place->second->lookedAt = false;
  }

  SwapManagerThread* thread_;
  SwapManager** manager_;
  int32_t counter_ = -1;
  int32_t id_ = -1;
  int64_t usedBytes_ = 0;
  // Front: least recently used. An item is in fresh_ from the time it is added, read
  // back or let go by its last holder until a walk looks at it, then in lookedAt_.
  struct Entry {
    SwappableItemStructAny* item;
    bool lookedAt;  // in lookedAt_, else in fresh_
  };
  using Recency = std::list<Entry>;
  Recency fresh_;
  Recency lookedAt_;
  // Each item's place in its list (splicing keeps it valid).
  std::unordered_map<const SwappableItemStructAny*, typename Recency::iterator> places_;
  // Set when a walk looked at every item of lookedAt_ and could write none (they were
  // held, out already, or had nothing to write); when, and under which write conditions.
  bool lookedAtInVain_ = false;
  int64_t inVainAt_ = 0;
  uint64_t inVainConditions_ = 0;
  std::atomic<uint64_t> itemsLookedAt_{0};
  ItemMap items_;
};
