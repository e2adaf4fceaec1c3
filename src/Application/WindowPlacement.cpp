/*
 * Places windows in screen pixels. liesInside is the containment test; fitIntoArea shrinks a
 * rectangle to an area and then clamps each axis into it; each placement function picks a
 * candidate rectangle, keeps it when it fits, and otherwise falls back to fitIntoArea.
 */
#include "Application/WindowPlacement.h"

#include <algorithm>

namespace {

// The start of a span of length size placed at start, moved the least way into the
// span [lower, lower + room); room is at least size.
int clampedStart(int start, int size, int lower, int room) { return std::clamp(start, lower, lower + room - size); }

}  // namespace

bool liesInside(const ScreenRect& rect, const ScreenRect& area) {
  return rect.width > 0 && rect.height > 0 && rect.x >= area.x && rect.y >= area.y && rect.right() <= area.right() &&
         rect.bottom() <= area.bottom();
}

ScreenRect fitIntoArea(const ScreenRect& rect, const ScreenRect& area) {
  ScreenRect fitted = rect;
  fitted.width = std::min(rect.width, area.width);
  fitted.height = std::min(rect.height, area.height);
  // Because the width was capped first, room is always at least size. For example, x 1900, width
  // 400 in an area at 0 with width 1920 clamps to [0, 1520], giving 1520.
  fitted.x = clampedStart(rect.x, fitted.width, area.x, area.width);
  fitted.y = clampedStart(rect.y, fitted.height, area.y, area.height);
  return fitted;
}

ScreenRect mainWindowStartRect(const std::optional<ScreenRect>& saved, const std::vector<ScreenRect>& areas,
                               int defaultWidth, int defaultHeight) {
  if (saved && std::any_of(areas.begin(), areas.end(), [&](const ScreenRect& area) { return liesInside(*saved, area); }))
    return *saved;
  // With no work areas, the default size is placed at the origin and is not fitted.
  if (areas.empty()) return {0, 0, defaultWidth, defaultHeight};
  const ScreenRect& area = areas.front();
  ScreenRect rect = fitIntoArea({area.x, area.y, defaultWidth, defaultHeight}, area);
  // Centring replaces the position fitIntoArea chose. For example, width 1200 in an area 1920 wide
  // gives area.x + 360.
  rect.x = area.x + (area.width - rect.width) / 2;
  rect.y = area.y + (area.height - rect.height) / 2;
  return rect;
}

ScreenRect toolboxRect(int width, int height, const ScreenRect& view, const ScreenRect& area) {
  const ScreenRect beside{view.right() + kToolboxGap, view.y, width, height};
  // Only the right edge is tested here; fitIntoArea still fixes the height and the bottom.
  if (beside.right() <= area.right()) return fitIntoArea(beside, area);
  return fitIntoArea({view.right() - kToolboxMargin - width, view.y + kToolboxMargin, width, height}, area);
}

ScreenRect ownerToolboxRect(const ScreenRect& wanted, const ScreenRect& owner, const ScreenRect& area) {
  if (liesInside(wanted, area)) return wanted;
  // Keeps wanted's size, flush against the owner's right edge with no gap.
  const ScreenRect right{owner.right(), owner.y, wanted.width, wanted.height};
  if (liesInside(right, area)) return right;
  return fitIntoArea(wanted, area);
}
