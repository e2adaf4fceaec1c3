// Dealing scan points into groups, and a group's run on its thread item: order, stop
// between points, and a failing calculation contained in its group.

#include "Simulation/ThreadableItemGroup.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "Simulation/ScanPointDealing.h"
#include "Simulation/ThreadManager.h"
#include "Simulation/ThreadableItemManaged.h"
#include "SimulationTestSupport.h"
#include "support/CapturedLog.h"

using simtest::eventually;

namespace {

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
    SCOPED_TRACE(testing::Message() << c.points << "/" << c.perThread << "/" << c.threads);
    EXPECT_EQ(scanPointGroupCount(c.points, c.perThread, c.threads), c.groups);
  }
}

TEST(ScanPointDealing, PointKGoesToGroupKModM) {
  std::vector<int> ids(11);
  for (int k = 0; k < 11; ++k) ids[k] = k;
  EXPECT_EQ(dealScanPoints(ids, 5, 1), (std::vector<std::vector<int>>{{0, 2, 4, 6, 8, 10}, {1, 3, 5, 7, 9}}));
  EXPECT_EQ(dealScanPoints(std::vector<int>{0, 1, 2}, 5, 4), (std::vector<std::vector<int>>{{0}, {1}, {2}}));
  const auto twenty = dealScanPoints(std::vector<int>(100, 1), 5, 4);
  ASSERT_EQ(twenty.size(), 20u);
  for (const auto& group : twenty) EXPECT_EQ(group.size(), 5u);
}

// What the wrappers of one test did, in order.
struct Journal {
  std::mutex mutex;
  std::vector<int> executed;
  std::vector<int> abandoned;
  std::vector<int> params;
  void add(std::vector<int>& list, int id) {
    std::lock_guard<std::mutex> lock(mutex);
    list.push_back(id);
  }
  std::vector<int> get(const std::vector<int>& list) {
    std::lock_guard<std::mutex> lock(mutex);
    return list;
  }
};

struct FakeWrapper {
  enum Behaviour { Return, Throw, WaitForStop };
  int id;
  Behaviour behaviour;
  Journal* journal;
  ThreadableItemInterface** item;  // for WaitForStop

  int execute(const boost::any& param) {
    journal->add(journal->executed, id);
    journal->add(journal->params, boost::any_cast<int>(param));
    if (behaviour == Throw) throw std::runtime_error("calculation broke");
    if (behaviour == WaitForStop) eventually([this] { return (*item)->isStopRequested(); });
    return 2;
  }
  void abandon() { journal->add(journal->abandoned, id); }
};

class GroupRun : public testing::Test {
 protected:
  ThreadManager manager{2};
  ThreadableItemInterfaceCreator_impl<ThreadableItemManaged> creator{boost::any(&manager)};
  Journal journal;
  std::atomic<int32_t> failed{0};
  std::function<void(int32_t)> addFailed = [this](int32_t n) { failed += n; };
  ThreadableItemInterface* item = nullptr;

  std::vector<FakeWrapper> wrappers(const std::vector<FakeWrapper::Behaviour>& behaviours) {
    std::vector<FakeWrapper> result;
    for (std::size_t i = 0; i < behaviours.size(); ++i)
      result.push_back(FakeWrapper{static_cast<int>(i), behaviours[i], &journal, &item});
    return result;
  }
};

TEST_F(GroupRun, RunsItsPointsInOrderWithTheParameter) {
  ThreadableItemGroup<FakeWrapper> group(wrappers({FakeWrapper::Return, FakeWrapper::Return, FakeWrapper::Return}),
                                         creator, addFailed);
  item = &group.item();
  ASSERT_EQ(group.item().start(7, -1), 0);
  ASSERT_TRUE(eventually([&] { return !group.item().isRunning() && !group.item().isWaiting(); }));
  EXPECT_EQ(journal.get(journal.executed), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(journal.get(journal.params), (std::vector<int>{7, 7, 7}));
  EXPECT_EQ(failed.load(), 0);
}

TEST_F(GroupRun, AFailingPointEndsTheGroupAndCountsItWithThoseLeft) {
  CapturedLog log;
  ThreadableItemGroup<FakeWrapper> group(
      wrappers({FakeWrapper::Return, FakeWrapper::Throw, FakeWrapper::Return, FakeWrapper::Return}), creator, addFailed);
  item = &group.item();
  ASSERT_EQ(group.item().start(0, -1), 0);
  ASSERT_TRUE(eventually([&] { return !group.item().isRunning() && !group.item().isWaiting(); }));
  EXPECT_EQ(journal.get(journal.executed), (std::vector<int>{0, 1}));
  EXPECT_EQ(journal.get(journal.abandoned), (std::vector<int>{1}));
  EXPECT_EQ(failed.load(), 3);
  EXPECT_EQ(log.find(1, "calculation broke").size(), 1u);
  // The thread framework still ends the item normally: the manager has a free slot.
  EXPECT_TRUE(eventually([&] { return manager.getRunningCount() == 0; }));
}

TEST_F(GroupRun, StopsBetweenPointsAndDeletingItWaitsForTheRunningPoint) {
  auto group = std::make_unique<ThreadableItemGroup<FakeWrapper>>(
      wrappers({FakeWrapper::WaitForStop, FakeWrapper::Return, FakeWrapper::Return}), creator, addFailed);
  item = &group->item();
  ASSERT_EQ(group->item().start(0, -1), 0);
  ASSERT_TRUE(eventually([&] { return journal.get(journal.executed).size() == 1; }));
  group.reset();  // stops the item and waits for it
  EXPECT_EQ(journal.get(journal.executed), (std::vector<int>{0}));
  EXPECT_EQ(failed.load(), 0);
  EXPECT_EQ(manager.getRunningCount(), 0);
}

TEST_F(GroupRun, DeletingAQueuedGroupNeverRunsIt) {
  manager.setMaxNbThreads(0);
  auto group = std::make_unique<ThreadableItemGroup<FakeWrapper>>(wrappers({FakeWrapper::Return}), creator, addFailed);
  item = &group->item();
  ASSERT_EQ(group->item().start(0, -1), 0);
  EXPECT_TRUE(group->item().isWaiting());
  group.reset();
  EXPECT_EQ(manager.getQueuedCount(), 0);
  EXPECT_TRUE(journal.get(journal.executed).empty());
}

}  // namespace
