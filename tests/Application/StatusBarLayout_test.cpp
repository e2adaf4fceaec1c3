#include "Application/StatusBarLayout.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

// Pane 0 takes what the other panes leave; in a narrow window it keeps room for its
// widest state, the blank last pane gives up its width first and then the others
// shrink in proportion, the panes never wider than the bar.
TEST(StatusBarLayout, PaneZeroStretchesAndKeepsRoomForItsState) {
  const std::vector<int> wanted = {240, 170, 150, 165, 120, 100};  // 945 in all
  constexpr int kLeastFirst = 70;
  constexpr int kLeastLast = 8;
  struct Case {
    int total;
    int first;
  };
  // 1000: the room of a 1000-pixel window, where the others keep their widths.
  const Case cases[] = {{1600, 655}, {1280, 335}, {1100, 155}, {1000, 70}, {900, 70}, {200, 60}};
  for (const Case& c : cases) {
    const std::vector<int> widths = statusPaneWidths(c.total, kLeastFirst, wanted, kLeastLast);
    ASSERT_EQ(widths.size(), 7u);
    EXPECT_EQ(widths[0], c.first) << c.total;
    const int sum = std::accumulate(widths.begin(), widths.end(), 0);
    EXPECT_LE(sum, c.total) << c.total;
    EXPECT_GE(sum, c.total - 6) << c.total;
    // The blank pane goes down to its least before the others lose anything.
    if (widths[6] > kLeastLast) {
      EXPECT_EQ(std::vector<int>(widths.begin() + 1, widths.end() - 1),
                std::vector<int>(wanted.begin(), wanted.end() - 1))
          << c.total;
    }
    for (std::size_t pane = 1; pane < widths.size(); ++pane) {
      EXPECT_GE(widths[pane], 1);
      EXPECT_LE(widths[pane], wanted[pane - 1]);
    }
    if (c.total - 945 >= c.first) {
      EXPECT_EQ(std::vector<int>(widths.begin() + 1, widths.end()), wanted);
    }
  }
}

// A command's help shown in pane 0 may take more of the bar than a state: the widest
// tool-bar help (about 380 pixels) reads whole in a 1000-pixel window, the others
// giving up what it needs, while a state's claim stays capped.
TEST(StatusBarLayout, HelpTakesTheRoomItNeedsWithinItsShare) {
  const std::vector<int> wanted = {240, 170, 150, 165, 120, 100};
  constexpr int kLeastLast = 8;
  EXPECT_EQ(statusPaneWidths(1000, 380, wanted, kLeastLast, kHelpShare)[0], 380);
  EXPECT_EQ(statusPaneWidths(1000, 380, wanted, kLeastLast)[0], 300);
  EXPECT_EQ(statusPaneWidths(1000, 900, wanted, kLeastLast, kHelpShare)[0], 600);
  const std::vector<int> widths = statusPaneWidths(1000, 380, wanted, kLeastLast, kHelpShare);
  EXPECT_LE(std::accumulate(widths.begin(), widths.end(), 0), 1000);
}
