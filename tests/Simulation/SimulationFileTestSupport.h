/*
 * Builds simulations for reader and writer tests without running them. CountingFactory wraps a
 * HandleSimulationFactory and keeps live, the number of simulations made minus those deleted.
 * richSimulation sets the defined sample, options and positions, applies them, and prepares the
 * totals as a run would. It then adds one richPoint per in-force position and marks the simulation
 * finished. definedSimulation stops before applying anything. graph and trajectory build the
 * pieces a point holds, and each returns a new object for its caller to own.
 */
#pragma once
// Simulations for the file reader and writer tests: a factory that counts what it
// made and deleted, and a finished simulation with results of every kind, filled
// directly so that no run is needed.

#include <memory>
#include <sstream>
#include <string>

#include "Options/simulation_options.h"
#include "Results/simulation_results.h"
#include "SampleObjects/Box.h"
#include "SampleObjects/Cylindre.h"
#include "SampleObjects/Sphere.h"
#include "SampleObjects/TruncatedPyramid.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/SwapHolder.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "support/ScanPointTestSupport.h"

namespace simfile {

class CountingFactory : public SimulationFactory {
 public:
  // Points kept in a plain vector, or swapped through a manager serving swapFolder.
  explicit CountingFactory(const std::string& swapFolder = std::string()) {
    // With an empty folder no holder is made, and a null holder is passed on.
    if (!swapFolder.empty()) holder_ = std::make_unique<SwapHolder>(swapFolder);
    // inner_ is declared after creator_ and holder_, so it is destroyed before them while it still
    // holds their addresses.
    inner_ = std::make_unique<HandleSimulationFactory>(holder_.get(), &creator_);
  }
  simulation_* newSimulation() override {
    ++live;
    return inner_->newSimulation();
  }
  void deleteSimulation(simulation_* simulation) override {
    --live;
    inner_->deleteSimulation(simulation);
  }
  int live = 0;

 private:
  sptest::PlainItemCreator creator_;
  std::unique_ptr<SwapHolder> holder_;
  std::unique_ptr<HandleSimulationFactory> inner_;
};

// Options with every distribution, the energy grid, the detector and the sensor on.
inline simulation_options richOptions() {
  simulation_options options = sptest::cartesianGrid(2, 2, 2, 5.0, {-5, -5, 0});
  OptionsDistributions& d = options.distributions;
  // Each of the five ranges gets 5 divisions, the same length as the graphs richPoint puts in its
  // results.
  for (DistributionRange* range : {&d.maximumDepth, &d.backscatteredEnergy, &d.transmittedEnergy,
                                   &d.backscatteredRadius, &d.backscatteredAngle}) {
    range->enabled = 1;
    range->divisions = 5;
  }
  d.energyByPositionEnabled = 1;
  options.adf.enabled = 1;
  options.adf.keepAngles = 1;
  options.adf.maxKeptAngles = 4;
  options.advBackSet.useSensor = 1;
  options.microscope.beamEnergy = 15.0;
  options.microscope.electronCount = 200;
  return options;
}

// Several object kinds (only a box when small), regions generated, compositions set.
inline void richSample(quivex_sample& sample, bool small = false) {
  sample.addObject(new Box());
  // A small sample stops after its box, so its regions get no composition.
  if (small) {
    sample.generateRegions();
    return;
  }
  auto* sphere = new Sphere();
  sphere->translation = Vector3(20, 0, 30);
  sphere->divisionsTheta = 3;
  sample.addObject(sphere);
  auto* cylinder = new Cylindre();
  cylinder->translation = Vector3(-25, 0, 10);
  sample.addObject(cylinder);
  auto* pyramid = new TruncatedPyramid();
  pyramid->translation = Vector3(0, 40, 0);
  sample.addObject(pyramid);
  sample.generateRegions();
  // Only regions with non-negative ids get a composition: odd ids get Si and even ids get SiO2, so
  // region 1 is Si and region 2 is SiO2.
  for (auto& entry : sample.regions)
    if (entry.first >= 0) entry.second->setComposition(entry.first % 2 ? "Si" : "SiO2");
}

inline GraphData* graph(const char* title, unsigned n, double scale) {
  auto* g = new GraphData(n, 0, 0, title, "x", "Hits (Normalized)", 0.0, 10.0);
  // Entry i holds scale x (i + 1); with scale 3 and n 5 that gives 3, 6, 9, 12, 15.
  for (unsigned i = 0; i < n; ++i) g->at(i) = scale * (i + 1);
  return g;
}

inline electron_trajectory* trajectory(const Region_Info* region, double depth) {
  auto* t = new electron_trajectory();
  t->flags = TrajectoryBackscattered | TrajectoryDisplayed;
  t->u = 0.5;
  // Two collisions: one at z = -1 in vacuum with energy 15.1, and one at the given depth in region
  // with energy 15 - depth / 10. For example, depth 12.5 gives 13.75.
  for (double z : {-1.0, depth}) {
    auto* c = new trajectory_collision();
    c->z = z;
    c->energy = 15 - z / 10;
    c->region = z < 0 ? simulation_data::vacuum() : region;
    t->collisions.push_back(c);
  }
  return t;
}

// One finished scan point at p with results of every kind.
inline scan_point* richPoint(simulation_data& data, const ScanPosition& p, int index) {
  auto* point = new scan_point(p[0], p[1], p[2], &data);
  const simulation_options& options = data.inForceOptions();
  point->energy = 15;
  point->depthExtent = 1200 + index;
  point->radialExtent = 600;
  point->electronsDone = 200;
  point->state = ScanPointDone;
  point->hasResults = true;
  scan_point_results& r = point->results;
  r.backscatteredCoefficient = 0.1 + index;
  r.backscatteredCoefficientWithSensor = 0.2;
  r.secondaryYield = 0.3;
  r.transmittedCoefficient = 0.4;
  r.detectedTransmittedCoefficient = 0.5;
  r.backscatteredCount = 20;
  r.sensorSignal = 1.25;
  r.secondaryCount = 60;
  r.maxEnergyDensity = 3.5;
  r.adfDetector.transmittedCount = 80;
  r.adfDetector.detectedCount = 5;
  r.adfDetector.keptAngles = {0.1, 0.2, 0.3};
  r.adfDetector.histogram = {1, 0, 2, 0};
  r.regionDeposits[1] = RegionDeposit{1, 5.0, 0.025};
  r.regionDeposits[2] = RegionDeposit{2, 3.0, 0.015};
  r.zMax.reset(graph("Z Max", 5, 1));
  r.zMaxBackscattered.reset(graph("Z Max Backscattered", 5, 2));
  r.backscatteredEnergy.reset(graph("Backscattered Energy", 5, 3));
  r.transmittedEnergy.reset(graph("Transmitted Energy", 5, 4));
  r.surfaceRadius.reset(graph("Surface Radius of BE", 5, 5));
  r.surfaceRadiusEnergy.reset(graph("Energy of Surface Radius of BE", 5, 6));
  r.backscatteredAngle.reset(graph("Backscattered Angle", 5, 7));
  r.detectedBackscatteredAngle.reset(graph("Detected Backscattered Angle", 5, 8));
  // Both matrices are sized from the in-force options and the point's position, then filled over
  // the energy matrix's cell count.
  r.energyMatrix.reset(new EnergyMatrix(options, p[0], p[1], p[2]));
  r.diffusedEnergyMatrix.reset(new DiffusedEnergyMatrix(options, p[0], p[1], p[2]));
  for (size_t c = 0; c < r.energyMatrix->voxels.values.size(); ++c) {
    r.energyMatrix->voxels.values[c] = 1.5 * c + index;
    r.diffusedEnergyMatrix->voxels.values[c] = 0.5 * c;
  }
  const quivex_sample& sample = data.inForceSample();
  // The region with the highest key, or null when the sample has none.
  const Region_Info* region = sample.regions.empty() ? nullptr : sample.regions.rbegin()->second.get();
  point->keptTrajectories.push_back(trajectory(region, 12.5));
  point->keptTrajectories.push_back(trajectory(region, 30.0 + index));
  return point;
}

// A simulation as a finished run leaves it: defined and in-force copies equal,
// results of every kind, kept trajectories, state finished.
inline simulation_* richSimulation(SimulationFactory& factory, int points = 2, bool smallSample = false) {
  simulation_* simulation = factory.newSimulation();
  simulation_data& data = simulation->data();
  richSample(data.definedSample(), smallSample);
  data.definedOptions() = richOptions();
  for (int i = 0; i < points; ++i) data.definedPositions.push_back({10.0 * i, -2.0 * i, 0.0});
  simulation->applyDefinedSettings();
  // As the preparation of a run leaves them.
  data.inForceSample().computeRegionParameters(data.inForceOptions().physicModel);
  data.beamEnergy = 15.0;
  data.maximumElectronRange = 812.5;
  // prepare creates the total energy matrix that the loop below fills.
  data.results().prepare(data.inForceOptions());
  for (size_t c = 0; c < data.results().totalEnergyMatrix->voxels.values.size(); ++c)
    data.results().totalEnergyMatrix->voxels.values[c] = 2.0 * c;
  int index = 0;
  for (const ScanPosition& p : data.inForcePositions) {
    simulation->addScanPoint(richPoint(data, p, index++));
  }
  // The done count is set to the number of points just added.
  data.setScanPointsDone(index);
  simulation->setState(SimulationFinished);
  return simulation;
}

// A simulation that never ran, with a sample, options and positions defined.
inline simulation_* definedSimulation(SimulationFactory& factory, double firstX = 0.0, bool smallSample = false) {
  // applyDefinedSettings is never called, so only the defined copies are set, with three
  // positions.
  simulation_* simulation = factory.newSimulation();
  simulation_data& data = simulation->data();
  richSample(data.definedSample(), smallSample);
  data.definedOptions() = richOptions();
  data.definedPositions = {{firstX, 0.0, 0.0}, {firstX + 4.0, 1.0, 0.0}, {firstX, 8.0, 2.0}};
  return simulation;
}

}  // namespace simfile
