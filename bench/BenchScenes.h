#pragma once
// What the engine benchmarks share: scenes configured with the default physical
// models, the followers of one primary electron (with its secondaries) and of its
// energy deposit, and the counters every benchmark reports.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "Models/RandomNumberAlgoPress.h"
#include "Results/EnergyMatrix.h"
#include "Results/EnergyMatrixCalculator.h"
#include "Simulation/TrajectoryScene.h"

namespace benchscene {

// What a run books besides the trajectory itself.
enum Extras : int { ExtrasNone = 0, ExtrasSecondaries = 1, ExtrasEnergyMatrix = 2 };

// Generations of secondaries followed by BM_Bulk, kept at two so its rows compare with
// earlier figures; BM_BulkSecondaries follows the default ten.
constexpr int32_t kSecondaryOrder = 2;

// The default physical models of a new simulation (cross sections, loss model,
// direction cosines and the Press generator), secondaries as asked.
inline void useDefaultModels(trajtest::Scene& scene, bool secondaries) {
  scene.options.physicModel.reset();
  scene.options.physicModel.maxSecondaryOrder = kSecondaryOrder;
  scene.options.microscope.generateSecondaryElectrons = secondaries ? 1 : 0;
}

// The set of models the program proposes with secondary electrons: Joy-Luo loss
// with Lowney's correction, Browning cross sections, Lowney direction cosines and
// the default ionisation potential; the default ten generations of secondaries.
inline void useMonselModels(trajtest::Scene& scene) {
  scene.options.physicModel.reset();
  scene.options.physicModel.energyLossModel = EnergyLossJoyLuoLowney;
  scene.options.physicModel.totalCrossSectionModel = CrossSectionMottBrowning;
  scene.options.physicModel.partialCrossSectionModel = CrossSectionMottBrowning;
  scene.options.physicModel.directionCosineModel = DirectionCosineLowney;
  scene.options.physicModel.ionisationPotentialModel = IonisationPotentialJoyLuo;
  scene.options.microscope.generateSecondaryElectrons = 1;
}

// Plasmon energy and work function (keV) of the materials the benchmarks use, as
// the secondary-electron table beside the program lists them, and the Moller
// factor the region then needs.
inline void setSecondaryData(Region_Info& region, double plasmon, double work) {
  region.plasmonEnergy = plasmon;
  region.workFunction = work;
  region.computeMollerInit(trajtest::physicsData().getElementEnergyTable());
}

// Below this energy (keV) an electron leaving through the top counts as a secondary
// electron: the default minimum energy without secondaries.
constexpr double kSecondaryExitEnergy = 0.05;

// Per-run tallies turned into the reported counters.
struct Tally {
  int64_t primaries = 0;
  int64_t electrons = 0;  // primaries and secondaries followed
  int64_t elasticEvents = 0;
  int64_t points = 0;
  int64_t backscattered = 0;
  int64_t secondaryYield = 0;  // left through the top below 50 eV, as a scan point counts them

  void count(const electron_trajectory& electron) {
    ++electrons;
    if ((electron.flags & TrajectoryBackscattered) && electron.collisions.back()->energy < kSecondaryExitEnergy)
      ++secondaryYield;
    points += static_cast<int64_t>(electron.collisions.size());
    // A full flight drawn as elastic ends at an Atom point.
    for (const trajectory_collision* c : electron.collisions)
      if (c->type == CollisionKind::Atom) ++elasticEvents;
  }

  void report(benchmark::State& state) const {
    const double n = static_cast<double>(primaries);
    state.SetItemsProcessed(primaries);
    state.counters["e/s/thread"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
    state.counters["ns/elastic"] = benchmark::Counter(static_cast<double>(elasticEvents) * 1e-9,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["elastic/e"] = static_cast<double>(elasticEvents) / n;
    state.counters["points/e"] = static_cast<double>(points) / n;
    state.counters["followed/e"] = static_cast<double>(electrons) / n;
    state.counters["eta"] = static_cast<double>(backscattered) / n;
    if (secondaryYield > 0) state.counters["delta"] = static_cast<double>(secondaryYield) / n;
  }
};

// Follows one primary and every secondary it leads to, books the primary's energy
// into the matrix when there is one (as a scan point does: secondaries reach only
// the region deposits), and counts them.
class Follower {
 public:
  Follower(TrajectoryContext& context, bool secondaries, EnergyMatrix* matrix)
      : context_(context), secondaries_(secondaries) {
    if (matrix) calculator_ = std::make_unique<EnergyMatrixCalculator>(*matrix);
  }

  void run(const Vector3& start, double energy, Tally& tally) {
    auto electron = trajtest::Scene::electronAt(start, Vector3(0, 0, 1), energy);
    pending_.clear();
    runTrajectory(context_, &deposits_, *electron, secondaries_ ? &pending_ : nullptr);
    ++tally.primaries;
    if (electron->flags & TrajectoryBackscattered) ++tally.backscattered;
    tally.count(*electron);
    if (calculator_) calculator_->depositTrajectory(*electron);
    for (size_t i = 0; i < pending_.size(); ++i) {
      runTrajectory(context_, &deposits_, *pending_[i], &pending_);
      tally.count(*pending_[i]);
    }
  }

 private:
  TrajectoryContext& context_;
  bool secondaries_;
  std::unique_ptr<EnergyMatrixCalculator> calculator_;
  PendingSecondaries pending_;
  trajtest::DepositTally deposits_;
};

// A context for the scene with its Press table rebuilt from a fixed seed, so every
// benchmark draws the same sequence whatever ran before it.
inline TrajectoryContext& configureSeeded(trajtest::Scene& scene, int32_t seed = 777) {
  RandomNumberAlgoPress::resetSharedStateForTests();
  return scene.configure(seed);
}

inline std::string extrasLabel(int extras) {
  std::string label;
  if (extras & ExtrasSecondaries) label += " +SE(order<=" + std::to_string(kSecondaryOrder) + ")";
  if (extras & ExtrasEnergyMatrix) label += " +matrix";
  return label;
}

}  // namespace benchscene
