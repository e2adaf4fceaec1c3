/*
 * Checks the status-bar pane texts built from a SimulationStatus: pane 0 names the state, or
 * "Waiting" for a running simulation that waits, and panes 1 to 5 label coefficient, yield,
 * elapsed time, remaining time and progress, with numbers at six significant digits and times
 * wrapped to hours of the day.
 */
#include "Application/StatusBarTexts.h"

#include <gtest/gtest.h>

TEST(StatusBarTexts, PanesByStateAndValue) {
  // Fields by position: state, coefficient, yield, elapsed seconds, remaining seconds, progress.
  const SimulationStatus status{4, 0.123456789, 0, 90061, 0, 99.96};
  // 90061 s is 25:01:01 and is shown as 01:01:01; 99.96 rounds to 100.0 at one decimal.
  const std::array<std::string, 6> expected = {"Stopped",                  "Backscattering Coefficient: 0.123457",
                                               "Secondary Yield: 0",       "Elapsed Time: 01:01:01",
                                               "Time Remaining: 00:00:00", "Progress: 100.0%"};
  EXPECT_EQ(statusBarPaneTexts(status), expected);

  const struct {
    int state;
    const char* text;
  } states[] = {{0, "Ready"},   {1, "Paused"},  {2, "Running"},         {3, "Finished"},
                {4, "Stopped"}, {5, "Undefined state"}, {-1, "Undefined state"}};
  for (const auto& c : states) {
    SimulationStatus s;
    s.state = c.state;
    // Every state outside 0 to 4 reads "Undefined state".
    EXPECT_EQ(statusBarPaneTexts(s)[0], c.text) << c.state;
  }
  // A run waiting for a thread says so and has no time remaining to tell; only a
  // running one waits.
  SimulationStatus waiting{2, 0, 0, 3600, 12345, 0};
  waiting.waiting = true;
  const std::array<std::string, 6> panes = statusBarPaneTexts(waiting);
  EXPECT_EQ(panes[0], "Waiting");
  EXPECT_EQ(panes[3], "Elapsed Time: 01:00:00");
  EXPECT_EQ(panes[4], "Time Remaining: --:--:--");
  // Once stopped, the waiting flag is ignored and the 12345 s remaining shows as 03:25:45.
  waiting.state = 4;
  EXPECT_EQ(statusBarPaneTexts(waiting)[0], "Stopped");
  EXPECT_EQ(statusBarPaneTexts(waiting)[4], "Time Remaining: 03:25:45");
}

TEST(StatusBarTexts, TimesProgressAndTitle) {
  EXPECT_EQ(timeSpanText(0), "00:00:00");
  EXPECT_EQ(timeSpanText(3599), "00:59:59");
  EXPECT_EQ(timeSpanText(86399), "23:59:59");
  EXPECT_EQ(timeSpanText(86400), "00:00:00");  // hours of the day
  EXPECT_EQ(progressText(0), "Progress: 0.0%");
  EXPECT_EQ(progressText(12.34), "Progress: 12.3%");
  EXPECT_EQ(progressTitle("a.qvx", progressText(12.34)), "a.qvx Progress: 12.3% - Quivex v3.3");
  EXPECT_EQ(statusBarPaneTexts(SimulationStatus{2, 1e-7, 1234567, 0, 0, 0})[1],
            "Backscattering Coefficient: 1e-07");
  EXPECT_EQ(statusBarPaneTexts(SimulationStatus{2, 1e-7, 1234567, 0, 0, 0})[2], "Secondary Yield: 1.23457e+06");
}
