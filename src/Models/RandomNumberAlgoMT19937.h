#pragma once
// boost's mt19937 with a uniform real on [0, 1). The state lives in the object.

#include <cstdint>

#include <boost/random/mersenne_twister.hpp>
#include <boost/random/uniform_real_distribution.hpp>
#include <boost/random/variate_generator.hpp>

#include "Models/IRandomNumberAlgo.h"

class RandomNumberAlgoMT19937 final : public IRandomNumberAlgo {
 public:
  // Values lie in [0, 1); 0 itself can come out.
  double next() override { return draw_(); }
  // The engine's own seeding with the seed's 32 bits.
  void seed(int seed) override { engine_.seed(static_cast<uint32_t>(seed)); }

 private:
  boost::random::mt19937 engine_;  // default seed 5489 until seeded
  boost::random::variate_generator<boost::random::mt19937&,
                                   boost::random::uniform_real_distribution<double>>
      draw_{engine_, boost::random::uniform_real_distribution<double>(0.0, 1.0)};
};
