/*
 * The cases expect makeSimulationStatus to turn a progress fraction p into a percentage and to
 * extrapolate the remaining seconds as elapsed × (1 − p) / p, truncated to an integer. A fraction
 * of 0 counts as 1e-10 for both results. A result too large for int64_t saturates, and a negative,
 * NaN or infinite result gives 0. Only a running or paused state gets any remaining time.
 */
#include "Threads/SimulationStatus.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Threads/SimulationState.h"

TEST(SimulationStatus, FillFollowsTheProgressFraction) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    double progress;
    int64_t elapsed;
    int64_t remaining;
    double percent;
  };
  // Worked case 0.0 with 5 s elapsed: 5 × (1 − 1e-10) / 1e-10 = 49999999995, and the percentage
  // becomes 1e-10 × 100 = 1e-8.
  const Case cases[] = {
      {0.0, 0, 0, 1e-8},                // the very start: nothing to extrapolate
      {0.0, 5, 49999999995, 1e-8},      // 0 counts as 1e-10, never a division by zero
      {0.5, 10, 10, 50.0},
      {0.25, 3, 9, 25.0},
      {0.3, 10, 23, 30.0},              // 23.33 truncated
      {1.0, 7, 0, 100.0},
      {1e-10, 1000000000, kMax, 1e-8},  // 1e19 s does not fit: saturates
      {-0.5, 10, 0, -50.0},             // a negative extrapolation is no remaining time
  };
  for (const Case& c : cases) {
    const SimulationStatus s = makeSimulationStatus(SimulationPaused, c.progress, c.elapsed, 0.25, 0.125);
    SCOPED_TRACE(c.progress);
    EXPECT_EQ(s.state, SimulationPaused);
    EXPECT_EQ(s.elapsedSeconds, c.elapsed);
    EXPECT_EQ(s.remainingSeconds, c.remaining);
    // Compared with a tolerance because the percentage is a computed product, such as 0.3 × 100,
    // which need not be exactly 30.0.
    EXPECT_DOUBLE_EQ(s.progress, c.percent);
    EXPECT_EQ(s.backscatteringCoefficient, 0.25);
    EXPECT_EQ(s.secondaryElectronYield, 0.125);
  }
}

TEST(SimulationStatus, OnlyARunGoingOnOrPausedHasTimeRemaining) {
  const struct {
    int32_t state;
    int64_t remaining;
  } cases[] = {{SimulationRunning, 30}, {SimulationPaused, 30}, {SimulationStopRequested, 0},
               {SimulationFinished, 0}, {SimulationNotStarted, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(makeSimulationStatus(c.state, 0.25, 10, 0, 0).remainingSeconds, c.remaining) << c.state;
}

TEST(SimulationStatus, NonFiniteRemainingTimeBecomesZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(makeSimulationStatus(SimulationRunning, nan, 10, 0, 0).remainingSeconds, 0);
  EXPECT_EQ(makeSimulationStatus(SimulationRunning, inf, 10, 0, 0).remainingSeconds, 0);
  EXPECT_EQ(makeSimulationStatus(SimulationRunning, 1e-300, 1000000000, 0, 0).remainingSeconds, 0);  // overflows to inf
}
