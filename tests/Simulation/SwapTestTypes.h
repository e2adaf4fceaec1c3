#pragma once
// A small object with the swap hooks of a scan point (a text payload plus a claimed
// size), and the swappable item and group over it that the swap tests drive.

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "Simulation/SwapHolder.h"
#include "Simulation/SwappableItemGroup.h"
#include "Simulation/SwappableItemStruct.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"

namespace simtest {

class TestPayload {
 public:
  static constexpr int64_t kFixedBytes = 100;

  // deletions, when given, counts the payloads destroyed, and readsBack those read back
  // from their swap files.
  TestPayload(std::string payload, int64_t claimedBytes = 0, std::shared_ptr<std::atomic<int>> deletions = nullptr,
              std::shared_ptr<std::atomic<int>> readsBack = nullptr)
      : payload_(std::move(payload)),
        claimed_(claimedBytes),
        deletions_(std::move(deletions)),
        readsBack_(std::move(readsBack)) {}
  ~TestPayload() {
    if (deletions_) ++*deletions_;
  }
  TestPayload(const TestPayload&) = delete;
  TestPayload& operator=(const TestPayload&) = delete;

  int64_t memorySize() const { return static_cast<int64_t>(payload_.size()) + claimed_ + kFixedBytes; }
  bool canSwapOutResults() { return !busy && !payload_.empty(); }
  void writeSwapData(std::ostream& out) {
    if (failWith != ErrorNone) throw quivex_error(failWith, "test failure");
    if (!canSwapOutResults()) throw quivex_error(ErrorNothingToSwapOut);
    // writeString's bytes, the text in `pieces` writes, as a point writes one large
    // array after another.
    writeInt32(out, static_cast<int32_t>(payload_.size()));
    const std::size_t count = static_cast<std::size_t>(std::max(1, pieces.load()));
    const std::size_t piece = std::max<std::size_t>(1, payload_.size() / count);
    for (std::size_t at = 0; at < payload_.size(); at += piece)
      out.write(payload_.data() + at, static_cast<std::streamsize>(std::min(piece, payload_.size() - at)));
    if (breakWrites) out.setstate(std::ios::badbit);  // as a full disk would
  }
  int64_t releaseSwapData() {
    payload_.clear();
    payload_.shrink_to_fit();
    return memorySize();
  }
  int64_t swapInResults(std::istream& in) {
    if (readsBack_) ++*readsBack_;
    std::string payload = readString(in);
    if (!in) throw quivex_error(ErrorInvalidStream, "short swap file");
    payload_ = std::move(payload);
    return memorySize();
  }

  // Read only while the item is locked or after a waited request.
  const std::string& payload() const { return payload_; }

  std::atomic<bool> busy{false};
  std::atomic<bool> breakWrites{false};
  std::atomic<int> pieces{1};
  std::atomic<int> failWith{ErrorNone};  // a code other than 15 makes writing throw

 private:
  std::string payload_;
  int64_t claimed_;
  std::shared_ptr<std::atomic<int>> deletions_;
  std::shared_ptr<std::atomic<int>> readsBack_;
};

// The item with its payload's test switches at hand.
class TestItem : public SwappableItemStruct<TestPayload> {
 public:
  using SwappableItemStruct<TestPayload>::SwappableItemStruct;

  const std::string& payload() const { return get()->payload(); }
  std::atomic<bool>& busy = get()->busy;
  std::atomic<bool>& breakWrites = get()->breakWrites;
  std::atomic<int>& pieces = get()->pieces;
};

// Holds the group rather than deriving from it: the swap thread calls the group's
// virtual operations from the moment the group registers, in its constructor.
class TestGroup {
 public:
  using Group = SwappableItemGroup<TestPayload>;

  explicit TestGroup(SwapHolder& holder) : group_(holder) {}

  // Creates the next item and waits until the swap manager has added it.
  TestItem* createItem(std::string payload, int64_t claimedBytes = 0,
                       std::shared_ptr<std::atomic<int>> deletions = nullptr,
                       std::shared_ptr<std::atomic<int>> readsBack = nullptr) {
    return group_.createItem<TestItem>(
        new TestPayload(std::move(payload), claimedBytes, std::move(deletions), std::move(readsBack)));
  }
  // The same for each payload, with one wait per batch.
  std::vector<TestItem*> createItems(const std::vector<std::string>& payloads,
                                     const std::shared_ptr<std::atomic<int>>& deletions = nullptr) {
    std::vector<TestPayload*> objects;
    for (const std::string& payload : payloads) objects.push_back(new TestPayload(payload, 0, deletions));
    return group_.createItems<TestItem>(objects);
  }
  void removeFromManager(TestItem* item) { group_.removeAndDelete(item); }
  void removeAll() { group_.removeAll(); }
  uint64_t itemsLookedAt() const { return group_.itemsLookedAt(); }

  operator SwappableItemGroupAny&() { return group_; }
  Group& group() { return group_; }

  int getId() const { return group_.getId(); }
  int64_t getUsedBytes() const { return group_.getUsedBytes(); }
  const Group::ItemMap& items() const { return group_.items(); }
  std::size_t size() const { return group_.size(); }
  Group::Iterator begin() const { return group_.begin(); }
  Group::Iterator end() const { return group_.end(); }
  Group::Iterator lockedBegin() const { return group_.lockedBegin(); }
  Group::Iterator lockedEnd() const { return group_.lockedEnd(); }
  void swapOutAll(int64_t bytes) { group_.swapOutAll(bytes); }
  bool swapOutUntilUnderLimit() { return group_.swapOutUntilUnderLimit(); }

 private:
  Group group_;
};

// Returns once the swap thread has served everything posted before, releases included:
// registering and unregistering a group are requests that wait, and an unregistration
// is served only after the releases queued before it.
inline void waitUntilServed(SwapHolder& holder) { TestGroup passing(holder); }

// Ten characters, so that every test item has the same size.
inline std::string payloadText(int i) {
  std::string text = "payload-" + std::to_string(100 + i).substr(1);
  return text;
}

}  // namespace simtest
