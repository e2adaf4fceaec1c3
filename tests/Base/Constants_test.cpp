/*
 * Pins the shared constants: the lengths and counts of the export label texts, the bit patterns of
 * the pi-derived physics numbers, a constant being usable from another translation unit's start-up
 * code, and the default masks of the text export options. Any change to a label's spelling, an
 * array's size or a number's last bit shows up here first.
 */
#include "Base/Constants.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "Options/TextExportOptions.h"
#include "Base/Utilities.h"

// Read by another translation unit's start-up initialiser (Constants_static_test.cpp).
extern const std::string runtimeDefaultsSeenAtStartup;

TEST(Constants, HoldTheirTexts) {
  // Only the length of the filter text is checked: 190 characters.
  EXPECT_EQ(std::string(FileTypeConstants::kQvxFilter).size(), 190u);
  EXPECT_EQ(std::string(TextExportLabels::kLineEquals), std::string(65, '='));
  EXPECT_EQ(std::string(TextExportLabels::kLineHashes), std::string(66, '#'));
  EXPECT_EQ(std::string(TextExportLabels::kLineDashes), std::string(65, '-'));
  EXPECT_EQ(std::size(TextExportLabels::kSectionTitles), 7u);
  EXPECT_EQ(std::size(TextExportLabels::kSampleObjectKeys), 7u);
  EXPECT_EQ(std::size(TextExportLabels::kRegionKeys), 15u);
  EXPECT_EQ(std::size(TextExportLabels::kElementKeys), 22u);
  EXPECT_EQ(std::size(TextExportLabels::kScanPointKeys), 14u);
  EXPECT_EQ(std::size(TextExportLabels::kTrajectoryKeys), 10u);
  EXPECT_EQ(std::size(TextExportLabels::kCollisionKeys), 16u);
  EXPECT_EQ(std::size(TextExportLabels::kCollisionTypeKeys), 4u);
  // Spellings are pinned exactly as written, since the labels are matched text for text.
  EXPECT_STREQ(TextExportLabels::kCollisionKeys[13], "Segmenth length");
  EXPECT_STREQ(TextExportLabels::kScanPointKeys[2], "Epais Couche");
  EXPECT_EQ(joinPath("dir", TabulatedDataFolders::kElsepa), "dir/Tabulated/Elsepa");
  EXPECT_EQ(joinPath("dir", TabulatedDataFolders::kMottCzyzewski90), "dir/Tabulated/MottCzyzewski90");
}

// The physics' numbers are derived from its ten-decimal pi; each must keep the bits
// of the literal it replaced, or stored results and seeded runs change.
TEST(Constants, KeepTheBitsOfTheLiteralsTheyReplaced) {
  // Compares the 64-bit patterns, which is stricter than ==: for example +0.0 and -0.0 compare
  // equal but differ in their bits.
  const auto bits = [](double x) {
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
  };
  const struct {
    const char* name;
    double value;
    double literal;
  } cases[] = {
      {"pi", PhysicsConstants::kPi, 3.1415926539},
      {"2 pi", PhysicsConstants::kTwoPi, 6.2831853078},
      {"4 pi", PhysicsConstants::kFourPi, 12.5663706156},
      {"pi / 2", PhysicsConstants::kHalfPi, 1.57079632695},
      {"degree", PhysicsConstants::kDegree, 0.017453292521666667},
      {"radian", PhysicsConstants::kRadianInDegrees, 57.295779507424825},
      {"rest energy", PhysicsConstants::kElectronRestEnergy, 511.0309956999439},
      {"rounded rest energy", PhysicsConstants::kRoundedElectronRestEnergy, 511.0},
      {"exact pi", MathConstants::kPi, 3.14159265358979323846},
      {"exact pi / 2", MathConstants::kHalfPi, 1.57079632679489661923},
  };
  for (const auto& c : cases) EXPECT_EQ(bits(c.value), bits(c.literal)) << c.name;
  // The long double pi, narrowed to double, must round to the same value as kPi.
  EXPECT_EQ(static_cast<double>(MathConstants::kPiLong), MathConstants::kPi);
}

TEST(Constants, AreReadyForStartupCode) {
  // The copy was made during another translation unit's dynamic initialisation, whose order
  // relative to this library's is unspecified; it equals the text only if kRuntime was already
  // usable then.
  EXPECT_EQ(runtimeDefaultsSeenAtStartup, "Runtime_Settings_Defaults.dat");
}

TEST(TextExportOptions, DefaultMasks) {
  const TextExportOptions o;
  const uint32_t masks[] = {o.collisions, o.trajectories, o.scanPoint, o.elementsExtra, o.elements,
                            o.regions,    o.sampleObjects, o.reserved, o.collisionTypes};
  // In the order of the fields above. 479 has bits 0 to 4 and 6 to 8 set, with bit 5 clear; 65535
  // sets 16 bits, 255 sets 8, and 3 sets 2.
  const uint32_t expected[] = {479, 120, 28143, 65535, 65535, 65535, 255, 65535, 3};
  EXPECT_TRUE(std::equal(std::begin(masks), std::end(masks), std::begin(expected)));
}
