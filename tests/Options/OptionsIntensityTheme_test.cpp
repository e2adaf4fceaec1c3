/*
 * Checks the binary block of an intensity theme and its file round trip. The block holds a count
 * of colour stops, then each stop as an int32 level and three doubles in ascending level order,
 * then the name and author strings. Reading replaces every stop, keeps the first colour of a
 * repeated level, and takes a count of zero as no stops. A file that is short, has negative counts
 * or lengths, or has a level outside 0 to 31 is refused, and the theme stays as it was.
 */
#include "Options/OptionsIntensityTheme.h"

#include <gtest/gtest.h>

#include "Options/OptionsTestSupport.h"

namespace {

using Colour = OptionsIntensityTheme::Colour;

OptionsIntensityTheme twoStopTheme() {
  OptionsIntensityTheme t;
  // Removes the reset stops at 0 and 31. Without this, the block would hold four stops and the
  // expected count of 2 would fail.
  t.destroyColorStops();
  t.colourStops[20] = Colour{0.1, 0.2, 0.3};
  // Level 20 is inserted before level 5, yet the expected block lists 5 first. The writer orders
  // stops by level, not by insertion.
  t.colourStops[5] = Colour{0.4, 0.5, 0.6};
  t.themeName = "Sunset";
  t.themeAuthor = "Ana";
  return t;
}

}  // namespace

TEST(OptionsIntensityTheme, ResetIsBlackToWhite) {
  const OptionsIntensityTheme t;
  ASSERT_EQ(t.colourStops.size(), 2u);
  EXPECT_EQ(t.colourStops.at(0), (Colour{0.0, 0.0, 0.0}));
  EXPECT_EQ(t.colourStops.at(31), (Colour{1.0, 1.0, 1.0}));
  EXPECT_TRUE(t.themeName.empty());
  EXPECT_TRUE(t.themeAuthor.empty());
}

TEST(OptionsIntensityTheme, LayoutAndRoundTrip) {
  const std::string bytes = blockOf(twoStopTheme());
  // Expected layout: stop count 2, then for each stop an int32 level and three f64 components,
  // then name and author in BlockBuilder's str encoding.
  const std::string expected = BlockBuilder()
                                   .i32(2)
                                   .i32(5).f64(0.4).f64(0.5).f64(0.6)
                                   .i32(20).f64(0.1).f64(0.2).f64(0.3)
                                   .str("Sunset")
                                   .str("Ana")
                                   .bytes();
  EXPECT_EQ(bytes, expected);
  OptionsIntensityTheme loaded;  // its reset stops at 0 and 31 must go
  readBlock(loaded, bytes);
  ASSERT_EQ(loaded.colourStops.size(), 2u);
  EXPECT_EQ(loaded.colourStops.at(5), (Colour{0.4, 0.5, 0.6}));
  EXPECT_EQ(loaded.colourStops.at(20), (Colour{0.1, 0.2, 0.3}));
  EXPECT_EQ(loaded.themeName, "Sunset");
  EXPECT_EQ(loaded.themeAuthor, "Ana");
}

TEST(OptionsIntensityTheme, RepeatedLevelKeepsFirstColourAndZeroStopsIsEmpty) {
  OptionsIntensityTheme t;
  // Two stops both at level 7, red and then green. Only one stop survives and it is red, so the
  // later duplicate does not overwrite the earlier one.
  readBlock(t, BlockBuilder().i32(2).i32(7).f64(1).f64(0).f64(0).i32(7).f64(0).f64(1).f64(0).str("").str("").bytes());
  ASSERT_EQ(t.colourStops.size(), 1u);
  EXPECT_EQ(t.colourStops.at(7), (Colour{1.0, 0.0, 0.0}));

  OptionsIntensityTheme empty;
  // With count 0 the two strings follow at once, and the loaded theme ends with no stops at all,
  // not the reset black-to-white pair.
  readBlock(empty, BlockBuilder().i32(0).str("none").str("").bytes());
  EXPECT_TRUE(empty.colourStops.empty());
  EXPECT_EQ(empty.themeName, "none");
}

TEST(OptionsIntensityTheme, HostileFilesFailAndKeepThePreviousTheme) {
  const std::string good = blockOf(twoStopTheme());
  // Each case must fail. "Huge count" claims far more stops than its 10 bytes hold. "Cut inside a
  // stop" keeps the 4-byte count, one whole 28-byte stop (4 level plus 24 colour) and 10 bytes of
  // the next. "Cut before the author" drops the last 7 bytes.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"huge count", BlockBuilder().i32(0x7fffffff).raw(std::string(10, '\0')).bytes()},
      {"negative count", BlockBuilder().i32(-1).str("").str("").bytes()},
      {"negative name length", BlockBuilder().i32(0).i32(-5).bytes()},
      {"level above 31", BlockBuilder().i32(1).i32(40).f64(0).f64(0).f64(0).str("").str("").bytes()},
      {"negative level", BlockBuilder().i32(1).i32(-1).f64(0).f64(0).f64(0).str("").str("").bytes()},
      {"cut inside a stop", good.substr(0, 4 + 28 + 10)},
      {"cut before the author", good.substr(0, good.size() - 7)},
      {"empty file", ""},
  };
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh two-stop theme for each case, so comparing its block with good shows a failed read
    // left stops, name and author exactly as before.
    OptionsIntensityTheme theme = twoStopTheme();
    // Every kind of bad content is reported with the same code, ErrorFileOpen.
    EXPECT_EQ(theme.readFile(dir.write("t.itheme", c.bytes)).code, ErrorFileOpen);
    EXPECT_EQ(blockOf(theme), good);
  }
}

TEST(OptionsIntensityTheme, ThemeFileRoundTrip) {
  TempDir dir;
  ASSERT_EQ(twoStopTheme().writeFile(dir.file("sunset.itheme")).code, 0);
  OptionsIntensityTheme loaded;
  ASSERT_EQ(loaded.readFile(dir.file("sunset.itheme")).code, 0);
  // Compares written bytes rather than fields, so any difference in stop order, components or
  // strings fails.
  EXPECT_EQ(blockOf(loaded), blockOf(twoStopTheme()));
}
