#include "Displays/Display_Graph.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Displays/DisplayKind.h"
#include "Options/DisplaySettings.h"
#include "Results/GraphData.h"
#include "Simulation/Intensity2DGraph.h"
#include "support/ErrorCode.h"
#include "support/FakeIntensitySource.h"
#include "support/RecordingCanvas.h"
#include "support/TempDir.h"

namespace {

// A curve that counts its rebuilds, as the intensity curve rebuilds from its scan.
class CountingGraph : public GraphData {
 public:
  CountingGraph() : GraphData(3, 0, 0, "Energy", "E (keV)", "Count", 10, 30) {
    at(0) = 3;
    at(1) = -1;
    at(2) = 7;
  }
  void build() override { ++builds; }
  int builds = 0;
};

// The scales dialog: sets the user's top to 99 and ends with answer.
struct ScalesOpener {
  int answer = 0;
  GraphData* shown = nullptr;
  GraphLook look;
  Display_Graph::ScalesDialog dialog() {
    return [this](OptionsGraph& graph, GraphData& data, const GraphLook& titles) {
      graph.userMaximumY = 99;
      shown = &data;
      look = titles;
      return answer;
    };
  }
};

}  // namespace

TEST(Display_Graph, AutoScaleFitsTheSharedOptionsToTheData) {
  DisplaySettings settings;
  CountingGraph data;
  Display_Graph graph(DisplayKind::BackscatteredEnergy, &settings, &data, 400, 300);
  graph.autoScale();
  const OptionsGraph& g = settings.graph;
  EXPECT_EQ(g.userFirstBin, 0);
  EXPECT_EQ(g.userLastBin, 2);
  EXPECT_EQ(g.userMinimumX, 10);
  EXPECT_EQ(g.userMaximumX, 30);
  EXPECT_EQ(g.userMinimumY, -1);  // statistics computed on the way
  EXPECT_EQ(g.userMaximumY, 7);
}

TEST(Display_Graph, DrawClearsTheAreaThenPlots) {
  DisplaySettings settings;
  CountingGraph data;
  Display_Graph graph(DisplayKind::BackscatteredEnergy, &settings, &data, 400, 300);
  graph.autoScale();
  RecordingCanvas canvas;
  DrawTarget target{&canvas, nullptr};
  graph.draw(target);
  ASSERT_FALSE(canvas.calls.empty());
  EXPECT_EQ(RecordingCanvas::describe(canvas.calls[0]), "rect 0,0 400,300 pen 000000/1 brush ffffff");
  EXPECT_EQ(canvas.calls[1].text, "Energy");

  RecordingCanvas alone;
  graph.drawGraph(alone, 0, 0, 400, 300);
  const std::vector<std::string> drawn = canvas.describeAll();
  EXPECT_EQ(alone.describeAll(), std::vector<std::string>(drawn.begin() + 1, drawn.end()));

  DrawTarget glOnly;
  graph.draw(glOnly);  // no 2-D canvas: nothing to draw into
}

TEST(Display_Graph, DataOperationsGoToTheCurve) {
  DisplaySettings settings;
  CountingGraph data;
  Display_Graph graph(DisplayKind::IntensityScans, &settings, &data, 400, 300);
  graph.update();
  EXPECT_EQ(data.builds, 1);

  std::string expected;
  data.toText(expected);
  std::string clipboard;
  graph.copyDataToClipboard(clipboard);
  EXPECT_EQ(clipboard, expected);

  TempDir dir;
  graph.exportData(dir.file("curve.txt"), '\n');
  EXPECT_EQ(readWholeFile(dir.file("curve.txt")), expected);
  EXPECT_EQ(errorCode([&] { graph.exportData(dir.file("missing/curve.txt"), '\n'); }), ErrorFileWrite);
}

TEST(Display_Graph, EditOptionsIsTrueOnlyWhenTheScalesDialogEndsWithOk) {
  DisplaySettings settings;
  CountingGraph data;
  for (int answer : {0, 1}) {
    ScalesOpener opener;
    opener.answer = answer;
    Display_Graph graph(DisplayKind::ZMax, &settings, &data, 400, 300, opener.dialog());
    EXPECT_EQ(graph.editOptions(), answer == 0);
    EXPECT_EQ(opener.shown, &data);
    EXPECT_EQ(settings.graph.userMaximumY, 99);  // the dialog edits the shared options
  }
  Display_Graph noOpener(DisplayKind::ZMax, &settings, &data, 400, 300);
  EXPECT_FALSE(noOpener.editOptions());
}

namespace {

// A curve rebuilt from values that change under it, as the intensity curve is from a
// running scan.
class LiveCurve : public GraphData {
 public:
  explicit LiveCurve(std::vector<double> values) : GraphData(static_cast<unsigned>(values.size()), "t", "x", "y"), source(std::move(values)) {
    build();
  }
  void build() override {
    for (unsigned i = 0; i < size(); ++i) at(i) = source[i];
    statisticsValid = 0;
  }
  std::vector<double> source;
};

// The intensity options' defaults: the top follows the data, the axis starts at 0.
DisplaySettings curveSettings() {
  DisplaySettings settings;
  settings.intensity.intensityType = 0;
  settings.intensity.autoscaleMaximum = 1;
  settings.intensity.autoscaleMinimum = 0;
  settings.intensity.scaleMaximum = 1.0f;
  settings.intensity.scaleMinimum = 0.0f;
  settings.graph.normalize = 0;
  return settings;
}

std::vector<std::string> textsOf(const RecordingCanvas& canvas) {
  std::vector<std::string> out;
  for (const CanvasCall& call : canvas.calls)
    if (call.kind == CanvasCall::Text) out.push_back(call.text);
  return out;
}

}  // namespace

// The curve's axis follows a run's progress and "Normalize data" without Auto-Adjust;
// limits the user sets stay through updates until what is shown changes or the user
// asks for the automatic scale again.
TEST(Display_Graph, IntensityCurveRangeFollowsItsData) {
  DisplaySettings settings = curveSettings();
  const OptionsGraph& g = settings.graph;
  LiveCurve curve({72, 320, 150});
  ScalesOpener opener;
  Display_Graph graph(DisplayKind::IntensityScans, &settings, &curve, 400, 300, opener.dialog());
  graph.autoScale();
  EXPECT_EQ(g.userMinimumY, 0);
  EXPECT_EQ(g.userMaximumY, 320);

  curve.source = {72, 577, 150};  // the run goes on
  graph.update();
  EXPECT_EQ(g.userMaximumY, 577);

  settings.graph.normalize = 1;  // coefficients now
  curve.source = {0.1, 0.45, 0.2};
  graph.update();
  EXPECT_EQ(g.userMinimumY, 0);
  EXPECT_DOUBLE_EQ(g.userMaximumY, 0.45);

  ASSERT_TRUE(graph.editOptions());  // the user's own top: 99
  EXPECT_FALSE(graph.followsData());
  curve.source = {0.1, 0.5, 0.2};
  graph.update();
  EXPECT_EQ(g.userMaximumY, 99);

  settings.intensity.intensityType = 2;  // another quantity: the options' range again
  graph.update();
  EXPECT_TRUE(graph.followsData());
  EXPECT_DOUBLE_EQ(g.userMaximumY, 0.5);

  settings.intensity.autoscaleMaximum = 0;  // a fixed top in the intensity options
  settings.intensity.scaleMaximum = 2.0f;
  graph.update();
  EXPECT_EQ(g.userMaximumY, 2.0);

  ASSERT_TRUE(graph.editOptions());
  graph.autoScale();  // "Auto-Adjust Scale"
  EXPECT_TRUE(graph.followsData());
  EXPECT_EQ(g.userMaximumY, 2.0);
}

// A distribution's limits set by the user stay while the scan point's data grow.
TEST(Display_Graph, DistributionKeepsTheUsersLimitsThroughUpdates) {
  DisplaySettings settings;
  LiveCurve curve({1, 4, 2});
  ScalesOpener opener;
  Display_Graph graph(DisplayKind::ZMax, &settings, &curve, 400, 300, opener.dialog());
  graph.autoScale();
  curve.source = {1, 8, 2};
  graph.update();
  EXPECT_EQ(settings.graph.userMaximumY, 8);
  ASSERT_TRUE(graph.editOptions());
  curve.source = {1, 12, 2};
  graph.update();
  EXPECT_EQ(settings.graph.userMaximumY, 99);
  graph.autoScale();
  EXPECT_EQ(settings.graph.userMaximumY, 12);
}

// The intensity curve's y title says which value and whether it is a count or a value
// per electron, following "Normalize data"; distributions keep their own titles. The
// scales dialog is given the titles the plot shows, for the units of its fields.
TEST(Display_Graph, AxisTitlesNameWhatIsShown) {
  struct Case {
    int kind, type, normalise;
    std::string xTitle, yTitle;
  };
  const Case cases[] = {
      {DisplayKind::IntensityScans, 0, 0, "Distance along the Scan (nm)", "Backscattered Electrons (count)"},
      {DisplayKind::IntensityScans, 0, 1, "Distance along the Scan (nm)", "Backscattered Coefficient (per electron)"},
      {DisplayKind::IntensityScans, 3, 1, "Distance along the Scan (nm)", "Absorbed Energy (keV per electron)"},
      {DisplayKind::IntensityScans, 5, 0, "Distance along the Scan (nm)", "Transmitted Electrons (count)"},
      {DisplayKind::ZMax, 0, 1, "x", "y"},
  };
  for (const Case& c : cases) {
    DisplaySettings settings = curveSettings();
    settings.intensity.intensityType = c.type;
    settings.graph.normalize = c.normalise;
    LiveCurve curve({1, 2, 3});
    ScalesOpener opener;
    Display_Graph graph(c.kind, &settings, &curve, 500, 500, opener.dialog());
    graph.autoScale();
    RecordingCanvas canvas;
    graph.drawGraph(canvas, 0, 0, 500, 500);
    const std::vector<std::string> texts = textsOf(canvas);
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[1], c.xTitle) << c.type << c.normalise;
    EXPECT_EQ(texts[2], c.yTitle) << c.type << c.normalise;
    graph.editOptions();
    EXPECT_EQ(opener.look.xTitle, c.xTitle) << c.type << c.normalise;
    EXPECT_EQ(opener.look.yTitle, c.yTitle) << c.type << c.normalise;
  }
}

// A one-point scan: a range around the value (not six equal ticks), one x tick, and a
// mark at the point in the middle of the plot.
TEST(Display_Graph, OnePointCurveShowsItsPoint) {
  DisplaySettings settings = curveSettings();
  settings.intensity.autoscaleMinimum = 1;
  LiveCurve curve({593});
  Display_Graph graph(DisplayKind::IntensityScans, &settings, &curve, 500, 500);
  graph.autoScale();
  EXPECT_EQ(settings.graph.userMinimumY, 0);
  EXPECT_EQ(settings.graph.userMaximumY, 1186);

  for (int type : {GraphBar, GraphContinuousLine, GraphVerticalLines, GraphPoints}) {
    settings.graph.graphType = type;
    RecordingCanvas canvas;
    graph.drawGraph(canvas, 0, 0, 500, 500);
    const std::vector<std::string> texts = textsOf(canvas);
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 3, texts.end()),
              (std::vector<std::string>{"0", "237.2", "474.4", "711.6", "948.8", "1186", "0"}));
    const CanvasColour colour = CanvasColour::fromColourRef(static_cast<uint32_t>(settings.graph.graphValue));
    std::vector<const CanvasCall*> marks;
    for (const CanvasCall& call : canvas.calls)
      if (call.kind == CanvasCall::Rectangle && call.brush == colour) marks.push_back(&call);
    ASSERT_EQ(marks.size(), 1u) << type;
    // Across the plot (93 to 458) in the middle; half-way up it (baseline 456, top 38)
    // or, for a bar, from the baseline to there.
    const PixelPoint topLeft = marks[0]->points[0], bottomRight = marks[0]->points[1];
    EXPECT_NEAR((topLeft.x + bottomRight.x) / 2, (93 + 458) / 2, 3) << type;
    EXPECT_GE(bottomRight.x - topLeft.x, 5) << type;
    EXPECT_NEAR(topLeft.y, (456 + 38) / 2, 4) << type;
    EXPECT_EQ(settings.graph.graphType, type);
  }
}

// A line scan whose run stopped or failed on some points, drawn as a continuous line
// without scales (550 pixels wide, 300 high, value 5 of a fixed 0 to 10 half-way up):
// the line breaks where points hold no result, and a point alone between two gaps is
// the top of its bar, half a scan step to each side (however far the next computed
// point lies), clipped to the plot as bars are. The axis spans the whole scan, also
// where its first or last points hold no result.
TEST(Display_Graph, ContinuousLineBreaksAtPointsWithoutAResult) {
  struct Case {
    std::string states;  // per point along x, 10 nm apart: 'd' done, '-' no result
    std::vector<std::string> drawn;
  };
  const Case cases[] = {
      {"ddd--d--dddd",
       {"polyline 0,150 50,150 100,150 pen ff0000/1", "line 225,150 275,150 pen ff0000/1",
        "polyline 400,150 450,150 500,150 550,150 pen ff0000/1"}},
      {"d-dd-d",
       {"line 0,150 55,150 pen ff0000/1", "polyline 220,150 330,150 pen ff0000/1",
        "line 495,150 550,150 pen ff0000/1"}},
      {"--dddd", {"polyline 220,150 330,150 440,150 550,150 pen ff0000/1"}},
      {"dddd", {"polyline 0,150 183,150 366,150 550,150 pen ff0000/1"}},
      {"d---d---d",
       {"line 0,150 34,150 pen ff0000/1", "line 241,150 309,150 pen ff0000/1", "line 516,150 550,150 pen ff0000/1"}},
      {"ddddd----", {"polyline 0,150 68,150 137,150 206,150 275,150 pen ff0000/1"}},
  };
  for (const Case& c : cases) {
    FakeIntensitySource scan;
    for (size_t i = 0; i < c.states.size(); ++i) {
      scan_point& point = scan.addPoint(10.0 * i, 0.0, 0.0);
      point.state = c.states[i] == 'd' ? ScanPointDone : ScanPointNew;
      point.electronsDone = 100;
      point.results.backscatteredCount = 5;
    }
    DisplaySettings settings = curveSettings();
    settings.intensity.autoscaleMaximum = 0;
    settings.intensity.scaleMaximum = 10.0f;
    settings.graph.showScales = 0;
    settings.graph.graphType = GraphContinuousLine;
    Intensity2DGraph curve(settings, scan, nullptr);
    Display_Graph graph(DisplayKind::IntensityScans, &settings, &curve, 575, 300);
    graph.autoScale();
    RecordingCanvas canvas;
    graph.drawGraph(canvas, 0, 0, 575, 300);
    EXPECT_EQ(canvas.describeAll(), c.drawn) << c.states;
  }
}

// Line scans whose points lie at distances that ten x ticks do not divide evenly: each
// label gives the distance under its own tick, and a stopped scan's axis spans all of
// it, not up to its last computed point.
TEST(Display_Graph, XTickLabelsGiveTheDistanceAtTheirTicks) {
  struct Case {
    std::string name;
    int points;
    double step;
    std::string states;  // 'd' done, '-' no result; points beyond it are done
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {"regular 9 points over 160 nm", 9, 20.0, "", {"0", "32", "64", "96", "128", "160"}},
      {"17 points with a gap", 17, 12.5, "dddd----d", {"0", "40", "80", "120", "160", "200"}},
      {"stopped with 5 of 21 computed", 21, 40.0, "ddddd----------------", {"0", "160", "320", "480", "640", "800"}},
  };
  for (const Case& c : cases) {
    FakeIntensitySource scan;
    for (int i = 0; i < c.points; ++i) {
      scan_point& point = scan.addPoint(c.step * i, 0.0, 0.0);
      const bool done = static_cast<size_t>(i) >= c.states.size() || c.states[static_cast<size_t>(i)] == 'd';
      point.state = done ? ScanPointDone : ScanPointNew;
      point.electronsDone = 100;
      point.results.backscatteredCount = 5 + i % 3;
    }
    DisplaySettings settings = curveSettings();
    Intensity2DGraph curve(settings, scan, nullptr);
    Display_Graph graph(DisplayKind::IntensityScans, &settings, &curve, 500, 500);
    graph.autoScale();
    RecordingCanvas canvas;
    graph.drawGraph(canvas, 0, 0, 500, 500);

    // The x labels are the last texts, written one pixel right of their ticks, which
    // hang 8 pixels below the baseline.
    std::vector<const CanvasCall*> labels, ticks;
    for (const CanvasCall& call : canvas.calls) {
      if (call.kind == CanvasCall::Text && call.vAlign == TextVAlign::Top && call.hAlign == TextHAlign::Centre)
        labels.push_back(&call);
      if (call.kind == CanvasCall::Line && call.points[0].x == call.points[1].x &&
          call.points[1].y - call.points[0].y == 8)
        ticks.push_back(&call);
    }
    ASSERT_EQ(ticks.size(), 11u) << c.name;
    ASSERT_GE(labels.size(), c.labels.size()) << c.name;
    labels.erase(labels.begin(), labels.end() - static_cast<std::ptrdiff_t>(c.labels.size()));
    for (size_t k = 0; k < c.labels.size(); ++k) {
      EXPECT_EQ(labels[k]->text, c.labels[k]) << c.name << ", label " << k;
      EXPECT_EQ(labels[k]->points[0].x, ticks[2 * k]->points[0].x + 1) << c.name << ", label " << k;
    }
    // The last tick stands at the scan's end.
    EXPECT_EQ(settings.graph.userMaximumX, c.step * (c.points - 1)) << c.name;
  }
}
