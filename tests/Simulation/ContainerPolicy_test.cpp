// The two ways a simulation keeps its scan points, through the one interface they share.

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <memory>
#include <type_traits>
#include <vector>

#include "Simulation/DefaultContainerPolicy.h"
#include "Simulation/SwapContainerPolicy.h"
#include "Threads/ThreadTestSupport.h"
#include "SwapTestTypes.h"

using simtest::payloadText;
using simtest::TestPayload;

namespace {

// The fixture is instantiated once for each policy listed below, so every TYPED_TEST runs against
// both.
template <class Policy>
class ContainerPolicyTest : public ::testing::Test {
 protected:
  ContainerPolicyTest() {
    holder_.thread->setBudget(1);  // where items can be swapped, nothing stays in memory unlocked
    // The swapping policy is built on the holder so it can swap items out; the default policy
    // takes no arguments.
    if constexpr (Policy::kSwapsItems) {
      policy_ = std::make_unique<Policy>(holder_);
    } else {
      policy_ = std::make_unique<Policy>();
    }
  }

  // Each payload shares the deletion counter, and the items come back in the order they were
  // added.
  std::vector<typename Policy::Item> fill(int n) {
    std::vector<typename Policy::Item> items;
    for (int i = 0; i < n; ++i) items.push_back(policy_->add(new TestPayload(payloadText(i), 0, deletions_)));
    return items;
  }
  // Counts every entry in the temporary directory, so any swap file left behind shows.
  std::size_t swapFiles() const {
    return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()), {}));
  }

  simtest::LogCapture log_;
  // dir_ comes before holder_ because holder_ is built from its path; members are destroyed in
  // reverse, so policy_ goes first, then the holder, then the directory.
  TempDir dir_;
  SwapHolder holder_{dir_.path()};
  // Each payload's deletion is counted here, so tests can check how many objects the policy
  // deleted.
  std::shared_ptr<std::atomic<int>> deletions_ = std::make_shared<std::atomic<int>>(0);
  std::unique_ptr<Policy> policy_;
};

using Policies = ::testing::Types<SwapContainerPolicy<TestPayload>, DefaultContainerPolicy<TestPayload>>;
TYPED_TEST_SUITE(ContainerPolicyTest, Policies);

}  // namespace

TYPED_TEST(ContainerPolicyTest, ObjectsKeepTheirOrderAndComeBackWhole) {
  auto& policy = *this->policy_;
  const auto items = this->fill(5);
  EXPECT_EQ(policy.size(), 5u);
  EXPECT_FALSE(policy.empty());

  std::vector<TestPayload*> unlocked;
  // Walking without locks must give the same objects in the same order as the items that add
  // returned.
  for (auto it = policy.begin(); it != policy.end(); ++it) unlocked.push_back(TypeParam::object(it.item()));
  std::vector<TestPayload*> added;
  for (auto item : items) added.push_back(TypeParam::object(item));
  EXPECT_EQ(unlocked, added);

  int i = 0;
  // The locked walk must bring each payload back with its text intact, even though a budget of 1
  // lets the swapping policy keep almost nothing in memory.
  for (auto it = policy.lockedBegin(); it != policy.lockedEnd(); ++it, ++i) {
    const auto lock = *it;
    EXPECT_EQ(lock->payload(), payloadText(i));
    EXPECT_EQ(it->payload(), payloadText(i));
  }
  EXPECT_EQ(i, 5);
  for (int k = 4; k >= 0; --k) {
    const auto lock = policy.lock(items[k]);
    EXPECT_EQ(lock.get(), added[k]);
    EXPECT_EQ(lock->payload(), payloadText(k));
    EXPECT_EQ(lock.swapManagerReference(), policy.swapManagerReference());
  }
  // Only the swapping policy has a swap manager; the default policy's reference is null.
  EXPECT_EQ(policy.swapManagerReference() != nullptr, TypeParam::kSwapsItems);
}

TYPED_TEST(ContainerPolicyTest, ObjectsAddedTogetherFollowTheOthersInOrder) {
  auto& policy = *this->policy_;
  this->fill(2);
  std::vector<TestPayload*> more;
  for (int i = 2; i < 5; ++i) more.push_back(new TestPayload(payloadText(i), 0, this->deletions_));
  // addAll appends the same objects, not copies, after the two already held.
  policy.addAll(more);
  EXPECT_EQ(policy.size(), 5u);
  int i = 0;
  for (auto it = policy.lockedBegin(); it != policy.lockedEnd(); ++it, ++i) {
    EXPECT_EQ(it->payload(), payloadText(i));
    if (i >= 2) {
      EXPECT_EQ(TypeParam::object(it.item()), more[i - 2]);
    }
  }
  EXPECT_EQ(i, 5);
  // Destroying the policy deletes all 5 objects, the ones from addAll included.
  this->policy_.reset();
  EXPECT_EQ(*this->deletions_, 5);
}

TYPED_TEST(ContainerPolicyTest, ClearingDeletesEveryObjectAndLeavesNoSwapFile) {
  auto& policy = *this->policy_;
  this->fill(4);
  EXPECT_FALSE(policy.lockedBegin().atEnd());  // brings item 0 back and lets it go again
  policy.clear();
  EXPECT_EQ(*this->deletions_, 4);
  EXPECT_TRUE(policy.empty());
  EXPECT_TRUE(policy.begin() == policy.end());
  EXPECT_TRUE(policy.lockedBegin() == policy.lockedEnd());
  EXPECT_EQ(this->swapFiles(), 0u);

  const auto again = this->fill(2);  // a container can be filled again after a reset
  EXPECT_EQ(policy.lock(again[1])->payload(), payloadText(1));
  this->policy_.reset();
  EXPECT_EQ(*this->deletions_, 6);
  EXPECT_EQ(this->swapFiles(), 0u);
}

TEST(SwapContainerPolicyIds, ItemsAreNumberedOnFromTheGroupsCounterAfterAReset) {
  TempDir dir;
  SwapHolder holder(dir.path());
  SwapContainerPolicy<TestPayload> policy(holder);
  EXPECT_EQ(policy.add(new TestPayload("a"))->getItemId(), 0);
  EXPECT_EQ(policy.add(new TestPayload("b"))->getItemId(), 1);
  policy.clear();
  // Ids name swap files: a reused id could meet a stale file of an earlier item.
  EXPECT_EQ(policy.add(new TestPayload("c"))->getItemId(), 2);
  // The policy's group keeps id 0 across clear; only the item counter moves on.
  EXPECT_EQ(policy.group().getId(), 0);
}
