// Many threads on the shared generators at once: every draw must be whole (no
// value lost or repeated), which the sorted union of all threads' values shows.
// Run under -fsanitize=thread as well.

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

#include "Models/BufferedRandomNumberGenerator.h"
#include "Models/RandomNumberGenerator.h"
#include "Models/SharedRandomNumberGenerator.h"

namespace {

constexpr int kThreads = 4;

template <typename Work>
std::vector<double> runThreads(Work work) {
  std::vector<std::vector<double>> perThread(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { perThread[t] = work(); });
  for (auto& thread : threads) thread.join();
  std::vector<double> all;
  for (const auto& values : perThread) all.insert(all.end(), values.begin(), values.end());
  std::sort(all.begin(), all.end());
  return all;
}

std::vector<double> draw(IRandomNumberGenerator& generator, int count) {
  std::vector<double> out(static_cast<size_t>(count));
  for (double& v : out) v = generator.next();
  return out;
}

std::vector<double> sorted(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values;
}

TEST(RandomNumberGeneratorThreads, PressDrawsShareOneSequenceWithoutLosses) {
  // Threads take the table in blocks and hand back what they leave unused when
  // they end; drawing that many more afterwards gives exactly a prefix of the one
  // sequence: no value lost, none handed out twice.
  constexpr int kPerThread = 20000;
  constexpr int kAfter = kThreads * RandomNumberAlgoPress::kBlockSize;
  RandomNumberAlgoPress::resetSharedStateForTests();
  const std::vector<double> expected = sorted(
      draw(*RandomNumberGenerator<RandomPress1986>::create(31), kThreads * kPerThread + kAfter));

  RandomNumberAlgoPress::resetSharedStateForTests();
  std::vector<double> all = runThreads([] {
    auto generator = RandomNumberGenerator<RandomPress1986>::create(31);
    return draw(*generator, kPerThread);
  });
  const std::vector<double> after = draw(*RandomNumberGenerator<RandomPress1986>::create(31), kAfter);
  all.insert(all.end(), after.begin(), after.end());
  EXPECT_EQ(sorted(all), expected);
  RandomNumberAlgoPress::resetSharedStateForTests();
}

TEST(RandomNumberGeneratorThreads, MersenneDrawsShareOneSequenceWithoutLosses) {
  constexpr int kPerThread = 20000;
  auto seeded = RandomNumberGenerator<RandomMersenneTwister>::create(31);
  const std::vector<double> expected = sorted(draw(*seeded, kThreads * kPerThread));

  seeded->seed(31);
  const std::vector<double> all = runThreads([] {
    RandomNumberGenerator<RandomMersenneTwister> generator;
    return draw(generator, kPerThread);
  });
  EXPECT_EQ(all, expected);
  RandomNumberAlgoMersenne::resetSharedStateForTests();
}

TEST(RandomNumberGeneratorThreads, SeedingWhileOthersDrawKeepsEveryValueInRange) {
  // Each calculation seeds its own generator while others draw from the same
  // shared state: seeding must be serialised with the draws.
  const std::vector<double> all = runThreads([] {
    std::vector<double> values;
    for (int round = 0; round < 50; ++round) {
      for (int type : {0, 1, 2, 3}) {
        auto generator = createRandomNumberGenerator(type, round % 2 ? -round : round);
        for (int i = 0; i < 200; ++i) values.push_back(generator->next());
      }
    }
    return values;
  });
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * 50 * 4 * 200));
  EXPECT_GE(all.front(), 0.0);
  EXPECT_LT(all.back(), 1.0);
  RandomNumberAlgoPress::resetSharedStateForTests();
  RandomNumberAlgoMersenne::resetSharedStateForTests();
}

TEST(RandomNumberGeneratorThreads, BufferedGeneratorsRefillWholeBlocksFromTheSharedOne) {
  constexpr int kBlocksPerThread = 3;
  constexpr int kBlock = BufferedRandomNumberGenerator<RandomBoostLaggedFibonacci607>::kBlockSize;
  // Seeding through a buffered generator restarts the shared generator and takes
  // its first block.
  BufferedRandomNumberGenerator<RandomBoostLaggedFibonacci607> first;
  first.seed(2024);
  std::vector<double> all = runThreads([] {
    BufferedRandomNumberGenerator<RandomBoostLaggedFibonacci607> buffered;
    return draw(buffered, kBlocksPerThread * kBlock);
  });
  const std::vector<double> firstBlock = draw(first, kBlock);
  all.insert(all.end(), firstBlock.begin(), firstBlock.end());

  auto reference = RandomNumberGenerator<RandomBoostLaggedFibonacci607>::create(2024);
  EXPECT_EQ(sorted(all), sorted(draw(*reference, (1 + kThreads * kBlocksPerThread) * kBlock)));
}

TEST(RandomNumberGeneratorThreads, BufferedSeedingWhileOthersRefillKeepsEveryValueInRange) {
  const std::vector<double> all = runThreads([] {
    BufferedRandomNumberGenerator<RandomBoostLaggedFibonacci607> buffered;
    std::vector<double> values;
    for (int round = 0; round < 20; ++round) {
      buffered.seed(round - 10);
      for (int i = 0; i < 1500; ++i) values.push_back(buffered.next());
    }
    return values;
  });
  ASSERT_EQ(all.size(), static_cast<size_t>(kThreads * 20 * 1500));
  EXPECT_GE(all.front(), 0.0);
  EXPECT_LT(all.back(), 1.0);
}

}  // namespace
