#pragma once
// Text labels of the 3-D scenes laid out on the screen rather than in the scene: each
// label is written upright and left to right at a size fixed in pixels, just past the
// end of the line it names, and is left out where it would cover a label placed
// before it. The OpenGL layer draws what this decides.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Displays/CameraSteps.h"
#include "Displays/Canvas2D.h"
#include "Displays/TrajectoryScene.h"

// The em of scene text in pixels for a view height: a small share of the height,
// never so small it cannot be read nor so large it crowds the view.
double labelEmPixels(int viewHeight);

// A label to place: its text, the scene point it names and the scene point of the
// line's end it stands beside (the label goes past it, away from the anchor).
struct LabelRequest {
  Point3 anchor{};
  Point3 lineEnd{};
  std::string text;
};

// Pixels from the bottom-left corner of the view, as GL's window coordinates.
struct LabelBox {
  double left = 0, bottom = 0, right = 0, top = 0;
  bool overlaps(const LabelBox& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
};

// A placed label: its text starts at (x, baseline) and is em pixels to the em.
struct PlacedLabel {
  double x = 0, baseline = 0, em = 0;
  LabelBox box;
  std::string text;
};

// Where each label goes for the given matrices (column-major, as GL holds them) and view;
// textWidth gives a text's width in em. Labels whose anchor lies behind the eye or
// outside the view, and labels that would cover one placed before or a box kept clear
// (a legend), are left out.
std::vector<PlacedLabel> layOutLabels(const std::vector<LabelRequest>& requests, const Matrix4& projection,
                                      const Matrix4& modelView, int width, int height,
                                      const std::function<double(const std::string&)>& textWidth,
                                      const std::vector<LabelBox>& keepClear = {});

// The legend beside a colour bar at the right of a view, in the legend projection (a 45
// degree perspective at depth 20, bar from -6 to 6 high): the bar's centre and the
// text's scale, so that the labels are as large as the scene's and, written after the
// bar, stay inside the view. A window lying over the view's top above the legend (the
// display toolbox docked in its corner) leaves the legend shorter, below it: the bar
// then runs from barY - 6 barScale to barY + 6 barScale.
struct LegendLayout {
  double barX = 5.75;
  double textScale = 1.0;
  // Where the labels start, right of the bar's centre.
  double textX = 0.4;
  double barY = 0.0;
  double barScale = 1.0;
  // Where a height y of the full bar (-6 to 6) lies.
  double at(double y) const { return barY + y * barScale; }
};
LegendLayout legendLayout(int width, int height, double barHalfWidth, double widestTextEm,
                          const std::optional<LabelBox>& covered = std::nullopt);
// The pixels such a legend covers, bar and labels.
LabelBox legendBox(int width, int height, double barHalfWidth, double widestTextEm,
                   const std::optional<LabelBox>& covered = std::nullopt);
// A part of the view given from its top-left corner, in the window coordinates above;
// nothing for an empty one.
std::optional<LabelBox> windowBox(const PixelRect& fromTop, int height);
