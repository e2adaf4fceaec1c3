/*
 * Tests the elastic database generator. It checks the energy grid, file names and the units of one
 * record, and that generated element files read back as usable tables whose bytes do not depend on
 * the thread count. It also checks that bad ranges or folders throw, and that a database already
 * built in the program folder is complete.
 */
#include "DatabaseGenerator.h"
#include "ElasticRecord.h"
#include "ElementFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "PartialWaveTestSupport.h"
#include "support/TempDir.h"

using namespace partial_wave;
using namespace partial_wave_test;

namespace {

// Reads records back to back until end of file. A record whose read fails is dropped and ends the
// loop, and a missing file gives an empty vector.
std::vector<CrossSectionInfo> readElementFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<CrossSectionInfo> records;
  while (in.peek() != std::char_traits<char>::eof()) {
    CrossSectionInfo r;
    r.read(in);
    if (!in) break;
    records.push_back(r);
  }
  return records;
}

// What the sampler relies on: ascending energies, positive totals, (P, theta) pairs from
// (0, 0) to (1, pi), strictly ascending.
void expectUsableElement(const std::vector<CrossSectionInfo>& records, size_t energies) {
  // An ASSERT failure here returns only from this helper, so callers must cope with records that
  // did not pass.
  ASSERT_EQ(records.size(), energies);
  for (size_t e = 0; e < records.size(); ++e) {
    SCOPED_TRACE(e);
    const CrossSectionInfo& r = records[e];
    if (e > 0) {
      EXPECT_GT(r.energy, records[e - 1].energy);
    }
    EXPECT_GT(r.totalCrossSection, 0.0);
    // thirdValue holds the transport cross section (see the record test below).
    EXPECT_GT(r.thirdValue, 0.0);
    ASSERT_EQ(r.x.size(), r.y.size());
    ASSERT_GE(r.x.size(), 10u);
    EXPECT_EQ(r.x.front(), 0.0);
    EXPECT_EQ(r.y.front(), 0.0);
    EXPECT_EQ(r.x.back(), 1.0);
    EXPECT_EQ(r.y.back(), kPi);
    for (size_t i = 1; i < r.x.size(); ++i) {
      ASSERT_GT(r.x[i], r.x[i - 1]);
      ASSERT_GT(r.y[i], r.y[i - 1]);
    }
  }
}

}  // namespace

TEST(ElasticDatabase, EnergyGridSpansTheRangeAtTheRequestedDensity) {
  DatabaseSettings s;
  const std::vector<double> e = databaseEnergies(s);
  // The default grid runs from 20 eV to 500 keV.
  EXPECT_EQ(e.front(), 20.0);
  EXPECT_EQ(e.back(), 500000.0);
  const double ratio = std::pow(10.0, 1.0 / s.perDecade);
  for (size_t i = 1; i < e.size(); ++i) {
    EXPECT_GT(e[i], e[i - 1]);
    // Steps are all the same ratio and none exceeds one perDecade-th of a decade.
    EXPECT_LE(e[i] / e[i - 1], ratio * (1.0 + 1e-12));
    EXPECT_NEAR(e[i] / e[i - 1], e[1] / e[0], 1e-9);
  }
  s.minEnergyEV = 50.0;
  s.maxEnergyEV = 5000.0;
  s.perDecade = 10;
  // 50 eV to 5 keV is two decades; at 10 per decade that is 20 steps, so 21 energies including
  // both ends.
  EXPECT_EQ(databaseEnergies(s).size(), 21u);
}

TEST(ElasticDatabase, FileNamesCarryTwoDigits) {
  EXPECT_EQ(databaseFileName(6), "CS_06.bin");
  EXPECT_EQ(databaseFileName(79), "CS_79.bin");
}

TEST(ElasticDatabase, RecordCarriesUnitsOfTheDatabase) {
  DatabaseSettings s;
  const AtomicPotential p = atom(29);
  const CrossSectionInfo r = computeElasticRecord(p, 1000.0, s);
  // Energies are stored in keV, so 1000 eV is 1.0; cross sections go from bohr^2 to nm^2 through
  // kBohr2Nm2.
  EXPECT_EQ(r.energy, 1.0);
  const Solution direct = solve(p, 1000.0);
  EXPECT_NEAR(r.totalCrossSection, direct.sigma * kBohr2Nm2, 1e-12);
  EXPECT_NEAR(r.thirdValue, direct.distribution.transportCrossSection * kBohr2Nm2, 1e-12);
  // Cu at 1 keV is about 1.3e-2 nm^2 (free-atom partial-wave totals).
  EXPECT_NEAR(r.totalCrossSection, 1.3e-2, 0.1e-2);
}

TEST(ElasticDatabase, GeneratedFilesReadBackAsCompleteElements) {
  TempDir dir;
  DatabaseSettings s;
  s.minEnergyEV = 50.0;
  s.maxEnergyEV = 5000.0;
  s.perDecade = 2;
  std::set<int> reported;
  // Elements 1 to 3 on two threads; the callback must report each element once.
  generateDatabase(dhfs(), 1, 3, s, dir.path(), 2, [&](int z) { reported.insert(z); });
  EXPECT_EQ(reported, (std::set<int>{1, 2, 3}));
  for (int z = 1; z <= 3; ++z) {
    SCOPED_TRACE(z);
    expectUsableElement(readElementFile(dir.file(databaseFileName(z))), databaseEnergies(s).size());
  }
  // The temporary file used while writing must not remain.
  EXPECT_FALSE(std::filesystem::exists(dir.file("CS_01.bin.tmp")));
  // The work is shared out differently with one thread; the files must not change.
  TempDir single;
  // Same settings on one thread, for the byte-for-byte comparison below.
  generateDatabase(dhfs(), 1, 3, s, single.path(), 1);
  for (int z = 1; z <= 3; ++z) {
    auto bytes = [](const std::string& path) {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
    };
    EXPECT_EQ(bytes(single.file(databaseFileName(z))), bytes(dir.file(databaseFileName(z)))) << z;
  }
  // A range starting at element 0, or one running to 95, is refused.
  EXPECT_THROW(generateDatabase(dhfs(), 0, 3, s, dir.path(), 2), std::runtime_error);
  EXPECT_THROW(generateDatabase(dhfs(), 90, 95, s, dir.path(), 2), std::runtime_error);
  // Writing into a folder that does not exist throws.
  EXPECT_THROW(writeElementFile(dir.file("missing/folder"), 1, {}), std::runtime_error);
}

// The build generates the database into the program folder; when it has (the default),
// every element must be there and usable.
TEST(ElasticDatabase, ProgramFolderHoldsEveryElement) {
  const std::string folder = std::string(QUIVEX_TEST_PROGRAM_DIR) + "/Tabulated/Elsepa";
  if (!std::filesystem::exists(folder)) GTEST_SKIP() << "database not built (QUIVEX_BUILD_DATA=OFF)";
  const size_t energies = databaseEnergies(DatabaseSettings()).size();
  for (int z = 1; z <= 94; ++z) {
    SCOPED_TRACE(z);
    const auto records = readElementFile(folder + "/" + databaseFileName(z));
    expectUsableElement(records, energies);
    // Skips the end checks when the file was missing, since the helper's failed ASSERT did not
    // stop this loop.
    if (records.empty()) continue;
    // 20 eV and 500 keV in the file's keV units.
    EXPECT_DOUBLE_EQ(records.front().energy, 0.02);
    EXPECT_DOUBLE_EQ(records.back().energy, 500.0);
  }
}
