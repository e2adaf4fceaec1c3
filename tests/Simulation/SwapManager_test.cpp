#include "Simulation/SwapManagerThread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <thread>
#include <vector>

#include "Threads/ThreadTestSupport.h"
#include "Base/StreamUtils.h"
#include "SwapTestTypes.h"
#include "support/FileSizeLimit.h"

using simtest::eventually;
using simtest::TestGroup;
using simtest::TestItem;

namespace {

// Estimates of a 10-character payload in memory and of an item whose payload is out.
constexpr int64_t kFullEstimate = 121;   // (10 + 100) * 1.1
constexpr int64_t kEmptyEstimate = 110;  // 100 * 1.1

std::string payloadOf(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "payload-%02d", i);
  return text;
}

std::string savedBytes(const std::string& payload) {
  std::ostringstream out;
  writeString(out, payload);
  return out.str();
}

// Returns once the swap thread has served everything posted before: registering and
// unregistering a group are requests that wait.
void sync(SwapHolder& holder) { TestGroup passing(holder); }

class SwapManagerTest : public ::testing::Test {
 protected:
  bool exists(const std::string& path) const { return std::filesystem::exists(path); }
  std::vector<std::string> folderContents() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename().string());
    return names;
  }
  // Waits until the thread has written everything out (or brought it back) and is idle.
  void settleAt(int64_t usedBytes) {
    ASSERT_TRUE(eventually([&] { return holder_->thread->getUsedBytes() == usedBytes; }))
        << "used bytes stay at " << holder_->thread->getUsedBytes();
    sync(*holder_);
  }

  simtest::LogCapture log_;
  TempDir dir_;
  std::unique_ptr<SwapHolder> holder_ = std::make_unique<SwapHolder>(dir_.path());
};

}  // namespace

TEST_F(SwapManagerTest, GroupsAndItemsAreNumberedInOrderAndAccountedIn64Bits) {
  holder_->thread->setBudget(int64_t(1) << 40);  // room for the huge item: nothing is written
  TestGroup first(*holder_);
  TestGroup second(*holder_);
  EXPECT_EQ(first.getId(), 0);
  EXPECT_EQ(second.getId(), 1);
  std::vector<TestItem*> items;
  for (int i = 0; i < 3; ++i) items.push_back(second.createItem(payloadOf(i)));
  TestItem* huge = second.createItem("", 3000000000LL);  // claims more than 2^31 bytes
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i]->getItemId(), i);
    EXPECT_EQ(items[i]->getGroupId(), 1);
  }
  EXPECT_EQ(huge->getItemId(), 3);
  EXPECT_EQ(holder_->thread->getUsedBytes(), 3 * kFullEstimate + 3300000110LL);
  EXPECT_EQ(second.getUsedBytes(), holder_->thread->getUsedBytes());
}

TEST_F(SwapManagerTest, ContentsGoToNamedFilesAndComeBackUnchanged) {
  holder_->thread->setBudget(1);  // nothing fits: everything unlocked is written out
  TestGroup group(*holder_);
  std::vector<TestItem*> items;
  for (int i = 0; i < 6; ++i) items.push_back(group.createItem(payloadOf(i)));
  settleAt(6 * kEmptyEstimate);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(items[i]->isInMemory());
    EXPECT_TRUE(items[i]->payload().empty());
    const std::string file = dir_.file("temp_" + std::to_string(group.getId()) + "_" + std::to_string(i) + ".tmp");
    EXPECT_EQ(holder_->thread->swapFilePath(*items[i]), file);
    const std::string bytes = readWholeFile(file);
    ASSERT_GE(bytes.size(), SwapManagerThread::kRecordHeaderBytes);
    // The record's header, then the contents and nothing else.
    EXPECT_EQ(bytes.substr(SwapManagerThread::kRecordHeaderBytes), savedBytes(payloadOf(i)));
  }
  for (int i = 0; i < 6; ++i) {
    holder_->manager.swapIn(items[i]);
    EXPECT_TRUE(items[i]->isInMemory());
    EXPECT_EQ(items[i]->payload(), payloadOf(i));
    EXPECT_FALSE(exists(holder_->thread->swapFilePath(*items[i])));
    holder_->manager.release(items[i]);
  }
}

TEST_F(SwapManagerTest, ItemStaysInMemoryUntilItsLastLockIsReleased) {
  holder_->thread->setBudget(1);
  TestGroup group(*holder_);
  TestItem* item = group.createItem(payloadOf(7));
  holder_->manager.swapIn(item);
  holder_->manager.swapIn(item);
  EXPECT_EQ(item->getLockCount(), 2);
  EXPECT_EQ(item->payload(), payloadOf(7));
  holder_->manager.release(item);
  sync(*holder_);
  EXPECT_EQ(item->getLockCount(), 1);
  EXPECT_TRUE(item->isInMemory());
  EXPECT_EQ(item->payload(), payloadOf(7));
  holder_->manager.release(item);
  settleAt(kEmptyEstimate);
  EXPECT_EQ(item->getLockCount(), 0);
  EXPECT_FALSE(item->isInMemory());
  EXPECT_TRUE(exists(holder_->thread->swapFilePath(*item)));
}

TEST_F(SwapManagerTest, SwapInPrefetchesTheFiveItemsThatFollowInIdOrder) {
  holder_->thread->setBudget(1);
  TestGroup group(*holder_);
  std::vector<TestItem*> items;
  for (int i = 0; i < 8; ++i) items.push_back(group.createItem(payloadOf(i)));
  settleAt(8 * kEmptyEstimate);
  holder_->thread->setBudget(SwapManagerThread::kDefaultBudget);
  holder_->manager.swapIn(items[1]);
  settleAt(6 * kFullEstimate + 2 * kEmptyEstimate);
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    const bool expectedIn = i >= 1 && i <= 6;
    EXPECT_EQ(items[i]->isInMemory(), expectedIn);
    EXPECT_EQ(exists(holder_->thread->swapFilePath(*items[i])), !expectedIn);
    if (expectedIn) {
      EXPECT_EQ(items[i]->payload(), payloadOf(i));
    }
  }
  holder_->manager.release(items[1]);
}

// When idle the thread keeps 10 % of the budget free, taking the least recently used
// item of the least recently used group first, and stops as soon as there is room.
TEST_F(SwapManagerTest, IdleThreadFreesRoomFromTheLeastRecentlyUsedGroup) {
  const std::string big(1000, 'x');
  constexpr int64_t kBigFull = 1212;   // (1002 + 100) * 1.1
  constexpr int64_t kBigFreed = 1102;  // down to the empty item's 110
  TestGroup a(*holder_), b(*holder_);
  TestItem* a0 = a.createItem(big + "a0");
  TestItem* a1 = a.createItem(big + "a1");
  TestItem* b0 = b.createItem(big + "b0");
  TestItem* b1 = b.createItem(big + "b1");
  const int64_t used = holder_->thread->getUsedBytes();
  EXPECT_EQ(used, 4 * kBigFull);
  holder_->manager.swapIn(a0);
  holder_->manager.release(a0);  // group a is now the most recently used
  // 10 % of 5000 is 500: the free room (5000 - 4848) is below it, and writing one item
  // gives 1102 bytes back, enough.
  holder_->thread->setBudget(5000);
  sync(*holder_);  // wakes the thread, which then makes room
  settleAt(used - kBigFreed);
  EXPECT_FALSE(b0->isInMemory());
  EXPECT_TRUE(b1->isInMemory());
  EXPECT_TRUE(a0->isInMemory());
  EXPECT_TRUE(a1->isInMemory());
}

// The budget is half of what the contents in memory and the memory left could take
// together, at most 1 GB: here the room shrinks as the contents grow (8000 bytes for
// both), so 4000 bytes stay in memory and the rest is written out. A fixed budget stays.
TEST_F(SwapManagerTest, TheBudgetFollowsTheMemoryLeftUntilItIsFixed) {
  const std::string big(1000, 'x');
  constexpr int64_t kBigFull = 1212;   // (1002 + 100) * 1.1
  constexpr int64_t kBigFreed = 1102;  // down to the empty item's 110
  std::atomic<int64_t> total{8000};
  std::atomic<bool> known{true};
  const auto lookAgain = [&] {
    holder_->thread->setMemoryRoomSource([&]() -> std::optional<uint64_t> {
      if (!known) return std::nullopt;
      return static_cast<uint64_t>(std::max<int64_t>(total - holder_->thread->getUsedBytes(), 0));
    });
    sync(*holder_);
  };
  lookAgain();
  EXPECT_EQ(holder_->thread->getBudget(), 4000);
  TestGroup group(*holder_);
  std::vector<TestItem*> items;
  for (int i = 0; i < 6; ++i) items.push_back(group.createItem(big + std::to_string(10 + i)));
  // Written out, oldest first, until a tenth of the budget is free again.
  settleAt(6 * kBigFull - 4 * kBigFreed);
  EXPECT_EQ(holder_->thread->getBudget(), 4000);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(items[i]->isInMemory(), i >= 4) << i;

  const struct {
    int64_t total;
    bool known;
    int64_t budget;
  } rooms[] = {{20000, true, 10000}, {int64_t(1) << 40, true, SwapManagerThread::kDefaultBudget},
               {0, false, SwapManagerThread::kDefaultBudget}};
  for (const auto& room : rooms) {
    total = room.total;
    known = room.known;
    lookAgain();
    EXPECT_EQ(holder_->thread->getBudget(), room.budget) << room.total;
  }
  holder_->thread->setBudget(1);
  total = 20000;
  known = true;
  lookAgain();
  EXPECT_EQ(holder_->thread->getBudget(), 1);
}

// Nor is anything read back only to be deleted: a large scan's gigabytes held its close
// for half a minute.
TEST_F(SwapManagerTest, RemovingItemsLeavesNoSwapFileBehindAndReadsNoneBack) {
  holder_->thread->setBudget(1);
  auto readsBack = std::make_shared<std::atomic<int>>(0);
  {
    TestGroup group(*holder_);
    std::vector<TestItem*> items;
    for (int i = 0; i < 4; ++i) items.push_back(group.createItem(payloadOf(i), 0, nullptr, readsBack));
    settleAt(4 * kEmptyEstimate);
    EXPECT_EQ(folderContents().size(), 4u);
    group.removeFromManager(items[2]);
    EXPECT_EQ(holder_->thread->getUsedBytes(), 3 * kEmptyEstimate);
    EXPECT_EQ(folderContents().size(), 3u);
    EXPECT_EQ(group.items().count(2), 0u);
  }  // the group removes the rest, then unregisters
  EXPECT_EQ(holder_->thread->getUsedBytes(), 0);
  EXPECT_TRUE(folderContents().empty());
  EXPECT_EQ(*readsBack, 0);
}

// The file operations, driven from the test while the swap thread has nothing to do
// (the default budget is far from reached, so it never touches these items itself).
TEST_F(SwapManagerTest, FailedWriteKeepsTheContentsAndLeavesNoFile) {
  TestGroup group(*holder_);
  TestItem* item = group.createItem(payloadOf(1));
  const int64_t used = holder_->thread->getUsedBytes();
  item->breakWrites = true;
  EXPECT_FALSE(holder_->thread->writeItemToFile(group, *item));
  EXPECT_TRUE(item->isInMemory());
  EXPECT_EQ(item->payload(), payloadOf(1));
  EXPECT_FALSE(exists(holder_->thread->swapFilePath(*item)));
  EXPECT_EQ(holder_->thread->getUsedBytes(), used);
  EXPECT_TRUE(log_.contains("[s_1]"));
  const std::string failure = holder_->thread->writeFailure();
  EXPECT_NE(failure.find(holder_->thread->swapFilePath(*item) + " could not be written (No space left on device)"),
            std::string::npos)
      << failure;
  // A disk that refused once is not tried again until the failure is cleared.
  item->breakWrites = false;
  EXPECT_FALSE(holder_->thread->writeItemToFile(group, *item));
  EXPECT_TRUE(item->isInMemory());
  holder_->thread->clearWriteFailure();
  EXPECT_EQ(holder_->thread->writeFailure(), "");
  EXPECT_TRUE(holder_->thread->writeItemToFile(group, *item));
  EXPECT_FALSE(item->isInMemory());
  EXPECT_EQ(holder_->thread->getUsedBytes(), used - kFullEstimate + kEmptyEstimate);
  EXPECT_TRUE(holder_->thread->readItemFromFile(group, *item));
}

// Large pieces go to the file past its buffer: the first empties it, the second is cut
// short by the limit and leaves nothing for the flush and close to fail on, so they
// gave no reason, and the limit was called a full disk.
TEST_F(SwapManagerTest, AWritePastTheFileSizeLimitSaysSoAndNamesTheLimit) {
  TestGroup group(*holder_);
  const std::string payload(1 << 20, 'x');
  TestItem* item = group.createItem(payload);
  item->pieces = 4;
  {
    FileSizeLimit limit(300000);
    EXPECT_FALSE(holder_->thread->writeItemToFile(group, *item));
  }
  EXPECT_TRUE(item->isInMemory());
  EXPECT_EQ(item->payload(), payload);
  EXPECT_FALSE(exists(holder_->thread->swapFilePath(*item)));
  const std::string failure = holder_->thread->writeFailure();
  EXPECT_NE(failure.find(holder_->thread->swapFilePath(*item) + " could not be written (File too large); it needed "
                         "about "),
            std::string::npos)
      << failure;
  EXPECT_NE(failure.find(", and the process may write at most 300000 bytes to a file (ulimit -f)"), std::string::npos)
      << failure;
}

TEST_F(SwapManagerTest, ItemsThatCannotBeWrittenStayInMemory) {
  TestGroup group(*holder_);
  TestItem* busy = group.createItem(payloadOf(2));
  busy->busy = true;
  EXPECT_FALSE(holder_->thread->writeItemToFile(group, *busy));
  EXPECT_TRUE(busy->isInMemory());
  EXPECT_EQ(busy->payload(), payloadOf(2));
  busy->busy = false;

  holder_->thread->setSwapFolder(dir_.file("no such folder"), false);
  EXPECT_FALSE(holder_->thread->writeItemToFile(group, *busy));
  holder_->thread->setSwapFolder("", false);  // swapping off
  EXPECT_FALSE(holder_->thread->writeItemToFile(group, *busy));
  EXPECT_TRUE(busy->isInMemory());
  EXPECT_EQ(busy->payload(), payloadOf(2));
  holder_->thread->setSwapFolder(dir_.path(), false);
}

TEST_F(SwapManagerTest, DamagedSwapFileIsKeptUntilItReadsBackWhole) {
  TestGroup group(*holder_);
  TestItem* item = group.createItem(payloadOf(3));
  ASSERT_TRUE(holder_->thread->writeItemToFile(group, *item));
  const std::string file = holder_->thread->swapFilePath(*item);
  const std::string whole = readWholeFile(file);
  // Garbage of the right size must not pass for contents: any byte changed, in the
  // contents or in the header that describes them, is seen.
  const auto changedAt = [&whole](std::size_t at) {
    std::string bytes = whole;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x20);
    return bytes;
  };
  const std::string garbage(whole.size(), '\x5a');
  const std::size_t header = SwapManagerThread::kRecordHeaderBytes;
  for (const std::string& damaged : {whole.substr(0, 2), whole.substr(0, whole.size() - 1), whole + "x", garbage,
                                     changedAt(whole.size() - 1), changedAt(header), changedAt(header - 1),
                                     changedAt(header - 5), changedAt(0)}) {
    SCOPED_TRACE(testing::PrintToString(damaged));
    dir_.write(std::filesystem::path(file).filename().string(), damaged);
    EXPECT_FALSE(holder_->thread->readItemFromFile(group, *item));
    EXPECT_FALSE(item->isInMemory());
    EXPECT_EQ(readWholeFile(file), damaged);
  }
  EXPECT_TRUE(log_.contains("could not be read back"));
  std::filesystem::remove(file);
  EXPECT_FALSE(holder_->thread->readItemFromFile(group, *item));  // missing: nothing changes
  dir_.write(std::filesystem::path(file).filename().string(), whole);
  EXPECT_TRUE(holder_->thread->readItemFromFile(group, *item));
  EXPECT_EQ(item->payload(), payloadOf(3));
  EXPECT_FALSE(exists(file));
}

TEST_F(SwapManagerTest, EndingDeletesTheSwapFolderOnlyWhenItIsItsOwn) {
  TempDir other;
  const std::string notOwned = other.file("shared");
  const std::string owned = other.file("mine");
  std::filesystem::create_directory(notOwned);
  std::filesystem::create_directory(owned);
  {
    SwapHolder holder(notOwned);
  }
  EXPECT_TRUE(exists(notOwned));
  {
    SwapHolder holder(notOwned);
    holder.thread->setSwapFolder(owned, true);
    other.write("mine/temp_0_0.tmp", "x");
  }
  EXPECT_TRUE(exists(notOwned));
  EXPECT_FALSE(exists(owned));
}

// Several threads lock and release items of two groups at random while the budget only
// holds a few of them, so contents go out and come back all the time: none may change.
TEST_F(SwapManagerTest, ConcurrentLockingUnderATightBudgetLosesNothing) {
  holder_->thread->setBudget(4 * kFullEstimate);
  TestGroup first(*holder_), second(*holder_);
  std::vector<std::pair<TestItem*, std::string>> items;
  for (int i = 0; i < 12; ++i) {
    TestGroup& group = i % 2 ? second : first;
    items.emplace_back(group.createItem(payloadOf(i)), payloadOf(i));
  }
  std::atomic<int> mismatches{0};
  std::vector<std::thread> workers;
  for (int w = 0; w < 3; ++w)
    workers.emplace_back([&, w] {
      std::mt19937 random(w);
      for (int round = 0; round < 150; ++round) {
        auto& [item, expected] = items[random() % items.size()];
        holder_->manager.swapIn(item);
        if (!item->isInMemory() || item->payload() != expected) ++mismatches;
        holder_->manager.release(item);
      }
    });
  for (std::thread& t : workers) t.join();
  EXPECT_EQ(mismatches, 0);
  holder_->thread->setBudget(SwapManagerThread::kDefaultBudget);
  for (auto& [item, expected] : items) {
    holder_->manager.swapIn(item);
    EXPECT_EQ(item->payload(), expected);
    holder_->manager.release(item);
  }
}
