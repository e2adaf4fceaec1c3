#include "Displays/GraphDrawing.h"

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

PlotArea drawFrame(Canvas2D& canvas, const GraphData& data, const OptionsGraph& options, int x0, int y0, int w,
                   int h, int fh) {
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
    canvas.drawText({x0 + pw / 2, y0 + h - fh - 2}, data.xLabel());
    // Turned upwards: the alignment applies to the turned text, so its top edge
    // lies on x0 + 10 and it is centred on the middle of the height.
    canvas.setFont(boldFont(fh, 900));
    canvas.drawText({x0 + 10, y0 + h / 2}, data.yLabel());
    x0 += 3 * fh + 2;
    y0 += 20;
    pw = w - 3 * fh - 43;
    h -= fh + 22;
  }
  const int tabsRoom = static_cast<int>(3.5 * fh);
  if (options.showTabs) {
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
  if (options.showTabs && options.tabsY > 0) {
    const int n = options.tabsY;
    canvas.setFont(boldFont(fh));
    canvas.setTextAlign(TextHAlign::Right, TextVAlign::Baseline);
    for (int k = 0; k <= n; ++k) {
      const int y = yb - k * h / n;
      canvas.drawLine({x0, y}, {x0 - 8, y});
      const double value = options.userMinimumY + k * (options.userMaximumY - options.userMinimumY) / n;
      canvas.drawText({x0 - 7, y + 5}, formatTickValue(value, 4));
    }
  }
  if (options.showTabs && options.tabsX > 0) {
    const int m = options.tabsX;
    canvas.setFont(boldFont(fh));
    canvas.setTextAlign(TextHAlign::Centre, TextVAlign::Top);
    for (int k = 0; k <= m; ++k) {
      const int x = x0 + k * pw / m;
      canvas.drawLine({x, yb}, {x, yb + 8});
      if (k % 2 == 0 || m <= 2) {
        const double bin = static_cast<double>(k) / m * (options.userLastBin - options.userFirstBin) +
                           options.userFirstBin;
        canvas.drawText({x + 1, yb + 7}, formatTickValue(data.getBinPosition(bin), 3));
      }
    }
  }
  return {x0 + 1, yb, pw, h};
}

void drawCurve(Canvas2D& canvas, GraphData& data, OptionsGraph& options, const PlotArea& area) {
  if (!data.statisticsValid) data.computeStatistics();
  const int n = static_cast<int>(data.size());
  const int first = options.userFirstBin;
  const int last = options.userLastBin;
  const double yRange = options.userMaximumY - options.userMinimumY;
  const double sy = yRange != 0 ? area.height / yRange : 0.0;
  // An empty x range or a zero bin width would give an infinite bar.
  const double binsShown = (options.userMaximumX - options.userMinimumX) / data.binWidth;
  const double half = (binsShown != 0 && std::isfinite(binsShown)) ? area.width / binsShown * 0.5 : 0.0;

  if (options.graphType == GraphBar && last - first != 1 && area.width / (last - first - 1) < 2)
    options.graphType = GraphVerticalLines;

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

  switch (options.graphType) {
    case GraphContinuousLine: {
      canvas.setPen(colour, 1);
      std::vector<PixelPoint> line{{x0, static_cast<int>(yb - valueAt(first))}};
      for (int i = first + 1; i <= last; ++i)
        line.push_back({x0 + static_cast<int>(offsetOf(i)), yb - static_cast<int>(valueAt(i))});
      canvas.drawPolyline(line);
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
    case GraphVerticalLines:
      canvas.setPen(colour, 1);
      for (int i = first; i <= last; ++i) {
        const int x = x0 + static_cast<int>(offsetOf(i));
        canvas.drawLine({x, yb}, {x, yb - static_cast<int>(valueAt(i))});
      }
      break;
    case GraphPoints:
      for (int i = first; i <= last; ++i)
        canvas.setPixel({x0 + static_cast<int>(offsetOf(i)), yb - static_cast<int>(valueAt(i))}, colour);
      break;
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

void drawGraph(Canvas2D& canvas, GraphData& data, OptionsGraph& options, int x0, int y0, int w, int h) {
  const int fh = h * 14 / 500;
  canvas.setFont(boldFont(fh));
  const PlotArea area = drawFrame(canvas, data, options, x0, y0, w, h, fh);
  if (data.size() >= 1) drawCurve(canvas, data, options, area);
}
