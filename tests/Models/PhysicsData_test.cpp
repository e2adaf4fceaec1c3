/*
 * Tests PhysicsData, which holds per-element factor tables for Z 1 to 94, an element energy table
 * read from the program folder, and Mott and ELSEPA databases whose folders come from
 * ElementData's static paths. The fixture makes a temporary folder with empty mott and elsepa
 * folders and points those paths at them, so each test writes only the files it needs. loadElement
 * succeeds only once both databases hold the element, and what it loads is kept. Concurrent loads,
 * the shared instance and the data folders the build produces are checked as well.
 */
#include "Models/PhysicsData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <thread>
#include <vector>

#include "Models/CrossSections/CrossSectionInfo.h"
#include "Models/ElementData.h"
#include "Base/quivex_error.h"
#include "support/CapturedLog.h"
#include "support/TempDir.h"

namespace {

ElementData element(const char* symbol) {
  ElementData e;
  e.setSymbol(symbol);
  e.setFromSymbol(1);
  return e;
}

// Two CrossSectionInfo records at 0.1 and 30, each a two-point curve; the same bytes serve as a
// Mott or an ELSEPA file, and the 30 is what the energy checks below read back.
std::string twoRecords() {
  std::ostringstream out;
  for (double energy : {0.1, 30.0}) {
    CrossSectionInfo info;
    info.energy = energy;
    info.x = {0.0, 1.0};
    info.y = {0.0, 3.14};
    info.write(out);
  }
  return out.str();
}

// A program folder with empty Mott and ELSEPA folders, set as the databases'.
class PhysicsDataTest : public ::testing::Test {
 protected:
  // The paths are static and set before each test constructs its PhysicsData; they stay set after
  // the test ends, which is why the built-files test sets its own.
  void SetUp() override {
    std::filesystem::create_directories(dir_.file("mott"));
    std::filesystem::create_directories(dir_.file("elsepa"));
    ElementData::setMottPath(dir_.file("mott"));
    ElementData::setElsepaPath(dir_.file("elsepa"));
  }
  TempDir dir_;
};

}  // namespace

TEST_F(PhysicsDataTest, ElementFactorsCoverZ1To94) {
  PhysicsData data(dir_.path());
  for (const std::vector<double>* factors :
       {&data.getScreeningAlpha0(), &data.getRutherfordTotalFactor(), &data.getMottTotalFactor(),
        &data.getReimerTotalFactor(), &data.getReimerAngleFactor()})
    EXPECT_EQ(factors->size(), 94u);
  EXPECT_EQ(data.getScreeningAlpha0()[0], 0.0034);
  EXPECT_DOUBLE_EQ(data.screeningAlpha0(8.7), 0.0034 * 4);  // Z 8, truncated
  // Z 18 carries its outlier fit constant (about 15 times its neighbours').
  EXPECT_GT(data.mottTotalFactor(18) / data.mottTotalFactor(17), 10.0);

  // Coverage runs from Z 1 up to but not including 95, with fractions truncated: 0.9 falls out and
  // 94.5 counts as 94. Outside it, the lookups throw quivex_error.
  const struct {
    double z;
    bool covered;
  } cases[] = {{0, false}, {0.9, false}, {1, true}, {94, true}, {94.5, true}, {95, false}, {103, false}, {-3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.z);
    EXPECT_EQ(PhysicsData::hasElementFactors(c.z), c.covered);
    if (!c.covered) {
      EXPECT_THROW(data.screeningAlpha0(c.z), quivex_error);
      EXPECT_THROW(data.reimerAngleFactor(c.z), quivex_error);
    }
  }
}

TEST(PhysicsDataFit, TwoRangeFitSwitchesAbove20) {
  // Z 20 and Z 21 pin the value on either side of the switch between the two fits.
  EXPECT_NEAR(evaluateTwoRangeFit(20), 0.216874, 1e-6);
  EXPECT_NEAR(evaluateTwoRangeFit(21), 0.209045, 1e-6);
}

TEST_F(PhysicsDataTest, ElementEnergyTableComesFromTheProgramFolder) {
  std::filesystem::create_directories(dir_.file("int"));
  // A header line, then one row per element; valenceElectrons returns the NVE column for a listed
  // Z and -1 for any Z not in the file.
  dir_.write("int/numlist.dat", "Z NVE E1 E2\n14 4 16.7 4.85\n");
  PhysicsData data(dir_.path());
  EXPECT_EQ(data.getElementEnergyTable().valenceElectrons(14), 4);
  EXPECT_EQ(data.getElementEnergyTable().valenceElectrons(15), -1);
}

TEST_F(PhysicsDataTest, ElementIsLoadedOnlyWhenBothDatabasesHoldIt) {
  PhysicsData data(dir_.path());
  const ElementData carbon = element("C");
  // Nothing there: no candidate, and the folder itself is not read.
  EXPECT_FALSE(data.loadElement(carbon));
  EXPECT_FALSE(data.loadElement(carbon));
  // Two failed loads leave no Mott entry for Z 6, so an empty folder adds nothing to the database.
  EXPECT_EQ(data.getMottDatabase().getElement(6), nullptr);

  dir_.write("mott/CS_06.bin", twoRecords());
  EXPECT_FALSE(data.loadElement(carbon));  // ELSEPA file missing
  EXPECT_FALSE(data.loadElement(carbon));
  EXPECT_FALSE(data.isElementLoaded(6));
  // The Mott file is read and kept even though the element as a whole is not loaded, because its
  // ELSEPA file is still missing.
  EXPECT_NE(data.getMottDatabase().getElement(6), nullptr);

  dir_.write("elsepa/rcc", "damaged");
  // An unreadable ELSEPA file fails the load the same way a missing one does.
  EXPECT_FALSE(data.loadElement(carbon));
  dir_.write("elsepa/rcc", twoRecords());
  EXPECT_TRUE(data.loadElement(carbon));
  EXPECT_TRUE(data.isElementLoaded(6));
  EXPECT_EQ(data.getElsepaDatabase().getElement(6)->getEnergies().back(), 30.0);
  std::filesystem::remove(dir_.file("elsepa/rcc"));
  // With its file gone, carbon still counts as loaded, so a second load does not read the folder
  // again.
  EXPECT_TRUE(data.loadElement(carbon));  // loaded once, kept
}

TEST_F(PhysicsDataTest, ElementsOutsideTheDatabasesAreNotLoaded) {
  dir_.write("mott/CS_-1.bin", twoRecords());
  dir_.write("elsepa/CS_-1.bin", twoRecords());
  PhysicsData data(dir_.path());
  ElementData virtualElement;
  virtualElement.setSymbol("Vv");
  virtualElement.isVirtual = true;
  virtualElement.atomicNumber = 6;
  // The Z 6 files are written after construction and still found, so the lookup happens at load
  // time.
  dir_.write("mott/CS_06.bin", twoRecords());
  dir_.write("elsepa/CS_06.bin", twoRecords());
  // Although files for its atomic number exist, a virtual element is refused, as are the Z values
  // -1, 150 and 1e9.
  EXPECT_FALSE(data.loadElement(virtualElement));
  for (double z : {-1.0, 150.0, 1e9}) {
    ElementData odd = element("C");
    odd.atomicNumber = z;
    EXPECT_FALSE(data.loadElement(odd)) << z;
  }
  EXPECT_TRUE(data.loadElement(element("C")));
}

TEST_F(PhysicsDataTest, ConcurrentLoadsPublishOneCompleteElement) {
  dir_.write("mott/CS_79.bin", twoRecords());
  dir_.write("elsepa/CS_79.bin", twoRecords());
  PhysicsData data(dir_.path());
  const ElementData gold = element("Au");
  std::vector<std::thread> threads;
  std::vector<int> results(8, -1);
  // Eight threads load gold at once. Every call must report success, and the Mott entry must hold
  // exactly the two records written, neither duplicated nor partial.
  for (size_t i = 0; i < results.size(); ++i)
    threads.emplace_back([&, i] { results[i] = data.loadElement(gold) ? 1 : 0; });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(results, std::vector<int>(8, 1));
  EXPECT_EQ(data.getMottDatabase().getElement(79)->getRecords().size(), 2u);
}

TEST(PhysicsDataInstance, IsOneStoreBuiltAtFirstUse) {
  PhysicsData& first = PhysicsData::instance();
  // instance() returns the same object on every call, and its factor tables are already filled.
  EXPECT_EQ(&first, &PhysicsData::instance());
  EXPECT_EQ(first.getScreeningAlpha0().size(), 94u);
}

// The data the build puts beside the programs: the default models' check loads
// both databases for common elements.
TEST(PhysicsDataBuiltFiles, DefaultModelsLoadBothDatabases) {
  // QUIVEX_TEST_PROGRAM_DIR names the program folder the build fills; the test skips when the
  // tabulated folders are absent.
  const std::string program = QUIVEX_TEST_PROGRAM_DIR;
  const std::string mott = program + "/Tabulated/MottCzyzewski90";
  const std::string elsepa = program + "/Tabulated/Elsepa";
  if (!std::filesystem::is_directory(mott) || !std::filesystem::is_directory(elsepa))
    GTEST_SKIP() << "data not built";
  ElementData::setMottPath(mott);
  ElementData::setElsepaPath(elsepa);
  PhysicsData data(program);
  for (const char* symbol : {"C", "Al", "Cu", "Au"}) {
    EXPECT_TRUE(data.loadElement(element(symbol))) << symbol;
    const int z = static_cast<int>(element(symbol).atomicNumber);
    ASSERT_TRUE(data.isElementLoaded(z)) << symbol;
    // The partial-wave database reaches the transmission microscope's energies.
    EXPECT_GE(data.getElsepaDatabase().getElement(z)->getEnergies().back(), 300.0) << symbol;
    // The Mott tables end at 30 keV for each of these elements.
    EXPECT_EQ(data.getMottDatabase().getElement(z)->getEnergies().back(), 30.0) << symbol;
  }
}
