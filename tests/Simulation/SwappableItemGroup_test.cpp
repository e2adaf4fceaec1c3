#include "Simulation/SwappableItemGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Threads/ThreadTestSupport.h"
#include "SwapTestTypes.h"

using simtest::payloadText;
using simtest::TestGroup;
using simtest::TestItem;
using simtest::waitUntilServed;

namespace {

constexpr int64_t kFullEstimate = 121;   // a ten-character payload: (10 + 100) * 1.1
constexpr int64_t kEmptyEstimate = 110;  // the same item swapped out
constexpr std::size_t kMoreThanABatch = TestGroup::Group::kBatchItems + 1;

class SwappableItemGroupTest : public ::testing::Test {
 protected:
  bool fileOf(TestItem* item) const { return std::filesystem::exists(holder_->thread->swapFilePath(*item)); }
  std::vector<TestItem*> fill(TestGroup& group, int n, std::shared_ptr<std::atomic<int>> deletions = nullptr) {
    std::vector<TestItem*> items;
    for (int i = 0; i < n; ++i) items.push_back(group.createItem(payloadText(i), 0, deletions));
    return items;
  }
  // Waits until the swap thread has written out (or read back) what it will and is idle.
  void settleAt(int64_t usedBytes) {
    ASSERT_TRUE(simtest::eventually([&] { return holder_->thread->getUsedBytes() == usedBytes; }))
        << "used bytes stay at " << holder_->thread->getUsedBytes();
    waitUntilServed(*holder_);
  }
  std::size_t filesInFolder() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()), {}));
  }

  simtest::LogCapture log_;
  TempDir dir_;
  std::unique_ptr<SwapHolder> holder_ = std::make_unique<SwapHolder>(dir_.path());
};

}  // namespace

TEST_F(SwappableItemGroupTest, IdsFollowCreationAndUnlockedIterationReadsNothingBack) {
  holder_->thread->setBudget(1);  // every unlocked item is written out
  TestGroup group(*holder_);
  const std::vector<TestItem*> items = fill(group, 4);
  settleAt(4 * kEmptyEstimate);

  std::vector<int32_t> ids;
  for (auto it = group.begin(); it != group.end(); ++it) {
    ids.push_back(it.item()->getItemId());
    EXPECT_EQ(it.item()->getGroupId(), group.getId());
    EXPECT_FALSE((*it).empty());  // a handle, but no request
  }
  EXPECT_EQ(ids, (std::vector<int32_t>{0, 1, 2, 3}));
  waitUntilServed(*holder_);
  EXPECT_EQ(holder_->thread->getUsedBytes(), 4 * kEmptyEstimate);
  for (TestItem* item : items) {
    EXPECT_EQ(item->getLockCount(), 0);
    EXPECT_TRUE(fileOf(item));
  }
}

// The recency walk is driven here, on the test thread, while the swap thread idles (the
// default budget is far from reached, so it never touches these items itself).
TEST_F(SwappableItemGroupTest, BusyItemIsSkippedButStillGoesToTheBackOfTheRecencyList) {
  TestGroup group(*holder_);
  const std::vector<TestItem*> items = fill(group, 4);
  items[0]->busy = true;
  // Recency 0 1 2 3: 0 is skipped (to the back), 1 written -> 2 3 0 1.
  ASSERT_TRUE(group.swapOutUntilUnderLimit());
  EXPECT_TRUE(items[0]->isInMemory());
  EXPECT_FALSE(items[1]->isInMemory());
  items[0]->busy = false;
  // Had the busy item kept its place at the front, it would go next.
  const int expectedOrder[] = {2, 3, 0};
  for (int expected : expectedOrder) {
    SCOPED_TRACE(expected);
    ASSERT_TRUE(group.swapOutUntilUnderLimit());
    EXPECT_FALSE(items[expected]->isInMemory());
  }
  EXPECT_FALSE(group.swapOutUntilUnderLimit());  // one pass over items all out, no hang
  for (TestItem* item : items) EXPECT_TRUE(fileOf(item));
  EXPECT_EQ(group.getUsedBytes(), 4 * kEmptyEstimate);
}

// Least recently used first: an item read back goes behind the others, and removing
// items from the middle or the ends leaves the order of the rest as it was.
TEST_F(SwappableItemGroupTest, ReadingBackAndRemovingKeepTheRecencyOrder) {
  TestGroup group(*holder_);
  const std::vector<TestItem*> items = fill(group, 6);
  // 0 1 2 3 4 5: 0 out -> 1 2 3 4 5 0; read back -> the same, 0 now the latest used.
  ASSERT_TRUE(group.swapOutUntilUnderLimit());
  ASSERT_FALSE(items[0]->isInMemory());
  ASSERT_TRUE(holder_->thread->readItemFromFile(group, *items[0]));
  ASSERT_TRUE(items[0]->isInMemory());
  // 1 out -> 2 3 4 5 0 1; remove 3 and 1 -> 2 4 5 0.
  ASSERT_TRUE(group.swapOutUntilUnderLimit());
  ASSERT_FALSE(items[1]->isInMemory());
  group.removeFromManager(items[3]);
  group.removeFromManager(items[1]);
  std::vector<int32_t> order;
  while (group.swapOutUntilUnderLimit())
    for (const auto& entry : group.items())
      if (!entry.second->isInMemory() &&
          std::find(order.begin(), order.end(), entry.first) == order.end())
        order.push_back(entry.first);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 4, 5, 0}));
  EXPECT_EQ(group.getUsedBytes(), 4 * kEmptyEstimate);
}

TEST_F(SwappableItemGroupTest, SwapOutAllStopsOnceMoreThanTheAskedBytesAreFreed) {
  constexpr int64_t kFreedPerItem = kFullEstimate - kEmptyEstimate;  // 11
  struct Case {
    int64_t bytes;
    int busyItem;  // -1: none
    int written;
  };
  const Case cases[] = {
      {-1, -1, 0},                 // nothing asked
      {0, -1, 1},                  // more than 0 after the first
      {kFreedPerItem - 1, -1, 1},  //
      {kFreedPerItem, -1, 2},      // exactly 11 is not more than 11
      {2 * kFreedPerItem, -1, 3},  //
      {1000, -1, 4},               // one pass, then it stops
      {1000, 1, 3},                // the busy one is passed over
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytes << " bytes, busy " << c.busyItem);
    TestGroup group(*holder_);
    const std::vector<TestItem*> items = fill(group, 4);
    if (c.busyItem >= 0) items[c.busyItem]->busy = true;
    group.swapOutAll(c.bytes);
    // Least recently used (lowest id) first, the busy one passed over.
    int toWrite = c.written;
    for (int i = 0; i < 4; ++i) {
      const bool expectedOut = i != c.busyItem && toWrite > 0;
      if (expectedOut) --toWrite;
      EXPECT_EQ(items[i]->isInMemory(), !expectedOut) << "item " << i;
    }
    EXPECT_EQ(group.getUsedBytes(), 4 * kFullEstimate - c.written * kFreedPerItem);
  }
}

TEST_F(SwappableItemGroupTest, DestroyingTheGroupDeletesEveryObjectAndLeavesNoFile) {
  holder_->thread->setBudget(1);
  auto deletions = std::make_shared<std::atomic<int>>(0);
  {
    TestGroup group(*holder_);
    fill(group, 5, deletions);
    settleAt(5 * kEmptyEstimate);
    EXPECT_EQ(filesInFolder(), 5u);
  }
  EXPECT_EQ(*deletions, 5);
  EXPECT_EQ(filesInFolder(), 0u);
  EXPECT_EQ(holder_->thread->getUsedBytes(), 0);
}

// Once the swap thread has ended nobody serves the requests: the group must neither
// hang on its removals nor lose or leak what it holds.
TEST_F(SwappableItemGroupTest, WithoutTheSwapThreadTheGroupStillOwnsItsItems) {
  auto deletions = std::make_shared<std::atomic<int>>(0);
  {
    TestGroup group(*holder_);
    TestItem* served = group.createItem(payloadText(0), 0, deletions);
    delete holder_->thread;
    holder_->thread = nullptr;
    TestItem* unserved = group.createItem(payloadText(1), 0, deletions);
    const std::vector<TestItem*> batch =
        group.createItems(std::vector<std::string>(kMoreThanABatch, payloadText(2)), deletions);
    EXPECT_EQ(group.size(), 2u + kMoreThanABatch);
    EXPECT_EQ(served->getItemId(), 0);
    EXPECT_EQ(unserved->getItemId(), 1);
    EXPECT_EQ(unserved->payload(), payloadText(1));
    EXPECT_EQ(batch.back()->getItemId(), static_cast<int32_t>(1 + kMoreThanABatch));
    EXPECT_EQ(batch.back()->payload(), payloadText(2));
  }
  EXPECT_EQ(*deletions, static_cast<int>(2 + kMoreThanABatch));
  EXPECT_TRUE(log_.contains("[s_1]"));
}

// More items than one batch: ids in order, each written once (the budget holds none),
// and removing them all, a batch at a time, leaves neither a file nor a byte.
TEST_F(SwappableItemGroupTest, ItemsMadeAndRemovedInBatchesKeepTheirOrderAndLeaveNothing) {
  constexpr int kItems = 2 * static_cast<int>(TestGroup::Group::kBatchItems) + 3;
  holder_->thread->setBudget(1);
  TestGroup group(*holder_);
  group.createItem(payloadText(0));
  std::vector<std::string> payloads;
  for (int i = 1; i < kItems; ++i) payloads.push_back(payloadText(i % 100));
  const std::vector<TestItem*> items = group.createItems(payloads);
  ASSERT_EQ(items.size(), payloads.size());
  for (std::size_t i = 0; i < items.size(); ++i) ASSERT_EQ(items[i]->getItemId(), static_cast<int32_t>(i + 1));
  EXPECT_EQ(group.size(), static_cast<std::size_t>(kItems));
  settleAt(kItems * kEmptyEstimate);
  EXPECT_EQ(filesInFolder(), static_cast<std::size_t>(kItems));
  TestItem* middle = items[kItems / 2];
  holder_->manager.swapIn(middle);
  EXPECT_EQ(middle->payload(), payloadText((kItems / 2 + 1) % 100));
  holder_->manager.release(middle);

  group.removeAll();
  EXPECT_EQ(group.size(), 0u);
  EXPECT_EQ(filesInFolder(), 0u);
  EXPECT_EQ(holder_->thread->getUsedBytes(), 0);
}

// A scan whose points hold nothing to write (no distributions) in a budget it exceeds:
// the thread tries to make room after every request it serves. Walking through the
// whole scan each time made opening a large scan, walking it and closing it quadratic
// in its size (a million points: minutes); each item is now looked at when it comes,
// when it is let go, and in a walk through all at most once a second.
TEST_F(SwappableItemGroupTest, ItemsThatCannotBeWrittenAreNotLookedAtAgainAfterEveryRequest) {
  constexpr int kItems = 2000;
  holder_->thread->setBudget(1);
  TestGroup group(*holder_);
  for (int i = 0; i < kItems / 2; ++i) group.createItem("");  // a wait each
  group.createItems(std::vector<std::string>(kItems / 2, ""));
  int held = 0;
  for (auto it = group.lockedBegin(); it != group.lockedEnd(); ++it) ++held;  // a hold and a release each
  EXPECT_EQ(held, kItems);
  group.removeAll();
  waitUntilServed(*holder_);
  // Two looks per item here; a walk through the scan after each request: thousands.
  EXPECT_LT(group.itemsLookedAt(), 25u * kItems);
  EXPECT_EQ(filesInFolder(), 0u);
  EXPECT_EQ(holder_->thread->getUsedBytes(), 0);
}

// An item may become writable without the swap manager being told (a diffused
// calculation that ends after its holder let go): a later request still writes it.
TEST_F(SwappableItemGroupTest, AnItemThatBecomesWritableUnseenIsWrittenOnALaterRequest) {
  holder_->thread->setBudget(1);
  TestGroup group(*holder_);
  auto* payload = new simtest::TestPayload(payloadText(0));
  payload->busy = true;
  TestItem* item = group.group().createItem<TestItem>(payload);
  waitUntilServed(*holder_);
  EXPECT_TRUE(item->isInMemory());
  item->busy = false;
  EXPECT_TRUE(simtest::eventually([&] {
    waitUntilServed(*holder_);
    return !item->isInMemory();
  }));
  EXPECT_TRUE(fileOf(item));
}
