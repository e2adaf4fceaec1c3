#pragma once
// The end of a new simulation's road: wait for its run, save it as path, close it and
// open it again from the recent list, as the user would to check what was kept.

#include <gtest/gtest.h>

#include "Application/ApplicationTestSupport.h"
#include "Application/QuivexCommands.h"

namespace dlgtest {

// The reopened simulation, or null (with the failure reported) when a step failed.
inline simulation_* runSaveAndReopen(FakeApp& app, const std::string& path) {
  QuivexMainFrame& frame = app.frame();
  quivex_simulator& simulator = *app.simulator();
  if (simulator.simulations.size() != 1u) {
    ADD_FAILURE() << "one new simulation expected, found " << simulator.simulations.size();
    return nullptr;
  }
  simulation_* simulation = simulator.simulations.front();
  if (!apptest::drainUntil(frame, [&] { return simulation->getState() == SimulationFinished; })) {
    ADD_FAILURE() << "the run did not finish";
    return nullptr;
  }
  app.opener->fileAnswers = {FileDialogResult(path, false)};
  frame.fileMenuAction().OnFileSaveAs();
  frame.fileMenuAction().OnCloseSimulation();
  EXPECT_TRUE(executeCommand(frame, CommandId::RecentFileFirst));
  EXPECT_TRUE(app.opener->messages.empty());
  const std::vector<simulation_*> displayed = frame.getDisplayedSimulations();
  if (displayed.size() != 1u) {
    ADD_FAILURE() << "the saved simulation did not open again";
    return nullptr;
  }
  return displayed.front();
}

}  // namespace dlgtest
