#pragma once
// Values the engine cannot run with. The groups store whatever a file or a script
// gave them; a run checks them first, so a bad value is an error message instead
// of a crash (a missing random number generator, a division by zero) or a run
// that never starts.

#include "quivex_error.h"

class OptionsRuntime;
class simulation_options;

// Code 7 with a detail naming the first unusable option: a physical-model code
// outside its enumeration, a NaN or infinite number, or a histogram or grid
// division count below 1. Code 0 otherwise.
quivex_error checkOptionsUsable(const simulation_options& options);

// Code 7 when scanPointsPerThread or maxThreads is below 1.
quivex_error checkRuntimeUsable(const OptionsRuntime& runtime);
