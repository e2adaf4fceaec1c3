// Where the program's windows go on the screen and where its file dialogs open: the
// main window inside the screen's work area, its place kept between starts while it
// fits, the toolbox beside the view instead of over the menus, and the dialogs in the
// current file's folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>

#include "Application/WindowPlacement.h"
#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/TempDir.h"

std::ostream& operator<<(std::ostream& out, const ScreenRect& rect) {
  return out << '(' << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << ')';
}

namespace {

namespace fs = std::filesystem;

const std::string kExampleSim = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples/bulk_cu_20keV.sim";

// The dump's rectangle named name.
ScreenRect dumpedRect(const std::string& dump, const std::string& name) {
  const std::vector<std::string> found = dumpLines(dump, name + " ");
  ScreenRect rect;
  if (found.size() != 1) {
    ADD_FAILURE() << "no single " << name << " in " << readWholeFile(dump);
    return rect;
  }
  std::istringstream(found.front()) >> rect.x >> rect.y >> rect.width >> rect.height;
  return rect;
}

bool overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.right() && b.x < a.right() && a.y < b.bottom() && b.y < a.bottom();
}

class WinquivexWindows : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  }
  int run(const std::vector<std::string>& script, const std::string& screen = "1280x1024x24") {
    return runProgram(dir, script, "", screen);
  }
  std::string log() { return readWholeFile(dir.file("stderr.txt")); }

  TempDir dir;
};

}  // namespace

// At the first start, on a large and on a small screen, the window and its status bar
// lie inside the work area, and the toolbox opens below the menus and the tool bar.
TEST_F(WinquivexWindows, TheFirstStartLiesInsideTheScreenAndTheToolboxBesideTheView) {
  for (const char* screen : {"1280x1024x24", "1024x768x24"}) {
    SCOPED_TRACE(screen);
    const std::string dump = dir.file(std::string("start-") + screen + ".txt");
    const std::string shot = dir.file(std::string("start-") + screen + ".png");
    fs::remove_all(dir.file("config"));
    ASSERT_EQ(run({"command 32873", "dump " + dump, "shot " + shot, "exit"}, screen), 0) << log();
    const ScreenRect area = dumpedRect(dump, "area");
    const ScreenRect frame = dumpedRect(dump, "frame");
    EXPECT_TRUE(liesInside(frame, area)) << frame << " in " << area;
    EXPECT_TRUE(liesInside(dumpedRect(dump, "statusbar"), area)) << dumpedRect(dump, "statusbar");
    const ScreenRect toolbox = dumpedRect(dump, "toolbox");
    EXPECT_TRUE(liesInside(toolbox, area)) << toolbox;
    // At the view's top-right corner (the dump gives the view inside the frame), not
    // where the toolkit puts a dialog.
    ScreenRect view = dumpedRect(dump, "view");
    view.x += frame.x;
    view.y += frame.y;
    EXPECT_EQ(toolbox, toolboxRect(toolbox.width, toolbox.height, view, area)) << view;
    EXPECT_FALSE(overlap(toolbox, dumpedRect(dump, "menubar"))) << toolbox;
    EXPECT_FALSE(overlap(toolbox, dumpedRect(dump, "toolbar"))) << toolbox;
    keepShot(shot);
  }
}

// A size and place set by the user come back at the next start; on a screen they no
// longer fit the window starts at its default place again.
TEST_F(WinquivexWindows, APlaceSetIsKeptWhileItFitsTheScreen) {
  ASSERT_EQ(run({"place 40 60 900 640", "dump " + dir.file("set.txt"), "exit"}), 0) << log();
  EXPECT_EQ(dumpedRect(dir.file("set.txt"), "frame"), (ScreenRect{40, 60, 900, 640}));
  ASSERT_EQ(run({"dump " + dir.file("kept.txt"), "exit"}), 0) << log();
  EXPECT_EQ(dumpedRect(dir.file("kept.txt"), "frame"), (ScreenRect{40, 60, 900, 640}));
  EXPECT_EQ(dumpLines(dir.file("kept.txt"), "maximized "), std::vector<std::string>{"0"});

  ASSERT_EQ(run({"place 300 250 950 700", "exit"}), 0) << log();
  ASSERT_EQ(run({"dump " + dir.file("small.txt"), "exit"}, "1024x768x24"), 0) << log();
  const ScreenRect area = dumpedRect(dir.file("small.txt"), "area");
  EXPECT_EQ(dumpedRect(dir.file("small.txt"), "frame"), mainWindowStartRect(std::nullopt, {area}, 1100, 760));
}

// Open starts in the working folder until a file has been chosen; the exports and Save
// As start in the displayed file's folder, even after a file was chosen elsewhere; the
// next start opens where the last file was chosen.
TEST_F(WinquivexWindows, FileDialogsOpenInTheCurrentFilesFolder) {
  fs::create_directories(dir.file("runs"));
  fs::create_directories(dir.file("exported"));
  fs::copy_file(kExampleSim, dir.file("runs/bulk.sim"));
  ASSERT_EQ(run({"file " + dir.file("runs/bulk.sim"), "command 57601", "file " + dir.file("exported/data.dat"),
                 "command 32959", "file", "command 57604", "exit"}),
            0)
      << log();
  const auto quoted = [](const std::string& folder) { return "\"" + folder + "\""; };
  EXPECT_EQ(dumpLines(dir.file("stderr.txt"), "dialog folder "),
            (std::vector<std::string>{quoted(dir.path()), quoted(dir.file("runs")), quoted(dir.file("runs"))}))
      << log();

  ASSERT_EQ(run({"file", "command 57601", "exit"}), 0) << log();
  EXPECT_EQ(dumpLines(dir.file("stderr.txt"), "dialog folder "), std::vector<std::string>{quoted(dir.file("exported"))})
      << log();
}
