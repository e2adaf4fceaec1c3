#include "Threads/RequestQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "Threads/ThreadTestSupport.h"

namespace {

struct Fixture {
  EventFlag consumerFlag;
  std::recursive_mutex mutex;
  RequestQueue<int> queue{&consumerFlag, &mutex};

  // Pops every request in order and lets its waiter go after check(value, waited).
  template <class Check>
  std::vector<int> serveAll(Check check) {
    std::vector<int> served;
    int* item = nullptr;
    EventFlag* waiter = nullptr;
    while (queue.pop(item, waiter)) {
      served.push_back(*item);
      check(*item, waiter != nullptr);
      if (waiter) waiter->set();
    }
    return served;
  }
};

}  // namespace

TEST(RequestQueue, PopsInArrivalOrderWithTheirWaiters) {
  Fixture f;
  int a = 1, b = 2;
  EXPECT_TRUE(f.queue.empty());
  f.queue.push(&a, false);
  EXPECT_TRUE(f.consumerFlag.isSet());
  f.queue.push(&b, false);
  int* item = nullptr;
  EventFlag* waiter = &f.consumerFlag;
  ASSERT_TRUE(f.queue.pop(item, waiter));
  EXPECT_EQ(item, &a);
  EXPECT_EQ(waiter, nullptr);
  ASSERT_TRUE(f.queue.pop(item, waiter));
  EXPECT_EQ(item, &b);
  EXPECT_FALSE(f.queue.pop(item, waiter));
}

TEST(RequestQueue, TakesOutOnlyMatchingRequestsNobodyWaitsFor) {
  Fixture f;
  int items[] = {1, 2, 3, 4, 5};
  f.queue.push(&items[0], false);
  f.queue.push(&items[1], false);
  f.consumerFlag.wait();  // cleared: the next set is the waiting push's
  // A waiting producer's request stays, even when it matches.
  std::thread producer([&] { f.queue.pushAndWait(&items[2]); });
  f.consumerFlag.wait();
  f.queue.push(&items[3], false);
  f.queue.push(&items[4], false);
  const std::vector<int*> taken = f.queue.takeUnwaited([](int* item) { return *item % 2 == 1; });
  EXPECT_EQ(taken, (std::vector<int*>{&items[0], &items[4]}));
  const std::vector<int> left =
      f.serveAll([](int value, bool waited) { EXPECT_EQ(waited, value == 3) << value; });
  producer.join();
  EXPECT_EQ(left, (std::vector<int>{2, 3, 4}));
}

TEST(RequestQueue, WaitingPushReturnsOnlyOnceServed) {
  Fixture f;
  int request = 7;
  std::atomic<bool> returned{false};
  std::thread producer([&] {
    f.queue.pushAndWait(&request);
    returned = true;
  });
  f.consumerFlag.wait();  // set by the push
  int* item = nullptr;
  EventFlag* waiter = nullptr;
  ASSERT_TRUE(f.queue.pop(item, waiter));
  ASSERT_NE(waiter, nullptr);
  EXPECT_EQ(item, &request);
  EXPECT_FALSE(returned);  // nobody has set its waiter yet
  waiter->set();
  producer.join();
  EXPECT_TRUE(returned);
}

// Many producers, some waiting and some not, one consumer: every request is served once.
TEST(RequestQueue, ServesEveryProducerExactlyOnce) {
  Fixture f;
  constexpr int kProducers = 4, kEach = 100;
  std::vector<int> values(kProducers * kEach);
  std::vector<int> served(values.size(), 0);
  std::atomic<bool> done{false};
  std::thread consumer([&] {
    int remaining = static_cast<int>(values.size());
    while (remaining > 0) {
      int* item = nullptr;
      EventFlag* waiter = nullptr;
      while (f.queue.pop(item, waiter)) {
        ++served[item - values.data()];
        --remaining;
        if (waiter) waiter->set();
      }
      if (remaining > 0) f.consumerFlag.wait();
    }
    done = true;
  });
  std::vector<std::thread> producers;
  for (int p = 0; p < kProducers; ++p)
    producers.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) f.queue.push(&values[p * kEach + i], i % 2 == 0);
    });
  for (std::thread& t : producers) t.join();
  consumer.join();
  EXPECT_TRUE(done);
  for (int count : served) EXPECT_EQ(count, 1);
}

// Several requests, one wait: only the last carries a waiter, so the producer goes on
// once all of them have been served, in the order given.
TEST(RequestQueue, PushingSeveralAtOnceWaitsOnceForTheLast) {
  Fixture f;
  int values[] = {1, 2, 3, 4};
  std::atomic<bool> returned{false};
  std::thread producer([&] {
    f.queue.pushAllAndWait({&values[0], &values[1], &values[2], &values[3]});
    returned = true;
  });
  f.consumerFlag.wait();
  const std::vector<int> order = f.serveAll([&](int value, bool waited) {
    EXPECT_EQ(waited, value == 4) << value;
    EXPECT_FALSE(returned);
  });
  producer.join();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));
  f.queue.pushAllAndWait({});  // nothing to wait for
  f.queue.close();
  f.queue.pushAllAndWait({&values[0], &values[1]});  // refused: returns at once
  EXPECT_TRUE(f.queue.empty());
}

TEST(RequestQueue, ClosingLetsWaitersGoAndRefusesLaterRequests) {
  Fixture f;
  int request = 1;
  std::thread producer([&] { f.queue.pushAndWait(&request); });
  f.consumerFlag.wait();
  f.queue.close();
  producer.join();  // would hang if the waiter were left behind
  f.queue.pushAndWait(&request);  // returns at once
  f.queue.push(&request, false);
  EXPECT_TRUE(f.queue.empty());
}

TEST(RequestQueue, AfterAppendHookRunsBetweenTheAppendAndTheWait) {
  Fixture f;
  int a = 1, b = 2;
  int hooks = 0;
  // A non-waiting push: the item is queued when the hook runs.
  f.queue.push(&a, false, [&] {
    ++hooks;
    EXPECT_FALSE(f.queue.empty());
  });
  // A waiting push whose hook serves it: push returns, so the hook ran before the wait.
  f.queue.push(&b, true, [&] {
    ++hooks;
    int* item = nullptr;
    EventFlag* waiter = nullptr;
    while (f.queue.pop(item, waiter) && !waiter) {
    }
    ASSERT_NE(waiter, nullptr);
    EXPECT_EQ(item, &b);
    waiter->set();
  });
  EXPECT_EQ(hooks, 2);
  EXPECT_TRUE(f.queue.empty());
}
