// The address space threads take: an allocator arena is counted only for the threads
// beyond those the allocator has already made one for.

#include "Platform/AvailableMemory.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Three threads that have allocated and are still alive each hold an arena: asking room
// for three allocating threads then needs none more, only the new threads' stacks.
TEST(AvailableMemory, ArenasTheAllocatorHasMadeAreNotCountedAgain) {
  // A sanitizer's allocator has no such arenas: the count would read none made.
  if (std::string(QUIVEX_TEST_SANITIZER) != "")
    GTEST_SKIP() << "the " << QUIVEX_TEST_SANITIZER << " sanitizer replaces the allocator";
  std::mutex mutex;
  std::condition_variable changed;
  int allocated = 0;
  bool done = false;
  std::vector<std::thread> threads;
  for (int i = 0; i < 3; ++i)
    threads.emplace_back([&] {
      const auto block = std::make_unique<std::vector<char>>(1000);
      std::unique_lock<std::mutex> lock(mutex);
      ++allocated;
      changed.notify_all();
      changed.wait(lock, [&] { return done; });
    });
  {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return allocated == 3; });
  }
  const std::uint64_t stacks = Platform::threadsAddressSpace(2, 0);
  EXPECT_GT(stacks, 0u);
  EXPECT_EQ(Platform::threadsAddressSpace(2, 3), stacks);
  {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
  }
  changed.notify_all();
  for (std::thread& thread : threads) thread.join();
}
