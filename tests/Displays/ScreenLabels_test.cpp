// Laying out scene labels on the screen: past their line's end, at a fixed pixel size,
// never over another label or a kept-clear box, never for points behind the eye; and
// the legend's labels kept inside narrow views and clear of a window over the view.

#include "Displays/ScreenLabels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

namespace {

// A 400 x 300 view of the plane z = 0 seen from z = 100: one unit is a pixel's worth
// at the middle (the projection's height is 2 x 100 x tan 22.5 units).
struct Scene {
  Matrix4 projection = perspectiveMatrix(45, 400.0 / 300.0, 1, 1000);
  Matrix4 modelView = translationMatrix(0, 0, -100);
  std::vector<PlacedLabel> place(const std::vector<LabelRequest>& requests, const std::vector<LabelBox>& clear = {}) {
    return layOutLabels(requests, projection, modelView, 400, 300, [](const std::string& t) { return 0.6 * t.size(); },
                        clear);
  }
};

TEST(ScreenLabels, StandPastTheLineEndAtAFixedSizeWithoutCovering) {
  Scene scene;
  // A line to the right: the label starts right of its end.
  const std::vector<PlacedLabel> right = scene.place({{{0, 0, 0}, {10, 0, 0}, "10x nm"}});
  ASSERT_EQ(right.size(), 1u);
  const double endX = 200 + 10 * 150 / (100 * std::tan(22.5 * 3.14159265358979 / 180));
  EXPECT_GT(right[0].box.left, endX);
  EXPECT_NEAR((right[0].box.bottom + right[0].box.top) / 2, 150, 1);
  EXPECT_EQ(right[0].em, labelEmPixels(300));

  // Three labels on one spot: the second moves a line up or down, the third is left out
  // where both places are taken, as is a fourth; one behind the eye never shows.
  const std::vector<PlacedLabel> crowd = scene.place({{{0, 0, 0}, {0, 0, 1}, "a"},
                                                      {{0, 0, 0}, {0, 0, 1}, "b"},
                                                      {{0, 0, 0}, {0, 0, 1}, "c"},
                                                      {{0, 0, 0}, {0, 0, 1}, "d"},
                                                      {{0, 0, 200}, {0, 0, 201}, "behind"}});
  ASSERT_EQ(crowd.size(), 3u);
  for (std::size_t i = 0; i < crowd.size(); ++i)
    for (std::size_t j = i + 1; j < crowd.size(); ++j) EXPECT_FALSE(crowd[i].box.overlaps(crowd[j].box));

  // A kept-clear box over the spot leaves the label out.
  EXPECT_TRUE(scene.place({{{0, 0, 0}, {0, 0, 1}, "a"}}, {{0, 0, 400, 300}}).empty());
  // An anchor outside the view is left out; a label near the edge is moved inside.
  EXPECT_TRUE(scene.place({{{500, 0, 0}, {501, 0, 0}, "far"}}).empty());
  const std::vector<PlacedLabel> edge = scene.place({{{0, 0, 0}, {79, 0, 0}, "a long label"}});
  ASSERT_EQ(edge.size(), 1u);
  EXPECT_LE(edge[0].box.right, 400);
}

TEST(ScreenLabels, LegendLabelsStayInsideNarrowViews) {
  // Wide: the bar keeps its place; narrow: it moves left so that its labels fit.
  const LegendLayout wide = legendLayout(640, 480, 0.3, 4.0);
  EXPECT_EQ(wide.barX, 5.75);
  for (const int width : {200, 320}) {
    const LabelBox box = legendBox(width, 480, 0.3, 4.5);
    EXPECT_LE(box.right, width) << width;
    EXPECT_GT(box.left, 0) << width;
  }
  EXPECT_NEAR(wide.textScale, labelEmPixels(480) * 2 * 20 * std::tan(22.5 * 3.14159265358979 / 180) / 480, 1e-9);
}

// A window over the view's top-right corner (the display toolbox docked there, 300
// pixels tall in a 640 x 480 view) leaves the legend below it, foot where it was; one
// beside the legend, or none, leaves it as it is; a window reaching nearly to the
// view's foot leaves a legend of a quarter height rather than none.
TEST(ScreenLabels, LegendsKeepClearOfAWindowOverTheirTop) {
  const LabelBox free = legendBox(640, 480, 0.3, 4.0);
  const double middle = (free.left + free.right) / 2;
  struct Case {
    std::string name;
    std::optional<LabelBox> covered;
    bool moved;
  };
  const Case cases[] = {
      {"nothing over the view", std::nullopt, false},
      {"toolbox over the legend", LabelBox{middle - 20, 180, 640, 480}, true},
      {"toolbox left of the legend", LabelBox{0, 180, free.left - 1, 480}, false},
      {"toolbox above the legend's top", LabelBox{middle, free.top + 10, 640, 480}, false},
  };
  for (const Case& c : cases) {
    const LabelBox box = legendBox(640, 480, 0.3, 4.0, c.covered);
    EXPECT_NEAR(box.bottom, free.bottom, 1e-9) << c.name;
    EXPECT_EQ(box.left, free.left) << c.name;
    if (c.moved) {
      EXPECT_LE(box.top, c.covered->bottom) << c.name;
      EXPECT_GT(box.top, c.covered->bottom - 10) << c.name;
    } else {
      EXPECT_NEAR(box.top, free.top, 1e-9) << c.name;
    }
  }
  const LegendLayout squeezed = legendLayout(640, 480, 0.3, 4.0, LabelBox{middle, 5, 640, 480});
  EXPECT_EQ(squeezed.barScale, 0.25);
  EXPECT_EQ(squeezed.at(-6.0), -6.0);
}

}  // namespace
