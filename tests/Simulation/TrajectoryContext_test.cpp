/*
 * Checks the trajectory context: configure replacing the construction defaults and zeroing its
 * secondary count, draws following whichever generator is set, a fixed seed repeating its
 * sequence, the electron count under each noise mode, and where the primary electron starts.
 * Scenes come from TrajectoryScene, which builds a copper bulk and configures a context with a
 * fixed seed. The Press generator keeps state shared between its instances, so a test that uses it
 * resets that state before making each one, so that the compared sequences start alike, and again
 * at its end.
 */
#include "Simulation/TrajectoryContext.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "Models/RandomNumberGenerator.h"
#include "Models/ScriptedRandomNumberGenerator.h"
#include "Simulation/TrajectoryScene.h"
#include "support/TestProgramDir.h"

// Initialised when the binary loads, so useTestProgramDirectory runs once before any test.
static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

using trajtest::Scene;

// The options' enum values map to the context's own kinds, EnergyLossJoyLuo to LossModel::JoyLuo
// and so on, and the generator follows the Scene's Mt19937 choice.
TEST(TrajectoryContext, ConfigureReplacesTheConstructionDefaultsAndCountsFromZero) {
  Scene scene;
  trajtest::buildBulk(scene, "Cu");
  scene.options.physicModel.energyLossModel = EnergyLossJoyLuo;
  scene.options.physicModel.directionCosineModel = DirectionCosineSoum;
  scene.options.physicModel.totalCrossSectionModel = CrossSectionReimer;
  scene.options.microscope.beamRadius = 3.0;
  scene.runtime.displayedTrajectories = 7;
  TrajectoryContext fresh;
  EXPECT_EQ(fresh.energyLossModel, LossModel::Interpolation);
  EXPECT_EQ(fresh.directionCosineModel, DirectionModel::Lowney);
  EXPECT_EQ(fresh.noEventMeanFreePath, 1e10);
  EXPECT_EQ(fresh.vacuum, vacuumRegion());

  TrajectoryContext& context = scene.configure();
  // scene.configure has already configured once; the 5 set here shows that a second configure
  // zeroes the count.
  context.secondaryElectronsCreated = 5;
  context.configure(scene.runtime, scene.options, scene.sample, trajtest::physicsData());
  EXPECT_EQ(context.secondaryElectronsCreated, 0);
  EXPECT_EQ(context.energyLossModel, LossModel::JoyLuo);
  EXPECT_EQ(context.directionCosineModel, DirectionModel::Soum);
  EXPECT_EQ(context.totalCrossSectionModel, ElasticModel::Reimer);
  EXPECT_EQ(context.beamRadius, 3.0);
  EXPECT_EQ(context.trajectoriesToKeep, 7);
  EXPECT_EQ(context.tree, scene.sample.tree.get());
  ASSERT_TRUE(context.generator);
  EXPECT_EQ(context.generator->algorithmId(), RandomBoostMt19937);
  EXPECT_GE(context.elasticCrossSections.size(), 1u);
}

TEST(TrajectoryContext, DrawTakesTheValuesOfWhicheverGeneratorIsSet) {
  // draw() and drawSeveral() read the Press generator inline: setting another
  // generator, of any type, must move them to that one.
  const auto drawn = [](TrajectoryContext& context, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(context.draw());
    return values;
  };
  // One at a time and four at a time, so that some fours straddle the end of a block.
  const auto drawnInFives = [](TrajectoryContext& context, int count) {
    std::vector<double> values;
    while (static_cast<int>(values.size()) < count) {
      values.push_back(context.draw());
      double four[4];
      context.drawSeveral(four);
      values.insert(values.end(), four, four + 4);
    }
    return values;
  };
  const auto nextOf = [](IRandomNumberGenerator& generator, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(generator.next());
    return values;
  };
  TrajectoryContext context;
  RandomNumberAlgoPress::resetSharedStateForTests();
  context.generator = createRandomNumberGenerator(RandomPress1986, -41);
  const std::vector<double> press = drawn(context, 1500);
  RandomNumberAlgoPress::resetSharedStateForTests();
  EXPECT_EQ(press, nextOf(*createRandomNumberGenerator(RandomPress1986, -41), 1500));
  RandomNumberAlgoPress::resetSharedStateForTests();
  context.generator = createRandomNumberGenerator(RandomPress1986, -41);
  const std::vector<double> pressInFives = drawnInFives(context, 2500);
  RandomNumberAlgoPress::resetSharedStateForTests();
  EXPECT_EQ(pressInFives, nextOf(*createRandomNumberGenerator(RandomPress1986, -41), 2500));

  context.generator.reset(new ScriptedRandomNumberGenerator({0.25, 0.5}));
  EXPECT_EQ(drawn(context, 2), (std::vector<double>{0.25, 0.5}));
  context.generator = createRandomNumberGenerator(RandomBoostMt19937, 9);
  EXPECT_EQ(drawnInFives(context, 5), nextOf(*createRandomNumberGenerator(RandomBoostMt19937, 9), 5));
  RandomNumberAlgoPress::resetSharedStateForTests();
}

TEST(TrajectoryContext, SameSeedGivesTheSameSequence) {
  Scene scene;
  trajtest::buildBulk(scene, "Cu");
  auto first = [&] {
    // configure replaces the scene's context, so c dangles after the second call; the two values
    // are copied out before that.
    TrajectoryContext& c = scene.configure(99);
    return std::vector<double>{c.random().next(), c.random().next()};
  }();
  TrajectoryContext& again = scene.configure(99);
  EXPECT_EQ(again.random().next(), first[0]);
  EXPECT_EQ(again.random().next(), first[1]);
}

struct CountCase {
  int mode;
  int n;
  double percentage;
  std::initializer_list<double> draws;
  int expected;
};

TEST(TrajectoryContext, ElectronCountFollowsTheNoiseModeWithHalfUpRounding) {
  const CountCase cases[] = {
      {0, 1000, 50.0, {}, 1000},  // no noise: no draw
      {NoisePercentage, 1000, 0.0, {0.9, 0.1}, 1000},
      {NoisePercentage, 5, 50.0, {1.0, 0.2}, 8},  // +2.5 rounds up to 3
      {NoisePercentage, 5, 50.0, {1.0, 0.7}, 3},  // -2.5 rounds up to -2
      {NoisePercentage, 5, 50.0, {1.0, 0.5}, 8},  // R2 = 0.5 keeps the plus sign
      {NoiseShot, 0, 0.0, {}, 0},                 // no distribution, no draw, no error
      {NoiseShot, -3, 0.0, {}, 0},
      {NoiseShot, 1000, 0.0, {0.5}, 1000},         // the median of Poisson(1000)
      {NoisePercentage, -4, 10.0, {0.0, 0.0}, 0},  // a negative count becomes 0
  };
  for (const CountCase& c : cases) {
    simulation_options options;
    options.microscope.noiseKind = c.mode;
    options.microscope.electronCount = c.n;
    options.microscope.noisePercentage = c.percentage;
    TrajectoryContext context;
    // Kept as a raw pointer after the context takes ownership, so its draw count can be read while
    // the context is still alive.
    auto* scripted = new ScriptedRandomNumberGenerator(c.draws);
    context.generator.reset(scripted);
    EXPECT_EQ(computeNumberOfElectrons(options, context), c.expected) << "mode " << c.mode << " N " << c.n;
    // Each mode must take exactly the listed draws: the 0 % row still takes two, while the
    // no-noise row and the non-positive shot rows take none.
    EXPECT_EQ(scripted->draws(), c.draws.size()) << "mode " << c.mode << " N " << c.n;
  }
}

TEST(TrajectoryContext, NoisyCountsSpreadAsTheirModeSays) {
  Scene scene;
  trajtest::buildBulk(scene, "Cu");
  TrajectoryContext& context = scene.configure(7);
  simulation_options options;
  options.microscope.electronCount = 1000;

  options.microscope.noiseKind = NoisePercentage;
  options.microscope.noisePercentage = 10.0;
  std::set<int> seen;
  // 10 % of 1000 bounds every count to 900 to 1100; more than 50 distinct values in 400 shows that
  // the noise is not stuck.
  for (int i = 0; i < 400; ++i) {
    const int n = computeNumberOfElectrons(options, context);
    ASSERT_GE(n, 900);
    ASSERT_LE(n, 1100);
    seen.insert(n);
  }
  EXPECT_GT(seen.size(), 50u);

  // Poisson(1000): standard deviation sqrt(1000); the mean of 400 counts lies
  // within 4 standard errors of 1000.
  options.microscope.noiseKind = NoiseShot;
  double sum = 0.0, sumSquares = 0.0;
  for (int i = 0; i < 400; ++i) {
    const double n = computeNumberOfElectrons(options, context);
    sum += n;
    sumSquares += n * n;
  }
  const double mean = sum / 400.0;
  // The variance is the mean square minus the squared mean. Poisson(1000) has variance 1000,
  // checked loosely within 500 to 1600, and the mean's tolerance is 4 × sqrt(2.5) ≈ 6.3.
  const double variance = sumSquares / 400.0 - mean * mean;
  EXPECT_NEAR(mean, 1000.0, 4.0 * std::sqrt(1000.0 / 400.0));
  EXPECT_GT(variance, 500.0);
  EXPECT_LT(variance, 1600.0);
}

TEST(TrajectoryContext, PrimaryElectronStartsInVacuumAtTheBeamPlane) {
  Scene scene;
  trajtest::buildBulk(scene, "Cu");
  scene.options.microscope.beamRadius = 0.0;
  TrajectoryContext& context = scene.configure();
  electron_trajectory electron;
  // Flags set beforehand show that emitting clears them to 0.
  electron.flags = TrajectoryBackscattered | TrajectoryDisplayed;
  emitPrimaryElectron(Vector3(10.0, -20.0, 0.0), 20.0, electron, context);
  ASSERT_EQ(electron.collisions.size(), 1u);
  const trajectory_collision& point = *electron.collisions[0];
  EXPECT_EQ(electron.flags, 0);
  EXPECT_EQ(point.region, vacuumRegion());
  EXPECT_EQ(point.region->getName(), "VAC");
  EXPECT_EQ(point.segmentLength, 10000.0);
  EXPECT_EQ(point.energy, 20.0);
  // The start plane is 2 minus half the root cell's size.
  EXPECT_DOUBLE_EQ(point.z, 2.0 - scene.sample.tree->root().size / 2.0);
  // A beam of no radius nor angle starts above the scan point, flying straight down.
  EXPECT_NEAR(point.x, 10.0, 1e-9);
  EXPECT_NEAR(point.y, -20.0, 1e-9);
  EXPECT_EQ(electron.w, 1.0);

  // A beam that narrows to a negative aperture at the start plane.
  scene.options.microscope.beamRadius = 1.0;
  scene.options.microscope.beamSemiAngle = -0.5;
  TrajectoryContext& broken = scene.configure();
  electron_trajectory other;
  EXPECT_THROW(emitPrimaryElectron(Vector3(), 20.0, other, broken), std::out_of_range);
}

}  // namespace
