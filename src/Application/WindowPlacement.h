#pragma once
// Where the main window and the display toolbox go on the screen, in screen pixels.
// A work area is the part of a display that windows may take: the display without
// the desktop's panels and docks.

#include <optional>
#include <vector>

struct ScreenRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  int right() const { return x + width; }
  int bottom() const { return y + height; }
  bool operator==(const ScreenRect& other) const {
    return x == other.x && y == other.y && width == other.width && height == other.height;
  }
  bool operator!=(const ScreenRect& other) const { return !(*this == other); }
};

// Whether rect, not empty, lies wholly inside area.
bool liesInside(const ScreenRect& rect, const ScreenRect& area);
// rect shrunk to area's size where it is larger, then moved the least way that puts
// it inside area; a rect already inside is returned as it is.
ScreenRect fitIntoArea(const ScreenRect& rect, const ScreenRect& area);

// The main window's rectangle at start: the saved one when it still lies inside one of
// the present work areas (a display may have gone or shrunk since); otherwise the
// default size, shrunk to fit, centred in the first (the primary display's) area.
ScreenRect mainWindowStartRect(const std::optional<ScreenRect>& saved, const std::vector<ScreenRect>& areas,
                               int defaultWidth, int defaultHeight);

// The gap between the view and the toolbox beside it, and the toolbox's margin when
// it sits inside the view's corner.
constexpr int kToolboxGap = 4;
constexpr int kToolboxMargin = 8;

// The toolbox, width x height, beside view: right of it with their tops level when
// the work area has room there, else inside the view's top-right corner; in either
// case inside the area, so never over the menus above the view.
ScreenRect toolboxRect(int width, int height, const ScreenRect& view, const ScreenRect& area);

// A toolbox beside the dialog it serves, owner: at wanted (its place by the owner's
// side) when that lies inside the work area, else right of the owner with their tops
// level when that does, else wanted moved the least way into the area.
ScreenRect ownerToolboxRect(const ScreenRect& wanted, const ScreenRect& owner, const ScreenRect& area);
