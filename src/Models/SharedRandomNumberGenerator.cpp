#include "Models/SharedRandomNumberGenerator.h"

#include "Platform/Platform.h"

RandomNumberGenerator<RandomBoostLaggedFibonacci607>& sharedRandomNumberGenerator() {
  // A function-local static: safe against static-initialisation order and
  // built once even when several threads ask at the same time.
  static const std::unique_ptr<RandomNumberGenerator<RandomBoostLaggedFibonacci607>> shared =
      RandomNumberGenerator<RandomBoostLaggedFibonacci607>::create(Platform::threadSeed());
  return *shared;
}
