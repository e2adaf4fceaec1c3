/*
 * Checks that the factory builds and seeds each of the four generator types, and pins each type's
 * output against a reference engine or a statistical test. The Press and Mersenne algorithms keep
 * state that all instances share, so tests that compare sequences call resetSharedStates before
 * each draw and again when they finish. Without that, an earlier test's draws would shift the
 * values a later test expects.
 */
#include "Models/RandomNumberGenerator.h"

#include <gtest/gtest.h>

#include <boost/random/lagged_fibonacci.hpp>

#include <climits>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

// Values land in call order, so two vectors compare equal only when the sequences match element by
// element.
std::vector<double> draw(IRandomNumberGenerator& generator, int count) {
  std::vector<double> out(static_cast<size_t>(count));
  for (double& v : out) v = generator.next();
  return out;
}

TEST(RandomNumberGeneratorFactory, MakesTheFourTypesByNumberAndNothingElse) {
  for (int type = 0; type <= 3; ++type) {
    auto generator = createRandomNumberGenerator(type, 11);
    ASSERT_NE(generator, nullptr) << type;
    EXPECT_EQ(generator->algorithmId(), type);
    // Each generator the factory builds reports itself as its own source.
    EXPECT_EQ(&generator->source(), generator.get());
  }
  // Any number outside 0 to 3, including both int extremes, yields a null pointer rather than some
  // fallback type.
  for (int type : {-1, 4, 7, INT_MAX}) EXPECT_EQ(createRandomNumberGenerator(type, 11), nullptr) << type;
}

void resetSharedStates() {
  RandomNumberAlgoPress::resetSharedStateForTests();
  RandomNumberAlgoMersenne::resetSharedStateForTests();
}

template <int N>
void expectCreateSeedsBeforeReturning(int seed) {
  // Shared state is reset before each of the three draws, so all three start from the same point.
  // The created generator must match the one seeded by hand and differ from an unseeded one, which
  // shows that create seeds before it returns.
  resetSharedStates();
  const std::vector<double> created = draw(*createRandomNumberGenerator(N, seed), 20);
  resetSharedStates();
  RandomNumberGenerator<N> seededByHand;
  seededByHand.seed(seed);
  EXPECT_EQ(created, draw(seededByHand, 20)) << "type " << N;
  resetSharedStates();
  RandomNumberGenerator<N> unseeded;
  EXPECT_NE(created, draw(unseeded, 20)) << "type " << N;
}

TEST(RandomNumberGeneratorFactory, SeedsTheGeneratorItMakes) {
  expectCreateSeedsBeforeReturning<0>(-8);
  expectCreateSeedsBeforeReturning<1>(123);
  expectCreateSeedsBeforeReturning<2>(123);
  expectCreateSeedsBeforeReturning<3>(123);
  resetSharedStates();
}

TEST(RandomBoostMt19937, MatchesTheStandardEngineOverA32BitSeed) {
  // The 10000th output of the default-seeded engine is the standard's check value.
  RandomNumberGenerator<RandomBoostMt19937> unseeded;
  auto defaultSeeded = RandomNumberGenerator<RandomBoostMt19937>::create(5489);
  for (int i = 1; i < 10000; ++i) {
    unseeded.next();
    defaultSeeded->next();
  }
  EXPECT_EQ(unseeded.next(), 4123659995.0 / 4294967296.0);
  EXPECT_EQ(defaultSeeded->next(), 4123659995.0 / 4294967296.0);

  // The reference casts the seed to uint32_t, so -1 and INT_MIN must seed the engine with their
  // 32-bit two's-complement patterns; each draw equals the engine output divided by 2^32.
  for (int seed : {0, 1, 42, -1, INT_MIN, INT_MAX}) {
    auto generator = RandomNumberGenerator<RandomBoostMt19937>::create(seed);
    std::mt19937 reference(static_cast<uint32_t>(seed));
    for (int i = 0; i < 2000; ++i)
      ASSERT_EQ(generator->next(), reference() / 4294967296.0) << "seed " << seed << " draw " << i;
  }
}

TEST(RandomBoostLaggedFibonacci607, ReducesSignedSeedsBeforeSeedingTheEngine) {
  struct Case {
    int seed;
    uint32_t engineSeed;
  };
  // The cases fit a reduction modulo 2147483647 into 1..2147483646, where a negative remainder is
  // raised by the modulus and zero becomes 1. So -5 gives 2147483642, INT_MIN leaves -1 and gives
  // 2147483646, and both 2147483647 and -2147483647 give 1.
  const Case cases[] = {
      {331, 331},         {5, 5},          {-1, 2147483646}, {-5, 2147483642},
      {0, 1},             {2147483647, 1}, {INT_MIN, 2147483646}, {-2147483647, 1},
      {2147483646, 2147483646},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RandomNumberAlgoLF607::reduceSeed(c.seed), c.engineSeed) << c.seed;
    auto generator = RandomNumberGenerator<RandomBoostLaggedFibonacci607>::create(c.seed);
    boost::random::lagged_fibonacci607 reference(c.engineSeed);
    for (int i = 0; i < 1500; ++i)
      ASSERT_EQ(generator->next(), reference()) << "seed " << c.seed << " draw " << i;
  }
  // Seeded with 331 until seeded.
  RandomNumberGenerator<RandomBoostLaggedFibonacci607> unseeded;
  boost::random::lagged_fibonacci607 reference;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(unseeded.next(), reference());
}

TEST(RandomBoostLaggedFibonacci607, NegativeSeedsDoNotFoldOntoPositiveOnes) {
  // Read as unsigned, -1 would seed the engine like 1.
  auto minusOne = RandomNumberGenerator<RandomBoostLaggedFibonacci607>::create(-1);
  auto one = RandomNumberGenerator<RandomBoostLaggedFibonacci607>::create(1);
  EXPECT_NE(draw(*minusOne, 20), draw(*one, 20));
}

TEST(RandomNumberGenerator, EveryTypeDrawsUniformlyInItsInterval) {
  resetSharedStates();
  struct Case {
    int type;
    double low, high;  // closed bounds of the values
  };
  // For the last two types the top bound is one step of a 32-bit or a 48-bit grid below 1.
  const Case cases[] = {{0, 1e-8, 1.0 - 1e-9}, {1, 0.0001, 0.99999}, {2, 0.0, 1.0 - 0x1p-32}, {3, 0.0, 1.0 - 0x1p-48}};
  constexpr int kDraws = 200000;
  constexpr int kBins = 20;
  for (const Case& c : cases) {
    auto generator = createRandomNumberGenerator(c.type, 271828);
    std::vector<int> counts(kBins, 0);
    double sum = 0.0;
    for (int i = 0; i < kDraws; ++i) {
      const double v = generator->next();
      ASSERT_GE(v, c.low) << c.type;
      ASSERT_LE(v, c.high) << c.type;
      // Every upper bound is below 1, so v * 20 stays under 20 and the bin index is 0..19.
      ++counts[static_cast<size_t>(v * kBins)];
      sum += v;
    }
    // Chi-square with 19 degrees of freedom: 50 is far in the tail (p < 1e-4).
    const double expected = static_cast<double>(kDraws) / kBins;
    double chiSquare = 0.0;
    // Each bin expects 200000 / 20 = 10000 draws; a bin holding 10300 adds 300 * 300 / 10000 = 9
    // to the sum.
    for (int n : counts) chiSquare += (n - expected) * (n - expected) / expected;
    EXPECT_LT(chiSquare, 50.0) << c.type;
    // Mean 1/2 within five standard errors (sd of a uniform is 1/sqrt(12)).
    EXPECT_NEAR(sum / kDraws, 0.5, 5.0 / std::sqrt(12.0 * kDraws)) << c.type;
  }
  resetSharedStates();
}

}  // namespace
