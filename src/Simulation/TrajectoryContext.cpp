/*
 * Prepares the per-thread state that electron transport reads and starts primary electrons from
 * it. configure copies the run's options and sample into the context, makes a seeded random
 * generator, sizes per-element scratch for the largest region, and finds, for each region, the
 * energy below which the loss model would stall electrons. energyFloor later looks those floors up
 * by region. computeNumberOfElectrons draws how many electrons one scan point emits under the
 * chosen noise. emitPrimaryElectron places one primary electron on the beam's start plane, in
 * vacuum, with its direction and energy.
 */
#include "Simulation/TrajectoryContext.h"

#include <algorithm>
#include <boost/math/distributions/poisson.hpp>
#include <cassert>
#include <cmath>
#include <functional>

#include "Models/BeamSource.h"
#include "Models/PhysicsData.h"
#include "Models/RandomNumberGenerator.h"
#include "Options/OptionsRuntime.h"
#include "Options/simulation_options.h"
#include "Platform/Platform.h"
#include "Results/electron_trajectory.h"
#include "Sample/quivex_sample.h"
#include "Simulation/ElectronTransport.h"
#include "Base/Utilities.h"

// vacuum is set here rather than in configure, so emitPrimaryElectron can use it on a context that
// was never configured.
TrajectoryContext::TrajectoryContext() : vacuum(vacuumRegion()) {}

TrajectoryContext::~TrajectoryContext() = default;

void TrajectoryContext::OwnedGenerator::reset(IRandomNumberGenerator* generator) {
  owned_.reset(generator);
  // Only the plain Press generator: a buffered one draws through its own buffer.
  auto* press = dynamic_cast<RandomNumberGenerator<RandomPress1986>*>(generator);
  // A null generator leaves press_ null too, since dynamic_cast of a null pointer yields null.
  press_ = press ? &press->algorithm() : nullptr;
}

void TrajectoryContext::configure(const OptionsRuntime& runtime, const simulation_options& options,
                                  const quivex_sample& sample) {
  // Uses the process-wide physics data; the other overload takes any data, for instance in tests.
  configure(runtime, options, sample, PhysicsData::instance());
}

void TrajectoryContext::configure(const OptionsRuntime& runtime, const simulation_options& options,
                                  const quivex_sample& sample, const PhysicsData& data) {
  const OptionsPhysicModel& physics = options.physicModel;
  const OptionsMicroscope& microscope = options.microscope;
  trajectoriesToKeep = runtime.displayedTrajectories;
  trajectoryKeepingMode = runtime.keepTrajectoriesMode;
  conserveDataPerScanPoint = microscope.keepPointDistributions;
  // The count starts again from zero at every configure, so it covers only the run just
  // configured.
  secondaryElectronsCreated = 0;
  maxSecondaryOrder = physics.maxSecondaryOrder;
  generateSecondaryElectrons = microscope.generateSecondaryElectrons;
  minimumElectronEnergy = physics.minimumElectronEnergy;
  minimumElectronEnergyWithSecondaries = physics.minimumElectronEnergyMonsel;
  minimumSecondaryEnergy = physics.minimumSecondaryEnergy;
  beamRadius = microscope.beamRadius;
  beamSemiAngle = microscope.beamSemiAngle;
  beamDistribution = microscope.beamDistribution;
  tree = sample.tree.get();
  totalCrossSectionModel = elasticModelOf(physics.totalCrossSectionModel);
  partialCrossSectionModel = elasticModelOf(physics.partialCrossSectionModel);
  xrayIonisationModel = physics.xrayIonisationModel;
  generator = createRandomNumberGenerator(physics.randomNumberGenerator, Platform::threadSeed());
  assert(generator && "generator types outside 0..3 are refused before a run");
  energyLossModel = lossModelOf(physics.energyLossModel);
  residualEnergyLoss = physics.residualEnergyLoss;
  directionCosineModel = directionModelOf(physics.directionCosineModel);
  physicsData = &data;

  // Scratch is sized once for the region with the most elements.
  size_t largest = 0;
  for (const auto& entry : sample.regions) largest = std::max(largest, entry.second->elements.size());
  reserveElementScratch(largest);

  // Where the loss model stops slowing electrons down (dE/dS >= 0 below some energy,
  // e.g. under the k factor's model) they would creep towards that energy for ever:
  // the region's minimum energy is raised just above it, found once here.
  energyFloors.clear();
  for (const auto& entry : sample.regions) {
    const Region_Info* region = entry.second.get();
    const double stall = findStallEnergy(energyLossModel, *region, residualEnergyLoss);
    // Only regions with a positive stall energy get an entry; the floor sits a margin of
    // kStallMargin above that energy.
    if (stall > 0.0) energyFloors.push_back({region, stall * (1.0 + kStallMargin)});
  }
  // Entries are sorted by region address through std::less, which orders unrelated pointers
  // totally, so energyFloor can binary-search with the same comparator.
  std::sort(energyFloors.begin(), energyFloors.end(), [](const RegionEnergyFloor& a, const RegionEnergyFloor& b) {
    return std::less<const Region_Info*>()(a.region, b.region);
  });
}

double TrajectoryContext::energyFloor(const Region_Info& region) const {
  const auto found = std::lower_bound(
      energyFloors.begin(), energyFloors.end(), &region,
      [](const RegionEnergyFloor& a, const Region_Info* b) { return std::less<const Region_Info*>()(a.region, b); });
  // lower_bound gives the next larger region when this one has no entry, hence the equality test;
  // a region without an entry has floor 0.0.
  return found != energyFloors.end() && found->region == &region ? found->energy : 0.0;
}

void TrajectoryContext::growElementScratch(size_t n) {
  // Scratch only grows and is never shrunk; new cross-section slots start at 0.0.
  if (elasticCrossSections.size() < n) elasticCrossSections.resize(n, 0.0);
  if (elasticBrackets.size() < n) elasticBrackets.resize(n);
}

int computeNumberOfElectrons(const simulation_options& options, TrajectoryContext& context) {
  const OptionsMicroscope& microscope = options.microscope;
  const int n = microscope.electronCount;
  double count = n;
  switch (microscope.noiseKind) {
    case NoiseShot: {
      // A mean of 0 or less has no distribution: nothing to emit, and no draw.
      if (n <= 0) return 0;
      const boost::math::poisson_distribution<> poisson(n);
      const double r = context.random().next();
      // Shot noise takes one random number and percentage noise takes two, so the kind of noise
      // decides how far the generator's stream moves per point.
      count = roundHalfUp(boost::math::quantile(poisson, r));
      break;
    }
    case NoisePercentage: {
      const double r1 = context.random().next();
      const double r2 = context.random().next();
      const double sign = r2 > 0.5 ? -1.0 : 1.0;
      // Example: n 1000, noisePercentage 5, r1 0.4 and r2 0.7 give sign -1, so the offset is -0.4
      // * 0.05 * 1000 = -20 and the count is 980.
      count = n + roundHalfUp(sign * r1 * microscope.noisePercentage / 100.0 * n);
      break;
    }
    default:
      break;
  }
  // Any negative result, including a negative electronCount with no noise, becomes 0.
  return count < 0.0 ? 0 : static_cast<int>(count);
}

namespace {

// 2 nm inside the root cell's top, but no further above the sample's top and the scan
// point than kFarthestBeamStart: an object far away makes the cell huge, and should
// change neither where the beam meets the sample nor how far it flies to get there.
double beamStartPlane(const OctTree& tree, double scanZ) {
  const OctTreeNode& root = tree.root();
  // Smaller z is higher here: the top of the cell is centre.z - size / 2. Example: centre 0 and
  // size 1000 give an in-cell plane at -498.
  const double inCell = root.centre.z - root.size / 2.0 + 2.0;
  const double nearest = std::min(tree.boundsMin().z, scanZ) - TrajectoryContext::kFarthestBeamStart;
  // max keeps whichever plane lies closer to the sample.
  return std::max(inCell, nearest);
}

}  // namespace

void initPrimaryElectron(TrajectoryContext& context, const Vector3& scanPosition, trajectory_collision& point,
                         electron_trajectory& electron) {
  BeamSourceRandomizeDirection source(context.beamDistribution, context.tree->root().size, context.random());
  source.setStartPlaneZ(beamStartPlane(*context.tree, scanPosition.z));
  const Vector3 start =
      source.startPoint(context.beamRadius, context.beamSemiAngle, scanPosition.x, scanPosition.y, scanPosition.z);
  const Vector3 direction =
      source.startDirection(context.beamRadius, context.beamSemiAngle, scanPosition.x, scanPosition.y, scanPosition.z);
  point.x = start.x;
  point.y = start.y;
  point.z = start.z;
  electron.u = direction.x;
  electron.v = direction.y;
  electron.w = direction.z;
}

void emitPrimaryElectron(const Vector3& scanPosition, double energy, electron_trajectory& electron,
                         TrajectoryContext& context) {
  electron.flags = 0;
  // An electron that already has collisions reuses its last one instead of adding another.
  if (electron.collisions.empty()) electron.collisions.push_back(new trajectory_collision());
  trajectory_collision& point = *electron.collisions.back();
  initPrimaryElectron(context, scanPosition, point, electron);
  point.energy = energy;
  // The first segment is the fixed vacuum length, and the region is vacuum, because the start
  // plane lies above the sample.
  point.segmentLength = TrajectoryContext::kVacuumSegmentLength;
  point.region = context.vacuum;
}
