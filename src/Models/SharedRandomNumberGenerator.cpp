#include "Models/SharedRandomNumberGenerator.h"

#include "Platform/Platform.h"

RandomNumberGenerator<RandomNumberGeneratorLF607>& sharedRandomNumberGenerator() {
  // A function-local static: safe against static-initialisation order and
  // built once even when several threads ask at the same time.
  static const std::unique_ptr<RandomNumberGenerator<RandomNumberGeneratorLF607>> shared =
      RandomNumberGenerator<RandomNumberGeneratorLF607>::create(Platform::threadSeed());
  return *shared;
}
