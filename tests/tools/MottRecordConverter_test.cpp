#include "MottRecordConverter.h"

#include <gtest/gtest.h>

#include "Models/CrossSections/CrossSectionDatabaseElement.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "AngularDistribution.h"
#include "MottTestData.h"

namespace {
const double kProbabilities[] = {0.01, 0.05, 0.10, 0.25, 0.50, 0.75, 0.90, 0.95, 0.99};

std::vector<double> czyzewskiAngles() {
  std::vector<double> a;
  for (int i = 0; i < 96; ++i) a.push_back(CzyzewskiTable::angleDegrees(i) * M_PI / 180.0);
  return a;
}
}  // namespace

TEST(AngularDistribution, IsExactForAScreenedRutherfordCrossSection) {
  // DCS = 1/(1 - cos theta + 2 eta)^2: P(theta) and its inverse are known in closed form,
  // whatever the grid, so any error of the integration or inversion shows here.
  for (double eta : {1e-5, 1e-3, 0.1}) {
    std::vector<double> dcs;
    for (double t : czyzewskiAngles()) dcs.push_back(1.0 / std::pow(1.0 - std::cos(t) + 2 * eta, 2));
    const AngularDistribution d(czyzewskiAngles(), dcs);
    EXPECT_NEAR(d.total() / (2 * M_PI * (1 / (2 * eta) - 1 / (2 + 2 * eta))), 1.0, 1e-12);
    for (double r : kProbabilities) {
      // P = x (1 + eta) / (x + 2 eta) with x = 1 - cos theta.
      const double x = 2 * eta * r / (1 + eta - r);
      const double theta = std::acos(1 - x);
      EXPECT_NEAR(d.quantile(r) / theta, 1.0, 1e-9) << eta << " " << r;
      EXPECT_NEAR(d.cumulative(theta), r, 1e-10);
    }
  }
}

TEST(AngularDistribution, RejectsGridsItCannotIntegrate) {
  const std::vector<double> angles = {0.0, 0.5, 1.0};
  const std::vector<std::vector<double>> bad[] = {
      {{0.0, 0.5, 1.0}, {1.0, 0.0, 1.0}},   // zero DCS
      {{0.0, 0.5, 0.5}, {1.0, 1.0, 1.0}},   // angles not ascending
      {{0.1, 0.5, 1.0}, {1.0, 1.0, 1.0}},   // not starting at 0
      {{0.0, 0.5, 1.0}, {1.0, 1.0}},        // sizes differ
  };
  for (const auto& c : bad) EXPECT_THROW(AngularDistribution(c[0], c[1]), std::invalid_argument);
}

// The plain trapezoid of 2 pi DCS sin(theta) over the tabulated angles, from 0.
std::vector<double> trapezoidSums(const CzyzewskiBlock& b) {
  const std::vector<double> theta = czyzewskiAngles();
  std::vector<double> sums(96, 0.0);
  for (int i = 1; i < 96; ++i)
    sums[i] = sums[i - 1] + 0.5 * (theta[i] - theta[i - 1]) *
                                (b.dcs_A2sr[i - 1] * std::sin(theta[i - 1]) + b.dcs_A2sr[i] * std::sin(theta[i])) * 2 * M_PI;
  return sums;
}

TEST(MottRecordConverter, IntegralFollowsThePublishedTotalsBetterThanTheTrapezoid) {
  // The integral over the tabulated angles must not lose the forward peak that the
  // 1-degree grid cannot resolve: within 1 % of the published totals up to 5 keV for
  // every element, and from 2 keV up never further from them than the trapezoid rule.
  for (int z = 1; z <= 94; ++z) {
    const CzyzewskiTable table = readMottSource(z);
    for (const CzyzewskiBlock& b : table.blocks) {
      const double ours = 100.0 * czyzewskiDistribution(b).total() / b.totalCrossSection_A2;
      const double trapezoid = trapezoidSums(b).back() / b.totalCrossSection_A2;
      if (b.energy_eV <= 5000) {
        EXPECT_NEAR(ours, 1.0, 0.01) << z << " " << b.energy_eV;
      }
      if (b.energy_eV >= 2000) {
        EXPECT_LE(std::fabs(ours - 1.0), std::fabs(trapezoid - 1.0)) << z << " " << b.energy_eV;
      }
    }
  }
}

TEST(MottRecordConverter, SampledRecordsReproduceTheTabulatedQuantiles) {
  // Every element and energy: the record, after a trip through its file layout, samples
  // the quantiles of the tabulated distribution within 0.1 %. Up to 1 keV, where the
  // grid resolves the distribution, its cumulative probability at the tabulated angles
  // also agrees with the plain trapezoid's within 0.005.
  double worstQuantile = 0.0, worstNode = 0.0;
  for (int z = 1; z <= 94; ++z) {
    const CzyzewskiTable table = readMottSource(z);
    std::stringstream file;
    writeMottElementFile(table, file);
    for (const CzyzewskiBlock& b : table.blocks) {
      CrossSectionInfo record;
      record.read(file);
      ASSERT_TRUE(file.good());
      ASSERT_EQ(record.energy, 1e-3 * b.energy_eV);
      const AngularDistribution d = czyzewskiDistribution(b);
      for (double r : kProbabilities)
        worstQuantile = std::max(worstQuantile, std::fabs(sampleRecord(record, r) / d.quantile(r) - 1.0));
      if (b.energy_eV > 1000) continue;
      const std::vector<double> sums = trapezoidSums(b);
      const std::vector<double> theta = czyzewskiAngles();
      for (int i = 1; i < 96; ++i)
        worstNode = std::max(worstNode, std::fabs(d.cumulative(theta[i]) - sums[i] / sums[95]));
    }
    CrossSectionInfo past;
    past.read(file);
    EXPECT_TRUE(file.eof()) << "more than 26 records for Z = " << z;
  }
  EXPECT_LT(worstQuantile, 1e-3);
  EXPECT_LT(worstNode, 5e-3);
}

TEST(MottRecordConverter, RecordsRunFromForwardToBackwardScattering) {
  for (int z : {1, 79}) {
    const CzyzewskiTable table = readMottSource(z);
    for (const CzyzewskiBlock* b : {&table.blocks.front(), &table.blocks.back()}) {
      SCOPED_TRACE(testing::Message() << "Z = " << z << ", " << b->energy_eV << " eV");
      const CrossSectionInfo record = czyzewskiRecord(*b);
      ASSERT_GT(record.x.size(), 96u);
      EXPECT_EQ(record.x.front(), 0.0);
      EXPECT_GT(record.y.front(), 0.0);  // angles are interpolated in log-log between energies
      EXPECT_LT(record.y.front(), 1e-4);
      EXPECT_EQ(record.x.back(), 1.0);
      EXPECT_EQ(record.y.back(), std::acos(-1.0));
      for (size_t i = 1; i < record.x.size(); ++i) {
        ASSERT_GT(record.x[i], record.x[i - 1]) << i;
        ASSERT_GT(record.y[i], record.y[i - 1]) << i;
      }
    }
  }
}

TEST(MottDatabaseFiles, BuiltBesideTheProgramForEveryElement) {
  const std::string folder = std::string(QUIVEX_TEST_PROGRAM_DIR) + "/Tabulated/MottCzyzewski90";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "data not built (QUIVEX_BUILD_DATA off)";
  for (int z = 1; z <= 94; ++z) {
    char name[16];
    std::snprintf(name, sizeof name, "CS_%02d.bin", z);
    // The engine's own loader, with every check it makes of a database file.
    CrossSectionDatabaseElement element;
    ASSERT_NO_THROW(element.loadElement(folder + "/" + name)) << name;
    for (const CrossSectionInfo* record : element.getRecords()) {
      EXPECT_EQ(record->x.back(), 1.0) << name;
      EXPECT_GT(record->y.front(), 0.0) << name;
      EXPECT_GT(record->totalCrossSection, 0.0) << name;
    }
    const std::vector<double>& energies = element.getEnergies();
    ASSERT_EQ(energies.size(), 26u) << name;
    EXPECT_EQ(energies.front(), 0.02) << name;
    EXPECT_EQ(energies.back(), 30.0) << name;
    EXPECT_TRUE(std::is_sorted(energies.begin(), energies.end())) << name;
  }
}
