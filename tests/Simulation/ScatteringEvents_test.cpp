/*
 * Drives single scattering events of an electron. scatterElectron turns the electron's direction
 * for an elastic, ionisation or plasmon event, drawing values from the context's scripted
 * generator. When given a PendingSecondaries list, it may queue a secondary electron that starts
 * at the collision point. The fixture sets up a Cu region, a context whose generator replays given
 * values and counts its draws, a collision point and an electron moving along (0.6, 0, 0.8).
 * Further tests check how chooseElement picks an element by its share, that the mean free path's
 * per-element tables feed the Mott angle draw, and the fitted secondary energy fraction.
 */
#include "Simulation/ScatteringEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Models/ElasticScattering.h"
#include "Models/ScriptedRandomNumberGenerator.h"
#include "Simulation/ElectronTransport.h"
#include "Simulation/TrajectoryScene.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

// With both vectors of unit length this is the cosine of the angle between them. For example,
// (0.6, 0, 0.8) with itself gives 0.36 + 0.64 = 1.
double dot(const double a[3], const electron_trajectory& e) { return a[0] * e.u + a[1] * e.v + a[2] * e.w; }

// One region of Cu with plasmon energy and work function, a context with a
// scripted generator, and an electron at a point in it.
class ScatteringTest : public ::testing::Test {
 protected:
  ScatteringTest() {
    region_.regionId = 1;
    region_.setComposition("Cu");
    region_.plasmonEnergy = 0.0193;
    region_.workFunction = 0.0045;
    // FWtOverA is filled in by hand as weight fraction over atomic weight, because the tests weigh
    // each element's cross section by it.
    for (const ElementPtr& e : region_.elements) e->FWtOverA = e->FWt / e->atomicWeight;
    context_.physicsData = &trajtest::physicsData();
    context_.partialCrossSectionModel = ElasticModel::Rutherford;
    // Scratch space for one element, whose elastic cross section is then set to 1e-3.
    context_.reserveElementScratch(1);
    context_.elasticCrossSections[0] = 1e-3;
    point_.x = 1.0;
    point_.y = 2.0;
    point_.z = 3.0;
    point_.energy = 10.0;
    point_.region = &region_;
    // A unit direction, 0.6² + 0.8² = 1, so dot() gives cosines directly.
    electron_.u = 0.6;
    electron_.v = 0.0;
    electron_.w = 0.8;
  }

  // The context takes ownership of the generator, so the returned reference is valid only until
  // the next call to script replaces it.
  ScriptedRandomNumberGenerator& script(std::initializer_list<double> values) {
    auto* generator = new ScriptedRandomNumberGenerator(values);
    context_.generator.reset(generator);
    return *generator;
  }

  Region_Info region_;
  TrajectoryContext context_;
  trajectory_collision point_;
  electron_trajectory electron_;
  PendingSecondaries pending_;
};

TEST_F(ScatteringTest, PlasmonEventKeepsTheDirectionAndQueuesASecondOrderSecondary) {
  const double before[3] = {electron_.u, electron_.v, electron_.w};
  ScriptedRandomNumberGenerator& generator = script({0.3, 0.5, 0.25, 0.7});
  // The sum argument equals the one element's weighted cross section, so the only element takes
  // the whole share.
  scatterElectron(EventPlasmon, &pending_, 0.0045, 1e-3 * region_.elements[0]->FWtOverA, electron_, point_, context_);
  EXPECT_EQ(generator.draws(), 4u);  // element, theta_s, secondary's azimuth, azimuth
  // A dot product of 1 with the old direction means the plasmon event left the direction
  // unchanged.
  EXPECT_NEAR(dot(before, electron_), 1.0, 1e-12);
  ASSERT_EQ(pending_.size(), 1u);
  const electron_trajectory& secondary = *pending_[0];
  EXPECT_EQ(secondary.order, 2);
  EXPECT_EQ(secondary.flags, TrajectorySecondary);
  EXPECT_EQ(context_.secondaryElectronsCreated, 1);
  ASSERT_EQ(secondary.collisions.size(), 1u);
  const trajectory_collision& start = *secondary.collisions[0];
  EXPECT_EQ(start.x, 1.0);
  EXPECT_EQ(start.z, 3.0);
  // The secondary starts with the region's plasmon energy, 0.0193.
  EXPECT_EQ(start.energy, 0.0193);
  EXPECT_EQ(start.region, &region_);
  EXPECT_EQ(start.type, CollisionKind::Atom);
  EXPECT_EQ(start.segmentLength, 0.0);
  // theta_s = 0.5 pi from the parent's direction.
  EXPECT_NEAR(dot(before, secondary), 0.0, 1e-9);

  // A secondary of a secondary is of order 3.
  PendingSecondaries next;
  // This destroys the generator from the first call, so that reference must not be used again.
  script({0.3, 0.5, 0.25, 0.7});
  // The secondary itself now scatters, so its own secondary is one order higher.
  electron_trajectory& child = *pending_[0];
  scatterElectron(EventPlasmon, &next, 0.0045, 1e-3 * region_.elements[0]->FWtOverA, child, start, context_);
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0]->order, 3);
  EXPECT_EQ(context_.secondaryElectronsCreated, 2);
  // The pending list is emptied by this call, as the next line checks.
  deletePendingSecondaries(next);
  EXPECT_TRUE(next.empty());
}

TEST_F(ScatteringTest, IonisationSplitsTheAnglesSoTheirCosinesSquaredAddToOne) {
  // Four shares times three energies give twelve cases. The direction is reset each time because
  // scatterElectron overwrites it.
  for (double share : {0.05, 0.3, 0.6, 0.95}) {
    for (double energy : {0.2, 5.0, 30.0}) {
      pending_.clear();
      electron_.u = 0.6;
      electron_.v = 0.0;
      electron_.w = 0.8;
      point_.energy = energy;
      const double before[3] = {electron_.u, electron_.v, electron_.w};
      // The second scripted value is the share that splits the energy between the electron and its
      // secondary.
      script({0.1, share, 0.4, 0.8});
      scatterElectron(EventIonisation, &pending_, 0.0045, 1.0, electron_, point_, context_);
      ASSERT_EQ(pending_.size(), 1u);
      const double cosTheta = dot(before, electron_);
      const double cosThetaSecondary = dot(before, *pending_[0]);
      // cos² of one angle plus cos² of the other equals 1 when two polar angles measured from the
      // old direction add up to a right angle.
      EXPECT_NEAR(cosTheta * cosTheta + cosThetaSecondary * cosThetaSecondary, 1.0, 1e-9)
          << "share " << share << " E " << energy;
      EXPECT_GT(pending_[0]->collisions[0]->energy, 0.0);
      // The secondary never takes more than 0.51 of the electron's energy.
      EXPECT_LE(pending_[0]->collisions[0]->energy, 0.51 * energy);
    }
  }
}

TEST_F(ScatteringTest, WithoutAListInelasticEventsDrawAllButTheSecondaryAzimuth) {
  const struct {
    int kind;
    std::size_t drawsWithList;
  } cases[] = {{EventElastic, 3}, {EventIonisation, 4}, {EventPlasmon, 4}};
  for (const auto& c : cases) {
    ScriptedRandomNumberGenerator& withList = script({0.1, 0.4, 0.5, 0.6});
    pending_.clear();
    scatterElectron(c.kind, &pending_, 0.0045, 1.0, electron_, point_, context_);
    EXPECT_EQ(withList.draws(), c.drawsWithList) << c.kind;
    ScriptedRandomNumberGenerator& without = script({0.1, 0.4, 0.5, 0.6});
    // The count before the call, so the check shows that no secondary was counted when no list is
    // given.
    const int created = context_.secondaryElectronsCreated;
    scatterElectron(c.kind, nullptr, 0.0045, 1.0, electron_, point_, context_);
    EXPECT_EQ(without.draws(), 3u) << c.kind;
    EXPECT_EQ(context_.secondaryElectronsCreated, created) << c.kind;
  }
}

TEST_F(ScatteringTest, ElementIsDrawnInProportionToItsCrossSectionShare) {
  Region_Info oxide;
  oxide.setComposition("Al2O3");
  ASSERT_EQ(oxide.elements.size(), 2u);
  for (const ElementPtr& e : oxide.elements) e->FWtOverA = e->FWt / e->atomicWeight;
  // Al2O3 gets cross sections 2e-3 and 1e-3, one per element.
  context_.elasticCrossSections = {2e-3, 1e-3};
  const double a = 2e-3 * oxide.elements[0]->FWtOverA;
  const double sum = a + 1e-3 * oxide.elements[1]->FWtOverA;
  const struct {
    double r;
    int expected;
  } cases[] = {{0.0, 0}, {a / sum, 0}, {a / sum + 1e-9, 1}, {0.999, 1}};
  for (const auto& c : cases) {
    script({c.r});
    EXPECT_EQ(&chooseElement(sum, context_, oxide), oxide.elements[c.expected].get()) << c.r;
  }
  // A draw past every accumulated share falls on the last element.
  script({0.5});
  // Ten times the sum makes the draw 0.5 x 10 x sum = 5 x sum, far past the total share, and it
  // lands on the last element.
  EXPECT_EQ(&chooseElement(sum * 10.0, context_, oxide), oxide.elements[1].get());
}

// With the default models the mean free path keeps each element's place in its tables
// for the angle draw of the step. In a region of several elements every element must
// get the cross section and the angle the model gives it alone, whichever element the
// draw picks, also when asked at another energy than the mean free path's.
TEST_F(ScatteringTest, EveryElementOfARegionReadsItsOwnTables) {
  // The test is skipped, not failed, when the Mott data folder is absent.
  if (!std::filesystem::is_directory(trajtest::mottFolder())) GTEST_SKIP() << "Mott data not built";
  PhysicsData& data = trajtest::physicsData();
  Region_Info alloy;
  alloy.setComposition("CuAuAl");
  alloy.density = 10.0;
  ASSERT_EQ(alloy.elements.size(), 3u);
  for (const ElementPtr& e : alloy.elements) {
    e->FWtOverA = e->FWt / e->atomicWeight;
    // Each element's Mott tables are loaded before any cross section is asked of it.
    data.getMottDatabase().loadElement(static_cast<int>(e->atomicNumber), *e);
  }
  context_.totalCrossSectionModel = ElasticModel::MottInterpolation;
  context_.partialCrossSectionModel = ElasticModel::MottInterpolation;
  point_.region = &alloy;
  for (double energy : {12.0, 3.0, 2.9}) {
    double sum = 0.0;
    // Fills context_.elasticCrossSections for each element and returns their weighted total in
    // sum, which the loop below recomputes exactly.
    computeMeanFreePath(context_, alloy, energy, sum);
    double expectedSum = 0.0;
    for (std::size_t i = 0; i < alloy.elements.size(); ++i) {
      const ElementData& element = *alloy.elements[i];
      EXPECT_EQ(context_.elasticCrossSections[i], elasticTotalCrossSection(ElasticModel::MottInterpolation, element, energy, data)) << i;
      expectedSum += context_.elasticCrossSections[i] * element.FWtOverA;
    }
    EXPECT_EQ(sum, expectedSum);
    // The element drawn by its share, then its angle from the same scripted value.
    double accumulated = 0.0;
    for (std::size_t i = 0; i < alloy.elements.size(); ++i) {
      const ElementData& element = *alloy.elements[i];
      // The midpoint of element i's share of the total, so chooseElement lands on element i.
      const double pick = (accumulated + 0.5 * context_.elasticCrossSections[i] * element.FWtOverA) / sum;
      accumulated += context_.elasticCrossSections[i] * element.FWtOverA;
      // The angle is drawn both at the mean free path's energy and at 0.97 of it.
      for (double at : {energy, energy * 0.97}) {
        point_.energy = at;
        electron_.u = 0.0;
        electron_.v = 0.0;
        electron_.w = 1.0;
        // The three draws are the element pick, the angle value and an azimuth of 0.
        script({pick, 0.37, 0.0});
        scatterElectron(EventElastic, nullptr, 0.0045, sum, electron_, point_, context_);
        ScriptedRandomNumberGenerator alone({0.37, 0.37}), kept({0.37});
        // elasticAngle is given no stored brackets. mottElasticAngle, given the brackets the mean
        // free path kept for element i, must reach the same angle from a single 0.37.
        const double theta = elasticAngle(ElasticModel::MottInterpolation, alone, element, at, data);
        // The azimuth drawn as 0: the polar angle is the angle from the z axis.
        EXPECT_NEAR(std::acos(electron_.w), theta, 1e-9) << "element " << i << " E " << energy << " at " << at;
        EXPECT_EQ(mottElasticAngle(kept, element, at, data, context_.elasticBrackets[i]), theta);
      }
    }
  }
}

// Below D = 1000 the fraction follows the fitted values, for example 0.499306 at 0 and 0.307013 at
// 1. From 1000 up it equals 1 / D exactly, giving 1e-3 at 1000 and 2.5e-4 at 4000.
TEST(SecondaryEnergyFraction, FollowsTheFittedCubicAndItsTail) {
  const struct {
    double D;
    double expected;
    double tolerance;
  } cases[] = {
      {0.0, 0.499306, 1e-6}, {1e-6, 0.499306, 1e-5}, {1.0, 0.307013, 1e-6}, {10.0, 0.073401, 1e-6},
      {999.0, 0.001, 2e-5},  {1000.0, 1e-3, 0.0},    {4000.0, 2.5e-4, 0.0},
  };
  for (const auto& c : cases) EXPECT_NEAR(secondaryEnergyFractionOf(c.D), c.expected, c.tolerance) << c.D;

  // The drawn form: D = R (u - E / (E - Esec) - ln((E - Esec) / Esec)).
  TrajectoryContext context;
  context.generator.reset(new ScriptedRandomNumberGenerator({0.5}));
  // With E = 1 and Esec = 0.01, u = 100 and the scripted R = 0.5, D = 0.5 x (100 - 1/0.99 - ln
  // 99), which is about 47.2.
  const double E = 1.0, Esec = 0.01, u = E / Esec;
  const double D = 0.5 * (u - E / (E - Esec) - std::log((E - Esec) / Esec));
  EXPECT_DOUBLE_EQ(secondaryEnergyFraction(E, Esec, context), secondaryEnergyFractionOf(D));
}

}  // namespace
