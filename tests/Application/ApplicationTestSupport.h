#pragma once
// The program folder of the application tests (a "Settings" of their own, "temp" for
// the swap files, the physical data linked from the build's program folder) and a
// fixture holding a started application.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "ApplicationFakes.h"
#include "Simulation/SimulatorTestSupport.h"
#include "Options/OptionsPhysicModel.h"
#include "SampleObjects/Region_Info.h"
#include "Sample/quivex_sample.h"
#include "Simulation/simulation_.h"
#include "support/TestProgramDir.h"
#include "support/TestTimeOut.h"

namespace apptest {

namespace fs = std::filesystem;

inline const std::string& programDir() {
  static const std::string& folder = [] () -> const std::string& {
    const std::string& path = useTestProgramDirectory();
    for (const char* name : {"int", "Tabulated", "SecondaryElectronDataRegion.csv"}) {
      const fs::path data = fs::path(QUIVEX_TEST_PROGRAM_DIR) / name;
      std::error_code ignored;
      if (fs::exists(data)) fs::create_symlink(data, fs::path(path) / name, ignored);
    }
    return path;
  }();
  return folder;
}

// Polls the condition, draining the frame's queue as the idle handler would, until
// it holds or the test's time for waiting is up (false): all the waits of a test give
// up before its time-out, which would end the test without a word.
inline bool drainUntil(QuivexMainFrame& frame, const std::function<bool()>& condition) {
  const auto end = testtime::waitDeadline();
  while (testtime::Clock::now() < end) {
    frame.runQueuedCommands();
    if (condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  frame.runQueuedCommands();
  return condition();
}

// A started application (frame object, then simulator) on the test's thread, with an
// empty "Settings" and no "temp" before and after.
class Application : public testing::Test {
 protected:
  void SetUp() override {
    programDir();
    clearTestSettings();
    fs::remove_all(programDir() + "/temp");
  }
  void TearDown() override {
    app.reset();
    clearTestSettings();
    fs::remove_all(programDir() + "/temp");
  }

  FakeApp& start(std::function<void(FakeOpener&)> prepare = nullptr) {
    app = std::make_unique<FakeApp>();
    app->prepareOpener = std::move(prepare);
    EXPECT_TRUE(app->createFrameAndSimulator());
    return *app;
  }

  QuivexMainFrame& frame() { return app->frame(); }
  FakeOpener& opener() { return *app->opener; }
  quivex_simulator& simulator() { return *app->simulator(); }

  std::unique_ptr<FakeApp> app;
};

}  // namespace apptest

namespace apptest {

// What the wizard's pages would set for a quick run: a carbon substrate, analytic
// cross sections, no secondaries, points 10 nm apart.
inline void defineQuickRun(simulation_& simulation, int electrons, int points = 2) {
  simtest::prepareRun(simulation, simtest::line(points), electrons);
}

// A new simulation in the simulator's list, shown in the tree and selected.
inline simulation_* addDisplayedSimulation(FakeApp& app, const std::string& fileName) {
  quivex_simulator& simulator = *app.simulator();
  simulation_* simulation = simulator.newSimulation();
  simulation->setFileName(fileName);
  simulator.simulations.push_back(simulation);
  app.tree().buildTree(&simulator);
  app.tree().selectSimulationItem(simulation);
  return simulation;
}

using simtest::kEndless;

// A displayed simulation started with Run and selected again (a run leaves nothing
// selected), as the user would to watch it.
inline simulation_* startDisplayedRun(FakeApp& app, const std::string& fileName, int electrons, int points) {
  simulation_* simulation = addDisplayedSimulation(app, fileName);
  defineQuickRun(*simulation, electrons, points);
  app.frame().startSimulation();
  app.tree().selectSimulationItem(simulation);
  return simulation;
}

}  // namespace apptest
