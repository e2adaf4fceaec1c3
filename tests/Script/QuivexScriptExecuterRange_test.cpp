// RANGE through the executer and the real simulator: simulations read from a file
// with results are replaced by deep copies that keep those results, can be saved
// without running again (their trajectories point at their own regions), and run.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Models/ElementData.h"
#include "Options/OptionsPhysicModel.h"
#include "Options/OptionsRuntime.h"
#include "SampleObjects/Sphere.h"
#include "Results/electron_trajectory.h"
#include "Script/QuivexScriptExecuter.h"
#include "Script/QuivexScriptParser.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/quivex_simulator.h"
#include "Simulation/quivex_simulator_rw.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "support/CapturedLog.h"
#include "support/RecordingUI.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

namespace fs = std::filesystem;

class ExecuterRangeTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    fs::remove_all(kProgramDir + "/temp");
    elsepa_ = ElementData::getElsepaPath();
    mott_ = ElementData::getMottPath();
  }
  void TearDown() override {
    ElementData::setElsepaPath(elsepa_);
    ElementData::setMottPath(mott_);
    fs::remove_all(kProgramDir + "/temp");
  }

  CapturedLog log_;
  RecordingUI ui_;
  TempDir dir_;

 private:
  std::string elsepa_, mott_;
};

// Carbon under vacuum, two points of 20 electrons with every trajectory kept.
void prepareRun(quivex_simulator& simulator, simulation_& simulation) {
  simulation_data& record = simulation.data();
  quivex_sample& sample = record.definedSample();
  sample.hasSubstrate = 1;
  ASSERT_EQ(sample.generateRegions().code, ErrorNone);
  ASSERT_NE(sample.findRegion(1), nullptr);
  sample.findRegion(1)->setComposition("C");
  simulation_options& options = record.definedOptions();
  options.physicModel.totalCrossSectionModel = CrossSectionRutherford;
  options.physicModel.partialCrossSectionModel = CrossSectionRutherford;
  options.microscope.generateSecondaryElectrons = 0;
  options.microscope.beamEnergy = 2.0;
  options.microscope.electronCount = 20;
  record.definedPositions = {{0, 0, 0}, {30, 0, 0}};
  simulation.applyDefinedSettings();
  simulator.runtimeOptions().keepTrajectoriesMode = KeepAll;
  simulator.runtimeOptions().displayedTrajectories = 1000;
}

bool runToTheEnd(quivex_simulator& simulator, simulation_& simulation) {
  const quivex_error result = simulator.runSimulation(&simulation);
  EXPECT_EQ(result.code, ErrorNone) << result.detail;
  if (result.code != ErrorNone) return false;
  for (int i = 0; i < 2000 && simulator.getLaunchedSimulationCount() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return simulator.getLaunchedSimulationCount() == 0;
}

// Region ids along every kept trajectory; each region must be one of the
// simulation's own in-force regions, or the vacuum record.
std::vector<int> keptRegionIds(simulation_& simulation) {
  std::vector<int> ids;
  const quivex_sample& sample = simulation.data().inForceSample();
  simulation.forEachScanPoint([&](scan_point& point) {
    for (const electron_trajectory* trajectory : point.keptTrajectories)
      for (const trajectory_collision* c : trajectory->collisions) {
        EXPECT_TRUE(c->region == vacuumRegion() || c->region == sample.findRegion(c->region->regionId));
        ids.push_back(c->region->regionId);
      }
  });
  return ids;
}

TEST_P(ExecuterRangeTest, CopiesOfASimulationReadWithResultsKeepThemAndRun) {
  const bool swap = GetParam();
  quivex_simulator simulator(&ui_, swap);
  SimulatorFactory<quivex_simulator> factory(simulator);
  quivex_simulator_rw files(factory);
  const std::string saved = dir_.file("run.qvx");
  {
    simulation_* simulation = simulator.newSimulation();
    prepareRun(simulator, *simulation);
    ASSERT_TRUE(runToTheEnd(simulator, *simulation));
    files.save({simulation}, saved, "qvx");
    simulator.deleteSimulation(simulation);
  }

  // What LOAD does: the simulations read go to the simulator's list and the entries.
  QuivexScriptParser parser(std::make_unique<QuivexScriptExecuter>(&simulator), consoleScriptNameTables(),
                            std::cout, std::cerr);
  auto& executer = static_cast<QuivexScriptExecuter&>(parser.executer());
  std::vector<simulation_*> loaded;
  files.open(saved, ".qvx", loaded);
  ASSERT_EQ(loaded.size(), 1u);
  simulator.simulations.push_back(loaded[0]);
  executer.entries().emplace_back(loaded[0], saved);
  const std::vector<int> loadedIds = keptRegionIds(*loaded[0]);
  ASSERT_FALSE(loadedIds.empty());
  const int32_t done = loaded[0]->data().getScanPointsDone();

  ASSERT_TRUE(parser.parse("RANGE ENERGY 3 4 1 && RANGE Trajectories_Number 10 20 10;"));
  ASSERT_EQ(executer.entries().size(), 2u);
  ASSERT_EQ(simulator.simulations.size(), 2u);
  std::vector<simulation_*> copies(simulator.simulations.begin(), simulator.simulations.end());
  for (std::size_t i = 0; i < copies.size(); ++i) {
    SCOPED_TRACE(i);
    simulation_& copy = *copies[i];
    EXPECT_EQ(executer.entries()[i].simulation, &copy);
    EXPECT_EQ(copy.getState(), SimulationFinished);
    EXPECT_EQ(copy.getFileName(), saved);
    EXPECT_EQ(copy.data().getScanPointsDone(), done);
    EXPECT_EQ(copy.data().inForceOptions().microscope.beamEnergy, 3.0 + i);
    EXPECT_EQ(copy.data().inForceOptions().microscope.electronCount, 10 * int(i + 1));
    EXPECT_EQ(keptRegionIds(copy), loadedIds);
  }

  // Saved with results before any new run: the trajectories are written from the
  // copies' own regions, the loaded simulation being gone.
  const std::string copiesPath = dir_.file("copies.qvx");
  files.save(copies, copiesPath, "qvx");
  std::vector<simulation_*> reread;
  files.open(copiesPath, ".qvx", reread);
  ASSERT_EQ(reread.size(), 2u);
  for (simulation_* simulation : reread) {
    EXPECT_EQ(keptRegionIds(*simulation), loadedIds);
    simulator.deleteSimulation(simulation);
  }

  // SIM of every copy.
  for (simulation_* copy : copies) {
    ASSERT_TRUE(runToTheEnd(simulator, *copy));
    EXPECT_EQ(copy->getState(), SimulationFinished);
    EXPECT_EQ(copy->data().getScanPointsDone(), 2);
    EXPECT_FALSE(keptRegionIds(*copy).empty());
  }
}

// Each run generates its sample's triangles, a copy ranged in its divisions millions of
// them: SIM DELETE frees them with the results (every copy kept its mesh, and memory
// grew copy after copy), and the next run of the copy generates them again.
TEST_P(ExecuterRangeTest, SimDeleteFreesTheTrianglesItsRunGenerated) {
  quivex_simulator simulator(&ui_, GetParam());
  simulation_* simulation = simulator.newSimulation();
  simulator.simulations.push_back(simulation);
  auto* sphere = new Sphere();
  sphere->radius = 20;
  sphere->translation = Vector3(0, 0, -25);
  sphere->divisionsPhi = 4;
  simulation->data().definedSample().addObject(sphere);
  prepareRun(simulator, *simulation);
  for (auto& entry : simulation->data().definedSample().regions) entry.second->setComposition("C");
  simulation->applyDefinedSettings();
  QuivexScriptParser parser(std::make_unique<QuivexScriptExecuter>(&simulator), consoleScriptNameTables(),
                            std::cout, std::cerr);
  auto& executer = static_cast<QuivexScriptExecuter&>(parser.executer());
  executer.entries().emplace_back(simulation, dir_.file("sphere.sim"));

  const auto trianglesOfEachCopy = [&executer] {
    std::vector<std::size_t> counts;
    for (const SimulationEntry& entry : executer.entries())
      counts.push_back(entry.simulation->data().inForceSample().tree->triangleCount());
    return counts;
  };
  ASSERT_TRUE(parser.parse("RANGE_SAMPLE DIVTHETA Sphere_0 40 80 40; SIM DELETE \"" + dir_.file("d_") +
                           "$(ranged_value1).qvx\";"));
  EXPECT_EQ(trianglesOfEachCopy(), (std::vector<std::size_t>{0, 0}));
  ASSERT_TRUE(parser.parse("SIM \"" + dir_.file("k_") + "$(ranged_value1).qvx\";"));
  const std::vector<std::size_t> generated = trianglesOfEachCopy();
  ASSERT_EQ(generated.size(), 2u);
  // The sphere's 8 x DIVTHETA x (2 x DIVPHI - 1) triangles come back with each run.
  EXPECT_EQ(generated[1] - generated[0], 8u * 40 * (2 * 4 - 1));
  for (const char* name : {"d_40.qvx", "d_80.qvx", "k_40.qvx", "k_80.qvx"})
    EXPECT_TRUE(fs::exists(dir_.file(name))) << name;
}

INSTANTIATE_TEST_SUITE_P(BothWaysOfKeepingScanPoints, ExecuterRangeTest, ::testing::Bool());

}  // namespace
