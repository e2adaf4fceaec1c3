/*
 * Tests the Mersenne-twister generator behind RandomNumberGenerator. Expected values come from
 * std::mt19937 loaded, by streaming text, with the state a seed gives under the 69069 rule; like
 * the generator's own draws, they are kept only inside [0.0001, 0.99999]. The state is shared
 * between generator objects, so the fixture resets it before and after each test, and seeding any
 * generator restarts the one sequence for all of them. Unseeded use and seed 0 both give seed
 * 4357's sequence.
 */
#include "Models/RandomNumberAlgoMersenne.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <random>
#include <sstream>
#include <vector>

#include "Models/RandomNumberGenerator.h"

namespace {

// The expected sequence, made by the standard library's MT19937 loaded with the
// state the original seeding rule gives (word[i] = 69069 word[i-1] mod 2^32).
std::vector<double> referenceSequence(uint32_t seed, int count) {
  std::ostringstream state;
  uint32_t word = seed;
  for (int i = 0; i < 624; ++i) {
    state << word << ' ';
    // Unsigned 32-bit multiplication wraps mod 2^32: seed 1 gives 1, then 69069, then 475559465
    // (69069 squared is 4770526761, less 4294967296).
    word *= 69069u;
  }
  state << 624;  // position: regenerate before the first word
  std::mt19937 engine;
  std::istringstream in(state.str());
  in >> engine;
  std::vector<double> out;
  while (static_cast<int>(out.size()) < count) {
    // Dividing by 2^32 - 1 maps word 0 to 0 and 0xFFFFFFFF to 1. Values outside the trimmed
    // interval are dropped and another word is taken, so output indices and engine words drift
    // apart.
    const double value = static_cast<double>(engine()) / 4294967295.0;
    if (value >= 0.0001 && value <= 0.99999) out.push_back(value);
  }
  return out;
}

using MersenneGenerator = RandomNumberGenerator<RandomMersenneTwister>;

std::vector<double> draw(IRandomNumberGenerator& generator, int count) {
  std::vector<double> out(static_cast<size_t>(count));
  for (double& v : out) v = generator.next();
  return out;
}

class MersenneGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override { RandomNumberAlgoMersenne::resetSharedStateForTests(); }
  void TearDown() override { RandomNumberAlgoMersenne::resetSharedStateForTests(); }
};

TEST_F(MersenneGeneratorTest, UnseededDrawsAreThoseOfSeed4357) {
  MersenneGenerator generator;
  const std::vector<double> values = draw(generator, 700);
  const double known[] = {0.81733006, 0.9990609, 0.51035437, 0.13153291, 0.03541635};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(values[i], known[i], 5e-8) << i;
  EXPECT_EQ(values, referenceSequence(4357, 700));
}

TEST_F(MersenneGeneratorTest, SeedingFollowsTheOriginalRule) {
  // 1300 draws cross two regenerations of the 624 words.
  for (int seed : {1, 4357, 19650218, -1, INT_MIN, INT_MAX}) {
    // Negative seeds reach the rule as their unsigned 32-bit pattern, so -1 starts from
    // 4294967295.
    auto generator = MersenneGenerator::create(seed);
    EXPECT_EQ(draw(*generator, 1300), referenceSequence(static_cast<uint32_t>(seed), 1300))
        << "seed " << seed;
  }
}

TEST_F(MersenneGeneratorTest, SeedZeroDrawsAsSeed4357) {
  // A zero state would reject every word and never return.
  auto generator = MersenneGenerator::create(0);
  EXPECT_EQ(draw(*generator, 10), referenceSequence(4357, 10));
}

TEST_F(MersenneGeneratorTest, EverySeedingRestartsTheSharedSequence) {
  const std::vector<double> expected = referenceSequence(77, 5);
  auto first = MersenneGenerator::create(77);
  EXPECT_EQ(first->next(), expected[0]);
  EXPECT_EQ(first->next(), expected[1]);
  // Seeding again with 77 restarts the shared sequence for first as well. second then continues
  // from where first stopped, and a generator built without a seed continues too, without
  // reseeding.
  auto second = MersenneGenerator::create(77);
  EXPECT_EQ(first->next(), expected[0]);
  EXPECT_EQ(second->next(), expected[1]);
  MersenneGenerator unseeded;
  EXPECT_EQ(unseeded.next(), expected[2]);
}

TEST_F(MersenneGeneratorTest, DrawsStayWithinTheirTrimmedInterval) {
  auto generator = MersenneGenerator::create(5);
  double lowest = 1.0, highest = 0.0;
  // Over a million draws the trim bounds hold at both ends.
  for (int i = 0; i < 1000000; ++i) {
    const double v = generator->next();
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  EXPECT_GE(lowest, 0.0001);
  EXPECT_LE(highest, 0.99999);
}

}  // namespace
