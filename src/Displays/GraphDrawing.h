#pragma once
// The plot of one result curve into a 2-D canvas: title, axis labels, axes with
// their tick values, then the curve in the options' style. All arithmetic is in
// integer pixels so that a graph draws the same on every canvas.

#include "Displays/Canvas2D.h"

class GraphData;
class OptionsGraph;

// Draws data in the rectangle (x0, y0, w, h) with the ranges and style of options.
// A bar plot too dense to show its bars turns options into a vertical-line plot,
// and stays so. The data's statistics are computed when not valid.
void drawGraph(Canvas2D& canvas, GraphData& data, OptionsGraph& options, int x0, int y0, int w, int h);

// The tick value texts: a stream's general notation with the given precision.
std::string formatTickValue(double value, int precision);
