#pragma once
// Helpers of the simulator and launcher tests: a fixture that puts back what a
// simulator changes for the whole process, a small runnable simulation, and waits.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "Models/ElementData.h"
#include "Options/simulation_options.h"
#include "Platform/Platform.h"
#include "Sample/quivex_sample.h"
#include "Simulation/SimulationLauncherThread.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "Threads/ThreadTestSupport.h"
#include "support/RecordingUI.h"
#include "support/TestProgramDir.h"

namespace simtest {

namespace fs = std::filesystem;

inline const std::string& programDir() { return useTestProgramDirectory(); }
inline std::string tempRoot() { return programDir() + "/temp"; }

inline std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What a simulator changes for the whole process is put back after each test.
class Simulator : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(tempRoot());
    elsepa_ = ElementData::getElsepaPath();
    mott_ = ElementData::getMottPath();
  }
  void TearDown() override {
    SimulationLauncherThread::setClockForTesting(nullptr);
    Platform::setSeedOverride(std::nullopt);
    ElementData::setElsepaPath(elsepa_);
    ElementData::setMottPath(mott_);
    clearTestSettings();
    fs::remove_all(tempRoot());
  }

  RecordingUI ui;

 private:
  std::string elsepa_, mott_;
};

// A carbon substrate under vacuum, analytic cross sections, no secondaries, and one
// scan point per position; electrons per point as given.
inline void prepareRun(simulation_& simulation, const ScanPositions& positions, int electrons) {
  simulation_data& record = simulation.data();
  quivex_sample& sample = record.definedSample();
  sample.hasSubstrate = 1;
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  ASSERT_NE(sample.findRegion(1), nullptr);
  sample.findRegion(1)->setComposition("C");
  simulation_options& options = record.definedOptions();
  options.physicModel.totalCrossSectionModel = CrossSectionRutherford;
  options.physicModel.partialCrossSectionModel = CrossSectionRutherford;
  options.physicModel.randomNumberGenerator = RandomBoostMt19937;
  options.microscope.generateSecondaryElectrons = 0;
  options.microscope.beamEnergy = 2.0;
  options.microscope.electronCount = electrons;
  record.definedPositions = positions;
  simulation.applyDefinedSettings();
}

inline ScanPositions line(int n) {
  ScanPositions positions;
  for (int i = 0; i < n; ++i) positions.push_back({10.0 * i, 0.0, 0.0});
  return positions;
}

inline bool leavesTheLauncher(quivex_simulator& simulator) {
  return eventually([&] { return simulator.getLaunchedSimulationCount() == 0; });
}

struct SimulationDeleter {
  quivex_simulator* simulator;
  void operator()(simulation_* simulation) const { simulator->deleteSimulation(simulation); }
};
using SimulationPtr = std::unique_ptr<simulation_, SimulationDeleter>;

inline SimulationPtr newSimulation(quivex_simulator& simulator) {
  return SimulationPtr(simulator.newSimulation(), SimulationDeleter{&simulator});
}

// A point of a running simulation that has begun its electrons.
inline bool somePointRuns(simulation_& simulation) {
  return eventually([&] {
    bool runs = false;
    simulation.forEachScanPointUnlocked([&runs](scan_point& point) {
      if (point.state.load() == ScanPointRunning && point.electronsDone.load() > 0) runs = true;
    });
    return runs;
  });
}

constexpr int kEndless = 100000000;  // electrons no test waits for

// The launcher's loop has looked at an all-paused (or empty) launcher more than
// `more` times since `before`.
inline bool launcherIdledSince(quivex_simulator& simulator, int64_t before, int64_t more = 0) {
  return eventually([&] { return simulator.launcher().getIdlePollCount() > before + more; });
}

}  // namespace simtest
