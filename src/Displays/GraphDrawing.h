#pragma once
// The plot of one result curve into a 2-D canvas: title, axis labels, axes with
// their tick values, then the curve in the options' style. All arithmetic is in
// integer pixels so that a graph draws the same on every canvas.

#include <string>

#include "Displays/Canvas2D.h"

class GraphData;
class OptionsGraph;

// Below this character height the plot's texts cannot be read on screen.
constexpr int kLegibleGraphFontHeight = 11;

// What a caller sets beyond the options: axis titles when the data's own do not say
// what is shown, and the text height when the plot is a cell of a grid.
struct GraphLook {
  std::string xTitle;  // empty: the data's
  std::string yTitle;  // empty: the data's
  int fontHeight = 0;  // 0: from the plot's height, never below legible
};

// Draws data in the rectangle (x0, y0, w, h) with the ranges and style of options.
// A bar plot too dense to show its bars is drawn as vertical lines; options are
// left as they are. The data's statistics are computed when not valid. A single plotted
// bin is drawn in the middle of the plot with a mark, so that it shows in every style.
void drawGraph(Canvas2D& canvas, GraphData& data, const OptionsGraph& options, int x0, int y0, int w, int h,
               const GraphLook& look = {});

// The text height of a plot h pixels high.
int graphFontHeight(int h);

// The tick value texts: a stream's general notation with the given precision.
std::string formatTickValue(double value, int precision);

// A range with room in it: equal limits (a flat curve, a single value) become a
// range that holds the value half-way up, or 0 to 1 for 0.
void widenEmptyRange(double& minimum, double& maximum);
