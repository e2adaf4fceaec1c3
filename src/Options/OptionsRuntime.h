#pragma once
// How a run uses the machine: threads, scan points per thread, kept trajectories.
// Belongs to the simulator, not to a simulation.

#include <cstdint>

#include "Options/OptionsGroup.h"

enum TrajectoryKeepMode : int32_t { KeepNone = 0, KeepAll = 1, KeepDisplayedOnly = 2 };
enum ThreadPriorityLevel : int32_t {
  PriorityAboveNormal = 0,
  PriorityNormal = 1,
  PriorityBelowNormal = 2,
  PriorityIdle = 3,
};

class OptionsRuntime : public OptionsGroup {
 public:
  OptionsRuntime() { reset(); }

  void write(std::ostream& out) const override;
  // Values are kept as read, 0 and negative counts included: the run's validation
  // rejects what it cannot use.
  void read(std::istream& in) override;
  void reset() override;

  int32_t displayedTrajectories = 0;
  int32_t scanPointsPerThread = 0;
  int32_t keepTrajectoriesMode = 0;
  int32_t maxThreads = 0;
  int32_t threadPriority = 0;  // only edited and stored
};
