#include "Displays/Display_GraphAll.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Displays/DisplayKind.h"
#include "Options/DisplaySettings.h"
#include "Options/simulation_options.h"
#include "Results/GraphData.h"
#include "Simulation/SwappableItemStruct.h"
#include "support/RecordingCanvas.h"

namespace {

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
  for (const auto& [kind, data] : cases) EXPECT_EQ(distributionOfKind(r, kind), data) << kind;
}

TEST(Display_GraphAll, GridByCellCount) {
  const int expected[10][2] = {{2, 2}, {1, 1}, {2, 2}, {2, 2}, {2, 2}, {3, 2}, {3, 2}, {3, 3}, {3, 3}, {3, 3}};
  for (int cells = 0; cells < 10; ++cells) {
    const GraphGrid grid = graphGridFor(cells);
    EXPECT_EQ(grid.columns, expected[cells][0]) << cells;
    EXPECT_EQ(grid.rows, expected[cells][1]) << cells;
  }
}

class GraphAllDrawing : public ::testing::Test {
 protected:
  GraphAllDrawing() : item_(new scan_point(0, 0, 0, nullptr), 1, 1), lock_(nullptr, &item_) {}

  scan_point_results& results() { return item_.get()->results; }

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

// ZMax alone fills the top row of a 2 x 2 grid; each cell's title is centred over
// its own plot, and the last cell's ranges stay in the shared options.
TEST_F(GraphAllDrawing, CellsFillRowByRow) {
  results().zMax = curve("Depth", 4);
  results().zMaxBackscattered = curve("Depth of BE", 6);
  const RecordingCanvas canvas = draw(distributionsEnabled(true, false, false, false, false, false), 600, 400);
  ASSERT_FALSE(canvas.calls.empty());
  EXPECT_EQ(RecordingCanvas::describe(canvas.calls[0]), "rect 0,0 600,400 pen 000000/1 brush ffffff");
  EXPECT_EQ(textsAt(canvas, {"Depth", "Depth of BE"}),
            (std::vector<std::string>{"text 137,0 \"Depth\"", "text 437,0 \"Depth of BE\""}));
  EXPECT_EQ(settings_.graph.userMaximumY, 6);
}

TEST_F(GraphAllDrawing, AllEightFillAThreeByThreeGrid) {
  fillAllDistributions(results());
  const RecordingCanvas canvas = draw(distributionsEnabled(true, true, true, true, true, true), 900, 600);
  // Cells 300 x 200: titles at x + 137, rows at 0, 200 and 400.
  EXPECT_EQ(textsAt(canvas, {"A", "B", "C", "D", "E", "F", "G", "H"}),
            (std::vector<std::string>{"text 137,0 \"A\"", "text 437,0 \"B\"", "text 737,0 \"C\"",
                                      "text 137,200 \"D\"", "text 437,200 \"E\"", "text 737,200 \"F\"",
                                      "text 137,400 \"G\"", "text 437,400 \"H\""}));
}

// A distribution missing from the results keeps its cell, left empty.
TEST_F(GraphAllDrawing, MissingDistributionLeavesItsCellEmpty) {
  results().zMaxBackscattered = curve("Depth of BE", 6);
  const RecordingCanvas canvas = draw(distributionsEnabled(true, false, false, false, false, false), 600, 400);
  EXPECT_EQ(textsAt(canvas, {"Depth of BE"}), (std::vector<std::string>{"text 437,0 \"Depth of BE\""}));
}
