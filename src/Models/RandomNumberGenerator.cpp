/*
 * Maps a generator type number to its RandomNumberGenerator instantiation and seeds it through
 * create; only the four specialised types are listed, and any other number gives null.
 */
#include "Models/RandomNumberGenerator.h"

std::unique_ptr<IRandomNumberGenerator> createRandomNumberGenerator(int generatorType, int seed) {
  switch (generatorType) {
    case RandomPress1986:
      return RandomNumberGenerator<RandomPress1986>::create(seed);
    case RandomMersenneTwister:
      return RandomNumberGenerator<RandomMersenneTwister>::create(seed);
    case RandomBoostMt19937:
      return RandomNumberGenerator<RandomBoostMt19937>::create(seed);
    case RandomBoostLaggedFibonacci607:
      return RandomNumberGenerator<RandomBoostLaggedFibonacci607>::create(seed);
    default:
      return nullptr;
  }
}
