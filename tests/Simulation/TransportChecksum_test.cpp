// Seeded bulk runs whose outcomes are pinned bit for bit: the transport loop, the
// models and the oct-tree may be reworked for speed, but the same seed must still
// give the same draws in the same order and the same numbers. A change here means
// the physics of a run changed, not only its speed. (The Cu case with secondaries
// changed once on purpose: secondaries born below copper's energy floor used to fly
// on gaining energy; they now stay where they are born.)

#include <gtest/gtest.h>

#include <cinttypes>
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
};

void addElectron(Checksum& sum, Outcome& outcome, const electron_trajectory& electron) {
  const trajectory_collision& last = *electron.collisions.back();
  sum.add(last.x);
  sum.add(last.y);
  sum.add(last.z);
  sum.add(last.energy);
  sum.add(electron.u);
  sum.add(electron.v);
  sum.add(electron.w);
  sum.add(static_cast<int64_t>(electron.flags));
  sum.add(static_cast<int64_t>(electron.collisions.size()));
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
Outcome run(const Case& c) {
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
  TrajectoryContext& context = scene.configure(20161);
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
      {"Cu 20 keV default models", "Cu", CrossSectionMottInterpolation, 20.0, false, 300, 0x9082c002b4ddc104ull},
      {"Cu 20 keV screened Rutherford", "Cu", CrossSectionRutherford, 20.0, false, 300, 0x3d2b025ec79e1c53ull},
      {"Cu 5 keV default models, secondaries", "Cu", CrossSectionMottInterpolation, 5.0, true, 20, 0x97a3222879866c53ull},
      {"Au 10 keV default models", "Au", CrossSectionMottInterpolation, 10.0, false, 200, 0x8c918e41f27745faull},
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

}  // namespace
