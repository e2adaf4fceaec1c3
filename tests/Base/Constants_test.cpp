#include "Base/Constants.h"

#include <gtest/gtest.h>

#include <string>

#include "Options/TextExportOptions.h"
#include "Base/Utilities.h"

// Read by another translation unit's start-up initialiser (Constants_static_test.cpp).
extern const std::string runtimeDefaultsSeenAtStartup;

TEST(Constants, HoldTheirTexts) {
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
  EXPECT_STREQ(TextExportLabels::kCollisionKeys[13], "Segmenth length");
  EXPECT_STREQ(TextExportLabels::kScanPointKeys[2], "Epais Couche");
  EXPECT_EQ(joinPath("dir", TabulatedDataFolders::kElsepa), "dir/Tabulated/Elsepa");
  EXPECT_EQ(joinPath("dir", TabulatedDataFolders::kMottCzyzewski90), "dir/Tabulated/MottCzyzewski90");
}

TEST(Constants, AreReadyForStartupCode) {
  EXPECT_EQ(runtimeDefaultsSeenAtStartup, "Runtime_Settings_Defaults.dat");
}

TEST(TextExportOptions, DefaultMasks) {
  const TextExportOptions o;
  const uint32_t masks[] = {o.collisions, o.trajectories, o.scanPoint, o.elementsExtra, o.elements,
                            o.regions,    o.sampleObjects, o.reserved, o.collisionTypes};
  const uint32_t expected[] = {479, 120, 28143, 65535, 65535, 65535, 255, 65535, 3};
  EXPECT_TRUE(std::equal(std::begin(masks), std::end(masks), std::begin(expected)));
}
