// Seeded bulk runs whose outcomes are pinned bit for bit: the transport loop, the
// models and the oct-tree may be reworked for speed, but the same seed must still
// give the same draws in the same order and the same numbers. A change here means
// the physics of a run changed, not only its speed. (The Cu case with secondaries
// changed once on purpose: secondaries born below copper's energy floor used to fly
// on gaining energy; they now stay where they are born. All four changed once by
// rounding, when the elastic tables, the direction update and the sine and cosine
// were rewritten for speed, and again when the event's logarithms, exponentials,
// sines and cosines came from short tables, and when the logarithm's and the
// exponential's tables grew; the test below shows the physics stayed. The sums
// changed once more, with the same values, when they began to take where an electron
// left the material instead of its point past the tree's face and its vacuum points,
// which crossing vacuum in one flight made fewer.)

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Models/RandomNumberAlgoPress.h"
#include "Simulation/TrajectoryScene.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

using trajtest::Scene;

// FNV-1a over the exact bytes of every value, so a difference in the last bit of
// any exit energy or position shows.
struct Checksum {
  uint64_t value = 1469598103934665603ull;
  void add(const void* data, size_t n) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) {
      value ^= bytes[i];
      value *= 1099511628211ull;
    }
  }
  void add(double x) { add(&x, sizeof x); }
  void add(int64_t x) { add(&x, sizeof x); }
};

struct Outcome {
  uint64_t checksum = 0;
  int backscattered = 0;
  int transmitted = 0;
  int64_t points = 0;
  int64_t secondaries = 0;
  int primariesBackscattered = 0;
  int64_t elastic = 0;                  // elastic events of the primaries
  double backscatteredEnergySum = 0.0;  // keV, primaries
  int leftBelow50eV = 0;                // electrons leaving through the top below 50 eV
};

bool inVacuum(const trajectory_collision& c) { return !c.region || c.region->elements.empty(); }

void addElectron(Checksum& sum, Outcome& outcome, const electron_trajectory& electron) {
  const trajectory_collision& last = *electron.collisions.back();
  // Where the electron left the material: the points of its flight through vacuum
  // after it, as many as the cell faces it passes, are the tree's bookkeeping.
  size_t end = electron.collisions.size();
  while (end > 1 && inVacuum(*electron.collisions[end - 1]) && inVacuum(*electron.collisions[end - 2])) --end;
  const trajectory_collision& left = *electron.collisions[end - 1];
  if ((electron.flags & TrajectoryBackscattered) && last.energy < 0.05) ++outcome.leftBelow50eV;
  if (!(electron.flags & TrajectorySecondary)) {
    for (const trajectory_collision* c : electron.collisions)
      if (c->type == CollisionKind::Atom) ++outcome.elastic;
    if (electron.flags & TrajectoryBackscattered) {
      ++outcome.primariesBackscattered;
      outcome.backscatteredEnergySum += last.energy;
    }
  }
  sum.add(left.x);
  sum.add(left.y);
  sum.add(left.z);
  sum.add(last.energy);
  sum.add(electron.u);
  sum.add(electron.v);
  sum.add(electron.w);
  sum.add(static_cast<int64_t>(electron.flags));
  sum.add(static_cast<int64_t>(end));
  outcome.points += static_cast<int64_t>(electron.collisions.size());
  if (electron.flags & TrajectoryBackscattered) ++outcome.backscattered;
  if (electron.flags & TrajectoryTransmitted) ++outcome.transmitted;
}

struct Case {
  const char* name;
  const char* formula;
  int32_t crossSectionModel;
  double energy;  // keV
  bool secondaries;
  int electrons;
  uint64_t expected;
};

// One thread, the default models (the Press generator among them, whose shared
// table is rebuilt from the seed first) except the cross sections where the case
// says so. Secondaries, when made, are followed in the order they were queued.
Outcome run(const Case& c, int32_t seed = 20161) {
  Scene scene;
  scene.options.physicModel.reset();
  scene.options.physicModel.totalCrossSectionModel = c.crossSectionModel;
  scene.options.physicModel.partialCrossSectionModel = c.crossSectionModel;
  scene.options.microscope.generateSecondaryElectrons = c.secondaries ? 1 : 0;
  trajtest::buildBulk(scene, c.formula, 50000.0, 1);
  if (c.secondaries) {
    // Copper's plasmon energy and work function (keV) and Moller factor, fixed here
    // rather than read from the tables beside the program.
    Region_Info& material = *scene.sample.findRegion(1);
    material.plasmonEnergy = 0.0359;
    material.workFunction = 0.00465;
    material.mollerInit = 0.74133974450775575;
    // Secondaries of secondaries, but not the whole cascade of the default ten
    // generations, which would take far too long for a unit test.
    scene.options.physicModel.maxSecondaryOrder = 2;
  }
  RandomNumberAlgoPress::resetSharedStateForTests();
  TrajectoryContext& context = scene.configure(seed);
  trajtest::DepositTally deposits;
  Checksum sum;
  Outcome outcome;
  for (int n = 0; n < c.electrons; ++n) {
    auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), c.energy);
    PendingSecondaries pending;
    runTrajectory(context, &deposits, *electron, c.secondaries ? &pending : nullptr);
    addElectron(sum, outcome, *electron);
    for (size_t i = 0; i < pending.size(); ++i) {
      runTrajectory(context, &deposits, *pending[i], &pending);
      addElectron(sum, outcome, *pending[i]);
      ++outcome.secondaries;
    }
  }
  sum.add(deposits.total());
  outcome.checksum = sum.value;
  return outcome;
}

TEST(TransportChecksum, SeededBulkRunsKeepTheirExactOutcomes) {
#if !defined(__x86_64__)
  GTEST_SKIP() << "outcomes pinned for x86-64 floating point";
#endif
  if (!std::filesystem::is_directory(trajtest::mottFolder())) GTEST_SKIP() << "Mott data not built";
  const Case cases[] = {
      {"Cu 20 keV default models", "Cu", CrossSectionMottInterpolation, 20.0, false, 300, 0x2ad2355a5f4040c9ull},
      {"Cu 20 keV screened Rutherford", "Cu", CrossSectionRutherford, 20.0, false, 300, 0x12aa06b7bab2bdc0ull},
      {"Cu 5 keV default models, secondaries", "Cu", CrossSectionMottInterpolation, 5.0, true, 20, 0xf4a5144a9080e7acull},
      {"Au 10 keV default models", "Au", CrossSectionMottInterpolation, 10.0, false, 200, 0x44b8303152b2833aull},
      // Starts above the tables' 30 keV, on the fit, and hands over to the tables.
      {"Cu 40 keV default models", "Cu", CrossSectionMottInterpolation, 40.0, false, 60, 0x23f9bfce5469b137ull},
  };
  for (const Case& c : cases) {
    const Outcome outcome = run(c);
    std::printf("%-40s checksum 0x%016" PRIx64 " backscattered %d transmitted %d points %" PRId64
                " secondaries %" PRId64 "\n",
                c.name, outcome.checksum, outcome.backscattered, outcome.transmitted, outcome.points,
                outcome.secondaries);
    EXPECT_EQ(outcome.checksum, c.expected) << c.name;
    EXPECT_EQ(outcome.transmitted, 0) << c.name << ": bulk target";
  }
}

// The pinned outcomes above change with any rounding of the models' arithmetic; the
// physics must not. The same runs with more electrons agree within their statistical
// error with figures measured on 100 000 primaries of the engine as it was before a
// speed change rewrote the arithmetic (bench_outcomes, bench/README.md): backscatter
// coefficient, mean backscattered energy, elastic events per primary and secondary
// yield, each within four standard errors of the difference.
TEST(TransportChecksum, BulkRunsAgreeWithTheReferenceWithinTheirNoise) {
  if (!std::filesystem::is_directory(trajtest::mottFolder())) GTEST_SKIP() << "Mott data not built";
  struct Reference {
    Case run;
    double eta, etaError;
    double backscatteredEnergy, backscatteredEnergyError;  // keV, mean of the backscattered
    double elastic, elasticDeviation;                        // per primary, and its spread
    double delta;                                            // below-50-eV yield, with secondaries
  };
  const Reference references[] = {
      {{"Cu 20 keV", "Cu", CrossSectionMottInterpolation, 20.0, false, 2000, 0}, 0.30509, 0.00146, 13.7754, 0.0224,
       393.89, 167.0, 0.0},
      {{"Au 20 keV", "Au", CrossSectionMottInterpolation, 20.0, false, 1000, 0}, 0.49200, 0.00158, 15.6166, 0.0166,
       442.56, 291.0, 0.0},
      // Two runs of 100 000 (seeds 101 and 404) pooled: they differ more than the others.
      {{"Cu 5 keV, secondaries", "Cu", CrossSectionMottInterpolation, 5.0, true, 2000, 0}, 0.30124, 0.00103, 3.43378,
       0.00434, 98.485, 43.0, 0.10151},
  };
  for (const Reference& ref : references) {
    SCOPED_TRACE(ref.run.name);
    const Outcome outcome = run(ref.run, 4242);
    const double n = ref.run.electrons;
    const double eta = outcome.primariesBackscattered / n;
    EXPECT_NEAR(eta, ref.eta, 4 * std::hypot(std::sqrt(ref.eta * (1 - ref.eta) / n), ref.etaError));
    // The spread of the backscattered energy is a quarter to a third of its mean.
    const double meanEnergy = outcome.backscatteredEnergySum / outcome.primariesBackscattered;
    EXPECT_NEAR(meanEnergy, ref.backscatteredEnergy,
                4 * std::hypot(0.33 * ref.backscatteredEnergy / std::sqrt(outcome.primariesBackscattered),
                               ref.backscatteredEnergyError));
    EXPECT_NEAR(outcome.elastic / n, ref.elastic, 4 * ref.elasticDeviation / std::sqrt(n));
    if (ref.run.secondaries) {
      const double delta = outcome.leftBelow50eV / n;
      EXPECT_NEAR(delta, ref.delta, 4 * std::sqrt(ref.delta / n + ref.delta / 1e5));
    }
  }
}

}  // namespace
