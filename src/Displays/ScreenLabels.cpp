#include "Displays/ScreenLabels.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "Base/Constants.h"

namespace {

// Of an em: the height of digits and capitals above the baseline, the depth of
// descenders below it, the gap kept between a label and its line's end.
constexpr double kAscent = 0.75;
constexpr double kDescent = 0.22;
constexpr double kGap = 0.3;
// Pixels kept clear around each label.
constexpr double kPadding = 2.0;

struct WindowPoint {
  double x = 0, y = 0;
};

// The point in window pixels, nothing when it lies behind the eye.
std::optional<WindowPoint> project(const Matrix4& m, const Point3& p, int width, int height) {
  double clip[4];
  for (int row = 0; row < 4; ++row) clip[row] = m[row] * p[0] + m[4 + row] * p[1] + m[8 + row] * p[2] + m[12 + row];
  if (!(clip[3] > 0.0)) return std::nullopt;
  return WindowPoint{(clip[0] / clip[3] + 1) / 2 * width, (clip[1] / clip[3] + 1) / 2 * height};
}

LabelBox boxAround(double cx, double cy, double halfWidth, double halfHeight) {
  return {cx - halfWidth, cy - halfHeight, cx + halfWidth, cy + halfHeight};
}

// Moved the least so that it lies inside the view (it may still stick out when larger).
LabelBox keptInside(LabelBox b, int width, int height) {
  const double dx = b.left < 0 ? -b.left : b.right > width ? width - b.right : 0.0;
  const double dy = b.bottom < 0 ? -b.bottom : b.top > height ? height - b.top : 0.0;
  return {b.left + dx, b.bottom + dy, b.right + dx, b.top + dy};
}

}  // namespace

double labelEmPixels(int viewHeight) { return std::clamp(0.032 * std::max(viewHeight, 1), 11.0, 20.0); }

std::vector<PlacedLabel> layOutLabels(const std::vector<LabelRequest>& requests, const Matrix4& projection,
                                      const Matrix4& modelView, int width, int height,
                                      const std::function<double(const std::string&)>& textWidth,
                                      const std::vector<LabelBox>& keepClear) {
  std::vector<PlacedLabel> placed;
  const Matrix4 toClip = multiply(projection, modelView);
  const double em = labelEmPixels(height);
  for (const LabelRequest& request : requests) {
    const std::optional<WindowPoint> anchor = project(toClip, request.anchor, width, height);
    if (!anchor || anchor->x < 0 || anchor->x > width || anchor->y < 0 || anchor->y > height) continue;
    const double halfWidth = textWidth(request.text) * em / 2 + kPadding;
    const double halfHeight = (kAscent + kDescent) * em / 2 + kPadding;
    // Past the line's end, away from the anchor; on the anchor when the line is seen
    // end on.
    double cx = anchor->x, cy = anchor->y;
    if (const std::optional<WindowPoint> end = project(toClip, request.lineEnd, width, height)) {
      const double ux = end->x - anchor->x, uy = end->y - anchor->y;
      const double length = std::hypot(ux, uy);
      if (length > 0.5) {
        const double dx = ux / length, dy = uy / length;
        const double reach = halfWidth * std::fabs(dx) + halfHeight * std::fabs(dy) + kGap * em;
        cx = end->x + dx * reach;
        cy = end->y + dy * reach;
      }
    }
    // Where it would cover an earlier label, a line's height up or down will do (a
    // pixel more, so that rounding never makes touching boxes overlap).
    std::optional<LabelBox> chosen;
    const double line = 2 * halfHeight + 1;
    for (const double shift : {0.0, line, -line}) {
      const LabelBox box = keptInside(boxAround(cx, cy + shift, halfWidth, halfHeight), width, height);
      const bool free =
          std::none_of(placed.begin(), placed.end(), [&](const PlacedLabel& p) { return p.box.overlaps(box); }) &&
          std::none_of(keepClear.begin(), keepClear.end(), [&](const LabelBox& b) { return b.overlaps(box); });
      if (free) {
        chosen = box;
        break;
      }
    }
    if (!chosen) continue;
    PlacedLabel label;
    label.box = *chosen;
    label.em = em;
    label.x = chosen->left + kPadding;
    label.baseline = chosen->bottom + kPadding + kDescent * em;
    label.text = request.text;
    placed.push_back(label);
  }
  return placed;
}

namespace {
// Half the height the legend projection shows at the legend's depth, and its units per
// pixel.
const double kHalfLegendHeight = 20.0 * std::tan(22.5 * MathConstants::kPi / 180.0);
double legendUnitsPerPixel(int height) { return 2 * kHalfLegendHeight / std::max(height, 1); }
}  // namespace

namespace {
// Pixels kept between a legend and a window over the view.
constexpr double kLegendClearance = 6.0;
// A legend is never squeezed below this share of its height.
constexpr double kShortestLegend = 0.25;

// The pixel columns of a legend, from the view's left.
std::pair<double, double> legendColumns(int width, int height, const LegendLayout& layout, double barHalfWidth,
                                        double widestTextEm) {
  const double perUnit = 1.0 / legendUnitsPerPixel(height);
  const auto column = [&](double x) { return width / 2.0 + x * perUnit; };
  return {column(layout.barX - barHalfWidth), column(layout.barX + layout.textX + widestTextEm * layout.textScale)};
}
}  // namespace

LegendLayout legendLayout(int width, int height, double barHalfWidth, double widestTextEm,
                          const std::optional<LabelBox>& covered) {
  const double halfViewHeight = kHalfLegendHeight;
  const double unitsPerPixel = legendUnitsPerPixel(height);
  LegendLayout layout;
  layout.textScale = labelEmPixels(height) * unitsPerPixel;
  const double gap = kGap * layout.textScale;
  const double rightEdge = halfViewHeight * viewAspect(width, height) - gap;
  layout.barX = std::min(5.75, rightEdge - widestTextEm * layout.textScale - gap - barHalfWidth);
  layout.textX = barHalfWidth + gap;
  if (!covered) return layout;
  const auto [left, right] = legendColumns(width, height, layout, barHalfWidth, widestTextEm);
  if (covered->right <= left || covered->left >= right) return layout;
  // The top label reaches half a text height above the bar; the bar's foot stays.
  const double top = (covered->bottom - kLegendClearance - height / 2.0) * unitsPerPixel - layout.textScale;
  if (top >= 6.0) return layout;
  layout.barScale = std::max((top + 6.0) / 12.0, kShortestLegend);
  layout.barY = 6.0 * layout.barScale - 6.0;
  return layout;
}

LabelBox legendBox(int width, int height, double barHalfWidth, double widestTextEm,
                   const std::optional<LabelBox>& covered) {
  const LegendLayout layout = legendLayout(width, height, barHalfWidth, widestTextEm, covered);
  const double perUnit = 1.0 / legendUnitsPerPixel(height);
  const auto [left, right] = legendColumns(width, height, layout, barHalfWidth, widestTextEm);
  return {left, height / 2.0 + (layout.at(-6.0) - layout.textScale) * perUnit, right,
          height / 2.0 + (layout.at(6.0) + layout.textScale) * perUnit};
}

std::optional<LabelBox> windowBox(const PixelRect& fromTop, int height) {
  if (fromTop.right <= fromTop.left || fromTop.bottom <= fromTop.top) return std::nullopt;
  return LabelBox{static_cast<double>(fromTop.left), static_cast<double>(height - fromTop.bottom),
                  static_cast<double>(fromTop.right), static_cast<double>(height - fromTop.top)};
}
