/*
 * Tests the secondary-electron data path. The source CSV of elements is read into rows indexed by
 * Z - 1. Chemical formulas are parsed into maps from Z to atom count. Plasmon energies and work
 * functions for elements and compounds are derived from those rows. When the data was built, the
 * generated numlist.dat and the material CSV beside the program must agree with the source and
 * with known values.
 */
#include "SecondaryElectronTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "Base/Utilities.h"

namespace {

// The stream's opening is not checked here; a missing file shows up as the size check in the first
// test failing.
std::vector<ElementRow> sourceElements() {
  std::ifstream in(std::string(QUIVEX_TEST_SOURCE_DIR) + "/data/secondary-electrons/elements.csv");
  return readElementRows(in);
}

// One data line of numlist.dat after its leading Z: valence count, plasmon energy and work
// function.
struct NumlistRow {
  double valence, plasmon, workFunction;
};

}  // namespace

TEST(SecondaryElectronTables, SourceTableHoldsEveryElementOnce) {
  const std::vector<ElementRow> elements = sourceElements();
  ASSERT_EQ(elements.size(), 94u);
  std::map<std::string, int> symbols;
  for (size_t i = 0; i < elements.size(); ++i) {
    // Row i must hold Z = i + 1, which later lookups such as elements[z - 1] rely on.
    EXPECT_EQ(elements[i].z, static_cast<int>(i) + 1);
    // emplace returns false for a symbol already seen, so a duplicate symbol fails here.
    EXPECT_TRUE(symbols.emplace(elements[i].symbol, elements[i].z).second) << elements[i].symbol;
    EXPECT_GE(elements[i].valenceElectrons, 1) << elements[i].symbol;
    EXPECT_LE(elements[i].valenceElectrons, 11) << elements[i].symbol;
    EXPECT_GT(elements[i].atomicWeight, 1.0) << elements[i].symbol;
  }
  EXPECT_EQ(elements[13].symbol, "Si");
  EXPECT_EQ(elements[13].valenceElectrons, 4);
}

TEST(SecondaryElectronTables, FormulasAsUsersTypeThem) {
  const std::vector<ElementRow> elements = sourceElements();
  struct Case {
    const char* formula;
    std::map<int, int> counts;
  } cases[] = {
      {"Si", {{14, 1}}},
      {"SiO2", {{14, 1}, {8, 2}}},
      {"C5H8O2", {{6, 5}, {1, 8}, {8, 2}}},
      {"Ta2O5", {{73, 2}, {8, 5}}},
      {"OSiO", {{8, 2}, {14, 1}}},
  };
  // Counts of a repeated element are summed, so "OSiO" gives two O, and the map makes the order of
  // symbols irrelevant.
  for (const Case& c : cases) EXPECT_EQ(parseFormula(c.formula, elements), c.counts) << c.formula;
  // An empty string, lower case, an unknown symbol, a stray sign and a leading count must each
  // throw.
  for (const char* bad : {"", "sio2", "Xx2", "Si-O", "2Si"})
    EXPECT_THROW(parseFormula(bad, elements), std::runtime_error) << bad;
}

TEST(SecondaryElectronTables, PlasmonEnergiesAndWorkFunctions) {
  const std::vector<ElementRow> elements = sourceElements();
  // Free-electron estimates: Si 16.6 eV and Al 15.8 eV (measured: 16.7 and 15.0).
  EXPECT_NEAR(freeElectronPlasmonEnergy(4, 2.33, 28.0855), 16.60, 0.01);
  EXPECT_NEAR(freeElectronPlasmonEnergy(3, 2.6989, 26.9815), 15.79, 0.01);
  EXPECT_EQ(elementPlasmonEnergy(elements[13]), 16.7);  // measured value wins
  CompoundRow silica{"SiO2", 2.2, -1.0, 0.9, 9.0, ""};
  // 16 valence electrons per 60.08 g/mol.
  EXPECT_NEAR(compoundPlasmonEnergy(silica, elements), 28.816 * std::sqrt(16 * 2.2 / 60.0843), 1e-3);
  EXPECT_DOUBLE_EQ(compoundWorkFunction(silica), 5.4);
  silica.bandGap = -1.0;
  // A negative band gap leaves the compound with no work function, reported as 0.
  EXPECT_EQ(compoundWorkFunction(silica), 0.0);

  // Cu, Ag and Au: one conduction electron for the ionisation, the filled d shell
  // counted with it in the plasmon (Cu 35.9 eV), also inside a compound.
  for (const int z : {29, 47, 79}) {
    const ElementRow& e = elements[z - 1];
    EXPECT_EQ(e.valenceElectrons, 1) << e.symbol;
    // The plasmon count (11) differs from the valence used for ionisation (1) for these three
    // elements.
    EXPECT_EQ(plasmonElectronCount(e), 11) << e.symbol;
    EXPECT_NEAR(elementPlasmonEnergy(e), freeElectronPlasmonEnergy(11, e.density, e.atomicWeight), 1e-12);
  }
  EXPECT_NEAR(elementPlasmonEnergy(elements[28]), 35.9, 0.05);
  // elements[29] is Z = 30, whose count stays 2.
  EXPECT_EQ(plasmonElectronCount(elements[29]), 2);  // Zn: the d shell lies deep, as the column is empty
  const CompoundRow cuprite{"Cu2O", 6.0, -1.0, -1.0, -1.0, ""};
  // Each Cu counts 11 and O counts 6, so 2 * 11 + 6 = 28 electrons per 143.09 g/mol.
  EXPECT_NEAR(compoundPlasmonEnergy(cuprite, elements), 28.816 * std::sqrt(28 * 6.0 / (2 * 63.546 + 15.9994)),
              1e-3);
  // The plasmon column may be left out altogether.
  std::istringstream shortRow("Z,symbol,a,rho,nv,ep,wf\n29,Cu,63.546,8.96,1,,4.65\n");
  // With the plasmon field empty, the count falls back to the valence column.
  EXPECT_EQ(plasmonElectronCount(readElementRows(shortRow).at(0)), 1);

  std::istringstream bad("Z,symbol,a,rho,nv,ep,wf\n14,Si,28.0855,2.33,four,16.7,4.85\n");
  // A non-numeric valence makes the whole read throw.
  EXPECT_THROW(readElementRows(bad), std::runtime_error);
}

TEST(SecondaryElectronFiles, BuiltBesideTheProgram) {
  const std::string folder = QUIVEX_TEST_PROGRAM_DIR;
  if (!std::filesystem::exists(folder + "/int/numlist.dat")) GTEST_SKIP() << "data not built (QUIVEX_BUILD_DATA off)";
  std::ifstream numlist(folder + "/int/numlist.dat");
  ASSERT_TRUE(numlist.is_open());
  std::string token;
  // Skips the four header words before the numeric rows.
  for (int i = 0; i < 4; ++i) numlist >> token;
  std::map<int, NumlistRow> rows;
  int z = 0;
  NumlistRow row{};
  while (numlist >> z >> row.valence >> row.plasmon >> row.workFunction) EXPECT_TRUE(rows.emplace(z, row).second) << z;
  EXPECT_TRUE(numlist.eof()) << "unreadable token after Z = " << z;
  ASSERT_EQ(rows.size(), 129u);
  EXPECT_EQ(rows.begin()->first, 1);
  EXPECT_EQ(rows[14].valence, 4);
  EXPECT_EQ(rows[14].plasmon, 16.7);
  EXPECT_EQ(rows[14].workFunction, 4.85);
  EXPECT_EQ(rows[29].valence, 1);
  EXPECT_EQ(rows[29].plasmon, 35.9);
  for (int k = 1; k <= 94; ++k) EXPECT_GE(rows[k].valence, 1) << k;
  for (int k = 95; k <= 129; ++k) {
    // Z 95 to 129 carry -1 as valence and plasmon.
    EXPECT_EQ(rows[k].valence, -1) << k;
    EXPECT_EQ(rows[k].plasmon, -1) << k;
  }

  // The material table: quoted names, three values, the elements' values agreeing with
  // numlist.dat.
  std::ifstream csv(folder + "/SecondaryElectronDataRegion.csv");
  ASSERT_TRUE(csv.is_open());
  std::string line;
  // The first line is the header and is discarded.
  ASSERT_TRUE(readTextLine(csv, line));
  std::map<std::string, std::pair<double, double>> materials;
  while (readTextLine(csv, line)) {
    std::vector<std::string> f;
    std::istringstream s(line);
    // Splits on every comma with no quote handling, so a material name must not contain a comma.
    for (std::string field; std::getline(s, field, ',');) f.push_back(field);
    ASSERT_GE(f.size(), 3u) << line;
    ASSERT_GE(f[0].size(), 3u) << line;
    ASSERT_EQ(f[0].front(), '"') << line;
    ASSERT_EQ(f[0].back(), '"') << line;
    // Strips the surrounding quotes; a later line with the same name overwrites an earlier one.
    materials[f[0].substr(1, f[0].size() - 2)] = {std::stod(f[1]), std::stod(f[2])};
  }
  const std::vector<ElementRow> elements = sourceElements();
  for (const ElementRow& e : elements) {
    const auto it = materials.find(e.symbol);
    if (it == materials.end()) continue;
    // Exact equality: the CSV must carry the very numbers written to numlist.dat.
    EXPECT_EQ(it->second.first, rows[e.z].plasmon) << e.symbol;
    EXPECT_EQ(it->second.second, rows[e.z].workFunction) << e.symbol;
  }
  struct Expected {
    const char* name;
    double plasmon, workFunction;
  } expected[] = {{"Si", 16.7, 4.85}, {"Au", 29.9, 5.1}, {"GaAs", 15.8, 4.78}, {"SiO2", 22.1, 5.4}};
  for (const Expected& x : expected) {
    ASSERT_EQ(materials.count(x.name), 1u) << x.name;
    EXPECT_EQ(materials[x.name].first, x.plasmon) << x.name;
    EXPECT_EQ(materials[x.name].second, x.workFunction) << x.name;
  }
}
