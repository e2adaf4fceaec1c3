// The display commands of the GUI program, each through its menu command on an
// opened run: "Display Options" on the trajectories, "Adjust Scale" on a graph, the
// live energy-by-position window and the display toolbox. The pictures compared are
// the view's own exports ("Export Display"), which no other window can cover; the
// screenshots are kept for people to look at.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <wx/image.h>

#include "Options/OptionsRuntime.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/SimulatorTestSupport.h"
#include "Simulation/quivex_simulator_rw.h"
#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;


// The shown dialogs' titles in a dump of the program.
std::vector<std::string> shownDialogs(const std::string& dump) { return dumpLines(dump, "dialog "); }

bool shows(const std::string& dump, const std::string& title) {
  const std::vector<std::string> titles = shownDialogs(dump);
  return std::find(titles.begin(), titles.end(), title) != titles.end();
}

// An exported picture cut into a grid of cells, each cell's mean brightness, and its
// count of coloured pixels (red, green and blue not all equal). Comparing cells rather
// than pixels keeps the checks to what a person would see change.
struct CellPicture {
  static constexpr int kColumns = 16;
  static constexpr int kRows = 12;

  explicit CellPicture(const std::string& path) {
    wxImage image;
    if (!image.LoadFile(path, wxBITMAP_TYPE_BMP)) return;
    loaded = image.GetWidth() >= kColumns && image.GetHeight() >= kRows;
    if (!loaded) return;
    brightness.assign(kColumns * kRows, 0.0);
    std::vector<int> pixels(kColumns * kRows, 0);
    for (int y = 0; y < image.GetHeight(); ++y)
      for (int x = 0; x < image.GetWidth(); ++x) {
        const int cell = y * kRows / image.GetHeight() * kColumns + x * kColumns / image.GetWidth();
        const int r = image.GetRed(x, y), g = image.GetGreen(x, y), b = image.GetBlue(x, y);
        brightness[cell] += (r + g + b) / 3.0;
        ++pixels[cell];
        if (r != g || g != b) ++coloured;
      }
    for (int cell = 0; cell < kColumns * kRows; ++cell) brightness[cell] /= pixels[cell];
  }

  // Cells whose mean brightness differs from other's by more than a few levels.
  int cellsDifferingFrom(const CellPicture& other) const {
    int count = 0;
    for (std::size_t cell = 0; cell < brightness.size() && cell < other.brightness.size(); ++cell)
      if (std::abs(brightness[cell] - other.brightness[cell]) > 3.0) ++count;
    return count;
  }

  bool loaded = false;
  std::vector<double> brightness;
  int coloured = 0;
};

// The runs are made here, then opened by the program.
class WinquivexDisplayCommands : public WinquivexRunTest {
 protected:

  // The example run at one scan point, with its trajectories, its distributions and
  // its deposited energy (on a coarse grid) kept, saved as "run.qvx".
  std::string makeRun(int electrons) {
    return saveExampleRun("run.qvx", true, [electrons](simulation_data& data) {
      simulation_options& options = data.definedOptions();
      options.microscope.electronCount = electrons;
      options.microscope.keepPointDistributions = 1;
      OptionsDistributions& grid = options.distributions;
      grid.energyByPositionEnabled = 1;
      grid.energyGridLayout = GridCartesian;
      for (int axis = 0; axis < 3; ++axis) {
        grid.cartesianDivisions[axis] = 20;
        grid.cartesianSize[axis] = 1600.0;
      }
      grid.gridCentre[2] = 800.0;  // below the surface, where the energy goes
      data.definedPositions = {{0, 0, 0}};
    });
  }

  // Script lines that export the view's picture as name.bmp.
  std::vector<std::string> exportView(const std::string& name) {
    return {"file " + dir.file(name), "command 32958"};
  }
  std::string picture(const std::string& name) { return dir.file(name + ".bmp"); }

  // Runs the program on the script's parts in order; the splash kept away.
  int run(const std::vector<std::vector<std::string>>& parts) {
    std::vector<std::string> script;
    for (const auto& part : parts) script.insert(script.end(), part.begin(), part.end());
    return runProgram(dir, script, "nosplash");
  }
  // Keeps the test's pictures when QUIVEX_GUI_SHOTS names a folder.
  void keep(const std::vector<std::string>& files) {
    const char* folder = std::getenv("QUIVEX_GUI_SHOTS");
    if (!folder) return;
    const std::string test = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (const std::string& file : files) {
      // As PNG, which image viewers read.
      wxImage image;
      if (image.LoadFile(file))
        image.SaveFile((fs::path(folder) / (test + "-" + fs::path(file).stem().string() + ".png")).string(),
                       wxBITMAP_TYPE_PNG);
    }
  }
};

// "Display Options" on the trajectories of the run's root node: "Invisible" trajectory
// colouring cancelled leaves the picture; taken with OK, the trajectories vanish while
// the grey sample stays.
TEST_F(WinquivexDisplayCommands, DisplayOptionsOkRedrawsTheTrajectoriesAndCancelKeepsThem) {
  const std::string run1 = makeRun(30);
  ASSERT_EQ(run({{"file " + run1, "command 57601"},
                 exportView("before"),
                 {"command 32786", "click 1093", "dump " + dir.file("open.txt"),
                  "dialog-shot " + dir.file("options.png"), "press cancel"},
                 exportView("cancelled"),
                 {"command 32786", "click 1093", "press ok", "shot " + dir.file("invisible-frame.png"),
                  "dump " + dir.file("closed.txt")},
                 exportView("invisible"),
                 {"exit"}}),
            0)
      << log();

  EXPECT_TRUE(shows(dir.file("open.txt"), "Display Options"));
  EXPECT_TRUE(shownDialogs(dir.file("closed.txt")).empty());
  const CellPicture before(picture("before")), cancelled(picture("cancelled")), invisible(picture("invisible"));
  ASSERT_TRUE(before.loaded && cancelled.loaded && invisible.loaded);
  EXPECT_GE(before.coloured, 200);
  EXPECT_EQ(cancelled.cellsDifferingFrom(before), 0);
  EXPECT_LT(invisible.coloured, before.coloured / 20);
  EXPECT_GT(invisible.cellsDifferingFrom(before), 0);
  keep({picture("before"), picture("invisible"), dir.file("options.png"), dir.file("invisible-frame.png")});
}

// "Adjust Scale" on a distribution graph: limits typed into "User Defined Scales" (each
// taken when its field loses the focus) change the graph only with OK; "Auto-Adjust
// Scale" brings the full range back. The trajectory display has no scales to adjust:
// the command opens nothing there.
TEST_F(WinquivexDisplayCommands, AdjustScaleChangesTheGraphOnOkOnly) {
  const std::string run1 = makeRun(100);
  ASSERT_EQ(run({{"enabled " + dir.file("none.txt"), "file " + run1, "command 57601", "enabled " + dir.file("root.txt"),
                  "select ZMax"},
                 exportView("graph"),
                 {"command 32803", "type 1173 800", "leave 1173", "dump " + dir.file("open.txt"), "press cancel"},
                 exportView("cancelled"),
                 {"command 32803", "type 1172 200", "leave 1172", "type 1173 800", "leave 1173", "type 1171 0.05",
                  "leave 1171",
                  "dialog-shot " + dir.file("scales.png"), "press ok", "shot " + dir.file("scaled-frame.png")},
                 exportView("scaled"),
                 {"command 32801"},
                 exportView("rescaled"),
                 {"select run [20.00 KeV]", "command 32803", "dump " + dir.file("trajectories.txt"), "exit"}}),
            0)
      << log();

  // Like the other display commands, enabled whenever a simulation is displayed,
  // whatever its display; the toolbox has no menu item.
  for (const char* command : {"menu 32803", "tool 32803", "menu 32786", "tool 32786", "menu 32836",
                              "tool 32836", "tool 32873"}) {
    const std::vector<std::string> none = dumpLines(dir.file("none.txt"), std::string(command) + " ");
    const std::vector<std::string> root = dumpLines(dir.file("root.txt"), std::string(command) + " ");
    EXPECT_EQ(none, std::vector<std::string>{"off"}) << command;
    EXPECT_EQ(root, std::vector<std::string>{"on"}) << command;
  }
  EXPECT_TRUE(dumpLines(dir.file("root.txt"), "menu 32873 ").empty());
  EXPECT_TRUE(shows(dir.file("open.txt"), "User Defined Scales"));
  EXPECT_TRUE(shownDialogs(dir.file("trajectories.txt")).empty());
  const CellPicture graph(picture("graph")), cancelled(picture("cancelled")), scaled(picture("scaled")),
      rescaled(picture("rescaled"));
  ASSERT_TRUE(graph.loaded && cancelled.loaded && scaled.loaded && rescaled.loaded);
  EXPECT_EQ(cancelled.cellsDifferingFrom(graph), 0);
  EXPECT_GT(scaled.cellsDifferingFrom(graph), 10);
  EXPECT_EQ(rescaled.cellsDifferingFrom(graph), 0);
  keep({picture("graph"), picture("scaled"), dir.file("scales.png"), dir.file("scaled-frame.png")});
}

// "Energy Distribution Display Options" on a point's deposited energy: the modeless
// window changes the display at each click and at "Apply" while it stays open,
// "Close" leaves the display as last applied, and "Close Simulation" takes the window
// with the simulation.
TEST_F(WinquivexDisplayCommands, EnergyByPositionWindowAppliesLiveAndStaysOpen) {
  const std::string run1 = makeRun(100);
  const std::string title = "Energy by Position Distribution Options";
  ASSERT_EQ(run({{"file " + run1, "command 57601", "select Energy by Position"},
                 exportView("side"),
                 // A second command raises the one window rather than making another.
                 {"command 32836", "command 32836", "dump " + dir.file("open.txt"), "window " + title,
                  "dialog-shot " + dir.file("window.png"), "click 1212"},
                 exportView("top"),
                 {"click 1206"},
                 exportView("side-again"),
                 // Without the sum the side view is one plane: the first, at the
                 // grid's edge, then the middle one once "Apply" takes the typed index.
                 {"click 1199"},
                 exportView("edge-plane"),
                 {"spin 1208 10"},
                 exportView("not-applied"),
                 {"press ok", "dump " + dir.file("applied.txt"), "shot " + dir.file("applied-frame.png")},
                 exportView("middle-plane"),
                 // Another node of the same simulation keeps the window; the whole
                 // scan's energy takes the same options.
                 {"select Energy Scan", "dump " + dir.file("scan.txt"), "click 1212"},
                 exportView("scan-top"),
                 {"click 1206"},
                 exportView("scan-side"),
                 {"press cancel", "dump " + dir.file("closed.txt"), "window"},
                 exportView("closed"),
                 // The window holds the simulation's options: closing the simulation
                 // closes it first.
                 {"command 32836", "dump " + dir.file("reopened.txt"), "command 32941",
                  "dump " + dir.file("simulation-closed.txt"), "exit"}}),
            0)
      << log();

  EXPECT_EQ(shownDialogs(dir.file("open.txt")), std::vector<std::string>{title});
  EXPECT_TRUE(shows(dir.file("applied.txt"), title));
  EXPECT_TRUE(shows(dir.file("scan.txt"), title));
  EXPECT_FALSE(shows(dir.file("closed.txt"), title));
  EXPECT_TRUE(shows(dir.file("reopened.txt"), title));
  EXPECT_TRUE(shownDialogs(dir.file("simulation-closed.txt")).empty());
  const CellPicture side(picture("side")), top(picture("top")), sideAgain(picture("side-again")),
      edge(picture("edge-plane")), notApplied(picture("not-applied")), middle(picture("middle-plane")),
      scanTop(picture("scan-top")), scanSide(picture("scan-side")), closed(picture("closed"));
  for (const CellPicture* shot : {&side, &top, &sideAgain, &edge, &notApplied, &middle, &scanTop, &scanSide, &closed})
    ASSERT_TRUE(shot->loaded);
  EXPECT_GT(side.coloured, 1000);
  EXPECT_GT(top.cellsDifferingFrom(side), 10);
  EXPECT_EQ(sideAgain.cellsDifferingFrom(side), 0);
  EXPECT_GT(edge.cellsDifferingFrom(side), 10);
  EXPECT_EQ(notApplied.cellsDifferingFrom(edge), 0);
  EXPECT_GT(middle.cellsDifferingFrom(edge), 10);
  // One scan point: the whole scan holds the same energy as the point.
  EXPECT_EQ(scanSide.cellsDifferingFrom(middle), 0);
  EXPECT_GT(scanTop.cellsDifferingFrom(scanSide), 10);
  EXPECT_EQ(closed.cellsDifferingFrom(scanSide), 0);
  keep({picture("side"), picture("top"), picture("edge-plane"), picture("middle-plane"), picture("scan-top"),
        dir.file("window.png"), dir.file("applied-frame.png")});
}

// "Show / Hide Display Toolbox": the first command shows the toolbox, the next hides it
// and the third shows it again. Its "Flat" button turns the trajectory view to a flat
// one and, pressed again, to the next axis; "Projection" goes back to the perspective.
TEST_F(WinquivexDisplayCommands, ToolboxTogglesAndItsFlatButtonTurnsTheView) {
  const std::string run1 = makeRun(30);
  ASSERT_EQ(run({{"file " + run1, "command 57601"},
                 exportView("perspective"),
                 {"command 32873", "dump " + dir.file("shown.txt"), "window Toolbox", "click 1282",
                  "dialog-shot " + dir.file("toolbox.png")},
                 exportView("flat"),
                 {"click 1282", "shot " + dir.file("flat-frame.png")},
                 exportView("next-axis"),
                 {"click 1085"},
                 exportView("perspective-again"),
                 {"command 32873", "dump " + dir.file("hidden.txt"), "command 32873", "dump " + dir.file("again.txt"),
                  "exit"}}),
            0)
      << log();

  EXPECT_TRUE(shows(dir.file("shown.txt"), "Toolbox"));
  EXPECT_FALSE(shows(dir.file("hidden.txt"), "Toolbox"));
  EXPECT_TRUE(shows(dir.file("again.txt"), "Toolbox"));
  const CellPicture perspective(picture("perspective")), flat(picture("flat")), nextAxis(picture("next-axis")),
      perspectiveAgain(picture("perspective-again"));
  for (const CellPicture* shot : {&perspective, &flat, &nextAxis, &perspectiveAgain}) ASSERT_TRUE(shot->loaded);
  EXPECT_GT(flat.cellsDifferingFrom(perspective), 10);
  EXPECT_GT(nextAxis.cellsDifferingFrom(flat), 10);
  EXPECT_EQ(perspectiveAgain.cellsDifferingFrom(perspective), 0);
  keep({picture("perspective"), picture("flat"), picture("next-axis"), dir.file("toolbox.png"),
        dir.file("flat-frame.png")});
}

// Started by an ordinary user, Export Display over the user's own read-only picture and
// over another user's private one in a shared folder is refused under the old heading,
// with the file and the system's reason on the next line; both pictures stay as they were.
TEST_F(WinquivexDisplayCommands, ExportDisplayOverAFileTheUserMayNotWriteSaysWhichAndWhy) {
  if (::geteuid() != 0) GTEST_SKIP() << "running the program as another user needs root";
  const std::string run1 = makeRun(30);
  const struct {
    const char* name;
    uid_t owner;
    mode_t mode;
  } pictures[] = {{"own", 65534, 0444}, {"theirs", 0, 0600}};
  std::vector<std::string> script = {"file " + run1, "command 57601"};
  for (const auto& p : pictures) {
    ASSERT_EQ(::chown(dir.write(std::string(p.name) + ".bmp", "an earlier picture").c_str(), p.owner, p.owner), 0);
    ASSERT_EQ(::chmod(picture(p.name).c_str(), p.mode), 0);
    const std::vector<std::string> exported = exportView(p.name);
    script.insert(script.end(), exported.begin(), exported.end());
    script.insert(script.end() - 1, "answer yes");  // "Do you want to replace it?"
  }
  // The folders the program writes in, everyone's.
  fs::create_directories(dir.file("program/Settings"));
  for (const char* folder : {"", "program", "program/Settings"}) fs::permissions(dir.file(folder), fs::perms::all);
  script.push_back("exit");
  ASSERT_EQ(runProgram(dir, script, "nosplash", "1280x1024x24", false, kScriptTimeLimit,
                       "setpriv --reuid=65534 --regid=65534 --clear-groups"),
            0)
      << log();
  for (const auto& p : pictures) {
    SCOPED_TRACE(p.name);
    EXPECT_NE(log().find("error [Error!] File not found!\nthe file could not be written: \"" + picture(p.name) +
                         "\" (Permission denied)\n"),
              std::string::npos)
        << log();
    EXPECT_EQ(readWholeFile(picture(p.name)), "an earlier picture");
  }
}

}  // namespace
