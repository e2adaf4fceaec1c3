#pragma once
// Where a simulation stands. Front end, launcher and workers each set what they need;
// no transition is checked.

#include <cstdint>

enum SimulationState : int32_t {
  SimulationNotStarted = 0,
  SimulationPaused = 1,
  SimulationRunning = 2,
  SimulationFinished = 3,
  SimulationStopRequested = 4,
};
