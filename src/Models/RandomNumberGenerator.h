#pragma once
// A generator of type N (0 Press, 1 Mersenne, 2 mt19937, 3 lagged Fibonacci)
// holding its algorithm by value, and the factory that picks N from the type
// number of the physical-model options.

#include <memory>
#include <mutex>

#include "Models/IRandomNumberGenerator.h"
#include "Models/RandomNumberAlgoLF607.h"
#include "Models/RandomNumberAlgoMT19937.h"
#include "Models/RandomNumberAlgoMersenne.h"
#include "Models/RandomNumberAlgoPress.h"
#include "Options/OptionsPhysicModel.h"

template <int N>
struct RandomNumberAlgoOf;
template <>
struct RandomNumberAlgoOf<RandomPress1986> { using type = RandomNumberAlgoPress; };
template <>
struct RandomNumberAlgoOf<RandomMersenneTwister> { using type = RandomNumberAlgoMersenne; };
template <>
struct RandomNumberAlgoOf<RandomBoostMt19937> { using type = RandomNumberAlgoMT19937; };
template <>
struct RandomNumberAlgoOf<RandomBoostLaggedFibonacci607> { using type = RandomNumberAlgoLF607; };

template <int N>
class RandomNumberGenerator final : public IRandomNumberGenerator {
 public:
  using Algo = typename RandomNumberAlgoOf<N>::type;

  // A new generator of type N seeded with `seed`; the caller owns it.
  static std::unique_ptr<RandomNumberGenerator> create(int seed) {
    auto generator = std::make_unique<RandomNumberGenerator>();
    generator->seed(seed);
    return generator;
  }

  void seed(int seed) override { algo_.seed(seed); }
  // Takes no lock of this generator: each calculation owns its generator. Press
  // and Mersenne serialise on their own process-wide locks.
  double next() override { return algo_.next(); }
  int algorithmId() const override { return N; }
  IRandomNumberGenerator& source() override { return *this; }

  // Taken only by the buffered generators that refill from this one.
  std::recursive_mutex& mutex() { return mutex_; }
  const Algo& algorithm() const { return algo_; }
  Algo& algorithm() { return algo_; }

 private:
  std::recursive_mutex mutex_;
  Algo algo_;
};

// The generator of type `generatorType` (0..3) seeded with `seed`; null for any
// other type.
std::unique_ptr<IRandomNumberGenerator> createRandomNumberGenerator(int generatorType, int seed);
