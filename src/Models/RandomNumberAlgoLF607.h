#pragma once
// boost's lagged Fibonacci generator (607, 273) with a uniform real on [0, 1).
// The state lives in the object.

#include <cstdint>

#include <boost/random/lagged_fibonacci.hpp>
#include <boost/random/uniform_real_distribution.hpp>
#include <boost/random/variate_generator.hpp>

#include "Models/IRandomNumberAlgo.h"

class RandomNumberAlgoLF607 final : public IRandomNumberAlgo {
 public:
  // Values lie in [0, 1); 0 itself can come out.
  double next() override { return draw_(); }
  void seed(int seed) override;

  // The positive engine seed a signed seed stands for: the remainder modulo
  // 2147483647 (truncating), a negative remainder moved up by 2147483647, 0 as 1.
  static uint32_t reduceSeed(int seed);

 private:
  boost::random::lagged_fibonacci607 engine_;  // seeded with 331 until seeded
  boost::random::variate_generator<boost::random::lagged_fibonacci607&,
                                   boost::random::uniform_real_distribution<double>>
      draw_{engine_, boost::random::uniform_real_distribution<double>(0.0, 1.0)};
};
