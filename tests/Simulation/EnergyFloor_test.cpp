// Regions whose loss model stops slowing electrons down above the minimum energy:
// the stall energy found at configuration, the floor it puts under the minimum
// energy, and runs without a stall left exactly as they were.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Models/ElementData.h"
#include "Models/EnergyLoss.h"
#include "Simulation/TrajectoryScene.h"
#include "support/CapturedLog.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

using trajtest::Scene;

struct Composition {
  const char* formula;
  double plasmonEnergy;  // keV
  double workFunction;   // keV
};

// Bulk of one composition with what secondary generation needs.
void buildTarget(Scene& scene, const Composition& c) {
  Region_Info& r = scene.region(1, c.formula);
  r.plasmonEnergy = c.plasmonEnergy;
  r.workFunction = c.workFunction;
  scene.region(2, "");
  std::vector<CTriangle> list;
  scenes::addSubstrate(list, 20000.0, 1);
  scene.build(list);
}

TEST(EnergyFloor, StallEnergyIsWhereTheLossVanishes) {
  const struct {
    const char* formula;
    int model;
    bool closedForm;  // single element: J (1/1.166 - k), k = 0 without the k factor
  } cases[] = {{"Cu", EnergyLossJoyLuo, true},     {"Al", EnergyLossJoyLuo, true},
               {"Si", EnergyLossJoyLuo, true},     {"Au", EnergyLossJoyLuo, true},
               {"Cu", EnergyLossBethe, true},      {"Au", EnergyLossBethe, true},
               {"Cu", EnergyLossInterpolation, false}, {"CuAu", EnergyLossJoyLuo, false},
               {"SiO2", EnergyLossBethe, false}};
  for (const auto& c : cases) {
    Scene scene;
    scene.options.physicModel.energyLossModel = c.model;
    buildTarget(scene, {c.formula, 0.0, 0.0});
    const Region_Info& region = *scene.sample.findRegion(1);
    const double stall = findStallEnergy(lossModelOf(c.model), region, 0.0);
    if (c.closedForm) {
      const ElementData& e = *region.elements[0];
      const double k = c.model == EnergyLossJoyLuo ? e.KGauvin : 0.0;
      const double expected = std::fmax(0.0, e.J * (1.0 / 1.166 - k));
      if (expected == 0.0)
        EXPECT_EQ(stall, 0.0) << c.formula << " model " << c.model;
      else
        EXPECT_NEAR(stall, expected, 1e-9 * expected) << c.formula << " model " << c.model;
    }
    if (stall > 0.0) {
      EXPECT_GE(energyLoss(lossModelOf(c.model), region, stall, 0.0), 0.0) << c.formula;
      EXPECT_LT(energyLoss(lossModelOf(c.model), region, stall * (1.0 + 1e-12), 0.0), 0.0) << c.formula;
    }
    // The context holds the floor for that region only, just above the stall.
    TrajectoryContext& context = scene.configure();
    EXPECT_EQ(context.energyFloor(region), stall > 0.0 ? stall * (1.0 + 1e-3) : 0.0) << c.formula;
    EXPECT_EQ(context.energyFloor(*scene.sample.findRegion(2)), 0.0);
    EXPECT_EQ(context.energyFloor(*context.vacuum), 0.0);
  }
  // The two stalls the runs below rely on, and gold's k factor above 1/1.166.
  Scene cu, au;
  buildTarget(cu, {"Cu", 0.0, 0.0});
  buildTarget(au, {"Au", 0.0, 0.0});
  EXPECT_GT(findStallEnergy(LossModel::JoyLuo, *cu.sample.findRegion(1), 0.0), 0.0045);
  EXPECT_EQ(findStallEnergy(LossModel::JoyLuo, *au.sample.findRegion(1), 0.0), 0.0);
}

TEST(EnergyFloor, ElectronsBelowWhichTheLossStopsEndAtTheFloorWellUnderTheCap) {
  const Composition targets[] = {{"Cu", 0.0193, 0.0045}, {"Al", 0.0153, 0.00428}};
  for (const Composition& target : targets) {
    Scene scene;
    scene.options.microscope.generateSecondaryElectrons = 1;
    scene.options.physicModel.energyLossModel = EnergyLossJoyLuo;
    buildTarget(scene, target);
    const Region_Info& region = *scene.sample.findRegion(1);
    const double floor = findStallEnergy(LossModel::JoyLuo, region, 0.0) * (1.0 + 1e-3);
    ASSERT_GT(floor, target.workFunction) << target.formula;

    CapturedLog log(1);
    TrajectoryContext& context = scene.configure(777);
    PendingSecondaries pending;
    size_t longest = 0;
    int stopped = 0;
    for (int n = 0; n < 10; ++n) {
      auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 2.0);
      runTrajectory(context, nullptr, *electron, &pending);
      longest = std::max(longest, electron->collisions.size());
      if (electron->flags & TrajectoryBackscattered) continue;
      ++stopped;
      EXPECT_NEAR(electron->collisions.back()->energy, floor, 1e-9 * floor) << target.formula;
    }
    EXPECT_GT(stopped, 0) << target.formula;
    ASSERT_FALSE(pending.empty()) << target.formula;
    for (auto& secondary : pending) {
      runTrajectory(context, nullptr, *secondary, nullptr);
      longest = std::max(longest, secondary->collisions.size());
      if (secondary->flags & TrajectoryBackscattered) continue;
      // Born above the floor they land on it; born below it they stop at once.
      EXPECT_LE(secondary->collisions.back()->energy, floor * (1.0 + 1e-9)) << target.formula;
    }
    EXPECT_LT(longest, 10000u) << target.formula;
    EXPECT_TRUE(log.find(1, "Electron stopped after").empty()) << target.formula;

    // Without the floor the same electrons creep towards the stall until the cap.
    TrajectoryContext& bare = scene.configure(777);
    bare.energyFloors.clear();
    bare.maxPointsPerElectron = 10000;
    bool capped = false;
    for (int n = 0; n < 10 && !capped; ++n) {
      auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 2.0);
      runTrajectory(bare, nullptr, *electron, nullptr);
      capped = electron->collisions.size() == 10000u;
    }
    EXPECT_TRUE(capped) << target.formula;
  }
}

// A secondary electron just born at depth in region 1, as the scattering events make
// one: one point of type 0 and no flight yet.
std::unique_ptr<electron_trajectory> secondaryAt(Scene& scene, double depth, const Vector3& direction, double energy) {
  auto electron = std::make_unique<electron_trajectory>();
  electron->flags = TrajectorySecondary;
  electron->order = 2;
  electron->u = direction.x;
  electron->v = direction.y;
  electron->w = direction.z;
  auto* point = new trajectory_collision();
  point->z = depth;
  point->energy = energy;
  point->region = scene.sample.findRegion(1);
  point->type = CollisionKind::Atom;
  electron->collisions.push_back(point);
  return electron;
}

TEST(EnergyFloor, ElectronsBornWhereTheLossTurnsIntoAGainStayWhereTheyAre) {
  // Copper under Joy and Luo gains energy below about 8 eV, above its work function:
  // a secondary born there must neither fly on, gaining energy, nor ionise.
  Scene scene;
  scene.options.microscope.generateSecondaryElectrons = 1;
  scene.options.physicModel.energyLossModel = EnergyLossJoyLuo;
  scene.options.physicModel.maxSecondaryOrder = 10;
  buildTarget(scene, {"Cu", 0.0193, 0.0045});
  TrajectoryContext& context = scene.configure(4242);
  const Region_Info& copper = *scene.sample.findRegion(1);
  const double floor = context.energyFloor(copper);
  ASSERT_GT(floor, 0.0075);
  ASSERT_GT(energyLoss(LossModel::JoyLuo, copper, 0.006, 0.0), 0.0);  // a gain indeed
  PendingSecondaries pending;
  for (const double energy : {0.0046, 0.006, 0.0075, floor}) {
    for (int n = 0; n < 50; ++n) {
      const double angle = 0.1 * n;
      auto electron = secondaryAt(scene, 100.0, Vector3(std::sin(angle), 0.0, std::cos(angle)), energy);
      runTrajectory(context, nullptr, *electron, &pending);
      ASSERT_EQ(electron->collisions.size(), 2u) << energy;
      const trajectory_collision& last = *electron->collisions.back();
      EXPECT_EQ(last.energy, energy);
      EXPECT_EQ(last.z, 100.0);
      EXPECT_EQ(electron->flags, TrajectorySecondary);
    }
  }
  EXPECT_TRUE(pending.empty());
}

TEST(EnergyFloor, EveryLossModelEndsTheCascadeOfTenGenerations) {
  // One primary and every electron it leads to, up to the default ten generations.
  for (const int model : {EnergyLossJoyLuo, EnergyLossJoyLuoLowney, EnergyLossInterpolation, EnergyLossBethe}) {
    Scene scene;
    scene.options.microscope.generateSecondaryElectrons = 1;
    scene.options.physicModel.energyLossModel = model;
    scene.options.physicModel.maxSecondaryOrder = 10;
    buildTarget(scene, {"Cu", 0.0359, 0.00465});
    CapturedLog log(1);
    TrajectoryContext& context = scene.configure(99);
    long followed = 0;
    long gained = 0;  // electrons that ended with more than they were born with
    int deepestOrder = 0;
    for (int n = 0; n < 5; ++n) {
      PendingSecondaries pending;
      auto primary = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 1.0);
      runTrajectory(context, nullptr, *primary, &pending);
      while (!pending.empty() && followed < 100000) {
        std::unique_ptr<electron_trajectory> next = std::move(pending.back());
        pending.pop_back();
        runTrajectory(context, nullptr, *next, &pending);
        deepestOrder = std::max(deepestOrder, next->order);
        if (next->collisions.back()->energy > next->collisions.front()->energy) ++gained;
        ++followed;
      }
    }
    // Before electrons could gain energy, copper under Joy and Luo fed some 10^4
    // electrons per 1 keV primary, every one of the ten generations larger.
    EXPECT_LT(followed, 2500) << "loss model " << model;
    EXPECT_EQ(gained, 0) << "loss model " << model;
    EXPECT_LT(deepestOrder, 8) << "loss model " << model;
    EXPECT_TRUE(log.find(1, "Electron stopped after").empty()) << model;
  }
}

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Fixed-seed primaries and their secondaries, every point appended to one list.
std::vector<electron_trajectory*> runBatch(TrajectoryContext& context, int electrons,
                                           std::vector<std::unique_ptr<electron_trajectory>>& kept) {
  std::vector<electron_trajectory*> all;
  PendingSecondaries pending;
  for (int n = 0; n < electrons; ++n) {
    kept.push_back(Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 5.0));
    runTrajectory(context, nullptr, *kept.back(), &pending);
    all.push_back(kept.back().get());
  }
  for (auto& secondary : pending) {
    runTrajectory(context, nullptr, *secondary, nullptr);
    kept.push_back(std::move(secondary));
    all.push_back(kept.back().get());
  }
  return all;
}

TEST(EnergyFloor, RunsWhoseMinimumIsAboveTheStallAreUnchanged) {
  const struct {
    const char* label;
    int secondaries;
    double minimumWithSecondaries;  // keV, above Cu's stall of about 8 eV
    double minimumSecondaryEnergy;
  } cases[] = {{"no secondaries", 0, -1.0, -1.0}, {"secondaries, limits 10 eV", 1, 0.010, 0.010}};
  for (const auto& c : cases) {
    Scene scene;
    scene.options.microscope.generateSecondaryElectrons = c.secondaries;
    scene.options.physicModel.minimumElectronEnergyMonsel = c.minimumWithSecondaries;
    scene.options.physicModel.minimumSecondaryEnergy = c.minimumSecondaryEnergy;
    buildTarget(scene, {"Cu", 0.0193, 0.0045});

    TrajectoryContext& withFloor = scene.configure(31);
    ASSERT_EQ(withFloor.energyFloors.size(), 1u) << c.label;
    std::vector<std::unique_ptr<electron_trajectory>> keptA;
    const auto a = runBatch(withFloor, 30, keptA);

    TrajectoryContext& bare = scene.configure(31);
    bare.energyFloors.clear();
    std::vector<std::unique_ptr<electron_trajectory>> keptB;
    const auto b = runBatch(bare, 30, keptB);

    ASSERT_EQ(a.size(), b.size()) << c.label;
    size_t points = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      ASSERT_EQ(a[i]->collisions.size(), b[i]->collisions.size()) << c.label << " electron " << i;
      EXPECT_EQ(a[i]->flags, b[i]->flags);
      EXPECT_TRUE(sameBits(a[i]->u, b[i]->u) && sameBits(a[i]->v, b[i]->v) && sameBits(a[i]->w, b[i]->w));
      for (size_t k = 0; k < a[i]->collisions.size(); ++k) {
        const trajectory_collision& p = *a[i]->collisions[k];
        const trajectory_collision& q = *b[i]->collisions[k];
        ASSERT_TRUE(sameBits(p.x, q.x) && sameBits(p.y, q.y) && sameBits(p.z, q.z) && sameBits(p.energy, q.energy) &&
                    sameBits(p.segmentLength, q.segmentLength) && p.type == q.type && p.region == q.region)
            << c.label << " electron " << i << " point " << k;
      }
      points += a[i]->collisions.size();
    }
    EXPECT_GT(points, 1000u) << c.label;
  }
}

}  // namespace
