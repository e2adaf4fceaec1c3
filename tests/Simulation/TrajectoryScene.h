#pragma once
// Small samples for the transport tests: regions made from formulas, triangles put
// straight into the sample's oct-tree, the physical data of the built program
// folder, and a context configured for one thread with a fixed seed.

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Models/PhysicsData.h"
#include "Models/RandomNumberGenerator.h"
#include "Options/OptionsRuntime.h"
#include "Options/simulation_options.h"
#include "Platform/Platform.h"
#include "Results/electron_trajectory.h"
#include "Sample/TestScenes.h"
#include "Sample/quivex_sample.h"
#include "Simulation/ElectronTransport.h"
#include "Simulation/IDepositedEnergySink.h"
#include "Simulation/TrajectoryContext.h"

namespace trajtest {

inline std::string mottFolder() { return std::string(QUIVEX_TEST_PROGRAM_DIR) + "/Tabulated/MottCzyzewski90"; }

// The physical data beside the built programs, shared by every test of the process.
inline PhysicsData& physicsData() {
  static PhysicsData& data = []() -> PhysicsData& {
    static PhysicsData built(QUIVEX_TEST_PROGRAM_DIR);
    built.getMottDatabase().setFolder(mottFolder());
    return built;
  }();
  return data;
}

struct DepositTally final : IDepositedEnergySink {
  // Steps come by the hundred in one region: the last region's entry is kept (a
  // map's entries never move), so most deposits skip the look-up.
  void addDepositedEnergy(int32_t regionId, double energy) override {
    if (!lastEntry || regionId != lastRegion) moveTo(regionId);
    *lastEntry += energy;
  }
  double total() const {
    double sum = 0.0;
    for (const auto& entry : byRegion) sum += entry.second;
    return sum;
  }
  std::map<int32_t, double> byRegion;

 private:
  // Apart, so that the usual deposit saves no registers for the map's code.
  __attribute__((noinline)) void moveTo(int32_t regionId) {
    lastEntry = &byRegion[regionId];
    lastRegion = regionId;
  }

  double* lastEntry = nullptr;
  int32_t lastRegion = 0;
};

// A draw counter around a real generator.
class CountingGenerator final : public IRandomNumberGenerator {
 public:
  explicit CountingGenerator(int seed) : inner_(createRandomNumberGenerator(RandomBoostMt19937, seed)) {}
  void seed(int seed) override { inner_->seed(seed); }
  double next() override {
    ++draws;
    return inner_->next();
  }
  int algorithmId() const override { return inner_->algorithmId(); }
  IRandomNumberGenerator& source() override { return *this; }
  long draws = 0;

 private:
  std::unique_ptr<IRandomNumberGenerator> inner_;
};

class Scene {
 public:
  Scene() {
    options.physicModel.totalCrossSectionModel = CrossSectionRutherford;
    options.physicModel.partialCrossSectionModel = CrossSectionRutherford;
    options.physicModel.randomNumberGenerator = RandomBoostMt19937;
    options.physicModel.energyLossModel = EnergyLossJoyLuo;
    options.physicModel.directionCosineModel = DirectionCosineLowney;
    options.physicModel.minimumElectronEnergy = 0.05;
    options.physicModel.minimumElectronEnergyMonsel = -1.0;
    options.physicModel.minimumSecondaryEnergy = -1.0;
    options.physicModel.maxSecondaryOrder = 1;
    options.microscope.generateSecondaryElectrons = 0;
  }

  // A region of this id; an empty formula leaves it without elements.
  Region_Info& region(int32_t id, const std::string& formula) {
    auto* r = new Region_Info();
    r->regionId = id;
    r->name = "R" + std::to_string(id);
    if (!formula.empty()) r->setComposition(formula);
    sample.regions[id].reset(r);
    return *r;
  }

  // Builds the tree over the triangles (sized as the sample sizes it, or as given)
  // and prepares the regions and triangles for transport.
  void build(const std::vector<CTriangle>& triangles, double rootSize = 0.0) {
    const double size = rootSize > 0.0 ? rootSize : 21.0 * scenes::largestCoordinate(triangles);
    sample.tree->build(size, triangles);
    sample.computeRegionParameters(options.physicModel);
    for (auto& entry : sample.regions) {
      Region_Info& r = *entry.second;
      if (r.elements.empty()) continue;
      if (r.workFunction > 0.0) r.computeMollerInit(physicsData().getElementEnergyTable());
      for (const ElementPtr& e : r.elements)
        if (options.physicModel.totalCrossSectionModel == CrossSectionMottInterpolation)
          physicsData().getMottDatabase().loadElement(static_cast<int>(e->atomicNumber), *e);
    }
  }

  // Configures the context from the options with a fixed seed.
  TrajectoryContext& configure(int32_t seed = 12345) {
    Platform::setSeedOverride(seed);
    context = std::make_unique<TrajectoryContext>();
    context->configure(runtime, options, sample, physicsData());
    Platform::setSeedOverride(std::nullopt);
    return *context;
  }

  // A primary electron in vacuum at p flying along (u, v, w) with energy E.
  static std::unique_ptr<electron_trajectory> electronAt(const Vector3& p, const Vector3& direction, double energy) {
    auto electron = std::make_unique<electron_trajectory>();
    auto* point = new trajectory_collision();
    point->x = p.x;
    point->y = p.y;
    point->z = p.z;
    point->energy = energy;
    point->region = vacuumRegion();
    point->segmentLength = TrajectoryContext::kVacuumSegmentLength;
    electron->collisions.push_back(point);
    electron->u = direction.x;
    electron->v = direction.y;
    electron->w = direction.z;
    return electron;
  }

  quivex_sample sample;
  simulation_options options;
  OptionsRuntime runtime;
  std::unique_ptr<TrajectoryContext> context;
};

// Bulk material under the plane z = 0 (regions 1 inside, 2 vacuum outside). A
// plasmon energy and work function (keV) above 0 are set before the region's
// parameters are prepared, as the work function enters them.
inline void buildBulk(Scene& scene, const std::string& formula, double half = 20000.0, int divisions = 1,
                      double plasmonEnergy = 0.0, double workFunction = 0.0) {
  Region_Info& material = scene.region(1, formula);
  material.plasmonEnergy = plasmonEnergy;
  material.workFunction = workFunction;
  scene.region(2, "");
  std::vector<CTriangle> list;
  scenes::addSubstrate(list, half, divisions);
  scene.build(list);
}

}  // namespace trajtest
