#include "Threads/SimulationStatus.h"

#include <cmath>
#include <limits>

#include "Threads/SimulationState.h"

SimulationStatus makeSimulationStatus(int32_t state, double progressFraction, int64_t elapsedSeconds,
                                      double backscatteringCoefficient, double secondaryElectronYield) {
  const double p = progressFraction == 0.0 ? 1e-10 : progressFraction;
  const double elapsed = static_cast<double>(elapsedSeconds);
  const double remaining = elapsed / p - elapsed;

  SimulationStatus status;
  status.state = state;
  status.backscatteringCoefficient = backscatteringCoefficient;
  status.secondaryElectronYield = secondaryElectronYield;
  status.elapsedSeconds = elapsedSeconds;
  // 2^63 is the first double past INT64_MAX; anything at or above it saturates.
  constexpr double kInt64Limit = 9223372036854775808.0;
  // A run stopped or finished has nothing left to do, whatever its progress.
  const bool goesOn = state == SimulationRunning || state == SimulationPaused;
  if (!goesOn || !std::isfinite(remaining) || remaining <= 0.0)
    status.remainingSeconds = 0;
  else if (remaining >= kInt64Limit)
    status.remainingSeconds = std::numeric_limits<int64_t>::max();
  else
    status.remainingSeconds = static_cast<int64_t>(remaining);
  status.progress = p * 100.0;
  return status;
}
