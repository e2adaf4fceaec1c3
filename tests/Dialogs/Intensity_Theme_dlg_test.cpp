/*
 * Checks the intensity theme dialog. It covers how a row of the colour bar maps to one of the
 * stops keyed 0 to 31, and how clicks add or remove stops on the dialog's own copy. It also covers
 * how OK, theme files and saved defaults carry the stops, name and author. The theme handed in
 * stays unchanged until onOk accepts.
 */
#include "Dialogs/Intensity_Theme_dlg.h"

#include <gtest/gtest.h>

#include "SettingsDialogTestSupport.h"
#include "support/RecordingCanvas.h"
#include "support/TempDir.h"
#include "support/TestProgramDir.h"

using namespace dlgtest;

namespace {

const std::string& kProgramDir = useTestProgramDirectory();
using D = Intensity_Theme_dlg;

using Colour = OptionsIntensityTheme::Colour;
constexpr Colour kRed{1, 0, 0};
constexpr Colour kGreen{0, 1, 0};

TEST(Intensity_Theme_dlg, StopUnderARowMatchesTheDrawnMarker) {
  struct Case {
    int y;
    int stop;
  };
  // Each stop owns a band of six rows: stop k covers 277 - 6(k + 1) to 276 - 6k. So stop 31 is
  // rows 85 to 90 and stop 30 starts at 91. Stop 0 is rows 271 to 276, and row 277 lies below the
  // bar and gives -1.
  const Case cases[] = {{85, 31}, {88, 31}, {90, 31}, {91, 30}, {271, 0}, {276, 0}, {270, 1}, {277, -1}};
  for (const Case& c : cases) EXPECT_EQ(Intensity_Theme_dlg::stopAtRow(c.y), c.stop) << c.y;

  // Every row of a drawn marker picks that marker's stop.
  OptionsIntensityTheme theme;
  Intensity_Theme_dlg dlg(theme);
  // x = 260 is inside the bar, and row 150 falls in rows 145 to 150, the band of stop 21.
  dlg.addStop({260, 150}, kRed);
  RecordingCanvas canvas;
  dlg.paint(canvas);
  const int k = Intensity_Theme_dlg::stopAtRow(150);
  const auto& marker = canvas.calls[2];  // the frame, then the stops in key order: 0, k, 31
  EXPECT_EQ(marker.brush, (CanvasColour{255, 0, 0}));
  // A marker spans points[0].y up to but not including points[1].y, so every row it paints must
  // name the same stop.
  for (int y = marker.points[0].y; y < marker.points[1].y; ++y) EXPECT_EQ(Intensity_Theme_dlg::stopAtRow(y), k);
}

TEST(Intensity_Theme_dlg, ClicksAddAndRemoveStops) {
  OptionsIntensityTheme theme;
  theme.colourStops.clear();
  theme.colourStops[10] = kRed;
  Intensity_Theme_dlg dlg(theme);
  // One red stop gains red end stops.
  ASSERT_EQ(dlg.stops().size(), 3u);
  EXPECT_EQ(dlg.stops().at(0), kRed);
  EXPECT_EQ(dlg.stops().at(31), kRed);

  // Row 88 is in stop 31's band, so this replaces the red end stop instead of adding one.
  dlg.addStop({255, 88}, kGreen);
  EXPECT_EQ(dlg.stops().at(31), kGreen);
  // Row 277, where stopAtRow gives -1, still sets stop 0.
  dlg.addStop({255, 277}, kGreen);
  EXPECT_EQ(dlg.stops().at(0), kGreen);
  dlg.addStop({240, 150}, kGreen);  // outside the bar
  EXPECT_EQ(dlg.stops().size(), 3u);

  // A right click inside the band of stop 10 removes stop 10.
  dlg.removeStop({260, 277 - 6 * 10 - 3});
  EXPECT_EQ(dlg.stops().count(10), 0u);
  // End stops come back: right clicks never empty the map.
  dlg.removeStop({260, 274});
  dlg.removeStop({260, 87});
  // With stop 10 gone, the two entries left are the end stops, put back after each removal.
  EXPECT_EQ(dlg.stops().size(), 2u);
  EXPECT_EQ(theme.colourStops.size(), 1u);  // the caller's theme waits for OK
}

TEST(Intensity_Theme_dlg, OkAssignsStopsNameAndAuthor) {
  OptionsIntensityTheme theme;
  Intensity_Theme_dlg dlg(theme);
  dlg.initDialog();
  type(dlg, D::IdName, "Heat");
  type(dlg, D::IdAuthor, "Lab 3");
  dlg.addStop({260, 200}, kRed);
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(theme.themeName, "Heat");
  EXPECT_EQ(theme.themeAuthor, "Lab 3");
  EXPECT_EQ(theme.colourStops, dlg.stops());
}

TEST(Intensity_Theme_dlg, ThemeFilesRoundTripAndEmptyThemesAreRefused) {
  // Saved defaults outlive a dialog, so settings are cleared before and after so that no other
  // test sees them.
  clearTestSettings();
  TempDir dir;
  OptionsIntensityTheme theme;
  Intensity_Theme_dlg dlg(theme);
  Messages messages;
  dlg.setMessageSink(messages.sink());
  dlg.initDialog();
  type(dlg, D::IdName, "Saved");
  dlg.addStop({260, 200}, kGreen);
  ASSERT_TRUE(dlg.saveTheme(dir.file("a.itheme")));
  // A path in a missing folder fails to write and shows one Stop message.
  ASSERT_FALSE(dlg.saveTheme(dir.file("no/such/folder/a.itheme")));
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Stop);

  dlg.onSaveDefaults();

  OptionsIntensityTheme other;
  Intensity_Theme_dlg second(other);
  second.setMessageSink(messages.sink());
  second.initDialog();
  // The second dialog edits another theme, so its name and stops can only come from the defaults
  // the first one saved.
  second.onLoadDefaults();
  EXPECT_EQ(second.controls().text(D::IdName), "Saved");
  EXPECT_EQ(second.stops(), dlg.stops());
  type(second, D::IdName, "");
  second.loadTheme(dir.file("a.itheme"));
  EXPECT_EQ(second.controls().text(D::IdName), "Saved");
  EXPECT_EQ(second.stops(), dlg.stops());
  second.loadTheme(dir.write("bad.itheme", "junk"));  // kept, silently
  EXPECT_EQ(second.controls().text(D::IdName), "Saved");
  // Still only the failed save's message: the junk file added none.
  EXPECT_EQ(messages.shown.size(), 1u);

  OptionsIntensityTheme empty;
  empty.colourStops.clear();
  // writeFile succeeds with no stops; such a theme is refused only when OK is pressed.
  ASSERT_EQ(empty.writeFile(dir.file("empty.itheme")).code, 0);
  second.loadTheme(dir.file("empty.itheme"));
  ASSERT_EQ(second.onOk(), SettingsDialog::End::Open);
  ASSERT_EQ(messages.shown.size(), 2u);
  EXPECT_EQ(messages.shown[1].text, "At least one color must be present");
  EXPECT_EQ(messages.shown[1].caption, "Empty theme!");
  // The refused OK leaves other with its two default stops.
  EXPECT_EQ(other.colourStops.size(), 2u);
  clearTestSettings();
}

}  // namespace
