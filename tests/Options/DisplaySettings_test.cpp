/*
 * Tests the display option groups and the DisplaySettings object that loads them from defaults
 * files. OptionsDisplay, OptionsGraph and OptionsIntensity each write a tagged block whose size
 * and field order are checked byte by byte. Blocks from old versions stop after the version
 * number, and some fields live only in memory and come back as reset values. DisplaySettings is
 * built after the tests write defaults files into the test settings folder. A damaged file leaves
 * its group at reset values, while a saved intensity theme is still applied.
 */
#include "Options/DisplaySettings.h"

#include <gtest/gtest.h>

#include "Base/Constants.h"
#include "Options/DefaultsFile.h"
#include "Options/OptionsTestSupport.h"
#include "Base/StreamUtils.h"

namespace {

OptionsDisplay changedDisplay() {
  OptionsDisplay d;
  d.collisionDisplay = 3;
  d.trajectoryColouring = 2;
  d.sampleColouring = 0;
  d.highlightBackscattered = 1;
  d.trajectoryOpacity = 0.25f;
  d.thirdOpacity = 0.5f;
  d.sampleOpacity = 0.75f;
  d.invertX = 1;
  d.invertY = 1;
  d.sensitivityX = 2.0;
  d.sensitivityY = 3.0;
  d.wheelSensitivity = 8.0;
  return d;
}

}  // namespace

TEST(OptionsDisplay, BlockOrderAndValuesKeptInMemory) {
  OptionsDisplay d = changedDisplay();
  d.displayValue1 = 5;
  d.displayValue2 = 6;
  const std::string bytes = blockOf(d);
  ASSERT_EQ(bytes.size(), 24u + 16u + 12u + 8u + 24u + 20u);
  std::istringstream in(bytes.substr(24));
  // The four int32 flags come first after the 24-byte head, followed by three floats.
  for (int32_t expected : {3, 2, 0, 1}) EXPECT_EQ(readInt32(in), expected);
  // Trajectory, sample, third: not the declaration order.
  for (float expected : {0.25f, 0.75f, 0.5f}) {
    float value = 0;
    readFloat(in, value);
    EXPECT_EQ(value, expected);
  }
  OptionsDisplay loaded;
  readBlock(loaded, bytes);
  EXPECT_EQ(blockOf(loaded), bytes);
  // displayValue1 and displayValue2 are not in the block. A fresh group reads back their reset
  // values, 1 and 0, instead of 5 and 6.
  EXPECT_EQ(loaded.displayValue1, 1);
  EXPECT_EQ(loaded.displayValue2, 0);
  EXPECT_EQ(loaded.sampleOpacity, 0.75f);
  EXPECT_EQ(loaded.thirdOpacity, 0.5f);

  // reset restores highlight 0, displayValue1 1, sample opacity 0.66f and wheel sensitivity 6.67.
  d.reset();
  EXPECT_EQ(d.highlightBackscattered, 0);
  EXPECT_EQ(d.displayValue1, 1);
  EXPECT_EQ(d.sampleOpacity, 0.66f);
  EXPECT_EQ(d.wheelSensitivity, 6.67);
}

TEST(DisplayGroups, OldVersionsStopAfterTheVersion) {
  // Three stray int32 values follow the version. For a 3010403 block, readBlock is expected to
  // report 24 bytes, the tag and version only, and to leave every field unchanged.
  const std::string trailing = BlockBuilder().i32(9).i32(9).i32(9).bytes();
  {
    OptionsDisplay d = changedDisplay();
    EXPECT_EQ(readBlock(d, BlockBuilder().tag("*DISP_SET_BEG").i32(3010403).raw(trailing).bytes()), 24);
    EXPECT_EQ(blockOf(d), blockOf(changedDisplay()));
  }
  {
    OptionsIntensity i;
    i.displayMode = 1;
    EXPECT_EQ(readBlock(i, BlockBuilder().tag("*INT_OPT_BEG").i32(3010403).raw(trailing).bytes()), 24);
    EXPECT_EQ(i.displayMode, 1);
  }
  {
    OptionsGraph g;
    g.tabsX = 3;
    EXPECT_EQ(readBlock(g, BlockBuilder().tag("*GRAPH_OPT_BEG").i32(3010403).raw(trailing).bytes()), 24);
    EXPECT_EQ(g.tabsX, 3);
  }
}

TEST(OptionsGraph, NormalizeAfterGraphValueFrom30105021) {
  OptionsGraph g;
  g.graphType = 3;
  g.tabsY = 8;
  g.graphValue = 17;
  g.normalize = 1;
  const std::string bytes = blockOf(g);
  ASSERT_EQ(bytes.size(), 24u + 36u + 20u);
  // graphValue sits 28 bytes into the data, and normalize follows it directly.
  std::istringstream in(bytes.substr(24 + 28));
  EXPECT_EQ(readInt32(in), 17);
  EXPECT_EQ(readInt32(in), 1);
  expectByteRoundTrip(g);

  // Eight int32 fields end with graphValue 99. The normalize field is added only above 30105020,
  // so the older block keeps the normalize of 1 the group held before.
  for (int32_t version : {30105020, 30105021}) {
    SCOPED_TRACE(version);
    BlockBuilder block;
    block.tag("*GRAPH_OPT_BEG").i32(version);
    for (int32_t v : {0, 0, 0, 0, 0, 4, 4, 99}) block.i32(v);
    if (version > 30105020) block.i32(0);
    block.tag("*GRAPH_OPT_END");
    OptionsGraph loaded = g;  // normalize 1 before the read
    readBlock(loaded, block.bytes());
    EXPECT_EQ(loaded.graphValue, 99);
    EXPECT_EQ(loaded.normalize, version > 30105020 ? 0 : 1);
  }
}

TEST(OptionsIntensity, BlockAndTheThemeOutsideIt) {
  OptionsIntensity i;
  i.intensityType = 4;
  i.scaleMaximum = 2.5f;
  i.scaleMinimum = -1.5f;
  i.autoscaleMaximum = 0;
  i.theme.themeName = "kept apart";
  const std::string bytes = blockOf(i);
  // The theme is not part of the intensity block. A loaded group has an empty themeName, while a
  // plain copy carries "kept apart".
  ASSERT_EQ(bytes.size(), 24u + 28u + 20u);
  OptionsIntensity loaded;
  readBlock(loaded, bytes);
  EXPECT_EQ(blockOf(loaded), bytes);
  EXPECT_EQ(loaded.scaleMinimum, -1.5f);
  EXPECT_EQ(loaded.theme.themeName, "");
  const OptionsIntensity copy = i;
  EXPECT_EQ(copy.theme.themeName, "kept apart");
}

TEST(DisplaySettings, LoadsTheDefaultsFilesWithTheSavedTheme) {
  clearTestSettings();
  ASSERT_EQ(changedDisplay().writeFile(defaultsFilePath(DisplayDefaultsFiles::kDisplay)).code, 0);
  OptionsGraph graph;
  graph.tabsX = 21;
  ASSERT_EQ(graph.writeFile(defaultsFilePath(DisplayDefaultsFiles::kGraph)).code, 0);
  OptionsIntensityTheme theme;
  theme.themeName = "saved";
  ASSERT_EQ(theme.writeFile(defaultsFilePath(DisplayDefaultsFiles::kIntensityTheme)).code, 0);
  // A damaged intensity file leaves the reset values.
  std::ofstream(defaultsFilePath(DisplayDefaultsFiles::kDisplayIntensity), std::ios::binary) << "*INT_OPT_BEG";

  // Construction reads every defaults file. The damaged intensity file leaves reset values, but
  // the saved theme "saved" with its two stops is still applied.
  const DisplaySettings settings;
  EXPECT_EQ(blockOf(settings.display), blockOf(changedDisplay()));
  EXPECT_EQ(settings.graph.tabsX, 21);
  EXPECT_EQ(blockOf(settings.intensity), blockOf(OptionsIntensity()));
  EXPECT_EQ(settings.intensity.theme.themeName, "saved");
  EXPECT_EQ(settings.intensity.theme.colourStops.size(), 2u);
  EXPECT_EQ(settings.viewTransform.eyeTranslation[2], 100.0);
  // The settings folder is cleared again so later tests start with no defaults files.
  clearTestSettings();
}

// With no theme saved (a new user), "Rainbow" is a rainbow, not the reset theme's greys.
TEST(DisplaySettings, WithoutASavedThemeTheMapsStartWithARainbow) {
  clearTestSettings();
  const DisplaySettings settings;
  const auto& stops = settings.intensity.theme.colourStops;
  // With no saved theme, the map has at least four stops, running from level 0 to level 31, and
  // none of them is a grey.
  ASSERT_GE(stops.size(), 4u);
  EXPECT_EQ(stops.begin()->first, 0);
  EXPECT_EQ(stops.rbegin()->first, 31);
  int coloured = 0;
  for (const auto& [level, colour] : stops)
    if (colour[0] != colour[1] || colour[1] != colour[2]) ++coloured;
  EXPECT_EQ(coloured, static_cast<int>(stops.size()));
  EXPECT_EQ(OptionsIntensityTheme().colourStops.size(), 2u);  // the reset theme stays black to white
}
