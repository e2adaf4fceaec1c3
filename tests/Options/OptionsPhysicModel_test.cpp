/*
 * Checks the physics model group's block: a 24-byte header, eight int32 codes, four doubles and a
 * 20-byte end tag, 108 bytes in all. Reading sets the direction cosine model to 1 whatever was
 * written, but keeps every other value, even an out-of-range one. A version below 3010404 reads no
 * fields. A damaged block throws quivex_error and leaves the group unchanged.
 */
#include "Options/OptionsPhysicModel.h"

#include <gtest/gtest.h>

#include "Options/OptionsTestSupport.h"
#include "Base/StreamUtils.h"

namespace {

// Each field differs from its reset value and from its neighbours, so swapped positions in the
// block are caught. The direction cosine is a parameter because reading replaces it.
OptionsPhysicModel distinctModel(int32_t directionCosine) {
  OptionsPhysicModel m;
  m.randomNumberGenerator = 7;  // out of range: stored as it is
  m.energyLossModel = 3;
  m.totalCrossSectionModel = 5;
  m.partialCrossSectionModel = 4;
  m.directionCosineModel = directionCosine;
  m.xrayIonisationModel = 2;
  m.ionisationPotentialModel = 1;
  m.maxSecondaryOrder = 6;
  m.minimumElectronEnergy = 0.11;
  m.residualEnergyLoss = 0.22;
  m.minimumElectronEnergyMonsel = 0.33;
  m.minimumSecondaryEnergy = 0.44;
  return m;
}

}  // namespace

TEST(OptionsPhysicModel, ResetValues) {
  const OptionsPhysicModel m;
  EXPECT_EQ(m.residualEnergyLoss, 0.0004);
  EXPECT_EQ(m.minimumElectronEnergy, 0.05);
  EXPECT_EQ(m.minimumElectronEnergyMonsel, -1.0);
  EXPECT_EQ(m.minimumSecondaryEnergy, -1.0);
  EXPECT_EQ(m.directionCosineModel, 1);
  EXPECT_EQ(m.xrayIonisationModel, 3);
  EXPECT_EQ(m.maxSecondaryOrder, 10);
  EXPECT_EQ(m.randomNumberGenerator + m.energyLossModel + m.totalCrossSectionModel + m.partialCrossSectionModel +
                m.ionisationPotentialModel,
            0);
}

TEST(OptionsPhysicModel, BlockLayoutPutsMinimumEnergyBeforeResidualLoss) {
  const std::string bytes = blockOf(distinctModel(1));
  // 24 header bytes, eight int32 (32), four doubles (32) and a 20-byte end tag: 108.
  ASSERT_EQ(bytes.size(), 108u);
  std::istringstream in(bytes.substr(24));
  const int32_t expectedInts[] = {7, 3, 5, 4, 1, 2, 1, 6};
  for (int32_t expected : expectedInts) EXPECT_EQ(readInt32(in), expected);
  for (double expected : {0.11, 0.22, 0.33, 0.44}) EXPECT_EQ(readDouble(in), expected);
  // tagOffset finds the tag's padded text, which follows a 4-byte prefix. The doubles end at 88,
  // so the text starts at 92.
  EXPECT_EQ(tagOffset(bytes, "*PHYS_MOD_END"), 92u);
}

TEST(OptionsPhysicModel, ReadForcesLowneyDirectionCosinesAndKeepsEverythingElse) {
  // 0, 1, 2 and the out-of-range 9 all load as 1.
  for (int32_t directionCosine : {0, 1, 2, 9}) {
    SCOPED_TRACE(directionCosine);
    const OptionsPhysicModel written = distinctModel(directionCosine);
    OptionsPhysicModel loaded;
    // 108 means the read consumes the whole block, end tag included.
    EXPECT_EQ(readBlock(loaded, blockOf(written)), 108);
    EXPECT_EQ(loaded.directionCosineModel, 1);
    EXPECT_EQ(loaded.randomNumberGenerator, 7);
    EXPECT_EQ(loaded.energyLossModel, 3);
    EXPECT_EQ(loaded.totalCrossSectionModel, 5);
    EXPECT_EQ(loaded.partialCrossSectionModel, 4);
    EXPECT_EQ(loaded.xrayIonisationModel, 2);
    EXPECT_EQ(loaded.ionisationPotentialModel, 1);
    EXPECT_EQ(loaded.maxSecondaryOrder, 6);
    EXPECT_EQ(loaded.minimumElectronEnergy, 0.11);
    EXPECT_EQ(loaded.residualEnergyLoss, 0.22);
    EXPECT_EQ(loaded.minimumElectronEnergyMonsel, 0.33);
    EXPECT_EQ(loaded.minimumSecondaryEnergy, 0.44);
  }
  // With 1 written, reading changes nothing, so the bytes must match exactly.
  expectByteRoundTrip(distinctModel(1));
}

TEST(OptionsPhysicModel, VersionThreshold) {
  // Everything after the 24-byte header of a current block: the fields and the end tag.
  const std::string fields = blockOf(distinctModel(1)).substr(24);
  // 3010403 holds nothing: the reader stops after the version, before any field.
  OptionsPhysicModel old;
  EXPECT_EQ(readBlock(old, BlockBuilder().tag("*PHYS_MOD_BEG").i32(3010403).raw(fields).bytes()), 24);
  // The fields keep their reset values although the bytes that follow hold the distinct ones.
  EXPECT_EQ(blockOf(old), blockOf(OptionsPhysicModel()));
  // One version later the fields are read.
  OptionsPhysicModel newer;
  readBlock(newer, BlockBuilder().tag("*PHYS_MOD_BEG").i32(3010404).raw(fields).bytes());
  EXPECT_EQ(newer.maxSecondaryOrder, 6);
}

TEST(OptionsPhysicModel, DamagedBlockLeavesTheGroupAsItWas) {
  const std::string bytes = blockOf(distinctModel(1));
  // Three damaged blocks: one cut at 60, inside the first double; one missing the end tag's last
  // byte; and 4 bytes too short for any header.
  for (const std::string& damaged : {bytes.substr(0, 60), bytes.substr(0, bytes.size() - 1), std::string("junk")}) {
    OptionsPhysicModel group;
    std::istringstream in(damaged);
    EXPECT_THROW(group.read(in), quivex_error);
    // The 60-byte cut holds all eight ints, so a matching reset block shows no value read before
    // the failure was kept.
    EXPECT_EQ(blockOf(group), blockOf(OptionsPhysicModel()));
  }
}
