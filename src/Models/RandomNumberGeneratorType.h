#pragma once
// The generator type numbers of the physical-model options.

#include <cstdint>

enum RandomNumberGeneratorType : int32_t {
  RandomNumberGeneratorPress = 0,     // "Press et al. [1986]"
  RandomNumberGeneratorMersenne = 1,  // "Mersenne - Twister"
  RandomNumberGeneratorMT19937 = 2,   // "Mersenne - Twister (Boost mt19937)"
  RandomNumberGeneratorLF607 = 3,     // "Lagged Fibonacci (Boost lf607)"
};
