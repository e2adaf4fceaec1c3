#include "Threads/EventFlag.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(EventFlag, ResetsItselfWhenAWaitReturns) {
  EventFlag flag;
  EXPECT_FALSE(flag.isSet());
  EXPECT_FALSE(flag.waitFor(std::chrono::milliseconds(1)));
  flag.set();
  flag.set();  // setting twice still wakes one wait
  EXPECT_TRUE(flag.isSet());
  flag.wait();  // set before the wait: returns at once
  EXPECT_FALSE(flag.isSet());
  flag.set();
  EXPECT_TRUE(flag.waitFor(std::chrono::milliseconds(1)));
  EXPECT_FALSE(flag.isSet());
}

TEST(EventFlag, WakesAWaiterOnAnotherThread) {
  EventFlag flag;
  std::atomic<bool> woke{false};
  std::thread waiter([&] {
    flag.wait();
    woke = true;
  });
  flag.set();
  waiter.join();
  EXPECT_TRUE(woke);
  EXPECT_FALSE(flag.isSet());
}

// The waiter's flag lives on its stack and dies as soon as wait returns, while the
// setting thread may still be inside set: the sanitizers catch a use after the end.
TEST(EventFlag, FlagOnTheWaitersStackSurvivesTheHandOver) {
  std::atomic<EventFlag*> posted{nullptr};
  std::thread setter([&] {
    for (int round = 0; round < 200; ++round) {
      EventFlag* flag = nullptr;
      while ((flag = posted.exchange(nullptr)) == nullptr) std::this_thread::yield();
      flag->set();
    }
  });
  for (int round = 0; round < 200; ++round) {
    EventFlag mine;
    posted = &mine;
    mine.wait();
  }
  setter.join();
}
