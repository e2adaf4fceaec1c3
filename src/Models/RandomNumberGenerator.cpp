#include "Models/RandomNumberGenerator.h"

std::unique_ptr<IRandomNumberGenerator> createRandomNumberGenerator(int generatorType, int seed) {
  switch (generatorType) {
    case RandomNumberGeneratorPress:
      return RandomNumberGenerator<RandomNumberGeneratorPress>::create(seed);
    case RandomNumberGeneratorMersenne:
      return RandomNumberGenerator<RandomNumberGeneratorMersenne>::create(seed);
    case RandomNumberGeneratorMT19937:
      return RandomNumberGenerator<RandomNumberGeneratorMT19937>::create(seed);
    case RandomNumberGeneratorLF607:
      return RandomNumberGenerator<RandomNumberGeneratorLF607>::create(seed);
    default:
      return nullptr;
  }
}
