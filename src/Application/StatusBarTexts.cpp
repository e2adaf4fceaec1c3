/*
 * Turns a SimulationStatus into the six pane texts and the window title, and builds a status from
 * what a simulation itself holds. statusToShow prefers the last run's status, which carries times,
 * whenever it matches the simulation's state and coefficients. statusPaneSizingTexts feeds
 * statusBarPaneTexts its widest values so that the panes are sized with the same formatting they
 * later show.
 */
#include "Application/StatusBarTexts.h"

#include <cstdio>
#include <sstream>

#include "Base/Constants.h"
#include "Threads/SimulationState.h"
#include "Simulation/simulation_.h"

namespace {

// A run waiting for a thread: no time of its own to tell yet.
constexpr char kWaitingText[] = "Waiting";
// Shown as the time remaining while a run waits for a thread.
constexpr char kUnknownTimeText[] = "--:--:--";

std::string stateText(int32_t state) {
  switch (state) {
    case SimulationPaused:
      return "Paused";
    case SimulationRunning:
      return "Running";
    case SimulationFinished:
      return "Finished";
    case SimulationStopRequested:
      return "Stopped";
    case SimulationNotStarted:
      return "Ready";
    default:
      return "Undefined state";
  }
}

// General format, 6 significant digits: 0 prints "0".
std::string generalText(double value) {
  std::ostringstream text;
  text << value;
  return text.str();
}

}  // namespace

std::string timeSpanText(int64_t seconds) {
  // Negative spans never come from the engine; they read as 0.
  const int64_t s = seconds < 0 ? 0 : seconds;
  // Negative input reads as 0, and hours wrap at 24: 90061 seconds gives 25 hours, printed as
  // "01:01:01".
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>((s / 3600) % 24),
                static_cast<int>((s / 60) % 60), static_cast<int>(s % 60));
  return text;
}

std::string progressText(double percent) {
  char text[64];
  // One decimal place: 12.34 prints "Progress: 12.3%".
  std::snprintf(text, sizeof text, "Progress: %.1f%%", percent);
  return text;
}

std::array<std::string, 6> statusBarPaneTexts(const SimulationStatus& status) {
  // The waiting flag counts only while the state is Running; a paused run flagged as waiting still
  // shows "Paused" and its time remaining.
  const bool waiting = status.waiting && status.state == SimulationRunning;
  return {waiting ? std::string(kWaitingText) : stateText(status.state),
          "Backscattering Coefficient: " + generalText(status.backscatteringCoefficient),
          "Secondary Yield: " + generalText(status.secondaryElectronYield),
          "Elapsed Time: " + timeSpanText(status.elapsedSeconds),
          "Time Remaining: " + (waiting ? std::string(kUnknownTimeText) : timeSpanText(status.remainingSeconds)),
          progressText(status.progress)};
}

SimulationStatus statusOfSimulation(simulation_& simulation) {
  simulation_data& data = simulation.data();
  SimulationStatus status;
  status.state = simulation.getState();
  status.backscatteringCoefficient = data.getBackscatteredCoefficient();
  status.secondaryElectronYield = data.getSecondaryYield();
  const int32_t count = data.getScanPointCount();
  // A finished simulation shows 100 whatever its count; otherwise 3 of 8 points done gives 37.5,
  // and a count of 0 leaves the struct's own progress value.
  if (status.state == SimulationFinished)
    status.progress = 100.0;
  else if (count > 0)
    status.progress = 100.0 * data.getScanPointsDone() / count;
  return status;
}

SimulationStatus statusToShow(simulation_& simulation, const std::optional<SimulationStatus>& lastRunStatus) {
  const SimulationStatus own = statusOfSimulation(simulation);
  // The coefficients are compared exactly, so a run status stands in only when it carries the very
  // values the simulation holds.
  if (lastRunStatus && lastRunStatus->state == own.state &&
      lastRunStatus->backscatteringCoefficient == own.backscatteringCoefficient &&
      lastRunStatus->secondaryElectronYield == own.secondaryElectronYield)
    return *lastRunStatus;
  return own;
}

std::string progressTitle(const std::string& fileName, const std::string& progress) {
  return fileName + " " + progress + " - " + FileTypeConstants::kApplicationTitle;
}

std::array<std::vector<std::string>, 6> statusPaneSizingTexts() {
  std::array<std::vector<std::string>, 6> texts;
  // Pane 0 is sized for every state text the panes can show, plus the waiting text.
  for (int32_t state :
       {SimulationNotStarted, SimulationRunning, SimulationPaused, SimulationStopRequested, SimulationFinished})
    texts[0].push_back(stateText(state));
  texts[0].push_back(kWaitingText);
  const std::array<std::string, 6> widest =
      statusBarPaneTexts(SimulationStatus{SimulationFinished, 0.0888888, 0.0888888, 86399, 86399, 100.0});
  for (std::size_t pane = 1; pane < widest.size(); ++pane) texts[pane].push_back(widest[pane]);
  return texts;
}
