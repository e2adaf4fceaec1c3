#include "Displays/GraphDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Options/OptionsGraph.h"
#include "Results/GraphData.h"
#include "support/RecordingCanvas.h"

namespace {

// Bins at evenly spaced positions from lo to hi.
GraphData makeGraph(const std::vector<double>& values, double lo, double hi) {
  GraphData graph(static_cast<unsigned>(values.size()), 0, 0, "Depth", "Z (nm)", "Count", lo, hi);
  for (unsigned i = 0; i < values.size(); ++i) graph.at(i) = values[i];
  return graph;
}

// The ranges a graph display's autoscale would set.
void fitRanges(OptionsGraph& options, GraphData& graph) {
  graph.computeStatistics();
  options.userFirstBin = 0;
  options.userLastBin = static_cast<int>(graph.size()) - 1;
  options.userMinimumX = graph.getBinPosition(0);
  options.userMaximumX = graph.getBinPosition(options.userLastBin);
  options.userMinimumY = graph.minimumValue;
  options.userMaximumY = graph.maximumValue;
}

std::vector<CanvasCall> callsOf(const RecordingCanvas& canvas, CanvasCall::Kind kind) {
  std::vector<CanvasCall> out;
  for (const CanvasCall& call : canvas.calls)
    if (call.kind == kind) out.push_back(call);
  return out;
}

std::vector<std::string> texts(const RecordingCanvas& canvas) {
  std::vector<std::string> out;
  for (const CanvasCall& call : callsOf(canvas, CanvasCall::Text)) out.push_back(call.text);
  return out;
}

OptionsGraph scalesOff(int type) {
  OptionsGraph options;
  options.showScales = 0;
  options.graphType = type;
  return options;
}

}  // namespace

// 500 x 500 with everything shown: font 14 px, title 17 px, the plot from x 93 to
// 458 and from y 38 down to the baseline at 456.
TEST(GraphDrawing, FrameWithTitleLabelsAndTicks) {
  GraphData graph = makeGraph({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, 100);
  OptionsGraph options;  // scales, labels, title and ticks on; 10 x and 5 y ticks
  options.graphType = GraphContinuousLine;
  fitRanges(options, graph);
  RecordingCanvas canvas;
  drawGraph(canvas, graph, options, 0, 0, 500, 500);

  const std::vector<CanvasCall> text = callsOf(canvas, CanvasCall::Text);
  ASSERT_GE(text.size(), 3u);
  EXPECT_EQ(RecordingCanvas::describe(text[0]), "text 237,0 \"Depth\"");
  EXPECT_EQ(text[0].font, (CanvasFont{"Arial", 17, FontWeightBold, 0}));
  EXPECT_EQ(text[0].hAlign, TextHAlign::Centre);
  EXPECT_EQ(text[0].vAlign, TextVAlign::Top);
  EXPECT_EQ(RecordingCanvas::describe(text[1]), "text 237,484 \"Z (nm)\"");
  EXPECT_EQ(text[1].font, (CanvasFont{"Arial", 14, FontWeightBold, 0}));
  EXPECT_EQ(RecordingCanvas::describe(text[2]), "text 10,258 \"Count\"");
  EXPECT_EQ(text[2].font, (CanvasFont{"Arial", 14, FontWeightBold, 900}));

  const std::vector<CanvasCall> polylines = callsOf(canvas, CanvasCall::Polyline);
  ASSERT_EQ(polylines.size(), 2u);  // the axes, then the curve
  EXPECT_EQ(RecordingCanvas::describe(polylines[0]), "polyline 93,37 93,456 459,456 pen 000000/1");

  std::vector<std::string> ticks;
  for (const CanvasCall& line : callsOf(canvas, CanvasCall::Line)) ticks.push_back(RecordingCanvas::describe(line));
  ASSERT_EQ(ticks.size(), 6u + 11u);
  const std::vector<std::string> yTicks(ticks.begin(), ticks.begin() + 6);
  EXPECT_EQ(yTicks, (std::vector<std::string>{
                        "line 93,456 85,456 pen 000000/1", "line 93,373 85,373 pen 000000/1",
                        "line 93,289 85,289 pen 000000/1", "line 93,206 85,206 pen 000000/1",
                        "line 93,122 85,122 pen 000000/1", "line 93,38 85,38 pen 000000/1"}));
  EXPECT_EQ(ticks[6], "line 93,456 93,464 pen 000000/1");
  EXPECT_EQ(ticks[7], "line 129,456 129,464 pen 000000/1");
  EXPECT_EQ(ticks[16], "line 458,456 458,464 pen 000000/1");

  // y values right-aligned on their baseline; x values only at even ticks.
  EXPECT_EQ(RecordingCanvas::describe(text[3]), "text 86,461 \"0\"");
  EXPECT_EQ(text[3].hAlign, TextHAlign::Right);
  EXPECT_EQ(text[3].vAlign, TextVAlign::Baseline);
  EXPECT_EQ(RecordingCanvas::describe(text[8]), "text 86,43 \"10\"");
  const std::vector<std::string> all = texts(canvas);
  EXPECT_EQ(std::vector<std::string>(all.begin() + 4, all.begin() + 8), (std::vector<std::string>{"2", "4", "6", "8"}));
  EXPECT_EQ(std::vector<std::string>(all.begin() + 9, all.end()),
            (std::vector<std::string>{"0", "20", "40", "60", "80", "100"}));
  EXPECT_EQ(RecordingCanvas::describe(text[9]), "text 94,463 \"0\"");
  EXPECT_EQ(text[9].hAlign, TextHAlign::Centre);
  EXPECT_EQ(RecordingCanvas::describe(text.back()), "text 459,463 \"100\"");

  // The curve starts on the y axis line plus one pixel and ends at the top right.
  const CanvasCall& curve = polylines[1];
  EXPECT_EQ(curve.penColour, CanvasColour::fromColourRef(options.graphValue));
  ASSERT_EQ(curve.points.size(), 11u);
  EXPECT_EQ(curve.points.front().x, 94);
  EXPECT_EQ(curve.points.front().y, 456);
  EXPECT_EQ(curve.points.back().x, 94 + 365);
  EXPECT_EQ(curve.points.back().y, 456 - 418);
}

// A fractional tick position is a bin between two bins, not the first bin.
TEST(GraphDrawing, XTickLabelsByTickCount) {
  struct Case {
    int ticks;
    std::vector<std::string> labels;
  };
  const Case cases[] = {
      {1, {"0", "100"}},
      {2, {"0", "50", "100"}},
      {4, {"0", "50", "100"}},
      {8, {"0", "25", "50", "75", "100"}},
  };
  for (const Case& c : cases) {
    GraphData graph = makeGraph({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 100);
    OptionsGraph options;
    options.showTitle = 0;
    options.showAxisLabels = 0;
    options.tabsY = 0;
    options.tabsX = c.ticks;
    fitRanges(options, graph);
    RecordingCanvas canvas;
    drawGraph(canvas, graph, options, 0, 0, 400, 300);
    EXPECT_EQ(texts(canvas), c.labels) << c.ticks << " ticks";
    EXPECT_EQ(callsOf(canvas, CanvasCall::Line).size(), static_cast<size_t>(c.ticks + 1)) << c.ticks << " ticks";
  }
}

TEST(GraphDrawing, TickValuesUseFourAndThreeSignificantDigits) {
  EXPECT_EQ(formatTickValue(1234.56, 4), "1235");
  EXPECT_EQ(formatTickValue(12345.6, 4), "1.235e+04");
  EXPECT_EQ(formatTickValue(0.000123456, 3), "0.000123");
  EXPECT_EQ(formatTickValue(2.5, 3), "2.5");
}

TEST(GraphDrawing, ZeroTickCountsLeaveTheAxesBare) {
  GraphData graph = makeGraph({1, 2, 3}, 0, 10);
  OptionsGraph options;
  options.tabsX = 0;
  options.tabsY = 0;
  fitRanges(options, graph);
  RecordingCanvas canvas;
  drawGraph(canvas, graph, options, 0, 0, 300, 200);
  EXPECT_TRUE(callsOf(canvas, CanvasCall::Line).empty());
  EXPECT_EQ(texts(canvas), (std::vector<std::string>{"Depth", "Z (nm)", "Count"}));
  EXPECT_EQ(callsOf(canvas, CanvasCall::Rectangle).size(), 3u);  // the bars
}

// Without scales only the curve is drawn, over the whole height and the width less
// 25 pixels, from the area's own corner.
TEST(GraphDrawing, ScalesOffGivesTheCurveTheWholeArea) {
  GraphData graph = makeGraph({0, 5, 10}, 0, 100);
  OptionsGraph options = scalesOff(GraphContinuousLine);
  fitRanges(options, graph);
  RecordingCanvas canvas;
  drawGraph(canvas, graph, options, 10, 20, 425, 300);
  EXPECT_EQ(canvas.describeAll(), (std::vector<std::string>{"polyline 10,320 210,170 410,20 pen ff0000/1"}));
}

TEST(GraphDrawing, BarsAreClippedToThePlot) {
  GraphData graph = makeGraph({1, 2, 4}, 0, 100);
  OptionsGraph options = scalesOff(GraphBar);
  options.graphValue = 0x123456;
  fitRanges(options, graph);
  RecordingCanvas canvas;
  drawGraph(canvas, graph, options, 0, 0, 125, 500);
  // Bars 100/3 wide, centred on 0, 50 and 100; rows up to the baseline included.
  EXPECT_EQ(canvas.describeAll(), (std::vector<std::string>{"rect 0,501 16,501 pen 000000/1 brush 563412",
                                                            "rect 33,334 66,501 pen 000000/1 brush 563412",
                                                            "rect 83,1 100,501 pen 000000/1 brush 563412"}));
  EXPECT_EQ(options.graphType, GraphBar);
}

// Too dense for bars, the curve is drawn as vertical lines, one a pixel column (the
// tallest of the bins there: 500 bins over 401 columns); the style stays the user's,
// so a later graph with room for its bars draws bars.
TEST(GraphDrawing, DenseBarsAreDrawnAsVerticalLinesAndTheStyleStaysBar) {
  std::vector<double> values(500, 1.0);
  values[0] = 0.0;
  GraphData graph = makeGraph(values, 0, 499);
  OptionsGraph options = scalesOff(GraphBar);
  fitRanges(options, graph);
  RecordingCanvas canvas;
  drawGraph(canvas, graph, options, 0, 0, 425, 300);
  EXPECT_EQ(options.graphType, GraphBar);
  const std::vector<CanvasCall> lines = callsOf(canvas, CanvasCall::Line);
  ASSERT_EQ(lines.size(), 401u);
  EXPECT_TRUE(callsOf(canvas, CanvasCall::Rectangle).empty());
  EXPECT_EQ(RecordingCanvas::describe(lines[0]), "line 0,300 0,0 pen ff0000/1");  // bin 1 covers bin 0
  EXPECT_EQ(RecordingCanvas::describe(lines[400]), "line 400,300 400,0 pen ff0000/1");

  GraphData sparse = makeGraph({1, 2, 4}, 0, 100);
  fitRanges(options, sparse);
  RecordingCanvas later;
  drawGraph(later, sparse, options, 0, 0, 425, 300);
  EXPECT_EQ(callsOf(later, CanvasCall::Rectangle).size(), 3u);
  EXPECT_TRUE(callsOf(later, CanvasCall::Line).empty());
}

// A curve of far more bins than pixel columns (100 000 over 401) draws what a call per
// bin would, in a few calls a column: the tallest line of each column, each pixel once,
// and a line through at most four vertices a column, entering and leaving each column
// where the bins do and reaching their extremes there.
TEST(GraphDrawing, DenseCurvesDrawEachPixelColumnOnce) {
  std::vector<double> values(100000);
  for (size_t i = 0; i < values.size(); ++i) values[i] = 0.5 + 0.5 * std::sin(i * 0.001) * std::cos(i * 0.37);
  values[0] = 0.0;  // on the baseline, where the line's first vertex rounds as the others do
  GraphData graph = makeGraph(values, 0, 1000);
  OptionsGraph options = scalesOff(GraphVerticalLines);
  fitRanges(options, graph);
  // The pixel of each bin, as a call per bin draws it: no scales, a plot of 400 by 300
  // from (0, 300) up; the columns in order, each with its bins' rows in order.
  std::vector<std::pair<int, std::vector<int>>> columns;
  for (unsigned i = 0; i < graph.size(); ++i) {
    const int x = static_cast<int>(graph.getDisplayValue(i, options.userMinimumX, options.userMaximumX, 400));
    const double v = (values[i] - options.userMinimumY) * 300 / (options.userMaximumY - options.userMinimumY);
    const int y = 300 - static_cast<int>(std::clamp(v, 0.0, 300.0));
    if (columns.empty() || columns.back().first != x) columns.push_back({x, {}});
    columns.back().second.push_back(y);
  }
  ASSERT_EQ(columns.size(), 401u);

  RecordingCanvas vertical;
  drawGraph(vertical, graph, options, 0, 0, 425, 300);
  const std::vector<CanvasCall> lines = callsOf(vertical, CanvasCall::Line);
  ASSERT_EQ(lines.size(), columns.size());
  for (size_t c = 0; c < columns.size(); ++c) {
    const auto& [x, rows] = columns[c];
    EXPECT_EQ(RecordingCanvas::describe(lines[c]), "line " + std::to_string(x) + ",300 " + std::to_string(x) + "," +
                                                       std::to_string(*std::min_element(rows.begin(), rows.end())) +
                                                       " pen ff0000/1");
  }

  options.graphType = GraphPoints;
  RecordingCanvas points;
  drawGraph(points, graph, options, 0, 0, 425, 300);
  std::set<std::pair<int, int>> expected, drawn;
  for (const auto& [x, rows] : columns)
    for (int y : rows) expected.insert({x, y});
  const std::vector<CanvasCall> pixels = callsOf(points, CanvasCall::Pixel);
  for (const CanvasCall& pixel : pixels) drawn.insert({pixel.points[0].x, pixel.points[0].y});
  EXPECT_EQ(drawn, expected);
  EXPECT_EQ(pixels.size(), expected.size());

  options.graphType = GraphContinuousLine;
  RecordingCanvas line;
  drawGraph(line, graph, options, 0, 0, 425, 300);
  const std::vector<CanvasCall> polylines = callsOf(line, CanvasCall::Polyline);
  ASSERT_EQ(polylines.size(), 1u);
  const std::vector<PixelPoint>& vertices = polylines[0].points;
  size_t next = 0;
  for (const auto& [x, rows] : columns) {
    std::vector<int> here;
    for (; next < vertices.size() && vertices[next].x == x; ++next) here.push_back(vertices[next].y);
    ASSERT_FALSE(here.empty()) << x;
    EXPECT_LE(here.size(), 4u) << x;
    EXPECT_EQ(here.front(), rows.front()) << x;
    EXPECT_EQ(here.back(), rows.back()) << x;
    EXPECT_EQ(*std::min_element(here.begin(), here.end()), *std::min_element(rows.begin(), rows.end())) << x;
    EXPECT_EQ(*std::max_element(here.begin(), here.end()), *std::max_element(rows.begin(), rows.end())) << x;
  }
  EXPECT_EQ(next, vertices.size());
}

// Values outside the y range stay inside the plot; a zero y range puts every point
// on the baseline.
TEST(GraphDrawing, ValuesAreClampedToThePlotHeight) {
  struct Case {
    double yMin, yMax;
    std::vector<std::string> pixels;
  };
  const Case cases[] = {
      {1, 3, {"pixel 0,500 ff0000", "pixel 50,250 ff0000", "pixel 100,0 ff0000"}},
      {2, 2, {"pixel 0,500 ff0000", "pixel 50,500 ff0000", "pixel 100,500 ff0000"}},
  };
  for (const Case& c : cases) {
    GraphData graph = makeGraph({0, 2, 5}, 0, 100);
    OptionsGraph options = scalesOff(GraphPoints);
    fitRanges(options, graph);
    options.userMinimumY = c.yMin;
    options.userMaximumY = c.yMax;
    RecordingCanvas canvas;
    drawGraph(canvas, graph, options, 0, 0, 125, 500);
    EXPECT_EQ(canvas.describeAll(), c.pixels) << c.yMin << " to " << c.yMax;
  }
}

// Bins outside the data are drawn at zero height on the left edge.
TEST(GraphDrawing, BinsBeyondTheDataLieOnTheBaseline) {
  GraphData graph = makeGraph({3, 3}, 0, 100);
  OptionsGraph options = scalesOff(GraphVerticalLines);
  fitRanges(options, graph);
  options.userMinimumY = 0;
  options.userLastBin = 2;
  RecordingCanvas canvas;
  drawGraph(canvas, graph, options, 0, 0, 125, 500);
  EXPECT_EQ(canvas.describeAll(),
            (std::vector<std::string>{"line 0,500 0,0 pen ff0000/1", "line 100,500 100,0 pen ff0000/1",
                                      "line 0,500 0,500 pen ff0000/1"}));
}

TEST(GraphDrawing, EmptyDataDrawsOnlyTheFrame) {
  GraphData graph = makeGraph({}, 0, 100);
  OptionsGraph options;
  options.userFirstBin = 0;
  options.userLastBin = -1;
  RecordingCanvas canvas;
  drawGraph(canvas, graph, options, 0, 0, 400, 300);
  EXPECT_EQ(callsOf(canvas, CanvasCall::Polyline).size(), 1u);  // the axes
  EXPECT_TRUE(callsOf(canvas, CanvasCall::Rectangle).empty());
  EXPECT_TRUE(callsOf(canvas, CanvasCall::Pixel).empty());
  const std::vector<std::string> all = texts(canvas);
  EXPECT_EQ(std::vector<std::string>(all.begin(), all.begin() + 3),
            (std::vector<std::string>{"Depth", "Z (nm)", "Count"}));
}

// One bin has an empty x range: it is drawn in the middle of the plot with a mark, in
// every style, never as an infinite bar or at a position out of the plot.
TEST(GraphDrawing, SingleBinIsMarkedInTheMiddle) {
  for (int type : {GraphBar, GraphContinuousLine, GraphVerticalLines, GraphPoints}) {
    GraphData graph = makeGraph({4}, 0, 100);
    OptionsGraph options = scalesOff(type);
    fitRanges(options, graph);
    options.userMinimumY = 0;
    RecordingCanvas canvas;
    drawGraph(canvas, graph, options, 0, 0, 125, 500);
    const std::vector<CanvasCall> marks = callsOf(canvas, CanvasCall::Rectangle);
    ASSERT_EQ(marks.size(), 1u) << type;
    EXPECT_NEAR((marks[0].points[0].x + marks[0].points[1].x) / 2, 50, 1) << type;
    EXPECT_GE(marks[0].points[0].y, 0) << type;
    EXPECT_LE(marks[0].points[1].y, 501) << type;
    EXPECT_EQ(options.graphType, type) << "a single bar is not too dense";
  }
}

// Equal limits become a range the value sits half-way up; 0 gets 0 to 1.
TEST(GraphDrawing, EmptyRangesAreWidened) {
  struct Case {
    double minimum, maximum, wantMinimum, wantMaximum;
  };
  const Case cases[] = {{5, 5, 0, 10}, {0, 0, 0, 1}, {-2, -2, -4, 0}, {1, 3, 1, 3}};
  for (const Case& c : cases) {
    double minimum = c.minimum, maximum = c.maximum;
    widenEmptyRange(minimum, maximum);
    EXPECT_EQ(minimum, c.wantMinimum) << c.minimum;
    EXPECT_EQ(maximum, c.wantMaximum) << c.maximum;
  }
}

// Small plots keep legible text; long tick values push the plot right rather than
// running into the axis title; the titles a caller gives replace the data's.
TEST(GraphDrawing, TextsStayLegibleAndApart) {
  GraphData graph = makeGraph({0.000122, 0.002441, 0.001}, 0, 100);
  OptionsGraph options;
  options.graphType = GraphContinuousLine;
  fitRanges(options, graph);
  GraphLook look;
  look.xTitle = "Distance";
  look.yTitle = "Signal";
  RecordingCanvas canvas;
  drawGraph(canvas, graph, options, 0, 0, 300, 200, look);
  const std::vector<CanvasCall> text = callsOf(canvas, CanvasCall::Text);
  ASSERT_GE(text.size(), 9u);
  EXPECT_EQ(text[1].text, "Distance");
  EXPECT_EQ(text[2].text, "Signal");
  for (const CanvasCall& call : text) EXPECT_GE(call.font.pixelHeight, kLegibleGraphFontHeight) << call.text;
  // The turned y title occupies x 10 to 10 + its height; every y tick value (right-
  // aligned) starts after it.
  const int titleRight = 10 + text[2].font.pixelHeight;
  for (std::size_t i = 3; i < 9; ++i) {
    const int width = static_cast<int>(text[i].text.size()) * text[i].font.pixelHeight * 3 / 5;
    EXPECT_GT(text[i].points[0].x - width, titleRight) << text[i].text;
  }
}

// In a narrow plot the x values that would run into each other are left out; the
// first one stays.
TEST(GraphDrawing, XTickValuesNeverOverlap) {
  GraphData graph = makeGraph({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 0, 2010);
  OptionsGraph options;
  options.graphType = GraphContinuousLine;
  fitRanges(options, graph);
  for (int width : {500, 220}) {
    RecordingCanvas canvas;
    drawGraph(canvas, graph, options, 0, 0, width, 300);
    std::vector<CanvasCall> xValues;
    for (const CanvasCall& call : callsOf(canvas, CanvasCall::Text))
      if (call.hAlign == TextHAlign::Centre && call.points[0].y > 200) xValues.push_back(call);
    // The axis title first, then the values: all six even ticks in the wide plot.
    ASSERT_GE(xValues.size(), 3u) << width;
    EXPECT_EQ(xValues[0].text, "Z (nm)");
    EXPECT_EQ(xValues[1].text, "0");
    EXPECT_EQ(xValues.size() == 7, width == 500) << width;
    for (std::size_t i = 2; i < xValues.size(); ++i) {
      const int halfBefore = static_cast<int>(xValues[i - 1].text.size()) * xValues[i - 1].font.pixelHeight * 3 / 10;
      const int half = static_cast<int>(xValues[i].text.size()) * xValues[i].font.pixelHeight * 3 / 10;
      EXPECT_GT(xValues[i].points[0].x - half, xValues[i - 1].points[0].x + halfBefore) << width;
    }
  }
}
