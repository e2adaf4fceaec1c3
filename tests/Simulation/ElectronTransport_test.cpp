#include "Simulation/ElectronTransport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Simulation/RecordedTrajectoryOf.h"
#include "Simulation/TrajectoryScene.h"
#include "support/CapturedLog.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

using trajtest::CountingGenerator;
using trajtest::DepositTally;
using trajtest::Scene;

bool hasElements(const trajectory_collision& p) { return p.region && !p.region->elements.empty(); }

bool outsideRoot(const Scene& scene, const trajectory_collision& p) {
  const OctTreeNode& root = scene.sample.tree->root();
  return p.x < root.minCorner.x || p.x > root.maxCorner.x || p.y < root.minCorner.y || p.y > root.maxCorner.y ||
         p.z < root.minCorner.z || p.z > root.maxCorner.z;
}

CountingGenerator& useCountingGenerator(TrajectoryContext& context, int seed) {
  auto* generator = new CountingGenerator(seed);
  context.generator.reset(generator);
  return *generator;
}

// The draws the loop must have made to produce these points with one elastic
// model drawing one value per angle and no secondary generation: a flight from a
// boundary point draws its length; a flight from any other point in material also
// draws the event (element, angle, azimuth) unless it is the electron's first.
long expectedDraws(const electron_trajectory& electron) {
  long draws = 0;
  for (size_t i = 0; i + 1 < electron.collisions.size(); ++i) {
    const trajectory_collision& p = *electron.collisions[i];
    if (!hasElements(p) || p.type == CollisionKind::NodeBoundary) continue;
    draws += (p.type == CollisionKind::RegionBoundary || i == 0) ? 1 : 4;
  }
  return draws;
}

// In vacuum an electron flies straight to the root cube's face in one flight and is
// pushed just past it, out of the box: nothing drawn, nothing lost.
TEST(ElectronTransport, VacuumFlightsAreFreeAndLeaveTheBoxInOneFlight) {
  const struct {
    Vector3 direction;
    int32_t flags;
  } cases[] = {
      // Never inside after a step: no TrajectoryInsideBox.
      {{0, 0, 1}, TrajectoryTransmitted},
      {{0, 0, -1}, TrajectoryBackscattered},
      {{1, 0, 0}, TrajectoryBackscattered | TrajectoryTransmitted},
  };
  Scene scene;
  scene.build({}, 20000.0);  // an empty root cube of +-10000 nm
  for (const auto& c : cases) {
    TrajectoryContext& context = scene.configure();
    CountingGenerator& generator = useCountingGenerator(context, 1);
    auto electron = Scene::electronAt(Vector3(), c.direction, 20.0);
    DepositTally deposits;
    runTrajectory(context, &deposits, *electron, nullptr);
    ASSERT_EQ(electron->collisions.size(), 2u);
    // The second point lies just past the cube's face.
    const trajectory_collision& out = *electron->collisions[1];
    EXPECT_NEAR(std::fabs(out.x) + std::fabs(out.y) + std::fabs(out.z), 10000.0, 1e-6);
    for (const trajectory_collision* p : electron->collisions) {
      EXPECT_EQ(p->energy, 20.0);
      EXPECT_EQ(p->region, vacuumRegion());
    }
    EXPECT_EQ(electron->collisions[0]->segmentLength, 10000.0);
    EXPECT_EQ(electron->collisions.back()->type, CollisionKind::Recalc);
    EXPECT_EQ(electron->flags, c.flags);
    EXPECT_EQ(generator.draws, 0);
    EXPECT_TRUE(deposits.byRegion.empty());
  }
}

TEST(ElectronTransport, BulkTrajectoriesDrawBookAndStopAsTheLoopPrescribes) {
  Scene scene;
  trajtest::buildBulk(scene, "Cu", 2000.0, 8);  // 128 surface triangles: the tree has cell faces
  TrajectoryContext& context = scene.configure();
  CountingGenerator& generator = useCountingGenerator(context, 2024);
  DepositTally deposits;
  const double E0 = 5.0;
  double lost = 0.0;
  int absorbed = 0, backscattered = 0, continued = 0;
  for (int n = 0; n < 300; ++n) {
    auto electron = Scene::electronAt(Vector3(3.0, 4.0, -1.0), Vector3(0, 0, 1), E0);
    const long before = generator.draws;
    runTrajectory(context, &deposits, *electron, nullptr);
    const auto& points = electron->collisions;
    ASSERT_GE(points.size(), 3u);
    EXPECT_EQ(generator.draws - before, expectedDraws(*electron));

    // The vacuum flight ends on the surface without loss, entering the metal.
    EXPECT_EQ(points[1]->type, CollisionKind::RegionBoundary);
    EXPECT_EQ(points[1]->region, scene.sample.findRegion(1));
    EXPECT_EQ(points[1]->energy, E0);
    EXPECT_EQ(points[0]->segmentLength, 1.0);

    for (size_t i = 1; i < points.size(); ++i) {
      const trajectory_collision& p = *points[i];
      // Every point lies on the side of the surface of its region.
      if (i + 1 < points.size() || !outsideRoot(scene, p)) {
        EXPECT_EQ(hasElements(p), p.z > 0.0) << i;
      }
      // A flight continued past a cell face keeps its loss rate.
      if (p.type == CollisionKind::NodeBoundary && hasElements(p) && i + 1 < points.size()) {
        ++continued;
        const double rateBefore = (points[i - 1]->energy - p.energy) / points[i - 1]->segmentLength;
        const double rateAfter = (p.energy - points[i + 1]->energy) / p.segmentLength;
        EXPECT_NEAR(rateAfter, rateBefore, 1e-9 * std::fabs(rateBefore));
      }
    }
    const trajectory_collision& last = *points.back();
    lost += E0 - last.energy;
    if (electron->flags & TrajectoryBackscattered) {
      ++backscattered;
      EXPECT_EQ(electron->flags, TrajectoryBackscattered | TrajectoryInsideBox);
      EXPECT_LT(electron->w, 0.0);
      EXPECT_TRUE(outsideRoot(scene, last));
      EXPECT_EQ(last.type, CollisionKind::Recalc);
    } else {
      ++absorbed;
      EXPECT_EQ(electron->flags, TrajectoryInsideBox);
      // The last flight was shortened to end at the limit.
      EXPECT_NEAR(last.energy, 0.05, 1e-9);
    }
  }
  EXPECT_GT(absorbed, 0);
  EXPECT_GT(backscattered, 0);
  EXPECT_GT(continued, 0);
  ASSERT_EQ(deposits.byRegion.size(), 1u);
  EXPECT_NEAR(deposits.byRegion[1], lost, 1e-9 * lost);
}

namespace {

// Vacuum (region 2) below z = 0, an Al film (3) up to z = 60 nm, Au (1) beyond;
// returns the film's thickness.
double buildFilmOnSubstrate(Scene& scene) {
  scene.region(1, "Au");
  scene.region(2, "");
  scene.region(3, "Al");
  const double half = 20000.0, t = 60.0;
  std::vector<CTriangle> list;
  // Normals +z: side A is the layer below each plane.
  scenes::addQuad(list, {-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}, 3, 2);
  scenes::addQuad(list, {-half, -half, t}, {half, -half, t}, {half, half, t}, {-half, half, t}, 1, 3);
  scene.build(list);
  return t;
}

}  // namespace

TEST(ElectronTransport, FilmOnSubstrateEntersEachLayerFromEitherSide) {
  Scene scene;
  const double t = buildFilmOnSubstrate(scene);
  TrajectoryContext& context = scene.configure();
  DepositTally deposits;
  int upwardIntoFilm = 0, downwardIntoSubstrate = 0;
  auto expectedRegion = [&](double z) { return scene.sample.findRegion(z < 0.0 ? 2 : z < t ? 3 : 1); };
  for (int n = 0; n < 200; ++n) {
    auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 10.0);
    runTrajectory(context, &deposits, *electron, nullptr);
    const auto& points = electron->collisions;
    for (size_t i = 1; i < points.size(); ++i) {
      const trajectory_collision& p = *points[i];
      if (i + 1 == points.size() && outsideRoot(scene, p)) continue;
      const Region_Info* expected = expectedRegion(p.z);
      EXPECT_EQ(p.region, expected->elements.empty() ? vacuumRegion() : expected) << "z " << p.z;
      if (p.type == CollisionKind::RegionBoundary && p.region->regionId == 3 && points[i - 1]->z > t) ++upwardIntoFilm;
      if (p.type == CollisionKind::RegionBoundary && p.region->regionId == 1) ++downwardIntoSubstrate;
    }
  }
  EXPECT_GT(upwardIntoFilm, 0);
  EXPECT_GT(downwardIntoSubstrate, 0);
  EXPECT_EQ(deposits.byRegion.size(), 2u);
  EXPECT_GT(deposits.byRegion[1], 0.0);
  EXPECT_GT(deposits.byRegion[3], 0.0);
}

namespace {

// A sink holding region 1's total only, which it offers to the transport or not.
struct RegionOneTotal final : IDepositedEnergySink {
  explicit RegionOneTotal(bool offered) : offered(offered) {}
  void addDepositedEnergy(int32_t regionId, double energy) override {
    ++calls;
    if (regionId == 1) total += energy;
  }
  double* regionTotal(int32_t regionId) override { return offered && regionId == 1 ? &total : nullptr; }
  bool offered;
  double total = 0.0;
  long calls = 0;
};

}  // namespace

// Where the sink offers a region's running total the transport adds its losses there
// itself, in the order its calls would: the same total to the last bit; the regions it
// does not offer still go through the calls.
TEST(ElectronTransport, LossesGoIntoTheSinksRunningTotalAsThroughItsCalls) {
  auto run = [](RegionOneTotal& sink) {
    Scene scene;
    buildFilmOnSubstrate(scene);
    TrajectoryContext& context = scene.configure();
    for (int n = 0; n < 100; ++n) {
      auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 10.0);
      runTrajectory(context, &sink, *electron, nullptr);
    }
  };
  RegionOneTotal byCalls(false), byTotal(true);
  run(byCalls);
  run(byTotal);
  EXPECT_GT(byCalls.total, 0.0);
  EXPECT_EQ(std::memcmp(&byCalls.total, &byTotal.total, sizeof(double)), 0) << byCalls.total << " " << byTotal.total;
  // Region 3's losses, and only they, still come as calls.
  EXPECT_GT(byTotal.calls, 0);
  EXPECT_LT(byTotal.calls, byCalls.calls / 2);
}

// The same slab in vacuum, its triangles facing in or out: the region entered
// depends on the side the step starts from, not on the normal's direction.
TEST(ElectronTransport, SlabInVacuumIsEnteredOnTheSideOfTheStepsStartAndTransmits) {
  for (bool outward : {false, true}) {
    Scene scene;
    scene.region(3, "C");
    scene.region(4, "");
    std::vector<CTriangle> list;
    scenes::addBox(list, {-5000, -5000, 0}, {5000, 5000, 100}, 3, 4);
    if (outward)
      for (CTriangle& tri : list) {
        tri = CTriangle(tri.p0, tri.p2, tri.p1);
        tri.regionIdA = 4;
        tri.regionIdB = 3;
      }
    scene.build(list);
    TrajectoryContext& context = scene.configure();
    DepositTally deposits;
    int transmitted = 0;
    for (int n = 0; n < 100; ++n) {
      auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 20.0);
      runTrajectory(context, &deposits, *electron, nullptr);
      const auto& points = electron->collisions;
      ASSERT_GE(points.size(), 3u);
      EXPECT_EQ(points[1]->region, scene.sample.findRegion(3)) << "outward " << outward;
      const trajectory_collision& last = *points.back();
      if (electron->flags & TrajectoryTransmitted) {
        ++transmitted;
        EXPECT_GT(electron->w, 0.0);
        EXPECT_TRUE(outsideRoot(scene, last));
        EXPECT_EQ(last.type, CollisionKind::Recalc);
        EXPECT_EQ(last.region, vacuumRegion());
      }
    }
    // 100 nm of carbon hardly slows 20 keV electrons.
    EXPECT_GT(transmitted, 80) << "outward " << outward;
    ASSERT_EQ(deposits.byRegion.size(), 1u) << "outward " << outward;
    EXPECT_GT(deposits.byRegion[3], 0.0);
  }
}

class SecondaryElectronsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Region_Info& cu = scene_.region(1, "Cu");
    cu.plasmonEnergy = 0.0193;
    cu.workFunction = 0.0045;
    scene_.region(2, "");
    std::vector<CTriangle> list;
    scenes::addSubstrate(list, 20000.0, 1);
    scene_.options.microscope.generateSecondaryElectrons = 1;
    // The loss model that keeps slowing electrons down to the work function.
    scene_.options.physicModel.energyLossModel = EnergyLossJoyLuoLowney;
    scene_.build(list);
    // Cu's factor from the element energy table, fixed so the tests do not hang on
    // the table's file.
    scene_.sample.findRegion(1)->mollerInit = 0.74133974450775575;
  }
  Scene scene_;
};

TEST_F(SecondaryElectronsTest, PrimariesQueueSecondariesThatStopAtTheirOwnLimit) {
  TrajectoryContext& context = scene_.configure();
  PendingSecondaries pending;
  DepositTally deposits;
  for (int n = 0; n < 20; ++n) {
    auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 2.0);
    runTrajectory(context, &deposits, *electron, &pending);
    if (!(electron->flags & TrajectoryBackscattered)) {
      EXPECT_NEAR(electron->collisions.back()->energy, 0.0045, 1e-12);
    }
  }
  ASSERT_GT(pending.size(), 20u);
  EXPECT_EQ(context.secondaryElectronsCreated, static_cast<int>(pending.size()));
  // Order 2 is above the maximum order 1: the secondaries make none of their own.
  PendingSecondaries third;
  for (auto& secondary : pending) {
    EXPECT_EQ(secondary->order, 2);
    EXPECT_EQ(secondary->flags, TrajectorySecondary);
    ASSERT_EQ(secondary->collisions.size(), 1u);
    EXPECT_EQ(secondary->collisions[0]->region, scene_.sample.findRegion(1));
    EXPECT_LT(secondary->collisions[0]->energy, 2.0);
    runTrajectory(context, &deposits, *secondary, &third);
    EXPECT_EQ(secondary->flags & ~(TrajectoryBackscattered | TrajectoryInsideBox), TrajectorySecondary);
    // Some are born below their limit: they stop where they are, never flying
    // backwards nor gaining energy.
    const auto& points = secondary->collisions;
    for (size_t i = 0; i < points.size(); ++i) {
      EXPECT_TRUE(std::isfinite(points[i]->segmentLength) && points[i]->segmentLength >= 0.0);
      if (i > 0) {
        EXPECT_LE(points[i]->energy, points[i - 1]->energy);
      }
    }
  }
  EXPECT_TRUE(third.empty());
}

TEST_F(SecondaryElectronsTest, RegionWithoutPlasmonOrWorkFunctionScattersOnlyElastically) {
  for (auto field : {&Region_Info::plasmonEnergy, &Region_Info::workFunction}) {
    scene_.sample.findRegion(1)->plasmonEnergy = 0.0193;
    scene_.sample.findRegion(1)->workFunction = 0.0045;
    scene_.sample.findRegion(1)->*field = 0.0;
    TrajectoryContext& context = scene_.configure();
    PendingSecondaries pending;
    for (int n = 0; n < 20; ++n) {
      auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 2.0);
      runTrajectory(context, nullptr, *electron, &pending);
      if (!(electron->flags & TrajectoryBackscattered)) {
        EXPECT_NEAR(electron->collisions.back()->energy, 0.05, 1e-12);
      }
    }
    EXPECT_TRUE(pending.empty());
  }
}

TEST_F(SecondaryElectronsTest, LowLimitsBelowTheSecondaryLimitKeepEveryPathFiniteAndPositive) {
  scene_.options.physicModel.minimumElectronEnergyMonsel = 0.01;
  scene_.options.physicModel.minimumSecondaryEnergy = 0.05;
  TrajectoryContext& context = scene_.configure();
  const Region_Info& cu = *scene_.sample.findRegion(1);
  double Emin = -1.0, Esec = -1.0;
  computeEnergyLimits(context, cu, Emin, Esec);
  EXPECT_EQ(Emin, 0.01);
  EXPECT_EQ(Esec, 0.05);
  for (double energy : {0.0101, 0.05, 0.07, 0.1, 0.1001, 0.2, 1.0, 20.0}) {
    const double ionisation = computeIonisationMeanFreePath(context, cu, energy, Esec);
    EXPECT_TRUE(std::isfinite(ionisation) && ionisation > 0.0) << energy;
    trajectory_collision point;
    point.region = &cu;
    point.energy = energy;
    electron_trajectory electron;
    int kind = 0;
    double sum = 0.0;
    const double s = computeStepLength(context, electron, point, Emin, Esec, kind, sum);
    EXPECT_TRUE(std::isfinite(s) && s >= 0.0) << energy;
    EXPECT_GE(kind, EventElastic);
    EXPECT_LE(kind, EventPlasmon);
  }
  PendingSecondaries pending;
  for (int n = 0; n < 10; ++n) {
    auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 1.0);
    runTrajectory(context, nullptr, *electron, &pending);
    for (const trajectory_collision* p : electron->collisions) {
      EXPECT_TRUE(std::isfinite(p->segmentLength) && p->segmentLength >= 0.0);
      EXPECT_TRUE(std::isfinite(p->energy));
    }
  }
}

// A film that makes secondary electrons on a substrate of the same metal that does
// not: each layer's event kinds and stopping energy hold exactly while the electron
// is in it, however often it goes back and forth.
TEST(ElectronTransport, EachLayerKeepsItsOwnEventKindsAndLimits) {
  Scene scene;
  Region_Info& film = scene.region(1, "Cu");
  film.plasmonEnergy = 0.0193;
  film.workFunction = 0.0045;
  scene.region(2, "");
  const Region_Info& substrate = scene.region(3, "Cu");
  const double half = 20000.0, t = 10.0;
  std::vector<CTriangle> list;
  scenes::addQuad(list, {-half, -half, 0}, {half, -half, 0}, {half, half, 0}, {-half, half, 0}, 1, 2);
  scenes::addQuad(list, {-half, -half, t}, {half, -half, t}, {half, half, t}, {-half, half, t}, 3, 1);
  scene.options.microscope.generateSecondaryElectrons = 1;
  scene.options.physicModel.energyLossModel = EnergyLossJoyLuoLowney;
  scene.build(list);
  film.mollerInit = 0.74133974450775575;
  TrajectoryContext& context = scene.configure();
  const auto stopEnergy = [&](const Region_Info& region) {
    double minimum = 0.0, secondary = 0.0;
    computeEnergyLimits(context, region, minimum, secondary);
    return std::max(minimum, context.energyFloor(region));
  };
  ASSERT_NE(stopEnergy(film), stopEnergy(substrate));
  PendingSecondaries pending;
  int inelasticFlights = 0, crossings = 0;
  std::map<const Region_Info*, int> stops;
  for (int n = 0; n < 40; ++n) {
    auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 3.0);
    runTrajectory(context, nullptr, *electron, &pending);
    const auto& points = electron->collisions;
    for (size_t i = 1; i + 1 < points.size(); ++i) {
      // A full flight in material drawn as ionisation or plasmon starts in the film
      // only (flights in vacuum end as type 3 too).
      if (points[i]->type == CollisionKind::Recalc && hasElements(*points[i - 1])) {
        ++inelasticFlights;
        EXPECT_EQ(points[i - 1]->region, &film);
      }
      if (points[i]->region != points[i - 1]->region && hasElements(*points[i]) && hasElements(*points[i - 1]))
        ++crossings;
    }
    const trajectory_collision& last = *points.back();
    const trajectory_collision& before = *points[points.size() - 2];
    if (electron->flags & TrajectoryBackscattered) continue;
    // Stopped after a flight inside one layer: at that layer's own limit.
    if (before.region == last.region && before.type != CollisionKind::RegionBoundary) {
      EXPECT_NEAR(last.energy, stopEnergy(*last.region), 1e-12);
      ++stops[last.region];
    }
  }
  for (const auto& secondary : pending) EXPECT_EQ(secondary->collisions.front()->region, &film);
  EXPECT_GT(inelasticFlights, 50);
  EXPECT_GT(crossings, 40);
  EXPECT_GT(stops[&film], 0);
  EXPECT_GT(stops[&substrate], 0);
}

TEST_F(SecondaryElectronsTest, ElectronAboveTheMaximumOrderDrawsNoEventKind) {
  TrajectoryContext& context = scene_.configure();
  CountingGenerator& generator = useCountingGenerator(context, 5);
  PendingSecondaries pending;
  for (int n = 0; n < 20; ++n) {
    auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 2.0);
    electron->order = 2;
    const long before = generator.draws;
    runTrajectory(context, nullptr, *electron, &pending);
    EXPECT_EQ(generator.draws - before, expectedDraws(*electron));
  }
  EXPECT_TRUE(pending.empty());
}

TEST_F(SecondaryElectronsTest, PlasmonPathIsFiniteOnlyAboveThePlasmonEnergy) {
  TrajectoryContext& context = scene_.configure();
  Region_Info& cu = *scene_.sample.findRegion(1);
  const struct {
    double plasmonEnergy;
    double energy;
    bool finite;
  } cases[] = {{0.0193, 0.0193, false}, {0.0193, 0.01, false}, {0.0, 1.0, false},
               {-0.01, 1.0, false},     {0.0193, 0.05, true},  {0.0193, 20.0, true}};
  for (const auto& c : cases) {
    cu.plasmonEnergy = c.plasmonEnergy;
    const double path = computePlasmonMeanFreePath(context, cu, c.energy);
    if (c.finite) {
      EXPECT_GT(path, 0.0) << c.energy;
      EXPECT_LT(path, 1e4) << c.energy;
    } else {
      EXPECT_EQ(path, 1e10) << c.plasmonEnergy << " " << c.energy;
    }
  }
}

TEST_F(SecondaryElectronsTest, ExtentRunMeasuresMaterialPointsAndKeepsNothing) {
  TrajectoryContext& context = scene_.configure();
  double mx = 0.0, my = 0.0, mz = 0.0;
  double ex = 0.0, ey = 0.0, ez = 0.0;
  for (int n = 0; n < 20; ++n) {
    auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 2.0);
    runExtentTrajectory(context, *electron, mx, my, mz);
    for (size_t i = 1; i < electron->collisions.size(); ++i) {
      const trajectory_collision& p = *electron->collisions[i];
      if (!hasElements(p)) continue;
      ex = std::max(ex, p.x);
      ey = std::max(ey, p.y);
      ez = std::max(ez, p.z);
    }
  }
  EXPECT_EQ(mx, ex);
  EXPECT_EQ(my, ey);
  EXPECT_EQ(mz, ez);
  EXPECT_GT(mz, 0.0);
  // Secondaries were drawn, counted and dropped.
  EXPECT_GT(context.secondaryElectronsCreated, 0);
}

TEST(ElectronTransport, RunawayElectronIsStoppedAtTheCapWithALogEntry) {
  CapturedLog log(1);
  Scene scene;
  trajtest::buildBulk(scene, "Cu");
  TrajectoryContext& context = scene.configure();
  context.maxPointsPerElectron = 40;
  auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 20.0);
  runTrajectory(context, nullptr, *electron, nullptr);
  EXPECT_EQ(electron->collisions.size(), 40u);
  EXPECT_EQ(electron->flags, TrajectoryInsideBox);
  EXPECT_TRUE(log.holds("Electron stopped after 40 points"));
}

TEST(ElectronTransport, KeptTrajectoryOutlivesItsContext) {
  Scene scene;
  trajtest::buildBulk(scene, "Cu");
  auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), 5.0);
  {
    TrajectoryContext context;
    context.configure(scene.runtime, scene.options, scene.sample, trajtest::physicsData());
    runTrajectory(context, nullptr, *electron, nullptr);
  }
  const Region_Info* first = electron->collisions.front()->region;
  EXPECT_EQ(first->getName(), "VAC");
  EXPECT_EQ(first->regionId, -1);
  EXPECT_TRUE(first->elements.empty());
  EXPECT_GT(maxOverNonEmptyEntries(*electron), 0.0);
}

TEST(RecordedTrajectory, TakesTheLastPointInMaterialAndTheExitEnergy) {
  Region_Info metal;
  metal.setComposition("Cu");
  electron_trajectory electron;
  const struct {
    double x, y, energy;
    const Region_Info* region;
  } points[] = {{0, 0, 20, vacuumRegion()}, {1, 2, 19, &metal}, {3, 4, 18, &metal}, {5, 6, 17.5, vacuumRegion()}};
  RecordedTrajectory empty = recordedTrajectoryOf(electron);
  EXPECT_FALSE(empty.hasPointInMaterial);
  for (const auto& p : points) {
    auto* c = new trajectory_collision();
    c->x = p.x;
    c->y = p.y;
    c->energy = p.energy;
    c->region = p.region;
    electron.collisions.push_back(c);
  }
  electron.flags = TrajectoryBackscattered | TrajectoryInsideBox;
  const RecordedTrajectory recorded = recordedTrajectoryOf(electron);
  EXPECT_TRUE(recorded.backscattered);
  EXPECT_TRUE(recorded.hasPointInMaterial);
  EXPECT_EQ(recorded.materialX, 3.0);
  EXPECT_EQ(recorded.materialY, 4.0);
  EXPECT_EQ(recorded.materialEnergy, 18.0);
  EXPECT_EQ(recorded.exitEnergy, 17.5);
  electron.flags = TrajectoryTransmitted;
  EXPECT_FALSE(recordedTrajectoryOf(electron).backscattered);
}

}  // namespace
