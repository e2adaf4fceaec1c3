#include "Application/WindowPlacement.h"

#include <gtest/gtest.h>

#include <ostream>

std::ostream& operator<<(std::ostream& out, const ScreenRect& rect) {
  return out << '(' << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << ')';
}

namespace {

const ScreenRect kScreen{0, 0, 1280, 1024};
// A desktop panel along the top takes 32 pixels of the display.
const ScreenRect kBelowPanel{0, 32, 1280, 992};

}  // namespace

// A rectangle keeps its place and size when it is inside, moves the least way in when
// it sticks out, and shrinks only where it is larger than the area.
TEST(WindowPlacement, FitIntoArea) {
  const struct {
    const char* what;
    ScreenRect rect;
    ScreenRect area;
    ScreenRect fitted;
  } cases[] = {
      {"inside", {100, 100, 800, 600}, kScreen, {100, 100, 800, 600}},
      {"filling it", kScreen, kScreen, kScreen},
      // The tester's window: its status bar below the screen's edge.
      {"bottom out", {182, 304, 1098, 735}, kScreen, {182, 289, 1098, 735}},
      {"right and bottom out", {900, 900, 600, 400}, kScreen, {680, 624, 600, 400}},
      {"left and top out", {-50, -20, 400, 300}, kScreen, {0, 0, 400, 300}},
      {"under the panel", {10, 0, 400, 300}, kBelowPanel, {10, 32, 400, 300}},
      {"taller than the area", {100, 50, 1100, 1200}, kBelowPanel, {100, 32, 1100, 992}},
      {"larger both ways", {-10, -10, 2000, 1500}, {0, 0, 1024, 768}, {0, 0, 1024, 768}},
      {"second display", {1500, 100, 800, 600}, {1280, 0, 1920, 1080}, {1500, 100, 800, 600}},
      {"left of the second display", {1000, 100, 800, 600}, {1280, 0, 1920, 1080}, {1280, 100, 800, 600}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(fitIntoArea(c.rect, c.area), c.fitted) << c.what;
    EXPECT_TRUE(liesInside(fitIntoArea(c.rect, c.area), c.area)) << c.what;
  }
  EXPECT_FALSE(liesInside({0, 0, 0, 10}, kScreen));
  EXPECT_FALSE(liesInside({1, 0, 1280, 10}, kScreen));
}

// A saved place is restored only while it lies inside a present display's work area;
// otherwise the window takes its default size, shrunk on a small screen, centred on
// the primary display.
TEST(WindowPlacement, MainWindowStartRect) {
  const ScreenRect second{1280, 0, 1920, 1080};
  const struct {
    const char* what;
    std::optional<ScreenRect> saved;
    std::vector<ScreenRect> areas;
    ScreenRect start;
  } cases[] = {
      {"first start", std::nullopt, {kScreen}, {90, 132, 1100, 760}},
      {"first start below a panel", std::nullopt, {kBelowPanel}, {90, 148, 1100, 760}},
      {"first start on a small screen", std::nullopt, {{0, 0, 1024, 768}}, {0, 4, 1024, 760}},
      {"first start on a tiny screen", std::nullopt, {{0, 0, 800, 600}}, {0, 0, 800, 600}},
      {"saved inside", ScreenRect{40, 50, 900, 700}, {kScreen}, {40, 50, 900, 700}},
      {"saved on the second display", ScreenRect{1400, 10, 1000, 900}, {kScreen, second}, {1400, 10, 1000, 900}},
      {"second display gone", ScreenRect{1400, 10, 1000, 900}, {kScreen}, {90, 132, 1100, 760}},
      {"screen now smaller", ScreenRect{100, 100, 1100, 800}, {{0, 0, 1024, 768}}, {0, 4, 1024, 760}},
      {"saved across two displays", ScreenRect{1000, 10, 800, 600}, {kScreen, second}, {90, 132, 1100, 760}},
      {"saved empty", ScreenRect{10, 10, 0, 0}, {kScreen}, {90, 132, 1100, 760}},
      {"no display known", std::nullopt, {}, {0, 0, 1100, 760}},
  };
  for (const auto& c : cases) EXPECT_EQ(mainWindowStartRect(c.saved, c.areas, 1100, 760), c.start) << c.what;
}

// The toolbox goes right of the view when there is room, else into the view's top-right
// corner, level with the view's top and so below the menus and the tool bar; it moves
// up only when the view sits too low on the screen for it.
TEST(WindowPlacement, ToolboxBesideTheView) {
  const struct {
    const char* what;
    ScreenRect view;
    ScreenRect area;
    ScreenRect toolbox;
  } cases[] = {
      {"room on the right", {300, 200, 600, 500}, kScreen, {904, 200, 150, 300}},
      {"no room on the right", {365, 200, 825, 640}, kScreen, {1032, 208, 150, 300}},
      {"view at the screen's right edge", {280, 60, 1000, 900}, kScreen, {1122, 68, 150, 300}},
      {"view lower than the toolbox is tall", {280, 900, 1000, 100}, kScreen, {1122, 724, 150, 300}},
  };
  for (const auto& c : cases) {
    const ScreenRect toolbox = toolboxRect(150, 300, c.view, c.area);
    EXPECT_EQ(toolbox, c.toolbox) << c.what;
    EXPECT_TRUE(liesInside(toolbox, c.area)) << c.what;
  }
}

// A sample dialog's toolbox sits left of its dialog, tops level; where the screen
// leaves no room there, right of it; where neither fits, moved the least way onto the
// screen.
TEST(WindowPlacement, ToolboxBesideItsDialog) {
  const struct {
    const char* what;
    ScreenRect owner;
    ScreenRect area;
    ScreenRect toolbox;
  } cases[] = {
      {"room on the left", {300, 200, 760, 520}, kScreen, {189, 200, 111, 287}},
      {"dialog at the screen's left edge", {40, 200, 760, 520}, kScreen, {800, 200, 111, 287}},
      {"dialog as wide as the screen", {0, 200, 1280, 520}, kScreen, {0, 200, 111, 287}},
      {"dialog's top under the panel", {300, 10, 760, 520}, kBelowPanel, {189, 32, 111, 287}},
  };
  for (const auto& c : cases) {
    const ScreenRect left{c.owner.x - 111, c.owner.y, 111, 287};
    EXPECT_EQ(ownerToolboxRect(left, c.owner, c.area), c.toolbox) << c.what;
  }
}
