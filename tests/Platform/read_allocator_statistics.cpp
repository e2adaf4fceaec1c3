// A small program the tests run many times: in a fresh process, several threads
// released at once are the first to read what the allocator holds free, after the
// program freed the bytes given as its argument in blocks between others that live on.
// Writes the least figure a thread read.

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <thread>
#include <vector>

#include "Platform/AvailableMemory.h"
#include "support/FreedBlocks.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const FreedBlocks freed(std::strtoull(argv[1], nullptr, 10));
  constexpr int kThreads = 4;
  std::vector<std::uint64_t> figures(kThreads);
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i)
    threads.emplace_back([&, i] {
      ++ready;
      // Spinning, not waiting on the kernel: all of them leave within a moment.
      while (!go.load()) {
      }
      figures[i] = Platform::allocatorFreeBytes();
    });
  while (ready.load() < kThreads) {
  }
  go.store(true);
  for (std::thread& thread : threads) thread.join();
  std::cout << *std::min_element(figures.begin(), figures.end()) << "\n";
  return 0;
}
