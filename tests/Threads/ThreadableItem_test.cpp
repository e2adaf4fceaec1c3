/*
 * Tests a ThreadableItem that runs a GatedWork on its own thread. start launches the run, and
 * stop(false) only requests an end while stop(true) also waits for it. The exit callback runs on
 * the item's thread after the status is cleared. The work blocks on its gate until the test opens
 * it or sees a stop request, so each test controls when a run ends.
 */
#include "Threads/ThreadableItem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "Threads/ThreadTestSupport.h"
#include "Threads/ThreadTestWork.h"

using simtest::eventually;
using simtest::GatedWork;

namespace {

// Pairs a GatedWork with an item over it that does not auto-delete, and points the work back at
// the item. The work is declared first, so it is built before the item and destroyed after it,
// once the item's destructor has stopped the run.
struct Item {
  GatedWork work;
  ThreadableItem item{&work, false};
  Item() { work.item = &item; }
};

}  // namespace

TEST(ThreadableItem, StopOnAnItemThatIsNotRunningRequestsNothing) {
  Item t;
  // With no run in progress, stop returns -1 whether or not it is asked to wait.
  EXPECT_EQ(t.item.stop(false), -1);
  EXPECT_EQ(t.item.stop(true), -1);
  EXPECT_EQ(t.item.getStatus(), 0);
  EXPECT_FALSE(t.item.isRunning());
  EXPECT_FALSE(t.item.isWaiting());
  EXPECT_FALSE(t.item.isStopRequested());
}

TEST(ThreadableItem, StopWithoutWaitOnlyRequestsAndTheWorkSeesIt) {
  Item t;
  ASSERT_EQ(t.item.start(0, -1), 0);
  ASSERT_TRUE(eventually([&] { return t.work.started == 1; }));
  EXPECT_TRUE(t.item.isRunning());
  // The gate is never opened here, so the run can end only by seeing this request; stop(false)
  // returns 0 without waiting for that.
  EXPECT_EQ(t.item.stop(false), 0);
  EXPECT_TRUE(t.item.isStopRequested());
  ASSERT_TRUE(eventually([&] { return t.item.getStatus() == 0; }));
  EXPECT_TRUE(t.work.sawStop);
  EXPECT_EQ(t.item.stop(true), -1);  // ended: nothing left to stop
}

// A stop issued between start and the moment the new thread begins must not be lost:
// the work below only ends when it sees the request, so a lost stop hangs here.
TEST(ThreadableItem, StopRightAfterStartIsHonoured) {
  // Many rounds make it likely that some stop lands before the new thread has begun.
  for (int round = 0; round < 50; ++round) {
    Item t;
    ASSERT_EQ(t.item.start(0, -1), 0);
    const int stopped = t.item.stop(true);
    // Opening the gate first lets the work finish, so the failing ASSERT below does not leave t's
    // destructor waiting on a run that never ends.
    if (stopped != 0) t.work.gate.open();  // the stop was lost: let the work end
    ASSERT_EQ(stopped, 0);
    EXPECT_EQ(t.item.getStatus(), 0);
    EXPECT_TRUE(t.work.sawStop);
    EXPECT_EQ(t.work.ended, 1);
  }
}

TEST(ThreadableItem, ExitCallbackRunsOnTheItemsThreadOnceTheStatusIsClear) {
  Item t;
  std::atomic<bool> called{false};
  std::thread::id callbackThread;
  int32_t statusInCallback = -1;
  bool runningInCallback = true;
  // The callback records, from inside itself, which thread it runs on and what the item reports at
  // that moment.
  t.item.setOnExit([&] {
    callbackThread = std::this_thread::get_id();
    statusInCallback = t.item.getStatus();
    runningInCallback = t.item.isRunning();
    called = true;
  });
  t.item.start(0, -1);
  t.work.gate.open();
  ASSERT_TRUE(eventually([&] { return called.load(); }));
  EXPECT_EQ(callbackThread, t.work.threadId());
  EXPECT_EQ(statusInCallback, 0);
  EXPECT_FALSE(runningInCallback);
}

// The pattern of a calculation that frees itself when done: the callback deletes the
// item it runs on and the object that owns it.
TEST(ThreadableItem, ExitCallbackMayDeleteTheItemAndItsOwner) {
  std::atomic<bool> deleted{false};
  // Built on the heap because the callback deletes it; the test reads only the atomic flag
  // afterwards.
  auto* owner = new Item;
  owner->item.setOnExit([owner, &deleted] {
    delete owner;
    deleted = true;
  });
  owner->item.start(0, -1);
  owner->work.gate.open();
  EXPECT_TRUE(eventually([&] { return deleted.load(); }));
}

TEST(ThreadableItem, AutoDeleteItemDeletesItselfAtTheEnd) {
  // Static because a local class's destructor cannot use the function's automatic variables; it is
  // reset so that each run of the test starts false.
  static std::atomic<bool> destroyed;
  destroyed = false;
  struct CountedItem : ThreadableItem {
    using ThreadableItem::ThreadableItem;
    ~CountedItem() override { destroyed = true; }
  };
  GatedWork work;
  // Auto-delete is on and nothing in the test deletes the item, so only the item deleting itself
  // can set the flag. The gate opens before start, so the run ends at once.
  auto* item = new CountedItem(&work, true);
  work.item = item;
  work.gate.open();
  item->start(0, -1);
  EXPECT_TRUE(eventually([&] { return destroyed.load(); }));
}

TEST(ThreadableItem, ThrownExceptionIsLoggedAndTheRunStillEnds) {
  // Each pass throws one of two exception kinds from the work; either way the run must end, clear
  // its status, call the exit callback and log the message.
  for (const bool quivexError : {true, false}) {
    simtest::LogCapture log;
    simtest::ThrowingWork work(quivexError);
    ThreadableItem item(&work, false);
    std::atomic<bool> called{false};
    item.setOnExit([&] { called = true; });
    item.start(0, -1);
    ASSERT_TRUE(eventually([&] { return called.load(); }));
    EXPECT_EQ(item.getStatus(), 0);
    EXPECT_TRUE(log.contains("[s_1]")) << log.text();
    EXPECT_TRUE(log.contains(quivexError ? "disk full" : "out of range")) << log.text();
  }
}

TEST(ThreadableItem, FailedThreadCreationLeavesTheItemStopped) {
  simtest::LogCapture log;
  Item t;
  // A process-wide testing switch, turned off right after so later starts can make threads again.
  ThreadableItem::setThreadCreationFailsForTesting(true);
  EXPECT_EQ(t.item.start(0, -1), -1);
  ThreadableItem::setThreadCreationFailsForTesting(false);
  EXPECT_EQ(t.item.getStatus(), 0);
  EXPECT_FALSE(t.item.isRunning());
  EXPECT_EQ(t.item.stop(true), -1);
  EXPECT_TRUE(log.contains("[s_1]"));
  // The item is usable once threads can be made again.
  t.work.gate.open();
  EXPECT_EQ(t.item.start(0, -1), 0);
  EXPECT_TRUE(eventually([&] { return t.work.ended == 1; }));
}

TEST(ThreadableItem, DestructorStopsTheRunAndWaitsForIt) {
  GatedWork work;
  auto item = std::make_unique<ThreadableItem>(&work, false);
  work.item = item.get();
  item->start(0, -1);
  ASSERT_TRUE(eventually([&] { return work.started == 1; }));
  // The work is still blocked at the gate, yet ended is already 1 once reset returns, so the
  // destructor must have requested the stop and waited.
  item.reset();
  EXPECT_EQ(work.ended, 1);
  EXPECT_TRUE(work.sawStop);
}

TEST(ThreadableItem, StartWhileRunningIsRefused) {
  simtest::LogCapture log;
  Item t;
  // The first start takes 1, and the refused second start must not reach the work, so params holds
  // only 1.
  ASSERT_EQ(t.item.start(1, -1), 0);
  EXPECT_EQ(t.item.start(2, -1), -1);
  t.work.gate.open();
  ASSERT_TRUE(eventually([&] { return t.item.getStatus() == 0; }));
  EXPECT_EQ(t.work.params(), (std::vector<int>{1}));
  EXPECT_TRUE(log.contains("[s_1]"));
}

TEST(ThreadableItem, RestartRunsAgainWithTheNewParameter) {
  Item t;
  t.work.gate.open();
  ASSERT_EQ(t.item.start(1, -1), 0);
  ASSERT_TRUE(eventually([&] { return !t.item.isRunning(); }));
  ASSERT_EQ(t.item.start(2, -1), 0);
  ASSERT_TRUE(eventually([&] { return !t.item.isRunning(); }));
  EXPECT_EQ(t.work.params(), (std::vector<int>{1, 2}));
}

TEST(ThreadableItem, AutoDeleteArgumentMustHoldABool) {
  GatedWork work;
  // The flag is given as the int 1, which the constructor rejects with boost::bad_any_cast rather
  // than reading as true.
  EXPECT_THROW(ThreadableItem(&work, 1), boost::bad_any_cast);
}
