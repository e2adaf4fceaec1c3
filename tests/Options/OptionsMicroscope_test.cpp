/*
 * Checks the microscope group's binary block: a 24-byte header of begin tag and version, seven
 * items of fixed-size fields in a set order, and a 20-byte end tag. distinctMicroscope gives each
 * field a value unlike its reset value, so a field that is skipped or written in the wrong place
 * shows up in the field-by-field reads. Reading is checked to discard the reserved item 6, which
 * is written as 0. It is also checked to set the scanning mode and plane positions to zero for an
 * older version whose block lacks item 1.
 */
#include "Options/OptionsMicroscope.h"

#include <gtest/gtest.h>

#include "Options/OptionsTestSupport.h"
#include "Base/StreamUtils.h"

namespace {

OptionsMicroscope distinctMicroscope() {
  OptionsMicroscope m;
  m.scanningMode = 2;
  m.xPlanePosition = 5.0;
  m.yPlanePosition = 6.0;
  m.noiseKind = 1;
  m.simulateNoise = 1;
  m.noisePercentage = 12.5;
  m.reserved1 = 0.5;
  m.beamRadius = 3.5;
  m.beamSemiAngle = 0.002;
  m.zPlanePosition = -7.0;
  m.gaussianVariance = 2.25;
  m.beamDistribution = 1;
  m.advancedBeamSettings = 1;
  m.electronCount = 4321;
  m.reserved2 = 0.75;
  m.beamEnergy = 15.0;
  m.reserved3 = 3.0;
  m.generateSecondaryElectrons = 1;
  m.reserved4 = 9;
  m.scanPointSpacing = 0.1f;
  m.keepPointDistributions = 1;
  return m;
}

}  // namespace

TEST(OptionsMicroscope, ResetValues) {
  const OptionsMicroscope m;
  EXPECT_EQ(m.electronCount, 1000);
  EXPECT_EQ(m.beamEnergy, 1.0);
  EXPECT_EQ(m.reserved3, 1.0);
  EXPECT_EQ(m.beamRadius, 5.0);
  EXPECT_EQ(m.gaussianVariance, 1.65);
  EXPECT_EQ(m.noiseKind, 2);
  EXPECT_EQ(m.scanPointSpacing, 1.0f);
  EXPECT_EQ(m.scanningMode, 0);
  EXPECT_EQ(m.simulateNoise, 0);
}

TEST(OptionsMicroscope, BlockOrderAndRoundTrip) {
  const OptionsMicroscope m = distinctMicroscope();
  const std::string bytes = blockOf(m);
  // 24-byte header, then items of 20, 16, 40, 12, 24, 4 and 16 bytes (132 in all), then the
  // 20-byte end tag: 176.
  ASSERT_EQ(bytes.size(), 176u);
  // Skips the header so the reads start at item 1.
  std::istringstream in(bytes.substr(24));
  EXPECT_EQ(readInt32(in), 2);        // item 1: scanning mode and plane positions
  EXPECT_EQ(readDouble(in), 5.0);
  EXPECT_EQ(readDouble(in), 6.0);
  EXPECT_EQ(readInt32(in), 1);        // item 2: noise
  EXPECT_EQ(readInt32(in), 1);
  EXPECT_EQ(readDouble(in), 12.5);
  // Items 3, 4 and 5: five doubles, then three int32 ending with the electron count 4321, then
  // three doubles.
  for (double expected : {0.5, 3.5, 0.002, -7.0, 2.25}) EXPECT_EQ(readDouble(in), expected);
  for (int32_t expected : {1, 1, 4321}) EXPECT_EQ(readInt32(in), expected);
  for (double expected : {0.75, 15.0, 3.0}) EXPECT_EQ(readDouble(in), expected);
  EXPECT_EQ(readInt32(in), 0);        // item 6: reserved
  // Item 7: the secondary electron switch 1, reserved4 9, the spacing as a 4-byte float, then
  // keepPointDistributions 1.
  EXPECT_EQ(readInt32(in), 1);
  EXPECT_EQ(readInt32(in), 9);
  float spacing = 0;
  readFloat(in, spacing);
  EXPECT_EQ(spacing, 0.1f);
  EXPECT_EQ(readInt32(in), 1);

  OptionsMicroscope loaded;
  readBlock(loaded, bytes);
  // Rewriting the loaded group must give the same 176 bytes, so reading stores every field the
  // writer puts out.
  EXPECT_EQ(blockOf(loaded), bytes);
  // Four bytes on disk: the nearest float, not the double 0.1.
  EXPECT_EQ(static_cast<double>(loaded.scanPointSpacing), 0.10000000149011612);
}

TEST(OptionsMicroscope, ReservedItemIsDroppedOnReading) {
  std::string bytes = blockOf(distinctMicroscope());
  // Item 6 sits after the version, items 1-5: 24 + 20 + 16 + 40 + 12 + 24.
  const size_t reservedOffset = 24 + 20 + 16 + 40 + 12 + 24;
  // Puts 12345 in place of the written 0 at offset 136. The rewritten block still matches the
  // original, so the value read there is not kept.
  bytes.replace(reservedOffset, 4, BlockBuilder().i32(12345).bytes());
  OptionsMicroscope loaded;
  readBlock(loaded, bytes);
  EXPECT_EQ(blockOf(loaded), blockOf(distinctMicroscope()));
}

TEST(OptionsMicroscope, OldBlocksWithoutScanningPlaneSetItToZero) {
  // Starts at offset 44, past the header and item 1's 20 bytes. The slice still ends with the
  // 20-byte end tag, which is cut off before a new one is added.
  const std::string itemsTwoToSeven = blockOf(distinctMicroscope()).substr(24 + 20);
  struct Case {
    int32_t version;
    bool holdsItem1;
  };
  // Version 3010405 is read without item 1 and 3010406 with it, so the change lies between them.
  for (const Case& c : {Case{3010405, false}, Case{3010406, true}}) {
    SCOPED_TRACE(c.version);
    BlockBuilder block;
    block.tag("*MICRO_SET_BEG").i32(c.version);
    if (c.holdsItem1) block.i32(1).f64(8.0).f64(9.0);
    block.raw(itemsTwoToSeven.substr(0, itemsTwoToSeven.size() - 20)).tag("*MICRO_SET_END");
    OptionsMicroscope group = distinctMicroscope();  // holds 2, 5.0, 6.0 before the read
    readBlock(group, block.bytes());
    // Zero rather than the prior 2, 5.0 and 6.0: an older block resets these fields instead of
    // leaving them as they were.
    EXPECT_EQ(group.scanningMode, c.holdsItem1 ? 1 : 0);
    EXPECT_EQ(group.xPlanePosition, c.holdsItem1 ? 8.0 : 0.0);
    EXPECT_EQ(group.yPlanePosition, c.holdsItem1 ? 9.0 : 0.0);
    // Fields after item 1 come from the same bytes in both versions and load alike.
    EXPECT_EQ(group.electronCount, 4321);
    EXPECT_EQ(group.keepPointDistributions, 1);
  }
}
