// Where the program's windows go on the screen and where its file dialogs open: the
// main window inside the screen's work area, its place kept between starts while it
// fits (with a window manager too), the toolbox beside the view instead of over the
// menus and off the modal dialogs, the status bar's texts and the tool bar's help
// whole, the microscope dialog inside a small screen, and the file dialogs in the
// current file's folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>

#include "Application/QuivexCommands.h"
#include "Application/WindowPlacement.h"
#include "Dialogs/MicroTools_dlg.h"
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

// The controls file's rectangles: "window" first, then each control by its id.
std::map<int, ScreenRect> controlRects(const std::string& path, ScreenRect& window) {
  std::map<int, ScreenRect> controls;
  for (const std::string& line : lines(readWholeFile(path))) {
    std::istringstream in(line);
    std::string kind;
    int id = 0;
    ScreenRect rect;
    in >> kind;
    if (kind == "control") in >> id;
    in >> rect.x >> rect.y >> rect.width >> rect.height;
    if (kind == "window") window = rect;
    if (kind == "control") controls[id] = rect;
  }
  return controls;
}

const char kNoWindowManager[] =
    "openbox is not installed: the cases under a window manager did not run (scripts/setup-deps.sh installs it)";

class WinquivexWindows : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
  }
  int run(const std::vector<std::string>& script, const std::string& screen = "1280x1024x24",
          bool windowManager = false) {
    return runProgram(dir, script, "", screen, windowManager);
  }
  std::string log() { return readWholeFile(dir.file("stderr.txt")); }
  // Runs check without a window manager, then under one; the test counts as skipped
  // after the first pass when openbox is not installed.
  void withAndWithoutWindowManager(const std::function<void(bool manager)>& check) {
    for (bool manager : {false, true}) {
      if (manager && !haveWindowManager()) GTEST_SKIP() << kNoWindowManager;
      SCOPED_TRACE(manager ? "under a window manager" : "without a window manager");
      check(manager);
      if (HasFatalFailure()) return;
    }
  }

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

// A size and place set by the user come back at the next starts, on the screen too and
// under a window manager, which places a new window where it likes; on a screen they
// no longer fit the window starts at its default place again.
TEST_F(WinquivexWindows, APlaceSetIsKeptWhileItFitsTheScreen) {
  const ScreenRect set{150, 100, 900, 640};
  withAndWithoutWindowManager([&](bool manager) {
    fs::remove_all(dir.file("config"));
    ASSERT_EQ(run({"place 150 100 900 640", "dump " + dir.file("set.txt"), "exit"}, "1280x1024x24", manager), 0)
        << log();
    EXPECT_EQ(dumpedRect(dir.file("set.txt"), "frame"), set);
    // Each start saves the place again: the second one finds what the first kept.
    for (const char* start : {"kept.txt", "kept-again.txt"}) {
      SCOPED_TRACE(start);
      ASSERT_EQ(run({"placed", "dump " + dir.file(start), "exit"}, "1280x1024x24", manager), 0) << log();
      EXPECT_EQ(dumpedRect(dir.file(start), "frame"), set);
      EXPECT_EQ(dumpedRect(dir.file(start), "screen-frame"), set);
      EXPECT_EQ(dumpLines(dir.file(start), "maximized "), std::vector<std::string>{"0"});
    }

    ASSERT_EQ(run({"place 300 250 950 700", "exit"}, "1280x1024x24", manager), 0) << log();
    ASSERT_EQ(run({"placed", "dump " + dir.file("small.txt"), "exit"}, "1024x768x24", manager), 0) << log();
    const ScreenRect area = dumpedRect(dir.file("small.txt"), "area");
    EXPECT_EQ(dumpedRect(dir.file("small.txt"), "frame"), mainWindowStartRect(std::nullopt, {area}, 1100, 760));
    EXPECT_EQ(dumpedRect(dir.file("small.txt"), "screen-frame"), mainWindowStartRect(std::nullopt, {area}, 1100, 760));
  });
}

// The display toolbox stays above the main window: while a modal dialog runs it is
// hidden (it lay over the microscope dialog's fields, the distributions' Min and Max
// columns and the wizard's pages), and it comes back where it was; it goes with the
// last simulation, whose display it works on. The layer dialog's own toolbox opens
// beside its dialog, not at the screen's corner over the main window's menus.
TEST_F(WinquivexWindows, TheDisplayToolboxLeavesModalDialogsFreeAndGoesWithTheLastSimulation) {
  const bool manager = haveWindowManager();
  const struct {
    const char* name;
    const char* title;
    std::vector<std::string> open;
    std::vector<std::string> close;
  } dialogs[] = {
      {"microscope", "Microscope and Simulation Properties", {"command 32773"}, {"press cancel"}},
      {"distributions", "Distributions", {"command 32810"}, {"press cancel"}},
      {"wizard",
       "Edit Layers",
       {"command 57600", "window Edit Layers", "placed", "controls " + dir.file("layers.txt")},
       {"key escape", "window"}},
  };
  std::vector<std::string> script = {"file " + kExampleSim, "command 57601", "command 32873", "placed",
                                     "dump " + dir.file("before.txt")};
  for (const auto& d : dialogs) {
    const std::string name = d.name;
    script.insert(script.end(), d.open.begin(), d.open.end());
    script.push_back("dump " + dir.file(name + "-open.txt"));
    script.push_back("screen-shot " + dir.file(name + ".png"));
    script.insert(script.end(), d.close.begin(), d.close.end());
    script.push_back("placed");
    script.push_back("dump " + dir.file(name + "-closed.txt"));
  }
  script.insert(script.end(), {"command 32941", "dump " + dir.file("no-simulation.txt"), "exit"});
  ASSERT_EQ(run(script, "1280x1024x24", manager), 0) << log();

  const ScreenRect toolbox = dumpedRect(dir.file("before.txt"), "toolbox");
  for (const auto& d : dialogs) {
    SCOPED_TRACE(d.name);
    const std::string open = dir.file(std::string(d.name) + "-open.txt");
    const std::vector<std::string> shown = dumpLines(open, "dialog ");
    EXPECT_NE(std::find(shown.begin(), shown.end(), d.title), shown.end()) << readWholeFile(open);
    EXPECT_TRUE(dumpLines(open, "toolbox ").empty()) << readWholeFile(open);
    EXPECT_EQ(dumpedRect(dir.file(std::string(d.name) + "-closed.txt"), "toolbox"), toolbox);
    keepShot(dir.file(std::string(d.name) + ".png"));
  }
  EXPECT_TRUE(dumpLines(dir.file("no-simulation.txt"), "dialog ").empty())
      << readWholeFile(dir.file("no-simulation.txt"));

  const ScreenRect sampleToolbox = dumpedRect(dir.file("wizard-open.txt"), "sample-toolbox");
  ScreenRect layers;
  controlRects(dir.file("layers.txt"), layers);
  EXPECT_TRUE(liesInside(sampleToolbox, dumpedRect(dir.file("before.txt"), "area"))) << sampleToolbox;
  EXPECT_FALSE(overlap(sampleToolbox, layers)) << sampleToolbox << " by " << layers;
  for (const char* bar : {"menubar", "toolbar"})
    EXPECT_FALSE(overlap(sampleToolbox, dumpedRect(dir.file("before.txt"), bar))) << bar << ' ' << sampleToolbox;
}

// The status bar's panes are as wide as their widest texts: on a 1024-pixel screen and
// in a 1000-pixel window none of a finished run's texts is shortened.
TEST_F(WinquivexWindows, TheStatusBarShowsItsTextsWhole) {
  const struct {
    const char* what;
    const char* screen;
    std::vector<std::string> place;
  } cases[] = {
      {"first start on a 1024-pixel screen", "1024x768x24", {}},
      {"1000-pixel window", "1280x1024x24", {"place 0 0 1000 700"}},
  };
  withAndWithoutWindowManager([&](bool manager) {
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      fs::remove_all(dir.file("config"));
      std::vector<std::string> script = {"file " + kExampleSim, "command 57601"};
      script.insert(script.end(), c.place.begin(), c.place.end());
      // Nine characters of coefficient and yield, a whole day of times.
      script.insert(script.end(), {"placed", "status 3 0.0765432 0.0123457 86399 86399 99.96",
                                   "shot " + dir.file("bar.png"), "dump " + dir.file("bar.txt"), "exit"});
      ASSERT_EQ(run(script, c.screen, manager), 0) << log();
      const std::string dump = dir.file("bar.txt");
      EXPECT_EQ(dumpLines(dump, "pane1 "), std::vector<std::string>{"Backscattering Coefficient: 0.0765432"});
      EXPECT_EQ(dumpLines(dump, "pane5 "), std::vector<std::string>{"Progress: 100.0%"});
      EXPECT_LE(dumpedRect(dump, "statusbar").width, 1024);
      // The last pane is blank: only the six written ones count.
      for (const std::string& cut : dumpLines(dump, "cut ")) EXPECT_EQ(cut, "6") << readWholeFile(dump);
      keepShot(dir.file("bar.png"));
    }
  });
}

// The help of every tool-bar button reads whole in the status bar's first pane, in a
// window as wide as a 1280-pixel screen and in a 1024-pixel one ("Begin S..." and
// "Stop Si..." were cut); once the pointer leaves the buttons, a finished run's texts
// are whole again.
TEST_F(WinquivexWindows, ToolBarHelpReadsWholeInTheStatusBar) {
  std::vector<int> buttons;
  const std::vector<int> hidden = hiddenToolBarButtons();
  for (int id : toolBarOrder()) {
    const QuivexCommand* command = findCommand(id);
    if (id != 0 && command && command->prompt && command->prompt[0] != '\n' &&
        std::find(hidden.begin(), hidden.end(), id) == hidden.end())
      buttons.push_back(id);
  }
  ASSERT_GT(buttons.size(), 10u);
  withAndWithoutWindowManager([&](bool manager) {
    for (const char* width : {"1280", "1024"}) {
      SCOPED_TRACE(width);
      fs::remove_all(dir.file("config"));
      const auto shot = [&](const std::string& name) {
        return dir.file(name + "-" + width + (manager ? "-wm" : "") + ".png");
      };
      std::vector<std::string> script = {"file " + kExampleSim, "command 57601",
                                         std::string("place 0 0 ") + width + " 700", "placed"};
      for (int id : buttons) {
        const std::string dump = dir.file("help-" + std::to_string(id) + ".txt");
        script.insert(script.end(), {"point " + std::to_string(id), "shot " + shot("help"), "dump " + dump});
      }
      script.insert(script.end(), {"point none", "status 3 0.0765432 0.0123457 86399 86399 99.96",
                                   "shot " + shot("after"), "dump " + dir.file("after.txt"), "exit"});
      ASSERT_EQ(run(script, "1280x1024x24", manager), 0) << log();
      for (int id : buttons) {
        const std::string dump = dir.file("help-" + std::to_string(id) + ".txt");
        const std::string help = findCommand(id)->prompt;
        EXPECT_EQ(dumpLines(dump, "pane0 "), std::vector<std::string>{help.substr(0, help.find('\n'))});
        const std::vector<std::string> cut = dumpLines(dump, "cut ");
        EXPECT_EQ(std::count(cut.begin(), cut.end(), "0"), 0) << id << ' ' << help;
      }
      EXPECT_EQ(dumpLines(dir.file("after.txt"), "pane0 "), std::vector<std::string>{"Finished"});
      for (const std::string& cut : dumpLines(dir.file("after.txt"), "cut ")) EXPECT_EQ(cut, "6");
      // The last help shown is the widest, "About"'s.
      keepShot(shot("help"));
      keepShot(shot("after"));
    }
  });
}

// On a 1024 x 768 screen the microscope dialog lies on the screen with every control
// inside it, its tools ("Change View" and "Reset" were cut off) included.
TEST_F(WinquivexWindows, TheMicroscopeDialogFitsA1024By768Screen) {
  withAndWithoutWindowManager([&](bool manager) {
    ASSERT_EQ(run({"file " + kExampleSim, "command 57601", "dump " + dir.file("main.txt"), "command 32773", "placed",
                   "controls " + dir.file("controls.txt"), "dialog-shot " + dir.file("microscope.png"),
                   "press cancel", "exit"},
                  "1024x768x24", manager),
              0)
        << log();
    const ScreenRect area = dumpedRect(dir.file("main.txt"), "area");
    ScreenRect window;
    const std::map<int, ScreenRect> controls = controlRects(dir.file("controls.txt"), window);
    EXPECT_TRUE(liesInside(window, area)) << window << " on " << area;
    for (int tool : {static_cast<int>(MicroTools_dlg::IdChangeView), static_cast<int>(MicroTools_dlg::IdReset)})
      EXPECT_EQ(controls.count(tool), 1u) << tool;
    for (const auto& [id, rect] : controls)
      EXPECT_TRUE(liesInside(rect, window)) << id << ' ' << rect << " in " << window;
    keepShot(dir.file("microscope.png"));
  });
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
