/*
 * Tests how a formula string becomes merged elements with repetitions, atomic and weight
 * fractions, and a region density. It also covers how user flags, a virtual element, the Moller
 * start value and database lookups change or keep those values. Each test calls setComposition
 * first, and the later computations read the elements it builds.
 */
#include "Models/Region_Composition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Models/ElementEnergyTable.h"
#include "Models/SecondaryElectronsDatabaseRegion.h"
#include "SampleObjects/Region_Info.h"
#include "support/CapturedLog.h"
#include "support/TempDir.h"

namespace {

struct Expected {
  std::string symbol;
  int32_t repetition;
};

// Reduces each parsed element to its symbol and repetition, so a whole parse compares against one
// literal list.
std::vector<Expected> parsed(const Region_Composition& region) {
  std::vector<Expected> result;
  for (const ElementPtr& element : region.elements) result.push_back({element->symbolText(), element->repetition});
  return result;
}

bool operator==(const Expected& a, const Expected& b) { return a.symbol == b.symbol && a.repetition == b.repetition; }

std::ostream& operator<<(std::ostream& out, const Expected& e) { return out << e.symbol << ' ' << e.repetition; }

}  // namespace

TEST(Region_Composition, NewRegionHasTheDefaultDiffusionLength) {
  const Region_Info region;
  EXPECT_EQ(region.diffusionLength, 50.0);
  // The inverse field matches the length: -1 / 50 = -0.02.
  EXPECT_EQ(region.negativeInverseDiffusionLength, -0.02);
  EXPECT_TRUE(region.elements.empty());
  EXPECT_TRUE(region.objectSides.empty());
  EXPECT_EQ(region.density, 0.0);
  EXPECT_EQ(region.regionId, 0);
  EXPECT_EQ(region.name, "");
}

TEST(Region_Composition, FormulasParseIntoMergedElements) {
  const struct {
    const char* formula;
    std::vector<Expected> elements;
  } cases[] = {
      {"SiO2", {{"Si", 1}, {"O", 2}}},
      {"H2OH", {{"H", 3}, {"O", 1}}},
      {"Al10", {{"Al", 10}}},
      {"Al0", {{"Al", 1}}},
      {"al", {}},
      {"", {}},
      {"Cu(OH)2", {{"Cu", 1}, {"O", 1}, {"H", 1}}},
      {"2Fe Fe3", {{"Fe", 4}}},
      {"Xx", {{"Xx", 1}}},
      {"C", {{"C", 1}}},
      {"Nb99999999999", {{"Nb", 2147483647}}},
  };
  // In the cases, repeated symbols merge in first-seen order (H2OH gives H 3), and a count of 0
  // reads as 1. A count past the int range stops at 2147483647, and a leading number is ignored,
  // so 2Fe Fe3 gives Fe 4. Text starting in lowercase yields nothing, an unknown symbol such as Xx
  // is kept, and the 2 after the parenthesised group is not applied.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.formula);
    Region_Composition region;
    region.setComposition(c.formula);
    EXPECT_EQ(parsed(region), c.elements);
    // The text is stored as given, even when nothing parses from it.
    EXPECT_EQ(region.compositionText, c.formula);
  }
}

TEST(Region_Composition, FractionsAndDensityFollowTheFormula) {
  Region_Composition region;
  region.setComposition("SiO2");
  ASSERT_EQ(region.elements.size(), 2u);
  EXPECT_DOUBLE_EQ(region.elements[0]->atomicFraction, 1.0 / 3.0);
  EXPECT_DOUBLE_EQ(region.elements[1]->atomicFraction, 2.0 / 3.0);
  // With standard atomic weights, Si takes 28.0855 / (28.0855 + 2 * 15.999) = 0.46744 of the
  // weight.
  EXPECT_NEAR(region.elements[0]->FWt, 0.4674349, 1e-7);
  EXPECT_NEAR(region.elements[1]->FWt, 1 - 0.4674349, 1e-7);
  // Density is the inverse of the summed weight fraction over element density: 1 / (0.4674349 /
  // 2.33 + 0.5325651 / 1.429) = 1.744289.
  EXPECT_NEAR(region.density, 1.744289, 1e-6);

  const struct {
    const char* formula;
    double density;
  } densities[] = {
      {"Si", 2.33},
      {"SiXx", 2.33},  // unknown symbols do not count
      {"Xx", 0.0},
      {"AtSi", 0.0},   // a known element of density 0 makes the whole region 0
      {"al", 0.0},
  };
  for (const auto& c : densities) {
    SCOPED_TRACE(c.formula);
    Region_Composition other;
    other.setComposition(c.formula);
    EXPECT_NEAR(other.density, c.density, 1e-12);
    // Missing weights or a zero element density must still leave no NaN weight fraction.
    for (const ElementPtr& element : other.elements) EXPECT_FALSE(std::isnan(element->FWt));
  }
}

TEST(Region_Composition, UserFlagsKeepFractionsAndDensity) {
  Region_Composition region;
  // With the composition flag set, parsing still builds the elements but leaves both fractions at
  // 0.
  region.userCompositionFlag = 1;
  region.setComposition("SiO2");
  for (const ElementPtr& element : region.elements) {
    EXPECT_EQ(element->atomicFraction, 0.0);
    EXPECT_EQ(element->FWt, 0.0);
  }

  Region_Composition dense;
  dense.userDensityFlag = 1;
  dense.density = 9.5;
  dense.setComposition("SiO2");
  // The density flag keeps the density set by hand, while weight fractions are still computed.
  EXPECT_EQ(dense.density, 9.5);
  EXPECT_NEAR(dense.elements[0]->FWt, 0.4674349, 1e-7);
}

TEST(Region_Composition, VirtualElementReplacesTheElements) {
  Region_Composition region;
  region.setComposition("SiO2");
  const double density = region.density;
  // The virtual element replaces the parsed ones but leaves the formula text and region density as
  // they were.
  region.setVirtualElement(14.5, 30.0, 2.0);
  ASSERT_EQ(region.elements.size(), 1u);
  const ElementData& element = *region.elements[0];
  EXPECT_EQ(element.symbolText(), "Vv");
  EXPECT_TRUE(element.isVirtual);
  EXPECT_EQ(element.atomicNumber, 14.5);
  EXPECT_EQ(element.atomicWeight, 30.0);
  EXPECT_EQ(element.density, 2.0);
  EXPECT_EQ(element.repetition, 1);
  EXPECT_EQ(element.FWt, 1.0);
  EXPECT_EQ(element.atomicFraction, 1.0);
  EXPECT_EQ(region.compositionText, "SiO2");
  EXPECT_EQ(region.density, density);
}

TEST(Region_Composition, MollerInitUsesValenceElectronsAndWorkFunction) {
  TempDir dir;
  ElementEnergyTable table;
  table.load(dir.write("numlist.dat", "Z NVE E1 E2\n14 4 16.7 4.85\n"));
  Region_Composition silicon;
  silicon.setComposition("Si");
  silicon.workFunction = 0.00485;
  silicon.computeMollerInit(table);
  EXPECT_NEAR(silicon.mollerInit, 3.73444, 1e-5);

  Region_Composition empty;
  empty.workFunction = 0.00485;
  empty.computeMollerInit(table);
  // With no elements the start value comes out infinite.
  EXPECT_TRUE(std::isinf(empty.mollerInit));
}

TEST(Region_Composition, DatabaseValuesOnlyForListedMaterials) {
  TempDir dir;
  SecondaryElectronsDatabaseRegion database;
  database.readData(dir.write("se.csv", "name,ep,wf\n\"SiO2\",22.4,5.0\n"));
  CapturedLog log;
  Region_Composition region;
  region.setComposition("SiO2");
  // The lookup matches the composition text against the quoted name column and returns values as
  // written in the file. A text with no row gives 0 and logs nothing.
  EXPECT_EQ(region.getPlasmonEnergyFromDatabase(database), 22.4);
  EXPECT_EQ(region.getWorkFunctionFromDatabase(database), 5.0);
  region.setComposition("GaAs");
  EXPECT_EQ(region.getPlasmonEnergyFromDatabase(database), 0.0);
  EXPECT_EQ(region.getWorkFunctionFromDatabase(database), 0.0);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(region.plasmonEnergy, 0.0);  // a lookup changes nothing
}

TEST(Region_Composition, CopiesOwnTheirElements) {
  Region_Info region;
  region.setComposition("SiO2");
  region.regionId = 4;
  // The clone owns its own elements, so writing to them leaves the source alone; with false it
  // returns null.
  Region_Info* copy = Region_Info::clone(&region, true);
  copy->elements[0]->FWt = 0.9;
  EXPECT_NE(region.elements[0]->FWt, 0.9);
  EXPECT_EQ(copy->regionId, 4);
  EXPECT_EQ(Region_Info::clone(copy, false), nullptr);
  // Only side 1 is named Inside; both 0 and 2 give Outside.
  EXPECT_EQ(makeRegionName("Box_1", 1), "Box_1 Inside");
  EXPECT_EQ(makeRegionName("Box_1", 2), "Box_1 Outside");
  EXPECT_EQ(makeRegionName("Box_1", 0), "Box_1 Outside");
}
