#pragma once
// The texts the frame shows of a simulation's progress: the six written panes of the
// status bar and the title.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Threads/SimulationStatus.h"

class simulation_;

// Panes 0..5: state, backscattering coefficient, secondary yield, elapsed time,
// remaining time, progress. The last pane of the bar is never written. A run waiting
// for a thread reads "Waiting", its time remaining "--:--:--".
std::array<std::string, 6> statusBarPaneTexts(const SimulationStatus& status);

// What a simulation holds, for the panes when it is shown and no run speaks for it
// (an opened file, another simulation selected): its state and coefficients, the
// share of its scan points done (100 % once finished), no times.
SimulationStatus statusOfSimulation(simulation_& simulation);
// statusOfSimulation, or the last status a run sent when it speaks of this simulation
// (same state and coefficients), which also knows the run's times.
SimulationStatus statusToShow(simulation_& simulation, const std::optional<SimulationStatus>& lastRunStatus);

// "Progress: 12.3%"
std::string progressText(double percent);

// HH:MM:SS of a time span in hours of the day (the days are dropped).
std::string timeSpanText(int64_t seconds);

// "<file name> <progress text> - Quivex v3.3"
std::string progressTitle(const std::string& fileName, const std::string& progress);

// What the panes are sized for, each pane's texts at their widest as runs show them:
// pane 0 the state of a simulation at each step of its life ("Undefined state", which
// no run sends, aside); the others a coefficient and a yield of nine characters
// (0.0xxxxxx), times of 23:59:59 and 100 percent.
std::array<std::vector<std::string>, 6> statusPaneSizingTexts();
