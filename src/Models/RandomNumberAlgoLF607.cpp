#include "Models/RandomNumberAlgoLF607.h"

uint32_t RandomNumberAlgoLF607::reduceSeed(int seed) {
  constexpr int kModulus = 2147483647;
  int reduced = seed % kModulus;
  if (reduced < 0) reduced += kModulus;
  if (reduced == 0) reduced = 1;
  return static_cast<uint32_t>(reduced);
}

void RandomNumberAlgoLF607::seed(int seed) {
  // The engine's integer seeding would first read the seed as unsigned, so -1
  // would become 1 rather than 2147483646: reduce the signed value here.
  engine_.seed(reduceSeed(seed));
}
