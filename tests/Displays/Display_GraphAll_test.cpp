/*
 * Tests the all-distributions display: which distribution kinds the enabled options select and in
 * what order, which result curve each kind maps to, how readableGraphGrid picks columns and rows
 * for a view, where each cell's title lands, and which shared graph settings drawing changes or
 * leaves alone. The helpers build options with chosen distributions switched on, small two-bin
 * curves whose top value is known, and a filter that pulls text calls from a RecordingCanvas. Each
 * drawing test builds a fresh display, draws once into a recording canvas, and compares the
 * recorded calls.
 */
#include "Displays/Display_GraphAll.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Displays/DisplayKind.h"
#include "Displays/GraphDrawing.h"
#include "Options/DisplaySettings.h"
#include "Options/simulation_options.h"
#include "Results/GraphData.h"
#include "Simulation/SwappableItemStruct.h"
#include "support/RecordingCanvas.h"

namespace {

// Each flag switches on one distribution option, and sensor sets advBackSet.useSensor. The cases
// below show that depth alone yields two kinds, and that sensor alone yields none.
simulation_options distributionsEnabled(bool depth, bool energy, bool transmitted, bool radius, bool angle,
                                        bool sensor) {
  simulation_options options;
  OptionsDistributions& d = options.distributions;
  d.maximumDepth.enabled = depth;
  d.backscatteredEnergy.enabled = energy;
  d.transmittedEnergy.enabled = transmitted;
  d.backscatteredRadius.enabled = radius;
  d.backscatteredAngle.enabled = angle;
  options.advBackSet.useSensor = sensor;
  return options;
}

// Two bins over x 0 to 10 with bin 1 set to top, so a drawn cell's y range reaches top. The
// cells-fill test relies on this when it reads 6 from the shared options.
ClonePtr<GraphData> curve(const std::string& title, double top) {
  auto* graph = new GraphData(2, 0, 0, title, "x", "y", 0, 10);
  graph->at(1) = top;
  return ClonePtr<GraphData>(graph);
}

// Every distribution, titled "A" to "H" in the order of their kinds.
void fillAllDistributions(scan_point_results& r) {
  r.zMax = curve("A", 1);
  r.zMaxBackscattered = curve("B", 1);
  r.backscatteredEnergy = curve("C", 1);
  r.transmittedEnergy = curve("D", 1);
  r.surfaceRadius = curve("E", 1);
  r.surfaceRadiusEnergy = curve("F", 1);
  r.backscatteredAngle = curve("G", 1);
  r.detectedBackscatteredAngle = curve("H", 1);
}

// The output follows the canvas's call order, not the order of the wanted list. A text drawn twice
// appears twice, so the expected vectors also check draw order and count.
std::vector<std::string> textsAt(const RecordingCanvas& canvas, const std::vector<std::string>& wanted) {
  std::vector<std::string> out;
  for (const CanvasCall& call : canvas.calls)
    for (const std::string& w : wanted)
      if (call.kind == CanvasCall::Text && call.text == w) out.push_back(RecordingCanvas::describe(call));
  return out;
}

}  // namespace

TEST(Display_GraphAll, EnabledDistributionsInCellOrder) {
  using namespace DisplayKind;
  struct Case {
    simulation_options options;
    std::vector<int> kinds;
  };
  const Case cases[] = {
      {distributionsEnabled(true, true, true, true, true, true),
       {ZMax, ZMaxBackscattered, BackscatteredEnergy, TransmittedEnergy, SurfaceRadiusBE, EnergySurfaceRadiusBE,
        BackscatteredAngle, DetectedBackscatteredAngle}},
      {distributionsEnabled(true, false, false, false, false, false), {ZMax, ZMaxBackscattered}},
      {distributionsEnabled(false, false, true, false, true, false), {TransmittedEnergy, BackscatteredAngle}},
      {distributionsEnabled(false, false, false, false, false, true), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(enabledDistributionKinds(c.options), c.kinds);
}

TEST(Display_GraphAll, DistributionOfEachGraphKind) {
  using namespace DisplayKind;
  scan_point_results r;
  fillAllDistributions(r);
  // UntitledDistribution maps to the same backscattered-angle curve as BackscatteredAngle. The two
  // kinds that are not single distributions map to null.
  const std::pair<int, GraphData*> cases[] = {
      {ZMax, r.zMax.get()},
      {ZMaxBackscattered, r.zMaxBackscattered.get()},
      {BackscatteredEnergy, r.backscatteredEnergy.get()},
      {TransmittedEnergy, r.transmittedEnergy.get()},
      {SurfaceRadiusBE, r.surfaceRadius.get()},
      {EnergySurfaceRadiusBE, r.surfaceRadiusEnergy.get()},
      {UntitledDistribution, r.backscatteredAngle.get()},
      {BackscatteredAngle, r.backscatteredAngle.get()},
      {DetectedBackscatteredAngle, r.detectedBackscatteredAngle.get()},
      {AllDistributions, nullptr},
      {IntensityScans, nullptr},
  };
  // Streaming the kind names the failing case, since the loop otherwise reports every case from
  // the same line.
  for (const auto& [kind, data] : cases) EXPECT_EQ(distributionOfKind(r, kind), data) << kind;
}

class GraphAllDrawing : public ::testing::Test {
 protected:
  // lock_ takes &item_, and item_ is declared before lock_, so it already exists when the lock is
  // built.
  GraphAllDrawing() : item_(new scan_point(0, 0, 0, nullptr), 1, 1), lock_(nullptr, &item_) {}

  scan_point_results& results() { return item_.get()->results; }

  // The display keeps the address of options only while it lives inside this call. The recorded
  // canvas is returned by value after the display is gone.
  RecordingCanvas draw(const simulation_options& options, int width, int height) {
    Display_GraphAll display(&settings_, lock_, &options, width, height);
    EXPECT_EQ(display.kind(), DisplayKind::AllDistributions);
    RecordingCanvas canvas;
    DrawTarget target{&canvas, nullptr};
    display.draw(target);
    return canvas;
  }

  DisplaySettings settings_;
  SwappableItemStruct<scan_point> item_;
  ScanPointLock lock_;
};

// ZMax alone: two cells, one above the other in a 600 x 400 view; each cell's title is
// centred over its own plot, clear of the cell's edge, and the last cell's ranges
// stay in the shared options.
TEST_F(GraphAllDrawing, CellsFillRowByRow) {
  results().zMax = curve("Depth", 4);
  results().zMaxBackscattered = curve("Depth of BE", 6);
  const RecordingCanvas canvas = draw(distributionsEnabled(true, false, false, false, false, false), 600, 400);
  ASSERT_FALSE(canvas.calls.empty());
  // The first call clears the whole 600 x 400 view with a white rectangle and a black one-pixel
  // pen.
  EXPECT_EQ(RecordingCanvas::describe(canvas.calls[0]), "rect 0,0 600,400 pen 000000/1 brush ffffff");
  // Two cells in 600 x 400 are stacked into one column of 600 x 200 cells. The titles sit at the
  // row tops 0 and 200 plus the 4-pixel margin, giving y 4 and 204.
  EXPECT_EQ(textsAt(canvas, {"Depth", "Depth of BE"}),
            (std::vector<std::string>{"text 287,4 \"Depth\"", "text 287,204 \"Depth of BE\""}));
  // The shared options keep the y range of the last cell drawn: 6 from "Depth of BE", not 4 from
  // "Depth".
  EXPECT_EQ(settings_.graph.userMaximumY, 6);
}

TEST_F(GraphAllDrawing, AllEightFillAThreeByThreeGrid) {
  fillAllDistributions(results());
  // Eight cells in 900 x 600 make a 3 x 3 grid of 300 x 200 cells. The ninth cell stays empty, so
  // "H" ends the third row in its second column.
  const RecordingCanvas canvas = draw(distributionsEnabled(true, true, true, true, true, true), 900, 600);
  // Cells 300 x 200, plots inside a 4-pixel margin: titles at x + 137, rows at 4, 204
  // and 404.
  EXPECT_EQ(textsAt(canvas, {"A", "B", "C", "D", "E", "F", "G", "H"}),
            (std::vector<std::string>{"text 137,4 \"A\"", "text 437,4 \"B\"", "text 737,4 \"C\"",
                                      "text 137,204 \"D\"", "text 437,204 \"E\"", "text 737,204 \"F\"",
                                      "text 137,404 \"G\"", "text 437,404 \"H\""}));
}

// A cell too narrow for its bars draws lines; the view's graph style, which every
// later graph uses, stays Bar.
TEST_F(GraphAllDrawing, ANarrowCellLeavesTheGraphStyleAlone) {
  settings_.graph.graphType = GraphBar;
  // 400 bins in a cell about 300 pixels wide is more bins than pixels, which is what makes the
  // cell fall back to lines. Values cycle 0 to 6.
  auto* dense = new GraphData(400, 0, 0, "Depth", "x", "y", 0, 399);
  for (unsigned i = 0; i < 400; ++i) dense->at(i) = i % 7;
  results().zMax = ClonePtr<GraphData>(dense);
  results().zMaxBackscattered = curve("Depth of BE", 6);
  const RecordingCanvas canvas = draw(distributionsEnabled(true, false, false, false, false, false), 300, 400);
  ASSERT_FALSE(canvas.calls.empty());
  EXPECT_EQ(settings_.graph.graphType, GraphBar);
}

// A distribution missing from the results keeps its cell, left empty.
TEST_F(GraphAllDrawing, MissingDistributionLeavesItsCellEmpty) {
  // zMax is left unset, yet "Depth of BE" still lands in the second row at y 204.
  results().zMaxBackscattered = curve("Depth of BE", 6);
  const RecordingCanvas canvas = draw(distributionsEnabled(true, false, false, false, false, false), 600, 400);
  EXPECT_EQ(textsAt(canvas, {"Depth of BE"}), (std::vector<std::string>{"text 287,204 \"Depth of BE\""}));
}

// The grid gives each plot the most room: a wide view gets its columns, a tall or
// small one fewer columns and more rows.
TEST(Display_GraphAll, ReadableGridByViewSize) {
  struct Case {
    int cells, width, height, columns, rows;
  };
  // Zero or one cell still yields a 1 x 1 grid. Seven cells in a tall 300 x 1000 view become a
  // single column of seven rows.
  const Case cases[] = {{7, 820, 671, 3, 3}, {7, 400, 900, 2, 4}, {7, 300, 1000, 1, 7}, {2, 1200, 400, 2, 1},
                        {2, 400, 600, 1, 2}, {1, 820, 671, 1, 1}, {0, 820, 671, 1, 1}, {9, 1200, 600, 3, 3}};
  for (const Case& c : cases) {
    const GraphGrid grid = readableGraphGrid(c.cells, c.width, c.height);
    EXPECT_EQ(grid.columns, c.columns) << c.cells << " in " << c.width << "x" << c.height;
    EXPECT_EQ(grid.rows, c.rows) << c.cells << " in " << c.width << "x" << c.height;
  }
}

// Every text is at least legible and lies inside its own row of cells, so no title
// meets the labels of the row above, at a large and at a small view size.
TEST_F(GraphAllDrawing, TextsAreLegibleAndStayInTheirRow) {
  fillAllDistributions(results());
  const simulation_options options = distributionsEnabled(true, true, true, true, true, true);
  for (const auto& [width, height] : {std::pair{820, 671}, std::pair{500, 380}}) {
    const RecordingCanvas canvas = draw(options, width, height);
    const GraphGrid grid = readableGraphGrid(8, width, height);
    // Integer division gives the row height the grid uses. For example, 671 / 3 = 223 in the
    // larger view.
    const int cellHeight = height / grid.rows;
    int texts = 0;
    for (const CanvasCall& call : canvas.calls) {
      if (call.kind != CanvasCall::Text) continue;
      ++texts;
      EXPECT_GE(call.font.pixelHeight, kLegibleGraphFontHeight) << call.text;
      // Rotated text (non-zero escapement) is skipped, since its pixel height is not its vertical
      // extent.
      if (call.font.escapement != 0) continue;
      const int h = call.font.pixelHeight;
      const int y = call.points[0].y;
      // The top edge is estimated from the alignment: top-aligned text starts at y, baseline text
      // rises 4/5 of its height above y, and other text ends at y. For example, height 15 on
      // baseline 100 gives top 88.
      const int top = call.vAlign == TextVAlign::Top ? y : call.vAlign == TextVAlign::Baseline ? y - h * 4 / 5 : y - h;
      // The first and last pixel rows of the text must fall in the same cell row. With cells 223
      // high, a top at 220 and height 12 spans rows 220 to 231, which crosses into the second row
      // and fails.
      EXPECT_EQ(top / cellHeight, (top + h - 1) / cellHeight)
          << "\"" << call.text << "\" at y " << y << " crosses a row edge in " << width << "x" << height;
    }
    // More than 40 texts means more than five for each of the eight distributions, so titles, axis
    // titles and tick labels were all drawn.
    EXPECT_GT(texts, 8 * 5);
  }
}
