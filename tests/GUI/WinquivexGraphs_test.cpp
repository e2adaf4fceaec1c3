// The graphs of the GUI program as a user meets them: the intensity curve of a scan
// opened while the scan runs, looked at when it has finished and after "Normalize
// data", without "Auto-Adjust Scale"; a one-point scan's curve; and the tool bar's
// pictures. The curves are read from the view's own exports ("Export Display").

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <wx/artprov.h>
#include <wx/image.h>

#include "Application/CommandPictures.h"
#include "GUI/WinquivexProgram.h"
#include "GUI/WinquivexShots.h"
#include "Program/WinquivexArt.h"
#include "Application/QuivexCommands.h"
#include "Simulation/Intensity2DGraph.h"
#include "Simulation/SimulationFactory.h"
#include "Simulation/SimulatorTestSupport.h"
#include "Simulation/quivex_simulator_rw.h"
#include "support/TempDir.h"

namespace {

const std::string kExamples = std::string(QUIVEX_TEST_BINARY_DIR) + "/examples";

// Where the curve's colour (the default pure red) lies in an exported picture.
struct RedInk {
  explicit RedInk(const std::string& bmp) {
    wxImage image;
    if (!image.LoadFile(bmp, wxBITMAP_TYPE_BMP)) return;
    width = image.GetWidth();
    height = image.GetHeight();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 80 && image.GetBlue(x, y) < 80) {
          ++pixels;
          top = std::min(top, y);
          bottom = std::max(bottom, y);
          left = std::min(left, x);
          right = std::max(right, x);
        }
    // The separate stretches of red along the topmost red row: one per bar or point
    // that reaches the top of the plot.
    bool inside = false;
    for (int x = 0; x < width && pixels > 0; ++x) {
      const bool red = image.GetRed(x, top) > 200 && image.GetGreen(x, top) < 80 && image.GetBlue(x, top) < 80;
      if (red && !inside) ++runsAtTop;
      inside = red;
    }
  }

  int width = 0, height = 0;
  int pixels = 0;
  int top = 1 << 30, bottom = -1, left = 1 << 30, right = -1;
  int runsAtTop = 0;
};

// The separate stretches of columns (first, last) where the curve's red shows.
std::vector<std::pair<int, int>> redStretches(const wxImage& image) {
  std::vector<std::pair<int, int>> stretches;
  for (int x = 0; x < image.GetWidth(); ++x) {
    bool red = false;
    for (int y = 0; y < image.GetHeight() && !red; ++y)
      red = image.GetRed(x, y) > 200 && image.GetGreen(x, y) < 80 && image.GetBlue(x, y) < 80;
    if (!red) continue;
    if (!stretches.empty() && stretches.back().second == x - 1)
      stretches.back().second = x;
    else
      stretches.push_back({x, x});
  }
  return stretches;
}

bool black(const wxImage& image, int x, int y) {
  return image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60;
}

// The rows' longest runs of black pixels inside [left, right) and [top, bottom), as
// (row, first column, length), top to bottom; runs shorter than least are left out.
struct BlackRun {
  int y, x, length;
};
std::vector<BlackRun> blackRuns(const wxImage& image, int left, int top, int right, int bottom, int least) {
  std::vector<BlackRun> runs;
  for (int y = std::max(top, 0); y < std::min(bottom, image.GetHeight()); ++y) {
    BlackRun longest{y, 0, 0};
    for (int x = std::max(left, 0), start = -1; x <= std::min(right, image.GetWidth()); ++x) {
      const bool dark = x < std::min(right, image.GetWidth()) && black(image, x, y);
      if (dark && start < 0) start = x;
      if (!dark && start >= 0) {
        if (x - start > longest.length) longest = {y, start, x - start};
        start = -1;
      }
    }
    if (longest.length >= least) runs.push_back(longest);
  }
  return runs;
}


class WinquivexGraphs : public WinquivexRunTest {
 protected:
  std::vector<std::string> exportView(const std::string& name) {
    return {"file " + dir.file(name), "command 32958", "shot " + dir.file(name + "-frame.png")};
  }
  std::string picture(const std::string& name) { return dir.file(name + ".bmp"); }
  int run(const std::vector<std::vector<std::string>>& parts) {
    std::vector<std::string> script;
    for (const auto& part : parts) script.insert(script.end(), part.begin(), part.end());
    return runProgram(dir, script, "nosplash");
  }
  void keep(const std::vector<std::string>& names) {
    for (const std::string& name : names) keepShot(dir.file(name + "-frame.png"));
  }
  // A line scan along x, 10 nm apart from start, one point per state ('d' done, '-'
  // not computed), run and saved as stopped, shown as a continuous line and exported
  // as name (.bmp).
  bool showStoppedLineScan(const std::string& name, const std::string& states, double start) {
    const std::string path = saveExampleRun(
        name + ".qvx", false,
        [&](simulation_data& data) {
          data.definedOptions().microscope.electronCount = 40;
          data.definedPositions.clear();
          for (size_t k = 0; k < states.size(); ++k) data.definedPositions.push_back({start + 10.0 * k, 0.0, 0.0});
        },
        [&](simulation_& simulation) {
          size_t index = 0;
          simulation.forEachScanPoint([&](scan_point& point) {
            if (states[index++] != 'd') point.state = ScanPointNew;
          });
          simulation.setState(SimulationStopRequested);
        });
    if (path.empty()) return false;
    const int status = run({{"file " + path, "command 57601", "select Intensity Scans", "command 32816", "click 1104",
                             "press ok"},
                            exportView(name),
                            {"exit"}});
    EXPECT_EQ(status, 0) << log();
    return status == 0;
  }
};

// The gold line scan, run in the program with its intensity curve shown from the
// start: once finished, only the highest bars reach the top of the axis (the range
// took the run's progress); after "Normalize data" the coefficients fill the axis as
// the counts did, rather than lying flat on the baseline.
TEST_F(WinquivexGraphs, IntensityCurveAxisFollowsTheRunAndNormalizeData) {
  ASSERT_EQ(run({{"file " + kExamples + "/gold_sphere_linescan.sim", "command 57601", "command 32774",
                  "select Intensity Scans", "wait-finished 120"},
                 exportView("finished"),
                 {"file " + dir.file("ran.qvx"), "command 57604"},
                 {"command 32816", "click 1417", "press ok"},
                 exportView("normalized"),
                 {"exit"}}),
            0)
      << log();

  // The run's counts, read back from the saved file: they are whole numbers, and
  // every point whose count equals the highest, or nearly, reaches the top row.
  std::vector<double> counts;
  {
    quivex_simulator simulator(&ui, true);
    SimulatorFactory<quivex_simulator> factory(simulator);
    std::vector<simulation_*> opened;
    quivex_simulator_rw(factory).open(dir.file("ran.qvx"), ".qvx", opened);
    ASSERT_EQ(opened.size(), 1u);
    simtest::SimulationPtr ran(opened[0], simtest::SimulationDeleter{&simulator});
    for (scan_point* point : ran->scanPoints())
      counts.push_back(Intensity2DGraph::pointValue(IntensityValueSelector{}, *point, ran.get()));
  }
  ASSERT_FALSE(counts.empty());
  const double most = *std::max_element(counts.begin(), counts.end());
  ASSERT_GT(most, 0.0);

  for (const char* name : {"finished", "normalized"}) {
    const RedInk ink(picture(name));
    ASSERT_GT(ink.pixels, 500) << name;
    // The tallest bar reaches the top of the plot, a tenth of the view from its top,
    // and the shortest stand well below it.
    EXPECT_LT(ink.top, ink.height / 8) << name;
    EXPECT_GT(ink.bottom - ink.top, ink.height / 2) << name;
    // The bars stand on an axis from 0: the tallest spans bottom to top. Those within
    // two pixels of it may share its top row; a cut axis flattens many more.
    const double pixelsPerCount = (ink.bottom - ink.top) / most;
    const auto nearTheTop = std::count_if(counts.begin(), counts.end(),
                                          [&](double count) { return (most - count) * pixelsPerCount < 2.0; });
    EXPECT_GE(ink.runsAtTop, 1) << name;
    EXPECT_LE(ink.runsAtTop, nearTheTop) << name << ": bars cut flat at the top of the axis (" << nearTheTop
                                         << " of the run's counts lie within two pixels of the highest)";
  }
  keep({"finished", "normalized"});
}

// The copper example has one scan point: its curve shows that point as a mark in the
// middle of the plot, at the top of an axis from 0.
TEST_F(WinquivexGraphs, OnePointScanShowsItsMark) {
  ASSERT_EQ(run({{"file " + kExamples + "/bulk_cu_20keV.sim", "command 57601", "command 32774",
                  "select Intensity Scans", "wait-finished 120"},
                 exportView("one-point"),
                 {"exit"}}),
            0)
      << log();

  const RedInk ink(picture("one-point"));
  ASSERT_GT(ink.pixels, 20);
  EXPECT_NEAR((ink.left + ink.right) / 2, ink.width / 2, ink.width / 10);
  EXPECT_LT(ink.top, ink.height / 5);
  keep({"one-point"});
}

// A line scan of twenty points whose run stopped with six of them undone, two stretches
// of three around a single point, opened with the graph type "Continuous Line": the line
// breaks over both stretches, and the point between them shows on its own.
TEST_F(WinquivexGraphs, StoppedLineScanBreaksItsContinuousLine) {
  ASSERT_TRUE(showStoppedLineScan("stopped-line", "ddddddd---d---dddddd", -95.0));

  // The columns the curve's red reaches, in separate stretches from left to right.
  wxImage image;
  ASSERT_TRUE(image.LoadFile(picture("stopped-line"), wxBITMAP_TYPE_BMP));
  const std::vector<std::pair<int, int>> stretches = redStretches(image);
  ASSERT_EQ(stretches.size(), 3u) << "the line, the lone point and the line again";
  // Points 19 apart over the plot: each gap spans four spacings, the lone point's mark
  // at most one.
  const double spacing = (stretches[2].second - stretches[0].first) / 19.0;
  EXPECT_NEAR(stretches[1].first - stretches[0].second, 4 * spacing - spacing / 2, spacing / 2);
  EXPECT_NEAR(stretches[2].first - stretches[1].second, 4 * spacing - spacing / 2, spacing / 2);
  EXPECT_LE(stretches[1].second - stretches[1].first, spacing + 1);
  EXPECT_GE(stretches[1].second - stretches[1].first, 4);
  keep({"stopped-line"});
}

// A line scan of 21 points 10 nm apart whose run stopped with only the points at 0, 40
// and 80 nm computed, drawn as a continuous line: the axis spans the whole scan (the
// three points lie at 0, 2/10 and 4/10 of it), and each point alone between gaps is
// the top of its bar, at most one scan step wide, so the three never read as a line.
TEST_F(WinquivexGraphs, StoppedScanSpansTheWholeAxisAndLonePointsStayNarrow) {
  ASSERT_TRUE(showStoppedLineScan("lone-points", "d---d---d------------", -100.0));

  wxImage image;
  ASSERT_TRUE(image.LoadFile(picture("lone-points"), wxBITMAP_TYPE_BMP));
  // The x axis: the longest black row in the lower half of the picture, inside the
  // frame drawn round the view.
  const std::vector<BlackRun> rows =
      blackRuns(image, 1, image.GetHeight() / 2, image.GetWidth() - 1, image.GetHeight() - 1, image.GetWidth() / 2);
  ASSERT_FALSE(rows.empty());
  const BlackRun axis = *std::max_element(rows.begin(), rows.end(),
                                          [](const BlackRun& a, const BlackRun& b) { return a.length < b.length; });
  const double spacing = axis.length / 20.0;
  const std::vector<std::pair<int, int>> stretches = redStretches(image);
  ASSERT_EQ(stretches.size(), 3u) << "three lone points, not one line over the points between them";
  for (size_t k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_LE(stretches[k].second - stretches[k].first, spacing + 1);
    EXPECT_NEAR(k == 0 ? stretches[k].first : (stretches[k].first + stretches[k].second) / 2.0,
                axis.x + 4 * k * spacing, spacing / 2);
  }
  keep({"lone-points"});
}

// Maps of scans whose positions lie on no exact grid open with every value on them: a
// 30 x 30 raster whose positions scatter by up to 0.05 nm gets the raster's own grid
// (its table has 30 columns and 30 rows, every place a value); 300 positions at random
// are drawn as tiles, and their table is refused with the counts, for Copy Data and
// Export Data alike, before any file dialog.
TEST_F(WinquivexGraphs, IrregularMapsOpenWithEveryValueShown) {
  const std::string jittered = saveExampleRun("jittered.qvx", false, [](simulation_data& data) {
    data.definedOptions().microscope.electronCount = 2;
    data.definedPositions.clear();
    std::mt19937 generator(5);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    for (int i = 0; i < 30; ++i)
      for (int j = 0; j < 30; ++j)
        data.definedPositions.push_back({10.0 * i + jitter(generator), 10.0 * j + jitter(generator), 0.0});
  });
  const std::string scattered = saveExampleRun("scattered.qvx", false, [](simulation_data& data) {
    data.definedOptions().microscope.electronCount = 2;
    data.definedPositions.clear();
    std::mt19937 generator(6);
    std::uniform_real_distribution<double> place(0.0, 300.0);
    for (int k = 0; k < 300; ++k) data.definedPositions.push_back({place(generator), place(generator), 0.0});
  });
  ASSERT_FALSE(jittered.empty());
  ASSERT_FALSE(scattered.empty());

  ASSERT_EQ(run({{"file " + jittered, "command 57601", "select Intensity Scans", "shot " + dir.file("jittered.png"),
                  "file " + dir.file("jittered.txt"), "command 32959", "exit"}}),
            0)
      << log();
  const std::vector<std::string> table = lines(readWholeFile(dir.file("jittered.txt")));
  ASSERT_EQ(table.size(), 5u + 30u) << readWholeFile(dir.file("jittered.txt")).substr(0, 2000);
  for (size_t row = 4; row < table.size(); ++row) {
    EXPECT_EQ(std::count(table[row].begin(), table[row].end(), '\t'), 31) << row;
    EXPECT_EQ(table[row].find("nan"), std::string::npos) << table[row];
  }
  expectNotBlank(dir.file("jittered.png"));

  ASSERT_EQ(run({{"file " + scattered, "command 57601", "select Intensity Scans", "shot " + dir.file("scattered.png"),
                  "command 32830", "command 32959", "exit"}}),
            0)
      << log();
  const std::string refusal =
      "error [Error!] The 300 scan points of this map lie on no common grid: a table or image of them would need 300 "
      "columns by 300 rows (90000 cells), more than 16 per point. The map shows each point as a tile of its own.";
  const std::vector<std::string> said = lines(log());
  EXPECT_EQ(std::count(said.begin(), said.end(), refusal), 2) << log();
  EXPECT_EQ(log().find("file dialog"), log().rfind("file dialog")) << "a file dialog for the refused export";
  expectNotBlank(dir.file("scattered.png"));
}

// With the main window at the screen's right edge the display toolbox docks inside the
// view's top-right corner, where a map's colour scale has its top: the scale is drawn
// shorter, below the toolbox, its frame whole (the black edges above and below the
// colours) and its largest value in sight; with and without a window manager.
TEST_F(WinquivexGraphs, TheColourScaleOfAMapKeepsClearOfTheDockedToolbox) {
  const std::string path = saveExampleRun("raster.qvx", false, [](simulation_data& data) {
    data.definedOptions().microscope.electronCount = 2;
    data.definedPositions.clear();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) data.definedPositions.push_back({20.0 * i, 20.0 * j, 0.0});
  });
  ASSERT_FALSE(path.empty());
  for (bool manager : {false, true}) {
    if (manager && !haveWindowManager()) GTEST_SKIP() << "openbox is not installed: the case under a window manager "
                                                         "did not run (scripts/setup-deps.sh installs it)";
    SCOPED_TRACE(manager ? "under a window manager" : "without a window manager");
    const std::string name = manager ? "docked-managed" : "docked";
    const std::string dump = dir.file(name + ".txt"), shot = dir.file(name + ".png");
    ASSERT_EQ(runProgram(dir,
                         {"place 180 100 1100 760", "file " + path, "command 57601", "select Intensity Scans",
                          "command 32873", "placed", "dump " + dump, "screen-shot " + shot, "exit"},
                         "nosplash", "1280x1024x24", manager),
              0)
        << log();
    auto rect = [&](const std::string& key) {
      int r[4] = {0, 0, 0, 0};
      const std::vector<std::string> found = dumpLines(dump, key + " ");
      if (found.size() == 1) std::istringstream(found[0]) >> r[0] >> r[1] >> r[2] >> r[3];
      return std::vector<int>(r, r + 4);
    };
    const std::vector<int> frame = rect("frame"), view = rect("view"), toolbox = rect("toolbox");
    const int viewLeft = frame[0] + view[0], viewTop = frame[1] + view[1];
    const int viewRight = viewLeft + view[2], viewBottom = viewTop + view[3];
    // Docked inside the view, over the right half where the scale stands.
    ASSERT_GT(toolbox[2], 0) << readWholeFile(dump);
    ASSERT_LT(toolbox[0] + toolbox[2], viewRight + 1);
    ASSERT_GT(toolbox[1] + toolbox[3], viewTop);

    wxImage image;
    ASSERT_TRUE(image.LoadFile(shot, wxBITMAP_TYPE_PNG));
    // The scale's frame edges below the toolbox: rows of black as wide as the bar,
    // one group at its top and one at its foot.
    std::vector<std::pair<int, int>> edges;
    for (const BlackRun& run : blackRuns(image, viewLeft + view[2] / 2, toolbox[1] + toolbox[3], viewRight - 2,
                                         viewBottom - 2, 16)) {
      if (!edges.empty() && edges.back().second == run.y - 1)
        edges.back().second = run.y;
      else
        edges.push_back({run.y, run.y});
    }
    ASSERT_EQ(edges.size(), 2u) << "the scale's top edge lies under the toolbox";
    EXPECT_GT(edges[1].first - edges[0].second, view[3] / 4);
    keepShot(shot);
  }
}

}  // namespace

// What a 16 x 16 picture shows on a light grey tool bar: its colours laid over the
// background by their opacity (the stock pictures are one colour shaped by opacity),
// and the background where the mask hides them.
std::vector<int> shownOnToolBar(const wxBitmap& bitmap) {
  const wxImage image = bitmap.ConvertToImage();
  std::vector<int> shown;
  for (int y = 0; y < kCommandPictureSize; ++y)
    for (int x = 0; x < kCommandPictureSize; ++x) {
      double opacity = image.HasAlpha() ? image.GetAlpha(x, y) / 255.0 : 1.0;
      if (image.HasMask() && image.GetRed(x, y) == image.GetMaskRed() && image.GetGreen(x, y) == image.GetMaskGreen() &&
          image.GetBlue(x, y) == image.GetMaskBlue())
        opacity = 0;
      for (int channel : {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)})
        shown.push_back(static_cast<int>(channel * opacity + 240 * (1 - opacity)));
    }
  return shown;
}

// Every tool-bar button's picture is a picture: the desktop's stock icon where the
// theme has one, else the program's own drawing; none of them alike, none blank.
TEST(WinquivexToolBar, EveryButtonHasItsOwnPicture) {
  std::vector<std::vector<int>> seen;
  const std::vector<int> blank(3 * kCommandPictureSize * kCommandPictureSize, 240);
  for (int id : toolBarOrder()) {
    if (id == 0) continue;
    const wxBitmap bitmap = toolBarBitmap(id);
    ASSERT_TRUE(bitmap.IsOk()) << id;
    EXPECT_EQ(bitmap.GetWidth(), kCommandPictureSize) << id;
    EXPECT_EQ(bitmap.GetHeight(), kCommandPictureSize) << id;
    const std::vector<int> shown = shownOnToolBar(bitmap);
    EXPECT_NE(shown, blank) << id;
    const std::string stock = stockPictureOf(id);
    if (!stock.empty()) {
      const wxBitmap theme = wxArtProvider::GetBitmap(wxString::FromUTF8(stock.c_str()), wxART_TOOLBAR,
                                                      wxSize(kCommandPictureSize, kCommandPictureSize));
      if (theme.IsOk()) {
        EXPECT_EQ(shown, shownOnToolBar(theme)) << id << ": the theme's own picture";
      }
    }
    for (const std::vector<int>& other : seen) EXPECT_NE(shown, other) << id << " looks like another button";
    seen.push_back(shown);
  }
}
