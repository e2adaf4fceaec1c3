#pragma once
// The progress record a front end shows in its status bar. The front end copies it;
// the engine keeps no reference to it.

#include <cstdint>

struct SimulationStatus {
  int32_t state = 0;  // a SimulationState
  double backscatteringCoefficient = 0;
  double secondaryElectronYield = 0;
  int64_t elapsedSeconds = 0;
  int64_t remainingSeconds = 0;
  double progress = 0;  // percent, 0 to 100
  // The simulation whose run the figures are of (its simulation_data::serial); 0 when
  // they name none.
  uint64_t simulation = 0;
  // A run whose scan points all wait for a worker (runs before it hold every thread):
  // its times say nothing yet.
  bool waiting = false;
};

// Fills the record from a progress fraction in [0, 1]. A progress of exactly 0 counts
// as 1e-10 so that nothing divides by zero; the remaining time is extrapolated from the
// elapsed time and kept within [0, INT64_MAX] (0 when it is not finite, and for a
// state other than running or paused).
SimulationStatus makeSimulationStatus(int32_t state, double progressFraction, int64_t elapsedSeconds,
                                      double backscatteringCoefficient, double secondaryElectronYield);
