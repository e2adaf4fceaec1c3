// Dealing scan points into groups, a group's run: order, stop between points, a failing
// calculation contained in its group; and the worker pool that runs the groups.

#include "Threads/ThreadableItemGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <set>
#include <thread>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "Simulation/ScanPointDealing.h"
#include "Threads/ThreadManager.h"
#include "Threads/ThreadableItemInterface.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Threads/ThreadableItemManaged.h"
#include "Threads/WorkerPool.h"
#include "Threads/ThreadTestSupport.h"
#include "support/CapturedLog.h"

using simtest::eventually;

namespace {

// The rows follow one rule: n / p groups, raised to t when that is fewer, then capped at n, with p
// below 1 taken as 1. Traced: 11 / 5 = 2 stays 2 with t = 1 but becomes 4 with t = 4; 3 / 5 = 0 is
// raised to 4 and then capped at the 3 points.
TEST(ScanPointDealing, GroupsFollowPointsPerThreadRaisedToTheThreadCountAndCappedByThePoints) {
  struct Case {
    std::size_t points;
    int32_t perThread, threads;
    std::size_t groups;
  };
  const Case cases[] = {
      {100, 5, 4, 20},  // n / p
      {3, 5, 4, 3},     // raised to t = 4, but never more groups than points
      {11, 5, 1, 2},    // n / p when it is above t
      {11, 5, 4, 4},    // raised to t
      {0, 5, 4, 0},     // nothing to deal
      {7, 0, 2, 7},     // p below 1 counts as 1 (refused before a launch anyway)
  };
  for (const Case& c : cases) {
    // Labels a failure with its row, since every row shares one assertion.
    SCOPED_TRACE(testing::Message() << c.points << "/" << c.perThread << "/" << c.threads);
    EXPECT_EQ(scanPointGroupCount(c.points, c.perThread, c.threads), c.groups);
  }
}

// With 11 points, 5 per thread and 1 thread there are 2 groups, so even positions land in group 0
// and odd ones in group 1.
TEST(ScanPointDealing, PointKGoesToGroupKModM) {
  std::vector<int> ids(11);
  for (int k = 0; k < 11; ++k) ids[k] = k;
  EXPECT_EQ(dealScanPoints(ids, 5, 1), (std::vector<std::vector<int>>{{0, 2, 4, 6, 8, 10}, {1, 3, 5, 7, 9}}));
  EXPECT_EQ(dealScanPoints(std::vector<int>{0, 1, 2}, 5, 4), (std::vector<std::vector<int>>{{0}, {1}, {2}}));
  // Dealing goes by position, not value: 100 equal ids still fill 20 groups of exactly 5.
  const auto twenty = dealScanPoints(std::vector<int>(100, 1), 5, 4);
  ASSERT_EQ(twenty.size(), 20u);
  for (const auto& group : twenty) EXPECT_EQ(group.size(), 5u);
}

// What the wrappers of one test did, in order.
struct Journal {
  // One mutex guards all three lists, so wrappers on any thread can record while the test reads.
  std::mutex mutex;
  std::vector<int> executed;
  std::vector<int> abandoned;
  std::vector<int> params;
  void add(std::vector<int>& list, int id) {
    std::lock_guard<std::mutex> lock(mutex);
    list.push_back(id);
  }
  // Returns a copy taken under the lock, so the comparison that follows never reads a list that is
  // being appended to.
  std::vector<int> get(const std::vector<int>& list) {
    std::lock_guard<std::mutex> lock(mutex);
    return list;
  }
};

// Stands in for a calculation: each execute records its id and parameter, then returns, throws a
// runtime error or bad_alloc, or raises the shared stop flag, as its behaviour says.
struct FakeWrapper {
  enum Behaviour { Return, Throw, RunOutOfMemory, StopAfter };
  int id;
  Behaviour behaviour;
  Journal* journal;
  std::atomic<bool>* stop;  // for StopAfter

  // Records before acting, so a point that throws still shows in executed; the parameter must hold
  // an int, or any_cast throws bad_any_cast.
  int execute(const boost::any& param) {
    journal->add(journal->executed, id);
    journal->add(journal->params, boost::any_cast<int>(param));
    if (behaviour == Throw) throw std::runtime_error("calculation broke");
    if (behaviour == RunOutOfMemory) throw std::bad_alloc();
    if (behaviour == StopAfter) *stop = true;
    return 2;
  }
  void abandon() { journal->add(journal->abandoned, id); }
};

class GroupRun : public testing::Test {
 protected:
  Journal journal;
  std::atomic<int32_t> failed{0};
  std::string reason;
  // The group's report of lost points: counts add up across calls, and only the last reason is
  // kept.
  std::function<void(int32_t, const std::string&)> addFailed = [this](int32_t n, const std::string& why) {
    failed += n;
    reason = why;
  };
  std::atomic<bool> stop{false};
  std::function<bool()> stopRequested = [this] { return stop.load(); };

  std::vector<FakeWrapper> wrappers(const std::vector<FakeWrapper::Behaviour>& behaviours) {
    std::vector<FakeWrapper> result;
    for (std::size_t i = 0; i < behaviours.size(); ++i)
      result.push_back(FakeWrapper{static_cast<int>(i), behaviours[i], &journal, &stop});
    return result;
  }
};

TEST_F(GroupRun, RunsItsPointsInOrderWithTheParameter) {
  ThreadableItemGroup<FakeWrapper> group(wrappers({FakeWrapper::Return, FakeWrapper::Return, FakeWrapper::Return}),
                                         addFailed);
  group.run(7, stopRequested);
  EXPECT_EQ(journal.get(journal.executed), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(journal.get(journal.params), (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(failed.load(), 0);
}

// Point 1 throws, so points 2 and 3 never run and only the thrower is abandoned. The count of 3 is
// the failing point plus the two left, and the exception's message becomes the reason and is
// logged once.
TEST_F(GroupRun, AFailingPointEndsTheGroupAndCountsItWithThoseLeftAndWhy) {
  CapturedLog log;
  ThreadableItemGroup<FakeWrapper> group(
      wrappers({FakeWrapper::Return, FakeWrapper::Throw, FakeWrapper::Return, FakeWrapper::Return}), addFailed);
  group.run(0, stopRequested);
  EXPECT_EQ(journal.get(journal.executed), (std::vector<int>{0, 1}));
  EXPECT_EQ(journal.get(journal.abandoned), (std::vector<int>{1}));
  EXPECT_EQ(failed.load(), 3);
  EXPECT_EQ(reason, "calculation broke");
  EXPECT_EQ(log.find(1, "calculation broke").size(), 1u);
}

// The run's report says why in words, not in the library's name for the failure.
TEST_F(GroupRun, APointOutOfMemoryIsReportedInWords) {
  // The first of two points fails, so both count: the failing one plus the one left.
  ThreadableItemGroup<FakeWrapper> group(wrappers({FakeWrapper::RunOutOfMemory, FakeWrapper::Return}), addFailed);
  group.run(0, stopRequested);
  EXPECT_EQ(failed.load(), 2);
  EXPECT_EQ(reason, "there is not enough memory");
}

// Point 0 raises the stop flag, and the check before point 1 ends the run; stopping counts nothing
// as failed.
TEST_F(GroupRun, StopsBetweenPoints) {
  ThreadableItemGroup<FakeWrapper> group(wrappers({FakeWrapper::StopAfter, FakeWrapper::Return}), addFailed);
  group.run(0, stopRequested);
  EXPECT_EQ(journal.get(journal.executed), (std::vector<int>{0}));
  EXPECT_EQ(failed.load(), 0);
}

// Counts the items it makes; each item goes through the manager.
class CountingCreator : public ThreadableItemInterfaceCreator {
 public:
  // The manager is passed by address inside a boost::any; made counts every create call, that is,
  // every worker the pool asks for.
  explicit CountingCreator(ThreadManager& manager) : inner_(boost::any(&manager)) {}
  ThreadableItemInterface* create(IExecutable* executable) override {
    ++made;
    return inner_.create(executable);
  }
  std::atomic<int> made{0};

 private:
  ThreadableItemInterfaceCreator_impl<ThreadableItemManaged> inner_;
};

class PoolRun : public testing::Test {
 protected:
  // Declared before creator, which takes it in its initialiser: members are built in declaration
  // order.
  ThreadManager manager{8};
  CountingCreator creator{manager};
  std::mutex mutex;
  std::vector<std::size_t> ran;
  std::set<std::thread::id> threads;

  // Logs each index and the thread that ran it, so tests can check that each index ran once and
  // how many threads took part.
  WorkerPool::Task recordTask() {
    return [this](std::size_t index, const boost::any&, const std::function<bool()>&) {
      std::lock_guard<std::mutex> lock(mutex);
      ran.push_back(index);
      threads.insert(std::this_thread::get_id());
    };
  }
};

// 20000 tasks on 3 workers: start reports 3, 3 items are made, at most 3 distinct threads ran
// tasks, the sorted indices are exactly 0 to 19999, and none is left untaken.
TEST_F(PoolRun, ThousandsOfTasksRunOnceEachOnAtMostTheGivenThreads) {
  const std::size_t tasks = 20000;
  WorkerPool pool(tasks, recordTask());
  EXPECT_EQ(pool.start(creator, 3, 0), 3);
  ASSERT_TRUE(eventually([&] { return !pool.isActive(); }));
  EXPECT_EQ(creator.made.load(), 3);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_LE(threads.size(), 3u);
  std::vector<std::size_t> sorted = ran;
  std::sort(sorted.begin(), sorted.end());
  ASSERT_EQ(sorted.size(), tasks);
  for (std::size_t i = 0; i < tasks; ++i) ASSERT_EQ(sorted[i], i);
  EXPECT_EQ(pool.untakenCount(), 0u);
}

TEST_F(PoolRun, NeverMoreWorkersThanTasks) {
  WorkerPool pool(2, recordTask());
  // Asked for 8 workers for 2 tasks, start reports 2, and only 2 items are made.
  EXPECT_EQ(pool.start(creator, 8, 0), 2);
  ASSERT_TRUE(eventually([&] { return !pool.isActive(); }));
  EXPECT_EQ(creator.made.load(), 2);
}

// What the launcher waits for before a run is finished: a task is held until it has
// returned, whatever it reported meanwhile.
TEST_F(PoolRun, ATaskIsHeldUntilItReturns) {
  std::atomic<bool> inside{false}, letGo{false};
  WorkerPool pool(1, [&](std::size_t, const boost::any&, const std::function<bool()>&) {
    inside = true;
    while (!letGo) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  // Nothing is held before start; while the task spins on letGo the pool holds it, and once the
  // task returns and the pool goes idle nothing is held again.
  EXPECT_FALSE(pool.holdsTask());
  ASSERT_EQ(pool.start(creator, 1, 0), 1);
  ASSERT_TRUE(eventually([&] { return inside.load(); }));
  EXPECT_TRUE(pool.holdsTask());
  letGo = true;
  ASSERT_TRUE(eventually([&] { return !pool.isActive(); }));
  EXPECT_FALSE(pool.holdsTask());
}

TEST_F(PoolRun, WithoutThreadsNoTaskIsTakenAndThePoolIsIdle) {
  CapturedLog log;
  // Every thread creation fails until the flag is cleared; the pool still goes idle, with all 10
  // tasks untaken, no worker started and nothing run.
  ThreadableItem::setThreadCreationFailsForTesting(true);
  WorkerPool pool(10, recordTask());
  pool.start(creator, 4, 0);
  EXPECT_TRUE(eventually([&] { return !pool.isActive(); }));
  // Cleared right after the wait and before the checks. The wait uses EXPECT, not ASSERT, so this
  // line is always reached and later tests can create threads again.
  ThreadableItem::setThreadCreationFailsForTesting(false);
  EXPECT_EQ(pool.untakenCount(), 10u);
  EXPECT_EQ(pool.startedCount(), 0);
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_TRUE(ran.empty());
}

// A worker queued for a free slot that the thread manager starts just after the pool
// asked its first question: the pool must see it active whichever question came first.
class StartedWhileAskedItem : public ThreadableItemInterface {
 public:
  int stop(bool) override { return -1; }
  bool isStopRequested() override { return false; }
  bool isRunning() override { return answerThenStart(running_); }
  bool isWaiting() override { return answerThenStart(queued_); }
  int start(const boost::any&, int) override { return 0; }
  int run(const boost::any&) override { return 0; }
  void setOnExit(std::function<void()>) override {}

 private:
  // state refers to one of the two members, so it is read into answer before both change. If
  // isWaiting is asked first it answers true. If isRunning is asked first it answers false, and a
  // following isWaiting also answers false; only a further isRunning answers true.
  bool answerThenStart(const bool& state) {
    const bool answer = state;
    queued_ = false;
    running_ = true;
    return answer;
  }
  bool queued_ = true;
  bool running_ = false;
};

TEST(PoolActivity, AWorkerStartedBetweenTheQuestionsIsStillActive) {
  struct Creator : ThreadableItemInterfaceCreator {
    ThreadableItemInterface* create(IExecutable*) override { return new StartedWhileAskedItem; }
  } creator;
  WorkerPool pool(1, [](std::size_t, const boost::any&, const std::function<bool()>&) {});
  ASSERT_EQ(pool.start(creator, 1, 0), 1);
  EXPECT_TRUE(pool.isActive());
}

TEST_F(PoolRun, DeletingThePoolStopsItsWorkersBetweenTasks) {
  std::atomic<int> started{0};
  auto pool = std::make_unique<WorkerPool>(
      100, [&](std::size_t, const boost::any&, const std::function<bool()>& stopRequested) {
        ++started;
        eventually([&] { return stopRequested(); });
      });
  pool->start(creator, 2, 0);
  // Once both workers are inside a task, destroying the pool must end them without either taking a
  // third task, and must leave the manager with nothing running.
  ASSERT_TRUE(eventually([&] { return started.load() == 2; }));
  pool.reset();  // stops both workers and waits for them
  EXPECT_EQ(started.load(), 2);
  EXPECT_EQ(manager.getRunningCount(), 0);
}

}  // namespace
