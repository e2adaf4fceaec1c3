#include "Models/BufferedRandomNumberGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "Models/SharedRandomNumberGenerator.h"
#include "Platform/Platform.h"

namespace {

// An mt19937 source gives an independent reference: the standard engine.
using Source = RandomNumberGenerator<RandomBoostMt19937>;

std::vector<double> referenceSequence(uint32_t seed, int count) {
  std::mt19937 engine(seed);
  std::vector<double> out(static_cast<size_t>(count));
  for (double& v : out) v = engine() / 4294967296.0;
  return out;
}

TEST(BufferedRandomNumberGenerator, HandsOutWholeBlocksTakenWhenNeeded) {
  Source source;
  source.seed(42);
  const std::vector<double> expected = referenceSequence(42, 2 * 1024 + 10);
  BufferedRandomNumberGenerator<RandomBoostMt19937> buffered(source);

  // The first block is taken at the first draw, the second at the 1025th; draws
  // from the source in between come before the second block.
  EXPECT_EQ(source.next(), expected[0]);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(buffered.next(), expected[1 + i]) << i;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(source.next(), expected[1025 + i]);
  for (int i = 0; i < 1024; ++i) ASSERT_EQ(buffered.next(), expected[1030 + i]) << i;
}

TEST(BufferedRandomNumberGenerator, SeedingSeedsTheSourceAndStartsAFreshBlock) {
  Source source;
  BufferedRandomNumberGenerator<RandomBoostMt19937> buffered(source);
  buffered.seed(7);
  const std::vector<double> expected = referenceSequence(7, 1025);
  // The block was drawn at seeding, with the source's mutex still held: the
  // source is already past it.
  EXPECT_EQ(source.next(), expected[1024]);
  EXPECT_EQ(buffered.next(), expected[0]);
  EXPECT_EQ(buffered.next(), expected[1]);

  buffered.seed(7);
  EXPECT_EQ(buffered.next(), expected[0]);

  for (int i = 0; i < 3000; ++i) buffered.refill();  // explicit refills stay in range
  EXPECT_LT(buffered.next(), 1.0);
}

TEST(BufferedRandomNumberGenerator, DrawsFromTheProcessWideGenerator) {
  BufferedRandomNumberGenerator<RandomBoostLaggedFibonacci607> buffered;
  EXPECT_EQ(buffered.algorithmId(), 3);
  EXPECT_EQ(&buffered.source(), &sharedRandomNumberGenerator());
  EXPECT_EQ(sharedRandomNumberGenerator().algorithmId(), 3);

  buffered.seed(-99);
  auto reference = RandomNumberGenerator<RandomBoostLaggedFibonacci607>::create(-99);
  for (int i = 0; i < 1500; ++i) ASSERT_EQ(buffered.next(), reference->next()) << i;
}

TEST(SharedRandomNumberGenerator, IsSeededFromThePlatformSeedAtFirstUse) {
  // A fresh process, so that this test makes the shared generator itself.
  const std::string style = GTEST_FLAG_GET(death_test_style);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        Platform::setSeedOverride(-424242);
        auto reference = RandomNumberGenerator<RandomBoostLaggedFibonacci607>::create(-424242);
        bool same = true;
        for (int i = 0; i < 100; ++i) same = same && sharedRandomNumberGenerator().next() == reference->next();
        std::_Exit(same ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
  GTEST_FLAG_SET(death_test_style, style);
}

}  // namespace
