#pragma once
// The Mersenne twister MT19937 with its original (1998) seeding and real
// conversion. Its state is shared by the whole process: every seeding restarts
// the one sequence all Mersenne generators draw from, under one process-wide lock.

#include "Models/IRandomNumberAlgo.h"

class RandomNumberAlgoMersenne final : public IRandomNumberAlgo {
 public:
  // Values lie in [0.0001, 0.99999]. Drawn before any seeding, the sequence is
  // that of seed 4357.
  double next() override;
  // Rewrites the shared state at once. Seed 0 would zero the whole state, so it
  // stands for 4357.
  void seed(int seed) override;

  // Tests only: back to "never seeded".
  static void resetSharedStateForTests();
};
