// Whole trajectories in bulk targets against published measurements: the fraction
// of electrons backscattered and the depth they reach.

#include <gtest/gtest.h>

#include <vector>

#include <cmath>
#include <filesystem>

#include "Models/MaximumElectronRange.h"
#include "Simulation/TrajectoryScene.h"
#include "support/TestProgramDir.h"

static const std::string& kProgramDir = useTestProgramDirectory();

namespace {

using trajtest::Scene;

// Backscatter coefficient at normal incidence from a fit of measurements over
// 5..50 keV: eta = -0.0254 + 0.016 Z - 1.86e-4 Z^2 + 8.3e-7 Z^3.
double measuredBackscatter(double Z) { return -0.0254 + 0.016 * Z - 1.86e-4 * Z * Z + 8.3e-7 * Z * Z * Z; }

struct BulkRun {
  double backscatter = 0.0;
  double deepest = 0.0;  // nm
  double range = 0.0;    // Kanaya-Okayama, nm
};

BulkRun runBulk(int model, const std::string& formula, double energy, int electrons) {
  Scene scene;
  scene.options.physicModel.totalCrossSectionModel = model;
  scene.options.physicModel.partialCrossSectionModel = model;
  trajtest::buildBulk(scene, formula, 50000.0, 1);
  TrajectoryContext& context = scene.configure(4242);
  BulkRun run;
  int backscattered = 0;
  for (int n = 0; n < electrons; ++n) {
    auto electron = Scene::electronAt(Vector3(0, 0, -1), Vector3(0, 0, 1), energy);
    runTrajectory(context, nullptr, *electron, nullptr);
    if (electron->flags & TrajectoryBackscattered) ++backscattered;
    run.deepest = std::max(run.deepest, maxOverNonEmptyEntries(*electron));
  }
  run.backscatter = static_cast<double>(backscattered) / electrons;
  run.range = elementElectronRange(RangeKanayaOkayama, energy, *scene.sample.findRegion(1)->elements[0]);
  return run;
}

struct Target {
  const char* formula;
  double Z;
  // What the cross-section model itself is known to miss, on top of the counting
  // error: screened Rutherford scattering overestimates large angles for light
  // elements and underestimates them for heavy ones.
  double modelAllowance;
};

// Backscatter coefficients rise with Z and stay within the counting error plus the
// model's own allowance of the measured values; the deepest point lies within the
// Kanaya-Okayama range (and beyond minimumDepthFraction of it).
void checkAgainstMeasurements(int32_t model, const std::vector<Target>& targets, double minimumDepthFraction) {
  const int electrons = 2000;
  double previous = 0.0;
  for (const Target& t : targets) {
    const BulkRun run = runBulk(model, t.formula, 20.0, electrons);
    const double expected = measuredBackscatter(t.Z);
    const double standardError = std::sqrt(expected * (1.0 - expected) / electrons);
    std::printf("%-2s eta %.4f (measured %.3f), deepest %.0f nm, Kanaya-Okayama %.0f nm\n", t.formula, run.backscatter,
                expected, run.deepest, run.range);
    EXPECT_NEAR(run.backscatter, expected, 4.0 * standardError + t.modelAllowance) << t.formula;
    EXPECT_GT(run.backscatter, previous + 4.0 * standardError) << t.formula;
    previous = run.backscatter;
    EXPECT_GT(run.deepest, minimumDepthFraction * run.range) << t.formula;
    EXPECT_LT(run.deepest, run.range) << t.formula;
  }
}

TEST(Backscatter, ScreenedRutherfordRisesWithZAndStaysNearMeasurements) {
  checkAgainstMeasurements(CrossSectionRutherford, {{"C", 6, 0.03}, {"Al", 13, 0.04}, {"Cu", 29, 0.05}, {"Au", 79, 0.10}},
                           0.3);
}

TEST(Backscatter, MottCrossSectionsRiseWithZAndStayNearMeasurements) {
  if (!std::filesystem::is_directory(trajtest::mottFolder())) GTEST_SKIP() << "Mott data not built";
  checkAgainstMeasurements(CrossSectionMottInterpolation,
                           {{"C", 6, 0.03}, {"Al", 13, 0.03}, {"Cu", 29, 0.03}, {"Au", 79, 0.04}}, 0.0);
}

}  // namespace
