/*
 * Tests the OptionsDistributions block: its reset values, the order of its stored items, exact
 * round trips of the auto-range marker, which items older versions lack, and which fields live
 * only in memory. distinctDistributions gives every stored field its own value, so a field read
 * into the wrong slot shows up. Items 1 to 7 are always read, item 8 from version 3010405 and item
 * 9 from 30104072. Fields that a version lacks keep the values they held before the read.
 */
#include "Options/OptionsDistributions.h"

#include <gtest/gtest.h>

#include <cstring>

#include "Options/DefaultsFile.h"
#include "Options/OptionsTestSupport.h"
#include "Base/StreamUtils.h"

namespace {

// Every stored field distinct from its reset value and from the others.
OptionsDistributions distinctDistributions() {
  OptionsDistributions d;
  // The integers start at 2 and the doubles at 10.5. Each is raised after every use, so no two
  // fields share a value.
  int32_t next = 2;
  double value = 10.5;
  for (DistributionRange* r : {&d.maximumDepth, &d.backscatteredEnergy, &d.transmittedEnergy, &d.backscatteredRadius,
                               &d.backscatteredAngle}) {
    r->enabled = next++;
    r->logarithmic = next++;
    r->divisions = next++;
    r->maximum = value++;
    r->minimum = value++;
  }
  d.xrayEnabled = next++;
  d.xrayLogarithmic = next++;
  d.energyByPositionEnabled = next++;
  d.energyGridLayout = next++;
  for (int axis = 0; axis < 3; ++axis) {
    d.cartesianDivisions[axis] = next++;
    d.gridCentre[axis] = value++;
    d.cartesianSize[axis] = value++;
  }
  d.sphericDivisions = next++;
  d.sphericSize = value++;
  d.sphericLogarithmic = next++;
  d.cylindricRadiusDivisions = next++;
  d.cylindricRadiusSize = value++;
  d.cylindricRadiusLogarithmic = next++;
  d.cylindricDepthDivisions = next++;
  d.cylindricDepthSize = value++;
  d.cylindricDepthLogarithmic = next++;
  d.gridRelativeToScanPoint = next++;
  d.maximumRangeMode = next++;
  return d;
}

// Comparing raw bits catches any change in a stored double, not just numeric inequality.
uint64_t bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

TEST(OptionsDistributions, ResetValues) {
  const OptionsDistributions d;
  EXPECT_EQ(d.xrayEnabled, 1);
  EXPECT_EQ(d.xrayDivisions, 500);
  EXPECT_EQ(d.maximumDepth.divisions, 1000);
  EXPECT_EQ(d.backscatteredAngle.divisions, 91);
  for (const DistributionRange* r : {&d.maximumDepth, &d.backscatteredEnergy, &d.transmittedEnergy,
                                     &d.backscatteredRadius, &d.backscatteredAngle}) {
    EXPECT_EQ(r->enabled, 1);
    // Every range starts with automatic limits.
    EXPECT_TRUE(DistributionRange::isAuto(r->maximum));
    EXPECT_TRUE(DistributionRange::isAuto(r->minimum));
  }
  EXPECT_EQ(d.cartesianDivisions[2], 50);
  EXPECT_EQ(d.cartesianSize[1], 1000.0);
  EXPECT_EQ(d.cylindricDepthSize, 1000.0);
  EXPECT_EQ(d.energyByPositionEnabled, 1);
}

TEST(OptionsDistributions, BlockLayoutAndRoundTrip) {
  const OptionsDistributions d = distinctDistributions();
  const std::string bytes = blockOf(d);
  // The 316 bytes are a 24-byte head, 216 bytes of items 1 to 7, 52 bytes of item 8, a 4-byte item
  // 9 and the 20-byte end tag.
  ASSERT_EQ(bytes.size(), 316u);
  std::istringstream in(bytes.substr(24));
  // Item 1 starts with the backscattered energy and puts the maximum depth fourth.
  for (const DistributionRange* r : {&d.backscatteredEnergy, &d.transmittedEnergy, &d.backscatteredRadius,
                                     &d.maximumDepth, &d.backscatteredAngle}) {
    EXPECT_EQ(readDouble(in), r->maximum);
    EXPECT_EQ(readDouble(in), r->minimum);
  }
  // The logarithmic flags follow the declared range order. The x-ray flags come next, logarithmic
  // first and then enabled.
  for (const DistributionRange* r : {&d.maximumDepth, &d.backscatteredEnergy, &d.transmittedEnergy,
                                     &d.backscatteredRadius, &d.backscatteredAngle})
    EXPECT_EQ(readInt32(in), r->logarithmic);
  EXPECT_EQ(readInt32(in), d.xrayLogarithmic);
  EXPECT_EQ(readInt32(in), d.xrayEnabled);
  for (const DistributionRange* r :
       {&d.maximumDepth, &d.backscatteredEnergy, &d.transmittedEnergy, &d.backscatteredRadius})
    EXPECT_EQ(readInt32(in), r->enabled);
  EXPECT_EQ(readInt32(in), d.energyByPositionEnabled);
  // The angle range's enabled flag comes after the energy-by-position flag, apart from the other
  // ranges.
  EXPECT_EQ(readInt32(in), d.backscatteredAngle.enabled);
  for (const DistributionRange* r :
       {&d.maximumDepth, &d.backscatteredEnergy, &d.transmittedEnergy, &d.backscatteredRadius})
    EXPECT_EQ(readInt32(in), r->divisions);
  // The three Cartesian divisions sit between the range divisions and the angle's divisions.
  for (int32_t divisions : d.cartesianDivisions) EXPECT_EQ(readInt32(in), divisions);
  EXPECT_EQ(readInt32(in), d.backscatteredAngle.divisions);
  EXPECT_EQ(readInt32(in), d.maximumRangeMode);

  OptionsDistributions loaded;
  readBlock(loaded, bytes);
  EXPECT_EQ(blockOf(loaded), bytes);
  EXPECT_EQ(loaded.gridRelativeToScanPoint, d.gridRelativeToScanPoint);
}

TEST(OptionsDistributions, AutoLimitSurvivesBitForBit) {
  OptionsDistributions d;
  // -4e34 counts as automatic according to isAuto. It must come back with exactly the same bits,
  // and the untouched angle maximum must match kAutoRangeLimit bit for bit.
  d.transmittedEnergy.minimum = -4e34;
  OptionsDistributions loaded = distinctDistributions();
  readBlock(loaded, blockOf(d));
  EXPECT_EQ(bitsOf(loaded.transmittedEnergy.minimum), bitsOf(-4.0e34));
  EXPECT_EQ(bitsOf(loaded.backscatteredAngle.maximum), bitsOf(kAutoRangeLimit));
  EXPECT_TRUE(DistributionRange::isAuto(loaded.transmittedEnergy.minimum));
}

TEST(OptionsDistributions, OlderVersionsKeepTheFieldsTheyLack) {
  const std::string full = blockOf(OptionsDistributions());
  // Items 1 to 7 take 216 bytes starting at offset 24, and item 8 takes the next 52.
  const std::string items1to7 = full.substr(24, 216);  // items 1 to 7
  const std::string item8 = full.substr(24 + items1to7.size(), 52);
  struct Case {
    int32_t version;
    bool item8;
    bool item9;
  };
  for (const Case& c : {Case{3010404, false, false}, Case{3010405, true, false}, Case{30104071, true, false},
                        Case{30104072, true, true}}) {
    SCOPED_TRACE(c.version);
    BlockBuilder block;
    block.tag("*DIST_OPT_BEG").i32(c.version).raw(items1to7);
    if (c.item8) block.raw(item8);
    if (c.item9) block.i32(0);
    block.tag("*DIST_OPT_END");
    // The reset-value block gives 1000, 0, 1000.0 and 0. The distinct start values show whether
    // each field was read or kept.
    const OptionsDistributions before = distinctDistributions();
    OptionsDistributions group = before;
    readBlock(group, block.bytes());
    EXPECT_EQ(group.maximumDepth.divisions, 1000);  // items 1-7 always read
    EXPECT_EQ(group.energyGridLayout, c.item8 ? 0 : before.energyGridLayout);
    EXPECT_EQ(group.sphericSize, c.item8 ? 1000.0 : before.sphericSize);
    EXPECT_EQ(group.cylindricDepthLogarithmic, c.item8 ? 0 : before.cylindricDepthLogarithmic);
    EXPECT_EQ(group.gridRelativeToScanPoint, c.item9 ? 0 : before.gridRelativeToScanPoint);
  }
}

TEST(OptionsDistributions, FieldsOutsideTheBlockComeBackAsResetValues) {
  clearTestSettings();
  OptionsDistributions saved = distinctDistributions();
  saved.xrayDivisions = 77;
  saved.pointSpreadFunction = 1;
  saved.cartesianLogarithmic[0] = saved.cartesianLogarithmic[1] = saved.cartesianLogarithmic[2] = 1;
  // xrayDivisions, pointSpreadFunction and cartesianLogarithmic are not in the block, so a file
  // load gives their reset values. maximumRangeMode is in the block.
  ASSERT_EQ(saved.writeFile(defaultsFilePath("Distribution_Settings_Defaults.dat")).code, 0);
  OptionsDistributions loaded;
  ASSERT_EQ(loaded.readFile(defaultsFilePath("Distribution_Settings_Defaults.dat")).code, 0);
  EXPECT_EQ(loaded.xrayDivisions, 500);
  EXPECT_EQ(loaded.pointSpreadFunction, 0);
  for (int32_t flag : loaded.cartesianLogarithmic) EXPECT_EQ(flag, 0);
  EXPECT_EQ(loaded.maximumRangeMode, saved.maximumRangeMode);
  // ... while a copy carries them.
  const OptionsDistributions copy = saved;
  EXPECT_EQ(copy.xrayDivisions, 77);
  EXPECT_EQ(copy.cartesianLogarithmic[2], 1);
}
