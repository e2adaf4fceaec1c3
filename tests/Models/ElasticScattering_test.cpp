#include "Models/ElasticScattering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Models/CrossSections/CrossSectionDatabaseElement.h"
#include "Models/CrossSections/CrossSectionInfo.h"
#include "Models/ElementData.h"
#include "Models/PhysicsData.h"
#include "ScriptedRandomNumberGenerator.h"
#include "support/TempDir.h"

namespace {

constexpr double kPi = 3.1415926539;

ElementData element(const char* symbol) {
  ElementData e;
  e.setSymbol(symbol);
  e.setFromSymbol(1);
  return e;
}

ElementData virtualElement(double z) {
  ElementData e;
  e.setSymbol("Vv");
  e.isVirtual = true;
  e.atomicNumber = z;
  e.atomicWeight = 2.0 * z;
  e.density = 1.0;
  return e;
}

double relativistic(double e) { return std::pow((e + 511.0) / (e + 1022.0), 2); }

struct Record {
  double energy;
  double total;
  std::vector<double> x;
  std::vector<double> y;
};

// A store with empty databases; tables are written as files and loaded per test.
class ElasticModelsTest : public ::testing::Test {
 protected:
  ElasticModelsTest() : data_(dir_.path()) {}

  void loadTable(CrossSectionDatabase& database, const ElementData& e, const std::vector<Record>& records) {
    const std::string folder = dir_.file(&database == &data_.getMottDatabase() ? "mott" : "elsepa");
    std::filesystem::create_directories(folder);
    char name[32];
    std::snprintf(name, sizeof name, "/CS_%02d.bin", static_cast<int>(e.atomicNumber));
    std::ofstream out(folder + name, std::ios::binary);
    for (const Record& r : records) {
      CrossSectionInfo info;
      info.energy = r.energy;
      info.totalCrossSection = r.total;
      info.x = r.x;
      info.y = r.y;
      info.write(out);
    }
    out.close();
    database.setFolder(folder);
    database.loadElement(static_cast<int>(e.atomicNumber), e);
  }

  double angle(ElasticModel model, const ElementData& e, double energy, std::initializer_list<double> values) {
    ScriptedRandomNumberGenerator generator(values);
    return elasticAngle(model, generator, e, energy, data_);
  }
  double total(ElasticModel model, const ElementData& e, double energy) {
    return elasticTotalCrossSection(model, e, energy, data_);
  }
  // By the number the options hold, for the numbers of no model.
  double angle(int number, const ElementData& e, double energy, std::initializer_list<double> values) {
    return angle(elasticModelOf(number), e, energy, values);
  }
  double total(int number, const ElementData& e, double energy) { return total(elasticModelOf(number), e, energy); }

  TempDir dir_;
  PhysicsData data_;
};

// sigma and theta proportional to 1/E, so log-log interpolation is exact and
// linear interpolation is not: the two scales give different, known values.
std::vector<Record> inverseEnergyTable() {
  std::vector<Record> records;
  for (double e : {1.0, 2.0, 4.0}) records.push_back({e, 4.0 / e, {0.0, 0.5, 1.0}, {0.2 / e, 0.8 / e, 2.4 / e}});
  return records;
}

}  // namespace

TEST_F(ElasticModelsTest, ScreenedRutherfordTotalIsTheIntegralOfItsDifferentialCrossSection) {
  // d sigma / d Omega = 5.21e-7 Z^2 f / E^2 * 4 / (1 - mu + 2 alpha)^2, alpha =
  // 0.0034 Z^(2/3) / E, integrated numerically over t = ln(1 - mu + 2 alpha).
  for (const char* symbol : {"H", "Al", "Au", "Pu"}) {
    const ElementData e = element(symbol);
    for (double energy : {0.05, 1.0, 10.0, 30.0, 200.0}) {
      SCOPED_TRACE(testing::Message() << symbol << " " << energy << " keV");
      const double z = e.atomicNumber;
      const double alpha = 0.0034 * std::pow(z, 2.0 / 3.0) / energy;
      const double t0 = std::log(2.0 * alpha), t1 = std::log(2.0 + 2.0 * alpha);
      const int n = 2000;
      const double h = (t1 - t0) / n;
      double simpson = 0.0;
      for (int i = 0; i <= n; ++i) {
        const double weight = (i == 0 || i == n) ? 1.0 : (i % 2 ? 4.0 : 2.0);
        simpson += weight * 4.0 * std::exp(-(t0 + i * h));
      }
      const double expected =
          2.0 * 3.141592653589793 * 5.21e-7 * z * z * relativistic(energy) / (energy * energy) * simpson * h / 3.0;
      EXPECT_NEAR(total(ElasticModel::Rutherford, e, energy) / expected, 1.0, 1e-6);
      // A virtual element of the same Z reaches the same value by its own formula.
      EXPECT_NEAR(total(ElasticModel::Rutherford, virtualElement(z), energy) / expected, 1.0, 1e-6);
    }
  }
  // Al at 10 keV: 1.49736e-3 nm^2, an elastic mean free path of 11.08 nm.
  const double sigma = total(ElasticModel::Rutherford, element("Al"), 10.0);
  EXPECT_NEAR(sigma, 1.49736e-3, 1e-8);
  EXPECT_NEAR(26.98154 / (6.02214e23 * 2.7 * sigma * 1e-14) * 1e7, 11.08, 0.005);
}

TEST_F(ElasticModelsTest, ScreenedRutherfordAnglesInvertTheirCumulativeDistribution) {
  // P(mu) = (1/(2a) - 1/(1 - mu + 2a)) / (1/(2a) - 1/(2 + 2a)) must give back R.
  for (const ElementData& e : {element("C"), element("Au"), virtualElement(47.5)}) {
    for (double energy : {0.5, 20.0}) {
      const double a = 0.0034 * std::pow(e.atomicNumber, 2.0 / 3.0) / energy;
      for (double r : {0.0, 1e-6, 0.1, 0.5, 0.9, 0.999999}) {
        SCOPED_TRACE(testing::Message() << e.atomicNumber << " " << energy << " keV R " << r);
        const double theta = angle(ElasticModel::Rutherford, e, energy, {r});
        const double mu = std::cos(theta);
        const double p = (1.0 / (2 * a) - 1.0 / (1.0 - mu + 2 * a)) / (1.0 / (2 * a) - 1.0 / (2.0 + 2 * a));
        EXPECT_NEAR(p, r, 1e-7);
      }
      EXPECT_EQ(angle(ElasticModel::Rutherford, e, energy, {0.0}), 0.0);
      EXPECT_GT(angle(ElasticModel::Rutherford, e, energy, {1.0 - 1e-15}), 3.0);
    }
  }
}

TEST_F(ElasticModelsTest, FitModelsHandOverToRutherfordFrom30keVInclusive) {
  const ElementData al = element("Al");
  loadTable(data_.getMottDatabase(), al, inverseEnergyTable());
  for (int model : {0, 1, 2, 7}) {
    SCOPED_TRACE(model);
    EXPECT_EQ(total(model, al, 30.0), total(ElasticModel::Rutherford, al, 30.0));
    EXPECT_EQ(total(model, al, 45.0), total(ElasticModel::Rutherford, al, 45.0));
    EXPECT_EQ(angle(model, al, 30.0, {0.37}), angle(ElasticModel::Rutherford, al, 30.0, {0.37}));
    EXPECT_NE(total(model, al, 29.99), total(ElasticModel::Rutherford, al, 29.99));
  }
  // Reimer and ELSEPA keep their own formula at every energy.
  EXPECT_NE(total(ElasticModel::Reimer, al, 30.0), total(ElasticModel::Rutherford, al, 30.0));
  EXPECT_NE(angle(ElasticModel::Reimer, al, 30.0, {0.37}), angle(ElasticModel::Rutherford, al, 30.0, {0.37}));
}

TEST_F(ElasticModelsTest, AnalyticTotalsAgainstHandComputedValues) {
  const ElementData al = element("Al");
  EXPECT_NEAR(total(ElasticModel::MottVarletGauvin, al, 10.0), 1.97254e-3, 1e-8);  // Mott by equation
  EXPECT_NEAR(total(ElasticModel::MottBrowning, al, 1.0), 1.555681e-2, 1e-8);  // Browning
  // Reimer: Z^2 R^2 (h c)^2 / (8.797e-21 (E^2 + 2 E E0)) (1 + E/E0)^2, R the
  // screening radius 5.29177e-11 Z^(-1/3) m.
  const double energyJ = 10.0 * 1.602e-16, restJ = 511.0309956999439 * 1.602e-16;
  const double screening = 5.29177e-11 * std::pow(13.0, -1.0 / 3.0);
  const double hc = 6.6256e-34 * 2.9979e8;
  const double reimer = 169.0 * screening * screening * hc * hc / 8.797348417729115e-21 / 1e-18 *
                        std::pow(1.0 + 10.0 / 511.0309956999439, 2) / (energyJ * energyJ + 2 * energyJ * restJ);
  EXPECT_NEAR(total(ElasticModel::Reimer, al, 10.0) / reimer, 1.0, 1e-12);
}

TEST_F(ElasticModelsTest, BrowningDrawsTheAngleFirstAndTheBranchSecond) {
  // Al at 1 keV: u / (u + 1) = 0.958479.
  const ElementData al = element("Al");
  const struct {
    double r1, r2, cosTheta;
  } cases[] = {
      {0.5, 0.99, 0.0},                                     // isotropic: 1 - 2 R1
      {0.2, 0.96, 0.6},                                     // isotropic
      {0.5, 0.958, 1.0 - 2 * 0.007 * 0.5 / (1.007 - 0.5)},  // screened Rutherford, alpha 0.007 / E
      {0.9, 0.0, 1.0 - 2 * 0.007 * 0.9 / (1.007 - 0.9)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r1 << " " << c.r2);
    ScriptedRandomNumberGenerator generator{c.r1, c.r2};
    EXPECT_NEAR(elasticAngle(ElasticModel::MottBrowning, generator, al, 1.0, data_), std::acos(c.cosTheta), 1e-12);
    EXPECT_EQ(generator.draws(), 2u);
  }
  EXPECT_EQ(angle(ElasticModel::MottBrowning, al, 1.0, {0.5, 0.99}), std::acos(0.0));
}

TEST_F(ElasticModelsTest, MottEquationWithCappedExponentIsScreenedRutherfordInM) {
  // H at 1 keV: beta = 1.0143 - 0.0118596 > 1 is capped, so Q = R and the angle
  // follows cos = 1 - 2 m R / (m + 1 - R), m = 10^(-2.26417 + 0.671536) from the
  // published row.
  const double m = 0.025548534885867582;
  for (double r : {0.0, 0.05, 0.5, 0.95, 0.9999}) {
    SCOPED_TRACE(r);
    EXPECT_NEAR(angle(ElasticModel::MottVarletGauvin, element("H"), 1.0, {r}), std::acos(1.0 - 2 * m * r / (m + 1 - r)), 1e-8);
  }
}

TEST_F(ElasticModelsTest, MottEquationAnglesSpanZeroToPiForEveryElement) {
  // Wherever its exponent is positive the transformed law maps R = 0 to 0 and
  // R -> 1 to 180 degrees, monotonically; where it is not, the angle still stays
  // in [0, pi].
  for (int z = 1; z <= 94; ++z) {
    ElementData e;
    e.atomicNumber = z;
    for (double energy : {0.02, 0.05, 0.2, 1.0, 5.0, 29.0}) {
      SCOPED_TRACE(testing::Message() << "Z " << z << " " << energy << " keV");
      double previous = -1.0;
      for (double r : {0.0, 0.01, 0.2, 0.5, 0.8, 0.99, 1.0 - 1e-12}) {
        const double theta = angle(ElasticModel::MottVarletGauvin, e, energy, {r});
        ASSERT_GE(theta, 0.0);
        ASSERT_LE(theta, kPi);
        ASSERT_GE(theta, previous);
        previous = theta;
      }
      EXPECT_EQ(angle(ElasticModel::MottVarletGauvin, e, energy, {0.0}), 0.0);
      EXPECT_GT(previous, 3.0);
    }
  }
}

TEST_F(ElasticModelsTest, MottEquationHandsNegativeExponentsToRutherford) {
  // The published Al row gives beta = -0.42 at 20 eV.
  const ElementData al = element("Al");
  for (double r : {0.1, 0.6}) EXPECT_EQ(angle(ElasticModel::MottVarletGauvin, al, 0.02, {r}), angle(ElasticModel::Rutherford, al, 0.02, {r}));
}

TEST_F(ElasticModelsTest, ReimerAnglesInvertTheSmallAngleRutherfordDistribution) {
  // P(theta) = theta^2 / (theta^2 + theta0^2), theta0 = lambda / (2 pi R) with the
  // electron's wavelength from E^2 + 2 E E0.
  const ElementData au = element("Au");
  const double energyJ = 5.0 * 1.602e-16, restJ = 511.0309956999439 * 1.602e-16;
  const double screening = 5.29177e-11 * std::pow(79.0, -1.0 / 3.0);
  const double theta0 =
      1.986288624e-25 / std::sqrt(energyJ * energyJ + 2 * energyJ * restJ) / (6.2831853078 * screening);
  for (double r : {0.0, 0.1, 0.5, 0.9}) {
    const double theta = angle(ElasticModel::Reimer, au, 5.0, {r});
    EXPECT_NEAR(theta * theta / (theta * theta + theta0 * theta0), r, 1e-9) << r;
  }
  EXPECT_EQ(angle(ElasticModel::Reimer, au, 5.0, {1.0 - 1e-15}), kPi);
}

TEST_F(ElasticModelsTest, MottTableInterpolatesLogLogAndExtrapolatesFromTheEndRecords) {
  const ElementData al = element("Al");
  loadTable(data_.getMottDatabase(), al, inverseEnergyTable());
  const struct {
    double energy, sigma, thetaAtQuarter;
  } cases[] = {
      {1.0, 4.0, 0.5},
      {2.0, 2.0, 0.25},
      {4.0, 1.0, 0.125},  // the records themselves
      {1.5, 4.0 / 1.5, 0.5 / 1.5},
      {3.0, 4.0 / 3.0, 0.5 / 3.0},
      {0.5, 8.0, 1.0},     // below the table: the first two records
      {8.0, 0.5, 0.0625},  // above: the last two
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.energy);
    EXPECT_NEAR(total(ElasticModel::MottInterpolation, al, c.energy), c.sigma, 1e-12);
    EXPECT_NEAR(angle(ElasticModel::MottInterpolation, al, c.energy, {0.25}), c.thetaAtQuarter, 1e-12);
  }
  // Extrapolation beyond pi is held at pi.
  EXPECT_EQ(angle(ElasticModel::MottInterpolation, al, 0.25, {0.99}), kPi);
  // Selectors outside 0..5 read the same table.
  for (int model : {7, -1}) {
    EXPECT_EQ(total(model, al, 1.5), total(ElasticModel::MottInterpolation, al, 1.5));
    EXPECT_EQ(angle(model, al, 1.5, {0.3}), angle(ElasticModel::MottInterpolation, al, 1.5, {0.3}));
  }
}

TEST_F(ElasticModelsTest, ElsepaTableInterpolatesLinearlyAndClampsExtrapolation) {
  const ElementData au = element("Au");
  loadTable(data_.getElsepaDatabase(), au, inverseEnergyTable());
  const struct {
    double energy, sigma, thetaAtQuarter;
  } cases[] = {
      {1.0, 4.0, 0.5},  {1.5, 3.0, 0.375}, {3.0, 1.5, 0.1875}, {0.5, 5.0, 0.625},  // first two records, straight
      {8.0, kNoScatteringCrossSection, 0.0},   // straight from the last two goes below zero
      {50.0, kNoScatteringCrossSection, 0.0},  // no 30 keV switch
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.energy);
    EXPECT_NEAR(total(ElasticModel::Elsepa, au, c.energy), c.sigma, 1e-12);
    EXPECT_GT(total(ElasticModel::Elsepa, au, c.energy), 0.0);
    EXPECT_NEAR(angle(ElasticModel::Elsepa, au, c.energy, {0.25}), c.thetaAtQuarter, 1e-12);
  }
  EXPECT_EQ(angle(ElasticModel::Elsepa, au, 0.1, {0.99}), kPi);
}

TEST_F(ElasticModelsTest, ZeroTabulatedAngleGivesNoLogarithmOfZero) {
  const ElementData cu = element("Cu");
  loadTable(data_.getMottDatabase(), cu, {{1.0, 3.0, {0.0, 1.0}, {0.0, 3.0}}, {2.0, 2.0, {0.0, 1.0}, {0.0, 2.0}}});
  EXPECT_EQ(angle(ElasticModel::MottInterpolation, cu, 1.5, {0.0}), 0.0);
  // Half-way in ln E the angle is the geometric mean of 1.5 and 1.0.
  EXPECT_NEAR(angle(ElasticModel::MottInterpolation, cu, std::sqrt(2.0), {0.5}), std::sqrt(1.5), 1e-12);
}

TEST_F(ElasticModelsTest, ElementsWithoutDataScatterNeitherWayNorDraw) {
  const ElementData vacuum = element("Va");  // Z = 0
  ElementData beyondFactors;
  beyondFactors.atomicNumber = 96;
  const struct {
    int model;
    const ElementData* e;
  } cases[] = {{0, &vacuum}, {1, &vacuum},        {2, &vacuum},        {3, &vacuum},
               {4, &vacuum}, {1, &beyondFactors}, {3, &beyondFactors}, {4, &beyondFactors}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "model " << c.model << " Z " << c.e->atomicNumber);
    EXPECT_EQ(total(c.model, *c.e, 5.0), kNoScatteringCrossSection);
    ScriptedRandomNumberGenerator generator;
    EXPECT_EQ(elasticAngle(elasticModelOf(c.model), generator, *c.e, 5.0, data_), 0.0);
    EXPECT_EQ(generator.draws(), 0u);
  }
}

TEST_F(ElasticModelsTest, ElementNotInTheDatabaseFallsBackOnRutherford) {
  const ElementData si = element("Si");
  for (int model : {0, 5}) {
    EXPECT_EQ(total(model, si, 5.0), total(ElasticModel::Rutherford, si, 5.0));
    EXPECT_EQ(angle(model, si, 5.0, {0.4}), angle(ElasticModel::Rutherford, si, 5.0, {0.4}));
  }
}

TEST_F(ElasticModelsTest, EveryModelDrawsOneValuePerAngleExceptBrowning) {
  const ElementData cu = element("Cu");
  loadTable(data_.getMottDatabase(), cu, inverseEnergyTable());
  loadTable(data_.getElsepaDatabase(), cu, inverseEnergyTable());
  for (int model = 0; model <= 5; ++model) {
    for (double energy : {2.0, 40.0}) {
      ScriptedRandomNumberGenerator generator{0.3, 0.6};
      const double theta = elasticAngle(elasticModelOf(model), generator, cu, energy, data_);
      EXPECT_GE(theta, 0.0);
      EXPECT_LE(theta, kPi);
      EXPECT_EQ(generator.draws(), model == 2 && energy < 30.0 ? 2u : 1u) << model << " " << energy;
    }
  }
}

TEST(MottDatabase, InterpolationReproducesTheBuiltTables) {
  const std::string folder = std::string(QUIVEX_TEST_PROGRAM_DIR) + "/Tabulated/MottCzyzewski90";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "data not built";
  TempDir dir;
  PhysicsData data(dir.path());
  data.getMottDatabase().setFolder(folder);
  for (const char* symbol : {"C", "Al", "Au"}) {
    const ElementData e = element(symbol);
    data.getMottDatabase().loadElement(static_cast<int>(e.atomicNumber), e);
    const CrossSectionDatabaseElement& table = *data.getMottDatabase().getElement(static_cast<int>(e.atomicNumber));
    const std::vector<CrossSectionInfo*>& records = table.getRecords();
    for (std::size_t k = 0; k + 1 < records.size(); ++k) {
      const CrossSectionInfo& record = *records[k];
      SCOPED_TRACE(testing::Message() << symbol << " " << record.energy << " keV");
      EXPECT_NEAR(elasticTotalCrossSection(ElasticModel::MottInterpolation, e, record.energy, data) / record.totalCrossSection, 1.0, 1e-12);
      // Between two energies the value lies between the neighbours'.
      const double middle = std::sqrt(record.energy * records[k + 1]->energy);
      const double sigma = elasticTotalCrossSection(ElasticModel::MottInterpolation, e, middle, data);
      EXPECT_LE(sigma, std::max(record.totalCrossSection, records[k + 1]->totalCrossSection));
      EXPECT_GE(sigma, std::min(record.totalCrossSection, records[k + 1]->totalCrossSection));
      // Drawing the tabulated probabilities gives back the tabulated angles.
      for (std::size_t i = 0; i < record.x.size(); i += 37) {
        ScriptedRandomNumberGenerator generator{record.x[i]};
        EXPECT_NEAR(elasticAngle(ElasticModel::MottInterpolation, generator, e, record.energy, data), record.y[i], 1e-12 + 1e-12 * record.y[i]);
      }
    }
  }
}

TEST(MottDatabase, EquationFitFollowsTheTabulatedTotals) {
  // Model 1's total is a fit of the same Mott calculations: from 1 keV to the
  // hand-over it stays within 15 % of the tables for these elements.
  const std::string folder = std::string(QUIVEX_TEST_PROGRAM_DIR) + "/Tabulated/MottCzyzewski90";
  if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "data not built";
  TempDir dir;
  PhysicsData data(dir.path());
  data.getMottDatabase().setFolder(folder);
  for (const char* symbol : {"C", "Al", "Cu", "Ag", "Au"}) {
    const ElementData e = element(symbol);
    data.getMottDatabase().loadElement(static_cast<int>(e.atomicNumber), e);
    for (double energy : {1.0, 2.5, 5.0, 10.0, 20.0, 29.9}) {
      SCOPED_TRACE(testing::Message() << symbol << " " << energy << " keV");
      EXPECT_NEAR(elasticTotalCrossSection(ElasticModel::MottVarletGauvin, e, energy, data) / elasticTotalCrossSection(ElasticModel::MottInterpolation, e, energy, data), 1.0,
                  0.15);
    }
  }
}
