#include "Displays/GraphDrawing.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <vector>

#include "Options/OptionsGraph.h"
#include "Results/GraphData.h"

namespace {
CanvasFont boldFont(int pixelHeight, int escapement = 0) {
  CanvasFont font;
  font.face = "Arial";
  font.pixelHeight = pixelHeight;
  font.weight = FontWeightBold;
  font.escapement = escapement;
  return font;
}

// Where the frame leaves the curve: the left end of the baseline and its extent.
struct PlotArea {
  int x0;
  int yb;
  int width;
  int height;
};

// The y tick values, bottom to top.
std::vector<std::string> yTickTexts(const OptionsGraph& options) {
  std::vector<std::string> texts;
  const int n = options.tabsY;
  for (int k = 0; k <= n && n > 0; ++k)
    texts.push_back(formatTickValue(options.userMinimumY + k * (options.userMaximumY - options.userMinimumY) / n, 4));
  return texts;
}

// A plot of one bin over no x range: drawn in the middle, with one tick under it.
bool singleBinPlot(const OptionsGraph& options) {
  return options.userFirstBin == options.userLastBin && options.userMinimumX == options.userMaximumX;
}

// The value under x tick k of m. Bins at explicit positions (the distances of a scan's
// points) need not lie evenly: the tick gives the axis's own value there, as the curve
// is laid out on it. An even axis gives the position of the bin that falls there.
double xTickValue(const GraphData& data, const OptionsGraph& options, int k, int m) {
  if (data.explicitPositions())
    return options.userMinimumX + k * (options.userMaximumX - options.userMinimumX) / m;
  return data.getBinPosition(static_cast<double>(k) / m * (options.userLastBin - options.userFirstBin) +
                             options.userFirstBin);
}

PlotArea drawFrame(Canvas2D& canvas, const GraphData& data, const OptionsGraph& options, int x0, int y0, int w,
                   int h, int fh, const GraphLook& look) {
  int pw = w - 25;
  if (!options.showScales) return {x0, y0 + h, pw, h};

  canvas.setTextColour(kCanvasBlack);
  if (options.showTitle) {
    const int titleHeight = fh + fh / 4;
    canvas.setFont(boldFont(titleHeight));
    canvas.setTextAlign(TextHAlign::Centre, TextVAlign::Top);
    canvas.drawText({x0 + pw / 2, y0}, data.title());
    y0 += titleHeight;
    h -= titleHeight;
  }
  if (options.showAxisLabels) {
    canvas.setFont(boldFont(fh));
    canvas.setTextAlign(TextHAlign::Centre, TextVAlign::Top);
    const std::string& xTitle = look.xTitle.empty() ? data.xLabel() : look.xTitle;
    // A font taller than its nominal height would reach into what lies below.
    const int xTitleTop = std::min(y0 + h - fh - 2, y0 + h - canvas.textExtent(xTitle).height - 1);
    canvas.drawText({x0 + pw / 2, xTitleTop}, xTitle);
    // Turned upwards: the alignment applies to the turned text, so its top edge
    // lies on x0 + 10 and it is centred on the middle of the height.
    canvas.setFont(boldFont(fh, 900));
    canvas.drawText({x0 + 10, y0 + h / 2}, look.yTitle.empty() ? data.yLabel() : look.yTitle);
    x0 += 3 * fh + 2;
    y0 += 20;
    pw = w - 3 * fh - 43;
    h -= fh + 22;
  }
  const std::vector<std::string> yTicks = options.showTabs ? yTickTexts(options) : std::vector<std::string>();
  int tabsRoom = static_cast<int>(3.5 * fh);
  if (options.showTabs) {
    // Long tick values keep clear of the axis title on their left.
    canvas.setFont(boldFont(fh));
    for (const std::string& text : yTicks) tabsRoom = std::max(tabsRoom, canvas.textExtent(text).width + 10);
    x0 += tabsRoom;
    pw -= tabsRoom;
    h -= 2 * fh;
  }

  canvas.setPen(kCanvasBlack, 1);
  canvas.drawPolyline({{x0, y0}, {x0, y0 + h}, {x0 + pw, y0 + h}});
  const int yb = y0 + h;
  pw -= 1;
  h -= 1;

  // A tick count of 0 leaves that axis bare rather than dividing by it.
  if (!yTicks.empty()) {
    const int n = options.tabsY;
    canvas.setFont(boldFont(fh));
    canvas.setTextAlign(TextHAlign::Right, TextVAlign::Baseline);
    for (int k = 0; k <= n; ++k) {
      const int y = yb - k * h / n;
      canvas.drawLine({x0, y}, {x0 - 8, y});
      canvas.drawText({x0 - 7, y + 5}, yTicks[k]);
    }
  }
  if (options.showTabs && options.tabsX > 0 && singleBinPlot(options)) {
    // One bin has no x range to divide: one tick under it, in the middle.
    canvas.setFont(boldFont(fh));
    canvas.setTextAlign(TextHAlign::Centre, TextVAlign::Top);
    const int x = x0 + 1 + pw / 2;
    canvas.drawLine({x, yb}, {x, yb + 8});
    canvas.drawText({x + 1, yb + 7}, formatTickValue(data.getBinPosition(options.userFirstBin), 3));
  } else if (options.showTabs && options.tabsX > 0) {
    const int m = options.tabsX;
    canvas.setFont(boldFont(fh));
    canvas.setTextAlign(TextHAlign::Centre, TextVAlign::Top);
    // In a narrow plot a value that would run into the one before it is left out.
    int lastRight = x0 - (1 << 20);
    for (int k = 0; k <= m; ++k) {
      const int x = x0 + k * pw / m;
      canvas.drawLine({x, yb}, {x, yb + 8});
      if (k % 2 == 0 || m <= 2) {
        const std::string text = formatTickValue(xTickValue(data, options, k, m), 3);
        const int half = canvas.textExtent(text).width / 2;
        if (x + 1 - half <= lastRight + 4) continue;
        canvas.drawText({x + 1, yb + 7}, text);
        lastRight = x + 1 + half;
      }
    }
  }
  return {x0 + 1, yb, pw, h};
}

// A lone value has no neighbours to draw a line to: its bar or line, and a square
// mark over it in every style.
void drawSingleBin(Canvas2D& canvas, const OptionsGraph& options, CanvasColour colour, PixelPoint at, int top,
                   int yb, int half) {
  canvas.setPen(kCanvasBlack, 1);
  canvas.setBrush(colour);
  if (options.graphType == GraphBar) canvas.drawRectangle({at.x - half, at.y + 1, at.x + half + 1, yb + 1});
  if (options.graphType == GraphVerticalLines) {
    canvas.setPen(colour, 1);
    canvas.drawLine({at.x, yb}, at);
    canvas.setPen(kCanvasBlack, 1);
  }
  // The mark stays inside the plot, a value at its top or bottom included.
  const int y = std::clamp(at.y, top + 3, std::max(top + 3, yb - 3));
  if (options.graphType != GraphBar) canvas.drawRectangle({at.x - 3, y - 3, at.x + 4, y + 4});
}

// The vertices of a line drawing the same pixels with at most four in a pixel column:
// the line's run through a column covers the stretch between its highest and lowest
// vertex there, and enters and leaves it at its first and last.
std::vector<PixelPoint> thinnedToColumns(const std::vector<PixelPoint>& line) {
  std::vector<PixelPoint> kept;
  for (size_t start = 0; start < line.size();) {
    size_t end = start, highest = start, lowest = start;
    while (end + 1 < line.size() && line[end + 1].x == line[start].x) {
      ++end;
      if (line[end].y < line[highest].y) highest = end;
      if (line[end].y > line[lowest].y) lowest = end;
    }
    size_t previous = start;
    kept.push_back(line[start]);
    for (size_t index : {std::min(highest, lowest), std::max(highest, lowest), end}) {
      if (index == previous) continue;
      kept.push_back(line[index]);
      previous = index;
    }
    start = end + 1;
  }
  return kept;
}

void drawCurve(Canvas2D& canvas, GraphData& data, const OptionsGraph& options, const PlotArea& area) {
  if (!data.statisticsValid) data.computeStatistics();
  const int n = static_cast<int>(data.size());
  const int first = options.userFirstBin;
  const int last = options.userLastBin;
  const double yRange = options.userMaximumY - options.userMinimumY;
  const double sy = yRange != 0 ? area.height / yRange : 0.0;
  // An empty x range or a zero bin width would give an infinite bar.
  const double binsShown = (options.userMaximumX - options.userMinimumX) / data.binWidth;
  const double half = (binsShown != 0 && std::isfinite(binsShown)) ? area.width / binsShown * 0.5 : 0.0;

  // Bars too dense to show are drawn as vertical lines this time only: the style is
  // the user's, shared by every later graph. A single bar is never too dense.
  int graphType = options.graphType;
  if (graphType == GraphBar && first != last && last - first != 1 && area.width / (last - first - 1) < 2)
    graphType = GraphVerticalLines;

  const CanvasColour colour = CanvasColour::fromColourRef(static_cast<uint32_t>(options.graphValue));
  const int x0 = area.x0;
  const int yb = area.yb;
  auto valueAt = [&](int i) {
    double v = (i >= 0 && i < n) ? (data.at(static_cast<unsigned>(i)) - options.userMinimumY) * sy : 0.0;
    if (v > area.height) v = area.height;
    if (v < 0) v = 0;
    return v;
  };
  // An empty x range (a single bin, or equal user limits) has no scale: such bins
  // go to the left edge.
  auto offsetOf = [&](int i) {
    const double px = data.getDisplayValue(i, options.userMinimumX, options.userMaximumX, area.width);
    return std::isfinite(px) ? px : 0.0;
  };

  if (first == last) {
    const int x = singleBinPlot(options) ? x0 + area.width / 2 : x0 + static_cast<int>(offsetOf(first));
    drawSingleBin(canvas, options, colour, {x, yb - static_cast<int>(valueAt(first))}, yb - area.height, yb,
                  std::max(3, area.width / 40));
    return;
  }
  switch (graphType) {
    case GraphContinuousLine: {
      canvas.setPen(colour, 1);
      // The line breaks where the data lack values, so that no stretch of it stands
      // for what was not computed. A point alone between two breaks is drawn as the
      // top of its bar, half a bin to each side (a pixel at least), clipped to the plot
      // as bars are: two such tops never meet over the points between them.
      auto drawPart = [&](const std::vector<PixelPoint>& part) {
        if (part.size() > 1) {
          canvas.drawPolyline(thinnedToColumns(part));
          return;
        }
        const int reach = std::max(1, static_cast<int>(half));
        canvas.drawLine({std::max(x0, part[0].x - reach), part[0].y},
                        {std::min(x0 + area.width, part[0].x + reach), part[0].y});
      };
      // A curve whose first bin lies inside the axis (a scan whose first points hold no
      // result) starts there; one that begins before the axis starts at its edge.
      std::vector<PixelPoint> line{
          {x0 + std::max(0, static_cast<int>(offsetOf(first))), static_cast<int>(yb - valueAt(first))}};
      for (int i = first + 1; i <= last; ++i) {
        const PixelPoint at{x0 + static_cast<int>(offsetOf(i)), yb - static_cast<int>(valueAt(i))};
        if (i > 0 && i < n && data.gapBefore(static_cast<unsigned>(i))) {
          drawPart(line);
          line.clear();
        }
        line.push_back(at);
      }
      drawPart(line);
      break;
    }
    case GraphBar:
      canvas.setPen(kCanvasBlack, 1);
      canvas.setBrush(colour);
      for (int i = first; i <= last; ++i) {
        const double px = offsetOf(i);
        double left = x0 + px - half;
        double right = x0 + px + half;
        if (left < x0) left = x0;
        if (right > x0 + area.width) right = x0 + area.width;
        canvas.drawRectangle({static_cast<int>(left), static_cast<int>(yb - valueAt(i) + 1), static_cast<int>(right),
                              yb + 1});
      }
      break;
    case GraphVerticalLines: {
      canvas.setPen(colour, 1);
      // Lines in one pixel column all rise from the baseline: the tallest covers the
      // others, so a curve of many more bins than pixels draws one line a column.
      int column = 0, top = 0;
      bool pending = false;
      for (int i = first; i <= last; ++i) {
        const int x = x0 + static_cast<int>(offsetOf(i));
        const int y = yb - static_cast<int>(valueAt(i));
        if (pending && x == column) {
          top = std::min(top, y);
          continue;
        }
        if (pending) canvas.drawLine({column, yb}, {column, top});
        column = x;
        top = y;
        pending = true;
      }
      if (pending) canvas.drawLine({column, yb}, {column, top});
      break;
    }
    case GraphPoints: {
      // Each pixel once, however many bins fall on it.
      std::vector<bool> taken(static_cast<size_t>(std::max(area.height, 0)) + 1);
      int column = 0;
      bool started = false;
      for (int i = first; i <= last; ++i) {
        const int x = x0 + static_cast<int>(offsetOf(i));
        const int up = static_cast<int>(valueAt(i));
        if (!started || x != column) std::fill(taken.begin(), taken.end(), false);
        started = true;
        column = x;
        if (taken[static_cast<size_t>(up)]) continue;
        taken[static_cast<size_t>(up)] = true;
        canvas.setPixel({x, yb - up}, colour);
      }
      break;
    }
    default:
      break;
  }
}
}  // namespace

std::string formatTickValue(double value, int precision) {
  std::ostringstream out;
  out.precision(precision);
  out << value;
  return out.str();
}

int graphFontHeight(int h) { return std::max(h * 14 / 500, kLegibleGraphFontHeight); }

void widenEmptyRange(double& minimum, double& maximum) {
  if (minimum != maximum) return;
  if (minimum == 0) {
    maximum = 1;
  } else if (minimum > 0) {
    minimum = 0;
    maximum *= 2;
  } else {
    minimum *= 2;
    maximum = 0;
  }
}

void drawGraph(Canvas2D& canvas, GraphData& data, const OptionsGraph& options, int x0, int y0, int w, int h,
               const GraphLook& look) {
  const int fh = look.fontHeight > 0 ? look.fontHeight : graphFontHeight(h);
  canvas.setFont(boldFont(fh));
  const PlotArea area = drawFrame(canvas, data, options, x0, y0, w, h, fh, look);
  if (data.size() >= 1) drawCurve(canvas, data, options, area);
}
