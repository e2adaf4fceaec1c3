// What a run will keep, estimated from the settings before it, against what its
// results hold after it as the copy estimate counts them: the figure a RANGE
// command refuses by must not be far from what the runs then take.

#include "Simulation/SimulationMemory.h"

#include "Options/OptionsRuntime.h"
#include "SimulatorTestSupport.h"

using namespace simtest;

// The sizes follow from the settings; a kept trajectory's points are estimated, and
// about as many as a 20 keV electron in carbon makes.
TEST_F(Simulator, ARunKeepsAboutWhatItsEstimateSaidBeforeIt) {
  const struct {
    const char* name;
    int32_t perPoint;
    int32_t byPosition;
    int32_t keepMode;
    double energy;
    double tolerance;
  } cases[] = {
      {"the simulation's matrices only", 0, 0, KeepNone, 2, 0.05},
      {"point matrices released after each point", 0, 1, KeepNone, 2, 0.05},
      {"point distributions kept", 1, 0, KeepNone, 2, 0.05},
      {"point matrices and distributions kept", 1, 1, KeepNone, 2, 0.05},
      {"every trajectory kept", 0, 0, KeepAll, 20, 0.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quivex_simulator simulator(&ui, false);
    simulator.setMaxNbOfThread(2);
    simulator.runtimeOptions().keepTrajectoriesMode = c.keepMode;
    SimulationPtr simulation = newSimulation(simulator);
    prepareRun(*simulation, line(4), 50);
    simulation_options& options = simulation->data().definedOptions();
    options.microscope.beamEnergy = c.energy;
    for (int32_t& n : options.distributions.cartesianDivisions) n = 40;
    options.distributions.energyByPositionEnabled = c.byPosition;
    options.microscope.keepPointDistributions = c.perPoint;
    simulation->applyDefinedSettings();

    const RunMemoryEstimate estimate = estimateRunBytes(*simulation, simulator.runtimeOptions(), false);
    const double before = static_cast<double>(estimateCopyBytes(*simulation));
    ASSERT_EQ(simulator.runSimulation(simulation.get()).code, ErrorNone);
    ASSERT_TRUE(leavesTheLauncher(simulator));
    const double kept = static_cast<double>(estimateCopyBytes(*simulation)) - before;
    EXPECT_NEAR(estimate.kept, kept, c.tolerance * kept);
    // Two threads each hold a point's distributions, and its matrices when it makes them.
    const double pointMatrices = c.byPosition ? 2.0 * 8.0 * 40 * 40 * 40 : 0.0;
    EXPECT_GE(estimate.working, 2 * pointMatrices);
    EXPECT_LT(estimate.working, 2 * pointMatrices + 2 * 200000.0);
  }
}
