#include "Simulation/SwappedItemLock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "support/ErrorCode.h"
#include "Simulation/SwappedItemIterator.h"
#include "Threads/ThreadTestSupport.h"
#include "SwapTestTypes.h"

using simtest::payloadText;
using simtest::TestGroup;
using simtest::TestItem;
using simtest::TestPayload;
using simtest::waitUntilServed;

namespace {

using Lock = SwappedItemLock<TestPayload>;
using Iterator = SwappedItemIterator<TestPayload>;

constexpr int64_t kEmptyEstimate = 110;  // a ten-character test item swapped out

class SwappedItemLockTest : public ::testing::Test {
 protected:
  std::vector<TestItem*> fill(TestGroup& group, int n) {
    std::vector<TestItem*> items;
    for (int i = 0; i < n; ++i) items.push_back(group.createItem(payloadText(i)));
    return items;
  }
  // Lock counts change only while requests are served: after waitUntilServed they are
  // what every lock and iterator posted so far makes them.
  std::vector<int32_t> countsOf(const std::vector<TestItem*>& items) {
    waitUntilServed(*holder_);
    std::vector<int32_t> counts;
    for (TestItem* item : items) counts.push_back(item->getLockCount());
    return counts;
  }
  void settleAt(int64_t usedBytes) {
    ASSERT_TRUE(simtest::eventually([&] { return holder_->thread->getUsedBytes() == usedBytes; }))
        << "used bytes stay at " << holder_->thread->getUsedBytes();
    waitUntilServed(*holder_);
  }
  bool fileOf(TestItem* item) const { return std::filesystem::exists(holder_->thread->swapFilePath(*item)); }

  simtest::LogCapture log_;
  TempDir dir_;
  std::unique_ptr<SwapHolder> holder_ = std::make_unique<SwapHolder>(dir_.path());
};

using Counts = std::vector<int32_t>;

}  // namespace

// Every lock, every copy of one, and every locking iterator off its end holds exactly one
// count on its item; assignment and increment move that count.
TEST_F(SwappedItemLockTest, EveryHolderAccountsForExactlyOneCount) {
  TestGroup group(*holder_);
  const std::vector<TestItem*> items = fill(group, 3);

  auto it = std::make_unique<Iterator>(group.lockedBegin());
  EXPECT_EQ(countsOf(items), (Counts{1, 0, 0}));
  auto copy = std::make_unique<Iterator>(*it);
  EXPECT_EQ(countsOf(items), (Counts{2, 0, 0}));
  auto before = std::make_unique<Iterator>((*copy)++);  // the copy keeps item 0
  EXPECT_EQ(countsOf(items), (Counts{2, 1, 0}));
  *it = *copy;
  EXPECT_EQ(countsOf(items), (Counts{1, 2, 0}));
  auto lock = std::make_unique<Lock>(**it);
  auto lockCopy = std::make_unique<Lock>(*lock);
  EXPECT_EQ(countsOf(items), (Counts{1, 4, 0}));
  ++*copy;
  EXPECT_EQ(countsOf(items), (Counts{1, 3, 1}));
  ++*copy;  // now at the end: holds nothing
  EXPECT_TRUE(*copy == group.lockedEnd());
  EXPECT_EQ(countsOf(items), (Counts{1, 3, 0}));
  *it = group.lockedEnd();
  EXPECT_EQ(countsOf(items), (Counts{1, 2, 0}));
  lock.reset();
  before.reset();
  EXPECT_EQ(countsOf(items), (Counts{0, 1, 0}));
  *lockCopy = Lock(&holder_->managerPointer, items[2]);
  EXPECT_EQ(countsOf(items), (Counts{0, 0, 1}));
  lockCopy.reset();
  copy.reset();
  it.reset();
  EXPECT_EQ(countsOf(items), (Counts{0, 0, 0}));
}

TEST_F(SwappedItemLockTest, MovesHandTheCountOverAndUnlockedHoldersPostNothing) {
  TestGroup group(*holder_);
  const std::vector<TestItem*> items = fill(group, 2);
  {
    Lock lock(&holder_->managerPointer, items[0]);
    Lock moved(std::move(lock));
    EXPECT_TRUE(lock.empty());
    Iterator it = group.lockedBegin();
    ++it;
    Iterator movedIt(std::move(it));
    EXPECT_EQ(countsOf(items), (Counts{1, 1}));
    EXPECT_EQ(moved->payload(), payloadText(0));
    EXPECT_EQ(movedIt->payload(), payloadText(1));
  }
  EXPECT_EQ(countsOf(items), (Counts{0, 0}));

  Lock plain(nullptr, items[1]);
  Iterator unlocked = group.begin();
  Lock fromUnlocked = *unlocked;
  Iterator unlockedCopy = unlocked++;
  EXPECT_EQ(plain.get(), items[1]->get());
  EXPECT_EQ(fromUnlocked.item(), items[0]);
  EXPECT_EQ(countsOf(items), (Counts{0, 0}));
  EXPECT_TRUE(Lock().empty());
  EXPECT_EQ(Lock().get(), nullptr);
}

// With a budget that holds nothing, everything unlocked is written out: each item must
// come back for its holder and go out again after.
TEST_F(SwappedItemLockTest, LockedIterationReadsEachItemBackAndPinsOnlyOne) {
  holder_->thread->setBudget(1);
  TestGroup group(*holder_);
  const std::vector<TestItem*> items = fill(group, 6);
  settleAt(6 * kEmptyEstimate);

  int visited = 0;
  for (Iterator it = group.lockedBegin(); it != group.lockedEnd(); ++it, ++visited) {
    SCOPED_TRACE(visited);
    ASSERT_EQ(it.item(), items[visited]);
    EXPECT_TRUE(it.item()->isInMemory());
    EXPECT_EQ(it->payload(), payloadText(visited));
    EXPECT_FALSE(fileOf(items[visited]));
    Counts expected(items.size(), 0);
    expected[visited] = 1;
    EXPECT_EQ(countsOf(items), expected);
  }
  EXPECT_EQ(visited, 6);
  settleAt(6 * kEmptyEstimate);
  for (TestItem* item : items) EXPECT_TRUE(fileOf(item));
}

TEST_F(SwappedItemLockTest, LockFromAnIteratorStaysValidAfterTheIteratorMovesOn) {
  holder_->thread->setBudget(1);
  TestGroup group(*holder_);
  const std::vector<TestItem*> items = fill(group, 3);
  settleAt(3 * kEmptyEstimate);
  {
    Iterator it = group.lockedBegin();
    const Lock first = *it;
    ++it;
    ++it;
    waitUntilServed(*holder_);
    EXPECT_EQ(first->payload(), payloadText(0));
    EXPECT_TRUE(items[0]->isInMemory());
    EXPECT_FALSE(fileOf(items[0]));
    EXPECT_EQ(it->payload(), payloadText(2));
  }
  settleAt(3 * kEmptyEstimate);
  EXPECT_TRUE(fileOf(items[0]));
}

// A swap file damaged (or lost) between swap-out and swap-in: the holder must learn it
// through the swap file's error code, never get a lock or iterator over released
// contents, and leave no count behind; the file is kept, so the item comes back once it
// is whole again.
TEST_F(SwappedItemLockTest, UnreadableSwapFileFailsTheLockAndTheWalkWithItsCode) {
  holder_->thread->setBudget(1);
  TestGroup group(*holder_);
  const std::vector<TestItem*> items = fill(group, 3);
  settleAt(3 * kEmptyEstimate);
  const std::string file = holder_->thread->swapFilePath(*items[1]);
  const std::string name = std::filesystem::path(file).filename().string();
  const std::string whole = readWholeFile(file);

  struct Case {
    const char* what;
    bool present;
    std::string bytes;
    int code;
    std::string detail;  // the file, and what is wrong with it
  };
  const std::string payload = std::to_string(whole.size() - SwapManagerThread::kRecordHeaderBytes);
  const std::string shortPayload = std::to_string(whole.size() - SwapManagerThread::kRecordHeaderBytes - 1);
  const Case cases[] = {
      {"empty", true, "", ErrorInvalidStream, "the swap file " + file + " is damaged (shorter than its header)"},
      {"length only", true, whole.substr(0, 4), ErrorInvalidStream,
       "the swap file " + file + " is damaged (shorter than its header)"},
      {"one byte short", true, whole.substr(0, whole.size() - 1), ErrorInvalidStream,
       "the swap file " + file + " is damaged (holds " + shortPayload + " payload bytes instead of " + payload + ")"},
      {"missing", false, "", ErrorFileOpen, "the swap file " + file + " could not be opened"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.present)
      dir_.write(name, c.bytes);
    else
      std::filesystem::remove(file);

    try {
      Lock lock(&holder_->managerPointer, items[1]);
      ADD_FAILURE() << "the lock was taken";
    } catch (const quivex_error& error) {
      EXPECT_EQ(error.code, c.code);
      EXPECT_EQ(error.detail, c.detail);
    }
    EXPECT_FALSE(items[1]->isInMemory());

    Iterator it = group.lockedBegin();
    EXPECT_EQ(it->payload(), payloadText(0));
    EXPECT_EQ(errorCode([&] { ++it; }), c.code);
    EXPECT_TRUE(it == group.lockedEnd());
    EXPECT_EQ(errorCode([&] { Iterator copy(it); }), 0);  // at its end: holds nothing

    EXPECT_EQ(countsOf(items), Counts(items.size(), 0));
    EXPECT_EQ(fileOf(items[1]), c.present);
    if (c.present) {
      EXPECT_EQ(readWholeFile(file), c.bytes);
    }
  }
  EXPECT_TRUE(log_.contains("could not be read back"));

  dir_.write(name, whole);
  {
    const Lock lock(&holder_->managerPointer, items[1]);
    EXPECT_EQ(lock->payload(), payloadText(1));
    EXPECT_FALSE(fileOf(items[1]));
  }
  int visited = 0;
  for (Iterator it = group.lockedBegin(); it != group.lockedEnd(); ++it, ++visited)
    EXPECT_EQ(it->payload(), payloadText(visited));
  EXPECT_EQ(visited, 3);
  EXPECT_EQ(countsOf(items), Counts(items.size(), 0));
}

// Several threads walk the same group at once while the budget holds only a couple of
// items, so contents go out and come back under every walker: each must see each item
// whole, and nothing may stay pinned afterwards.
TEST_F(SwappedItemLockTest, ConcurrentLockedWalksUnderATightBudgetSeeEveryItemWhole) {
  holder_->thread->setBudget(2 * 121);
  TestGroup group(*holder_);
  const std::vector<TestItem*> items = fill(group, 10);
  std::atomic<int> mismatches{0};
  std::vector<std::thread> walkers;
  for (int w = 0; w < 3; ++w)
    walkers.emplace_back([&] {
      for (int round = 0; round < 10; ++round) {
        int i = 0;
        for (Iterator it = group.lockedBegin(); it != group.lockedEnd(); ++it, ++i) {
          const Lock lock = *it;
          if (lock->payload() != payloadText(i) || it->payload() != payloadText(i)) ++mismatches;
        }
        if (i != 10) ++mismatches;
      }
    });
  for (std::thread& walker : walkers) walker.join();
  EXPECT_EQ(mismatches, 0);
  EXPECT_EQ(countsOf(items), Counts(items.size(), 0));
}
