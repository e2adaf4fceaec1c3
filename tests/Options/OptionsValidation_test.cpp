#include "Options/OptionsValidation.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "Options/OptionsRuntime.h"
#include "Options/OptionsTestSupport.h"
#include "Options/simulation_options.h"

TEST(OptionsValidation, UnusableOptionsAreNamed) {
  clearTestSettings();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* named;
    std::function<void(simulation_options&)> spoil;
  } cases[] = {
      {"randomNumberGenerator", [](simulation_options& o) { o.physicModel.randomNumberGenerator = 7; }},
      {"randomNumberGenerator", [](simulation_options& o) { o.physicModel.randomNumberGenerator = -2; }},
      {"energyLossModel", [](simulation_options& o) { o.physicModel.energyLossModel = 4; }},
      {"totalCrossSectionModel", [](simulation_options& o) { o.physicModel.totalCrossSectionModel = 6; }},
      {"partialCrossSectionModel", [](simulation_options& o) { o.physicModel.partialCrossSectionModel = -1; }},
      {"directionCosineModel", [](simulation_options& o) { o.physicModel.directionCosineModel = 3; }},
      {"ionisationPotentialModel", [](simulation_options& o) { o.physicModel.ionisationPotentialModel = 3; }},
      {"beamEnergy", [&](simulation_options& o) { o.microscope.beamEnergy = nan; }},
      {"minimumElectronEnergy", [&](simulation_options& o) { o.physicModel.minimumElectronEnergy = inf; }},
      {"backscatteredAngle.divisions", [](simulation_options& o) { o.distributions.backscatteredAngle.divisions = 0; }},
      {"cartesianDivisions[y]", [](simulation_options& o) { o.distributions.cartesianDivisions[1] = -5; }},
      {"sphericDivisions", [](simulation_options& o) { o.distributions.sphericDivisions = 0; }},
      {"cylindricDepthDivisions", [](simulation_options& o) { o.distributions.cylindricDepthDivisions = 0; }},
      {"transmittedEnergy.minimum", [&](simulation_options& o) { o.distributions.transmittedEnergy.minimum = -inf; }},
      {"sensorMatrix", [&](simulation_options& o) { o.advBackSet.sensorMatrix = Matrix2D(101, 101, nan); }},
      {"surfaceRecombination", [&](simulation_options& o) { o.energyByPosition.surfaceRecombination = nan; }},
  };
  EXPECT_EQ(checkOptionsUsable(simulation_options()).code, ErrorNone);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.named);
    simulation_options o;
    c.spoil(o);
    const quivex_error result = checkOptionsUsable(o);
    EXPECT_EQ(result.code, ErrorValidityCheckFailed);
    EXPECT_NE(result.detail.find(c.named), std::string::npos) << result.detail;
  }
}

TEST(OptionsValidation, ValuesWithAMeaningForAnyNumberPass) {
  simulation_options o;
  o.physicModel.xrayIonisationModel = 42;
  o.microscope.beamDistribution = 9;
  o.microscope.scanningMode = -1;
  o.distributions.energyGridLayout = 7;
  o.distributions.maximumRangeMode = 12;
  EXPECT_EQ(checkOptionsUsable(o).code, ErrorNone);
}

TEST(OptionsValidation, RuntimeCounts) {
  const struct {
    int32_t pointsPerThread, threads;
    const char* named;  // empty: usable
  } cases[] = {{5, 1, ""}, {1, 32, ""}, {0, 1, "scanPointsPerThread"}, {5, 0, "maxThreads"}, {5, -2, "maxThreads"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pointsPerThread << "/" << c.threads);
    OptionsRuntime runtime;
    runtime.scanPointsPerThread = c.pointsPerThread;
    runtime.maxThreads = c.threads;
    const quivex_error result = checkRuntimeUsable(runtime);
    if (*c.named) {
      EXPECT_EQ(result.code, ErrorValidityCheckFailed);
      EXPECT_NE(result.detail.find(c.named), std::string::npos);
    } else {
      EXPECT_EQ(result.code, ErrorNone);
    }
  }
}
