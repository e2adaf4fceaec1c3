#pragma once
// The process-wide lagged Fibonacci generator that every buffered generator
// refills from, under its mutex.

#include "Models/RandomNumberGenerator.h"

// Built at first use, seeded with Platform::threadSeed() of the thread that
// first asks for it; lives until program exit. Reseed it through a buffered
// generator's seed, which holds its mutex.
RandomNumberGenerator<RandomBoostLaggedFibonacci607>& sharedRandomNumberGenerator();
