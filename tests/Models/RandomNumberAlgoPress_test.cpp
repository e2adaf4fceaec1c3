#include "Models/RandomNumberAlgoPress.h"

#include <gtest/gtest.h>

#include <climits>
#include <future>
#include <thread>
#include <cstdint>
#include <vector>

#include "Models/RandomNumberGenerator.h"

namespace {

// The published subtractive generator (Press et al., after Knuth), written out
// on its own, in 64-bit integers, with its absolute-value seeding. Values below
// 1e-8 are skipped, as the engine's callers take logarithms of them.
std::vector<double> referenceSequence(int64_t seed, int count) {
  const int64_t mbig = 1000000000, mseed = 161803398;
  int64_t ma[56] = {};
  int64_t mj = (mseed - (seed < 0 ? -seed : seed));
  if (mj < 0) mj = -mj;
  mj %= mbig;
  ma[55] = mj;
  int64_t mk = 1;
  for (int i = 1; i <= 54; i++) {
    const int ii = (21 * i) % 55;
    ma[ii] = mk;
    mk = mj - mk;
    if (mk < 0) mk += mbig;
    mj = ma[ii];
  }
  for (int k = 1; k <= 4; k++)
    for (int i = 1; i <= 55; i++) {
      ma[i] -= ma[1 + (i + 30) % 55];
      if (ma[i] < 0) ma[i] += mbig;
    }
  int inext = 0, inextp = 31;
  std::vector<double> out;
  while (static_cast<int>(out.size()) < count) {
    if (++inext == 56) inext = 1;
    if (++inextp == 56) inextp = 1;
    mj = ma[inext] - ma[inextp];
    if (mj < 0) mj += mbig;
    ma[inext] = mj;
    const double value = mj * 1e-9;
    if (value >= 1e-8) out.push_back(value);
  }
  return out;
}

using PressGenerator = RandomNumberGenerator<RandomPress1986>;

std::vector<double> draw(IRandomNumberGenerator& generator, int count) {
  std::vector<double> out(static_cast<size_t>(count));
  for (double& v : out) v = generator.next();
  return out;
}

class PressGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override { RandomNumberAlgoPress::resetSharedStateForTests(); }
  void TearDown() override { RandomNumberAlgoPress::resetSharedStateForTests(); }
};

TEST_F(PressGeneratorTest, SeedsOneAndMinusOneStartTheSameKnownSequence) {
  for (int seed : {1, -1}) {
    RandomNumberAlgoPress::resetSharedStateForTests();
    auto generator = PressGenerator::create(seed);
    const std::vector<double> values = draw(*generator, 3);
    EXPECT_NEAR(values[0], 0.298227348, 1e-12) << "seed " << seed;
    EXPECT_NEAR(values[1], 0.715119168, 1e-12) << "seed " << seed;
    EXPECT_NEAR(values[2], 0.033021107, 1e-12) << "seed " << seed;
  }
}

TEST_F(PressGeneratorTest, FollowsThePublishedAlgorithmForEverySeed) {
  // Seeds beyond 161803398 are where a difference taken without its absolute
  // value would put negative entries into the table. Seed 258398 meets 5e-9 at
  // its 227th step, which must be skipped.
  for (int seed : {0, 1, 12345, 258398, 161803397, 161803398, 161803399, 200000000, 2000000000,
                   INT_MAX, -5, -161803399, INT_MIN}) {
    RandomNumberAlgoPress::resetSharedStateForTests();
    auto generator = PressGenerator::create(seed);
    EXPECT_EQ(draw(*generator, 500), referenceSequence(seed, 500)) << "seed " << seed;
  }
}

TEST_F(PressGeneratorTest, ASecondPositiveSeedContinuesTheSharedSequence) {
  const std::vector<double> expected = referenceSequence(17, 8);
  auto first = PressGenerator::create(17);
  auto second = PressGenerator::create(99);
  EXPECT_EQ(first->next(), expected[0]);
  EXPECT_EQ(first->next(), expected[1]);
  EXPECT_EQ(second->next(), expected[2]);
  EXPECT_EQ(first->next(), expected[3]);
  EXPECT_EQ(second->next(), expected[4]);
}

TEST_F(PressGeneratorTest, ANegativeSeedRebuildsTheSharedTableOnce) {
  auto first = PressGenerator::create(17);
  draw(*first, 10);
  auto second = PressGenerator::create(-23);
  EXPECT_EQ(second->algorithm().storedSeed(), -23);

  const std::vector<double> expected = referenceSequence(-23, 4);
  EXPECT_EQ(second->next(), expected[0]);
  EXPECT_EQ(second->algorithm().storedSeed(), 1);
  // The rebuilt table is everybody's, and the next draw does not rebuild it again.
  EXPECT_EQ(first->next(), expected[1]);
  EXPECT_EQ(second->next(), expected[2]);
  EXPECT_EQ(first->algorithm().storedSeed(), 1);  // it built the first table
}

TEST_F(PressGeneratorTest, ThreadsOneAfterAnotherContinueTheSequenceExactly) {
  // Each thread takes the table a block at a time; what a finished thread left
  // unused must come next, or every new run would skip part of the sequence.
  std::vector<double> got;
  for (int count : {100, 2000, 1, RandomNumberAlgoPress::kBlockSize}) {
    std::thread([&] {
      auto generator = PressGenerator::create(31);
      const std::vector<double> values = draw(*generator, count);
      got.insert(got.end(), values.begin(), values.end());
    }).join();
  }
  const std::vector<double> tail = draw(*PressGenerator::create(5), 10);
  got.insert(got.end(), tail.begin(), tail.end());
  EXPECT_EQ(got, referenceSequence(31, static_cast<int>(got.size())));
}

TEST_F(PressGeneratorTest, TheInlineDrawTakesExactlyTheValuesOfNext) {
  // Callers that know their generator draw inline: across refills, rebuilds by a
  // negative seed and threads one after another, mixed with next(), they must see
  // the one sequence unbroken.
  auto generator = PressGenerator::create(-23);
  RandomNumberAlgoPress& algorithm = generator->algorithm();
  std::vector<double> got;
  for (int count : {3, 2000, RandomNumberAlgoPress::kBlockSize}) {
    std::thread([&] {
      for (int i = 0; i < count; ++i) got.push_back(i % 2 ? algorithm.draw() : generator->next());
    }).join();
  }
  for (int i = 0; i < 10; ++i) got.push_back(algorithm.draw());
  EXPECT_EQ(got, referenceSequence(-23, static_cast<int>(got.size())));

  generator->seed(-7);
  EXPECT_EQ(draw(*generator, 1)[0], referenceSequence(-7, 1)[0]);
  generator->seed(-9);
  std::vector<double> afterRebuild;
  for (int i = 0; i < 300; ++i) afterRebuild.push_back(algorithm.draw());
  EXPECT_EQ(afterRebuild, referenceSequence(-9, 300));
}

TEST_F(PressGeneratorTest, ARebuildOnOneThreadReachesTheBlocksOfOthers) {
  std::promise<void> rebuilt;
  std::promise<double> firstDrawn;
  std::vector<double> otherThread;
  std::thread other([&] {
    auto generator = PressGenerator::create(17);
    firstDrawn.set_value(generator->next());
    rebuilt.get_future().wait();
    otherThread = draw(*generator, 2);
  });
  EXPECT_EQ(firstDrawn.get_future().get(), referenceSequence(17, 1)[0]);
  auto rebuilding = PressGenerator::create(-23);
  const double afterRebuild = rebuilding->next();
  rebuilt.set_value();
  other.join();

  const std::vector<double> expected = referenceSequence(-23, 3);
  EXPECT_EQ(afterRebuild, expected[0]);
  // The other thread's block came from the old table: its next draws come from the
  // new one, after what this thread took.
  EXPECT_EQ(otherThread.size(), 2u);
  EXPECT_NE(otherThread[0], referenceSequence(17, 2)[1]);
  EXPECT_EQ(otherThread[0], referenceSequence(-23, RandomNumberAlgoPress::kBlockSize + 1).back());
}

TEST_F(PressGeneratorTest, DrawsStayInTheirIntervalForExtremeSeeds) {
  for (int seed : {2000000000, INT_MIN}) {
    RandomNumberAlgoPress::resetSharedStateForTests();
    auto generator = PressGenerator::create(seed);
    double lowest = 1.0, highest = 0.0;
    for (int i = 0; i < 1000000; ++i) {
      const double v = generator->next();
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
    EXPECT_GE(lowest, 1e-8) << "seed " << seed;
    EXPECT_LT(highest, 1.0) << "seed " << seed;
  }
}

}  // namespace
