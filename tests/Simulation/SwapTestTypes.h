#pragma once
// A small swappable item (a text payload plus a claimed size) and a group that keeps
// such items the way a simulation keeps its scan points: ids in creation order, a
// recency list, requests to the swap manager on construction and destruction.

#include <atomic>
#include <iterator>
#include <list>
#include <map>
#include <string>

#include "Simulation/SwapHolder.h"
#include "Simulation/SwappableItemGroupAny.h"
#include "Simulation/SwappableItemStructAny.h"
#include "StreamUtils.h"
#include "quivex_error.h"

namespace simtest {

class TestItem : public SwappableItemStructAny {
 public:
  static constexpr int64_t kFixedBytes = 100;

  TestItem(int32_t itemId, int32_t groupId, std::string payload, int64_t claimedBytes = 0)
      : SwappableItemStructAny(itemId, groupId), payload_(std::move(payload)), claimed_(claimedBytes) {
    updateMemorySize();
  }

  int64_t updateMemorySize() override {
    setMemorySize(static_cast<int64_t>(payload_.size()) + claimed_ + kFixedBytes);
    return getMemorySize();
  }
  bool canSwapOut() override { return isInMemory() && getLockCount() == 0 && !busy && !payload_.empty(); }
  bool save(std::ostream& out) override {
    if (busy || payload_.empty()) return false;
    writeString(out, payload_);
    if (breakWrites) out.setstate(std::ios::badbit);  // as a full disk would
    return true;
  }
  void discardSaved() override {
    payload_.clear();
    payload_.shrink_to_fit();
    updateMemorySize();
    setInMemory(false);
  }
  int load(std::istream& in) override {
    const std::string payload = readString(in);
    if (!in) throw quivex_error(ErrorInvalidStream, "short swap file");
    payload_ = payload;
    updateMemorySize();
    setInMemory(true);
    return 0;
  }

  // Read only while the item is locked or after a waited request.
  const std::string& payload() const { return payload_; }

  std::atomic<bool> busy{false};
  std::atomic<bool> breakWrites{false};

 private:
  std::string payload_;
  int64_t claimed_;
};

class TestGroup : public SwappableItemGroupAny {
 public:
  explicit TestGroup(SwapHolder& holder) : thread_(holder.thread), manager_(&holder.managerPointer) {
    (*manager_)->registerGroup(this);
  }
  ~TestGroup() override {
    while (!items_.empty()) (*manager_)->removeItem(items_.begin()->second);
    (*manager_)->unregisterGroup(this);
  }

  // Creates the next item and waits until the swap manager has added it.
  TestItem* createItem(std::string payload, int64_t claimedBytes = 0) {
    auto* item = new TestItem(++counter_, id_, std::move(payload), claimedBytes);
    (*manager_)->addItem(item);
    return item;
  }
  void removeFromManager(TestItem* item) { (*manager_)->removeItem(item); }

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
  void swapOutAll(int64_t bytes) override {
    if (bytes < 0) return;
    const int64_t start = usedBytes_;
    for (size_t visits = recency_.size(); visits > 0 && start - usedBytes_ <= bytes; --visits) {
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
    items_[item->getItemId()] = static_cast<TestItem*>(item);
    recency_.push_back(item);
    usedBytes_ += item->memoryEstimate();
    return item->memoryEstimate();
  }
  void removeItem(SwappableItemStructAny* item) override {
    usedBytes_ -= item->memoryEstimate();
    items_.erase(item->getItemId());
    recency_.remove(item);
    delete item;
  }
  bool swapOutUntilUnderLimit() override {
    for (size_t visits = recency_.size(); visits > 0; --visits) {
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

  // Read after a waited request only.
  const std::map<int32_t, TestItem*>& items() const { return items_; }

 private:
  void toBack(SwappableItemStructAny* item) {
    recency_.remove(item);
    recency_.push_back(item);
  }

  SwapManagerThread* thread_;
  SwapManager** manager_;
  int32_t counter_ = -1;
  int32_t id_ = -1;
  int64_t usedBytes_ = 0;
  std::list<SwappableItemStructAny*> recency_;
  std::map<int32_t, TestItem*> items_;
};

}  // namespace simtest
