/*
 * Exercises ThreadManager with ThreadableItemManaged items. start puts an item in the manager's
 * queue, and the manager runs at most its maximum at once, in queue order, starting the next item
 * as a slot frees or the maximum rises. Each item wraps a GatedWork that blocks until the test
 * opens its gate or the item is asked to stop, so each test decides when a run ends. eventually
 * then polls for the outcome instead of timing it.
 */
#include "Threads/ThreadManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Threads/ThreadableItemManaged.h"
#include "Threads/ThreadTestSupport.h"
#include "Threads/ThreadTestWork.h"

using simtest::eventually;
using simtest::GatedWork;
using simtest::RunRecord;

namespace {

// Works and their managed items; the items go before the manager.
struct Jobs {
  // Works are declared before items, so the items are destroyed first and a running item's
  // destructor can still wait on a live work.
  Jobs(ThreadManager* manager, int count, RunRecord* record = nullptr) {
    for (int i = 0; i < count; ++i) {
      works.push_back(std::make_unique<GatedWork>(i, record));
      items.push_back(std::make_unique<ThreadableItemManaged>(works.back().get(), manager));
      works.back()->item = items.back().get();
    }
  }
  std::vector<std::unique_ptr<GatedWork>> works;
  std::vector<std::unique_ptr<ThreadableItemManaged>> items;
};

}  // namespace

TEST(ThreadManager, RunsAtMostTheMaximumAndStartsInQueueOrder) {
  ThreadManager manager(2);
  RunRecord record;
  Jobs jobs(&manager, 5, &record);
  for (auto& item : jobs.items) ASSERT_EQ(item->start(0, -1), 0);
  ASSERT_TRUE(eventually([&] { return record.startOrder().size() == 2; }));
  // The first two threads start together and may reach their work in either order; after
  // that one slot frees at a time, so the order is the queue's.
  std::vector<int> firstTwo = record.startOrder();
  std::sort(firstTwo.begin(), firstTwo.end());
  EXPECT_EQ(firstTwo, (std::vector<int>{0, 1}));
  EXPECT_TRUE(jobs.items[4]->isWaiting());
  // Each opened gate frees one slot, and waiting for next + 3 starts before opening another keeps
  // to one start at a time: opening work 0 lets item 2 start as the third.
  for (int next = 0; next < 3; ++next) {
    jobs.works[next]->gate.open();
    ASSERT_TRUE(eventually([&] { return record.startOrder().size() == static_cast<size_t>(next + 3); }));
  }
  const std::vector<int> order = record.startOrder();
  EXPECT_EQ(std::vector<int>(order.begin() + 2, order.end()), (std::vector<int>{2, 3, 4}));
  for (auto& work : jobs.works) work->gate.open();
  ASSERT_TRUE(eventually([&] { return manager.getRunningCount() == 0; }));
  // The peak counts works between begin and end inside execute at the same moment, so 2 shows the
  // maximum was never exceeded.
  EXPECT_EQ(record.peak(), 2);
}

TEST(ThreadManager, MaximumZeroStartsNothingUntilRaised) {
  ThreadManager manager(0);
  Jobs jobs(&manager, 1);
  jobs.items[0]->start(0, -1);
  manager.schedule();
  EXPECT_TRUE(jobs.items[0]->isWaiting());
  EXPECT_FALSE(jobs.items[0]->isRunning());
  EXPECT_EQ(manager.getQueuedCount(), 1);
  EXPECT_EQ(jobs.items[0]->stop(false), -1);  // queued is not running: it stays queued
  EXPECT_TRUE(jobs.items[0]->isWaiting());
  manager.setMaxNbThreads(1);
  ASSERT_TRUE(eventually([&] { return jobs.works[0]->started == 1; }));
  EXPECT_FALSE(jobs.items[0]->isWaiting());
  // The refused stop left no trace: once the maximum is raised, the work's first poll sees no stop
  // request.
  EXPECT_FALSE(jobs.works[0]->firstPollSawStop);
  jobs.works[0]->gate.open();
}

TEST(ThreadManager, LoweringTheMaximumStopsNothing) {
  ThreadManager manager(2);
  Jobs jobs(&manager, 3);
  jobs.items[0]->start(0, -1);
  jobs.items[1]->start(0, -1);
  ASSERT_TRUE(eventually([&] { return jobs.works[0]->started == 1 && jobs.works[1]->started == 1; }));
  // Both items are already running when the maximum drops to 1; neither is asked to stop, and the
  // third only queues.
  manager.setMaxNbThreads(1);
  jobs.items[2]->start(0, -1);
  manager.schedule();
  EXPECT_FALSE(jobs.items[0]->isStopRequested());
  EXPECT_FALSE(jobs.items[1]->isStopRequested());
  EXPECT_TRUE(jobs.items[2]->isWaiting());
  // One ends: one still runs, which is the new maximum, so the third keeps waiting.
  jobs.works[0]->gate.open();
  ASSERT_TRUE(eventually([&] { return manager.getRunningCount() == 1; }));
  manager.schedule();
  EXPECT_TRUE(jobs.items[2]->isWaiting());
  jobs.works[1]->gate.open();
  ASSERT_TRUE(eventually([&] { return jobs.works[2]->started == 1; }));
  jobs.works[2]->gate.open();
}

TEST(ThreadManager, DeletingAQueuedItemTakesItOffTheQueue) {
  ThreadManager manager(0);
  Jobs jobs(&manager, 2);
  jobs.items[0]->start(0, -1);
  jobs.items[1]->start(0, -1);
  // Destroying the queued item removes it, leaving only item 1 queued; raising the maximum
  // afterwards starts item 1 alone.
  jobs.items[0].reset();
  EXPECT_EQ(manager.getQueuedCount(), 1);
  manager.setMaxNbThreads(2);
  ASSERT_TRUE(eventually([&] { return jobs.works[1]->started == 1; }));
  jobs.works[1]->gate.open();
  ASSERT_TRUE(eventually([&] { return manager.getRunningCount() == 0; }));
  EXPECT_EQ(jobs.works[0]->started, 0);
}

TEST(ThreadManager, DeletingARunningItemStopsItAndWaitsForItsEnd) {
  ThreadManager manager(1);
  Jobs jobs(&manager, 1);
  jobs.items[0]->start(0, -1);
  ASSERT_TRUE(eventually([&] { return jobs.works[0]->started == 1; }));
  jobs.items[0].reset();
  // No eventually here: reset returned only after execute ended, and since the gate was never
  // opened, the work's wait ended on the stop.
  EXPECT_EQ(jobs.works[0]->ended, 1);
  EXPECT_TRUE(jobs.works[0]->sawStop);
  EXPECT_EQ(manager.getRunningCount(), 0);
}

TEST(ThreadManager, ItemStoppedWhileBeingStartedStillRunsAndSeesTheStop) {
  GatedWork work;
  ThreadableItemManaged item(&work, 0);  // no manager: startNow is called directly
  work.item = &item;
  // Marking the item as starting by hand puts it between being picked and startNow; it already
  // counts as running, so stop returns 0.
  item.changeManagedFlags(ThreadableItemManaged::FlagStarting, 0);
  EXPECT_TRUE(item.isRunning());
  EXPECT_EQ(item.stop(false), 0);
  ASSERT_EQ(item.startNow(0, -1), 0);
  // 0 is what GatedWork::execute returns when its gate wait ended on a stop rather than an open
  // gate.
  ASSERT_TRUE(eventually([&] { return item.getStatus() == 0; }));
  EXPECT_EQ(work.started, 1);
  EXPECT_TRUE(work.firstPollSawStop);
  EXPECT_FALSE(item.isRunning());
}

TEST(ThreadManager, StopAllStopsRunningItemsAndDropsQueuedOnes) {
  ThreadManager manager(1);
  Jobs jobs(&manager, 3);
  for (auto& item : jobs.items) item->start(0, -1);
  ASSERT_TRUE(eventually([&] { return jobs.works[0]->started == 1; }));
  // stopAll returns only after the running work has ended, so ended and sawStop are checked
  // without polling.
  manager.stopAll();
  EXPECT_EQ(jobs.works[0]->ended, 1);
  EXPECT_TRUE(jobs.works[0]->sawStop);
  EXPECT_EQ(manager.getQueuedCount(), 0);
  EXPECT_EQ(manager.getRunningCount(), 0);
  manager.schedule();
  for (int i = 1; i < 3; ++i) {
    EXPECT_FALSE(jobs.items[i]->isWaiting());
    EXPECT_FALSE(jobs.items[i]->isRunning());
    EXPECT_EQ(jobs.works[i]->started, 0);
  }
}

TEST(ThreadManager, FailedThreadStartFreesTheSlot) {
  simtest::LogCapture log;
  ThreadManager manager(1);
  Jobs jobs(&manager, 2);
  ThreadableItem::setThreadCreationFailsForTesting(true);
  jobs.items[0]->start(0, -1);
  const bool settled = eventually([&] { return manager.getQueuedCount() == 0 && manager.getRunningCount() == 0; });
  // The injection is switched off before the assertion, since a failing ASSERT returns at once and
  // would leave it on for later tests.
  ThreadableItem::setThreadCreationFailsForTesting(false);
  ASSERT_TRUE(settled);
  EXPECT_FALSE(jobs.items[0]->isRunning());
  EXPECT_FALSE(jobs.items[0]->isWaiting());
  // The gate is opened before the start, so item 1 runs straight through in the slot that item 0
  // gave up.
  jobs.works[1]->gate.open();
  jobs.items[1]->start(0, -1);
  ASSERT_TRUE(eventually([&] { return jobs.works[1]->ended == 1; }));
  jobs.items[0].reset();  // must not wait for a run that never began
  EXPECT_TRUE(log.contains("[s_1]"));
}

TEST(ThreadManager, ThrowingWorkStillFreesItsSlot) {
  simtest::LogCapture log;
  ThreadManager manager(1);
  simtest::ThrowingWork thrower(true);
  ThreadableItemManaged failing(&thrower, &manager);
  Jobs jobs(&manager, 1);
  failing.start(0, -1);
  // This item is queued behind the throwing one for the only slot, so its start shows the slot was
  // freed after the exception.
  jobs.items[0]->start(0, -1);
  ASSERT_TRUE(eventually([&] { return jobs.works[0]->started == 1; }));
  jobs.works[0]->gate.open();
  ASSERT_TRUE(eventually([&] { return manager.getRunningCount() == 0; }));
  // The slot is freed before the thread logs the exception and ends.
  ASSERT_TRUE(eventually([&] { return !failing.isRunning(); }));
  EXPECT_TRUE(log.contains("disk full"));
}

TEST(ThreadManager, CreatorMakesManagedItemsOrFreeStandingOnes) {
  ThreadManager manager(0);
  GatedWork queuedWork, standaloneWork;
  // A boost::any holding the manager yields items queued on it; an empty one yields items that
  // start at once.
  ThreadableItemInterfaceCreator_impl<ThreadableItemManaged> managed{boost::any(&manager)};
  ThreadableItemInterfaceCreator_impl<ThreadableItemManaged> unmanaged{boost::any()};
  std::unique_ptr<ThreadableItemInterface> queued(managed.create(&queuedWork));
  std::unique_ptr<ThreadableItemInterface> standalone(unmanaged.create(&standaloneWork));
  queuedWork.item = queued.get();
  standaloneWork.item = standalone.get();
  ASSERT_NE(dynamic_cast<ThreadableItemManaged*>(queued.get()), nullptr);
  ASSERT_NE(dynamic_cast<ThreadableItemManaged*>(standalone.get()), nullptr);
  queued->start(0, -1);
  standalone->start(0, -1);
  EXPECT_TRUE(queued->isWaiting());
  ASSERT_TRUE(eventually([&] { return standaloneWork.started == 1; }));
  standaloneWork.gate.open();
  queued.reset();
  EXPECT_EQ(queuedWork.started, 0);
}

// A calculation that deletes its own managed item and itself from the exit callback.
TEST(ThreadManager, ExitCallbackMayDeleteAManagedItem) {
  ThreadManager manager(2);
  std::atomic<int> deleted{0};
  for (int i = 0; i < 4; ++i) {
    struct Owner {
      GatedWork work;
      std::unique_ptr<ThreadableItemManaged> item;
    };
    // Heap-allocated because the exit callback deletes it, and with it the item whose callback is
    // running.
    auto* owner = new Owner;
    owner->item = std::make_unique<ThreadableItemManaged>(&owner->work, &manager);
    owner->work.item = owner->item.get();
    owner->work.gate.open();
    owner->item->setOnExit([owner, &deleted] {
      delete owner;
      ++deleted;
    });
    owner->item->start(0, -1);
  }
  EXPECT_TRUE(eventually([&] { return deleted == 4; }));
  EXPECT_TRUE(eventually([&] { return manager.getRunningCount() == 0; }));
}
