#pragma once
// The portable subtractive generator of Press et al. (after Knuth). Its table is
// shared by the whole process: every Press generator continues one sequence, and
// runs are not reproducible across threads. Threads take the sequence in blocks
// under one process-wide lock; on one thread the values follow the table exactly.

#include "Models/IRandomNumberAlgo.h"

class RandomNumberAlgoPress final : public IRandomNumberAlgo {
 public:
  // Values a thread takes from the shared table at once.
  static constexpr int kBlockSize = 1024;

  // Values lie in [1e-8, 1).
  double next() override;
  // Only stores the seed. A positive seed counts only if the shared table has
  // never been built; a negative one rebuilds the table at this object's next draw.
  void seed(int seed) override { storedSeed_ = seed; }

  int storedSeed() const { return storedSeed_; }

  // Tests only: forget the shared table so the next draw builds it again.
  static void resetSharedStateForTests();

 private:
  double nextSlow();
  void takeBlock();

  int storedSeed_ = 0;
};
