/*
 * Checks maximumElectronRange, which takes an energy in keV, a map of regions and options whose
 * maximumRangeMode picks the formula. Regions are built from element symbols, and results at 20
 * keV are compared with fixed values to 0.01. The tests show three things: the result is the
 * largest range over every element of every region; modes 0, 3 and 7 give 0; and modes 1 and 2
 * give -1 when no element yields a finite range.
 */
#include "Models/MaximumElectronRange.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Base/ClonePtr.h"
#include "SampleObjects/Region_Info.h"

namespace {

using RegionMap = std::map<int32_t, ClonePtr<Region_Info>>;

// An empty symbol list gives a region with no elements, which the degenerate cases below rely on.
ClonePtr<Region_Info> region(const std::vector<std::string>& symbols) {
  auto* info = new Region_Info();
  for (const std::string& symbol : symbols) {
    auto* element = new ElementData();
    element->setSymbol(symbol);
    element->setFromSymbol(1);
    info->elements.push_back(ElementPtr(element));
  }
  return ClonePtr<Region_Info>(info);
}

// Only maximumRangeMode is set, so every other option keeps its default.
OptionsDistributions mode(int value) {
  OptionsDistributions options;
  options.maximumRangeMode = value;
  return options;
}

}  // namespace

TEST(MaximumElectronRange, PublishedFormulasAt20keV) {
  const struct {
    const char* symbol;
    int mode;
    double range;
  } cases[] = {{"Al", 1, 4187.19}, {"Al", 2, 3434.24}, {"Au", 1, 858.18}, {"Au", 2, 590.65}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.symbol << " mode " << c.mode);
    RegionMap regions;
    regions[1] = region({c.symbol});
    EXPECT_NEAR(maximumElectronRange(20.0, regions, mode(c.mode)), c.range, 0.01);
  }
}

TEST(MaximumElectronRange, LargestOverEveryElementOfEveryRegion) {
  RegionMap regions;
  regions[1] = region({"Au"});
  regions[4] = region({"Cu", "Al"});
  // Au alone gives 858.18 and Al alone 4187.19, so the Al value coming back shows the maximum is
  // taken across both regions and both elements of region 4.
  EXPECT_NEAR(maximumElectronRange(20.0, regions, mode(1)), 4187.19, 0.01);
  EXPECT_NEAR(maximumElectronRange(20.0, regions, mode(2)), 3434.24, 0.01);
}

TEST(MaximumElectronRange, ModesWithoutRangeAndDegenerateSamples) {
  RegionMap empty;
  RegionMap withoutElements;
  withoutElements[1] = region({});
  RegionMap al;
  al[1] = region({"Al"});
  // At and Fr have no density: their ranges would be infinite.
  RegionMap noDensity;
  noDensity[1] = region({"At"});
  noDensity[2] = region({"Fr"});
  // Z = 0 is infinite in the first formula only.
  RegionMap zeroZ;
  zeroZ[1] = region({"Va"});
  RegionMap mixed;
  mixed[1] = region({"At", "Au"});
  // The last case shows an element without density is skipped rather than poisoning the result:
  // with Au beside it, mode 1 returns Au's own range instead of -1.
  const struct {
    const char* name;
    const RegionMap* regions;
    int mode;
    double expected;
  } cases[] = {
      {"simulated", &al, 0, 0.0},
      {"fixed", &al, 3, 0.0},
      {"unknown", &al, 7, 0.0},
      {"simulated, empty", &empty, 0, 0.0},
      {"no regions", &empty, 1, -1.0},
      {"no regions", &empty, 2, -1.0},
      {"no elements", &withoutElements, 1, -1.0},
      {"no elements", &withoutElements, 2, -1.0},
      {"no density", &noDensity, 1, -1.0},
      {"no density", &noDensity, 2, -1.0},
      {"Va", &zeroZ, 1, -1.0},
      {"At beside Au", &mixed, 1, 858.18},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " mode " << c.mode);
    EXPECT_NEAR(maximumElectronRange(20.0, *c.regions, mode(c.mode)), c.expected, 0.01);
  }
}
