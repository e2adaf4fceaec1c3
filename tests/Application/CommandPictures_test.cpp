/*
 * Checks the tool-bar pictures and the stock-icon names against command ids. Each id from
 * toolBarOrder, skipping the 0 entries, is drawn onto a RecordingCanvas. Its recorded calls must
 * contain no text and keep every point inside the square from 0 to kCommandPictureSize. Their
 * description must also differ from every other button's.
 */
#include "Application/CommandPictures.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "Application/QuivexCommands.h"
#include "support/RecordingCanvas.h"

// Every tool-bar button has a picture of its own: drawn inside its square, never as
// text, and no two alike; the stock-icon commands have a drawn stand-in too.
TEST(CommandPictures, EveryToolBarCommandHasItsOwnDrawing) {
  // Holds each button's calls as describeAll gives them; an insert that finds an equal entry
  // returns false in .second, so two buttons with the same drawing fail the test.
  std::set<std::vector<std::string>> seen;
  for (int id : toolBarOrder()) {
    if (id == 0) continue;
    RecordingCanvas canvas;
    ASSERT_TRUE(drawCommandPicture(canvas, id)) << id;
    EXPECT_GE(canvas.calls.size(), 1u) << id;
    for (const CanvasCall& call : canvas.calls) {
      EXPECT_NE(call.kind, CanvasCall::Text) << id << ": a picture, not letters";
      for (const PixelPoint& p : call.points) {
        EXPECT_GE(p.x, 0) << id;
        EXPECT_GE(p.y, 0) << id;
        EXPECT_LE(p.x, kCommandPictureSize) << id;
        EXPECT_LE(p.y, kCommandPictureSize) << id;
      }
    }
    EXPECT_TRUE(seen.insert(canvas.describeAll()).second) << id << " looks like another button";
  }
  // A command that is not on the bar gets no picture: false, and nothing recorded on the canvas.
  RecordingCanvas none;
  EXPECT_FALSE(drawCommandPicture(none, CommandId::Exit));
  EXPECT_TRUE(none.calls.empty());
}

TEST(CommandPictures, StockIconsForTheCommandsEveryDesktopHas) {
  const std::pair<int, std::string> cases[] = {
      {CommandId::FileNew, "document-new-symbolic"},   {CommandId::FileOpen, "document-open-symbolic"},
      {CommandId::FileSave, "document-save-symbolic"}, {CommandId::CopyData, "edit-copy-symbolic"},
      {CommandId::Run, "media-playback-start-symbolic"}, {CommandId::Pause, "media-playback-pause-symbolic"},
      {CommandId::Stop, "media-playback-stop-symbolic"}, {CommandId::About, "help-about-symbolic"},
      {CommandId::ModifySample, ""},                   {CommandId::AutoAdjustScale, ""},
  };
  // An empty name is expected for the two commands listed without a stock icon.
  for (const auto& [id, stock] : cases) EXPECT_EQ(stockPictureOf(id), stock) << id;
}
