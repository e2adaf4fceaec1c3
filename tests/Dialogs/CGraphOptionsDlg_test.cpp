#include "Dialogs/CGraphOptionsDlg.h"

#include <gtest/gtest.h>

#include <cmath>

#include "Results/GraphData.h"
#include "support/TempDir.h"

namespace {

class GraphDefaultsFile : public ::testing::Test {
 protected:
  TempDir settings;
};

TEST(CGraphOptionsDlg, OkTakesEveryControlCancelKeepsTheGroup) {
  OptionsGraph graph;
  graph.userMinimumX = 4.5;  // memory-only field, carried through
  CGraphOptionsDlg dlg(graph);
  EXPECT_EQ(dlg.controls.graphType, GraphBar);
  EXPECT_EQ(dlg.controls.tabsX, "10");
  EXPECT_EQ(dlg.controls.tabsY, "5");
  dlg.controls.graphType = GraphPoints;
  dlg.controls.showScales = false;
  dlg.controls.showAxisLabels = false;
  dlg.controls.showTitle = false;
  dlg.controls.showTabs = false;
  dlg.controls.tabsX = "3";
  dlg.controls.tabsY = " 7 ";
  dlg.controls.normalize = true;

  OptionsGraph untouched;
  { CGraphOptionsDlg cancelled(untouched); cancelled.controls.tabsX = "99"; }
  EXPECT_EQ(untouched.tabsX, 10);

  ASSERT_TRUE(dlg.ok().accepted);
  EXPECT_EQ(graph.graphType, GraphPoints);
  EXPECT_EQ(graph.showScales + graph.showAxisLabels + graph.showTitle + graph.showTabs, 0);
  EXPECT_EQ(graph.tabsX, 3);
  EXPECT_EQ(graph.tabsY, 7);
  EXPECT_EQ(graph.normalize, 1);
  EXPECT_EQ(graph.userMinimumX, 4.5);
}

TEST(CGraphOptionsDlg, TickCountsRefuseSignsAndJunk) {
  struct Case {
    const char* x;
    const char* y;
    int focus;
  };
  const Case cases[] = {{"-1", "5", 1112}, {"3", "2.5", 1113}, {"", "5", 1112}, {"4", "5x", 1113}};
  for (const Case& c : cases) {
    OptionsGraph graph;
    CGraphOptionsDlg dlg(graph);
    dlg.controls.tabsX = c.x;
    dlg.controls.tabsY = c.y;
    dlg.controls.graphType = GraphPoints;
    const DialogOutcome outcome = dlg.ok();
    ASSERT_FALSE(outcome.accepted) << c.x << " " << c.y;
    EXPECT_EQ(outcome.message->focusControl, c.focus);
    EXPECT_EQ(outcome.message->text, "Please enter a positive integer.");
    EXPECT_EQ(graph.graphType, GraphBar);
    EXPECT_EQ(graph.tabsX, 10);
  }
}

TEST_F(GraphDefaultsFile, SaveThenLoadRoundTripsTheControls) {
  OptionsGraph graph;
  CGraphOptionsDlg dlg(graph);
  dlg.defaultsFolder = settings.path() + "/Settings";  // made on save
  dlg.controls.tabsX = "12";
  dlg.controls.graphType = GraphContinuousLine;
  ASSERT_FALSE(dlg.saveDefaults());
  EXPECT_EQ(graph.tabsX, 10);  // the caller's group is not touched

  OptionsGraph other;
  CGraphOptionsDlg second(other);
  second.defaultsFolder = dlg.defaultsFolder;
  second.loadDefaults();
  EXPECT_EQ(second.controls.tabsX, "12");
  EXPECT_EQ(second.controls.graphType, GraphContinuousLine);
  EXPECT_EQ(other.tabsX, 10);
}

TEST_F(GraphDefaultsFile, LoadWithoutAFileKeepsTheControls) {
  OptionsGraph graph;
  CGraphOptionsDlg dlg(graph);
  dlg.defaultsFolder = settings.path();
  dlg.controls.tabsX = "3";
  ASSERT_FALSE(dlg.takeControls());
  dlg.loadDefaults();
  EXPECT_EQ(dlg.controls.tabsX, "3");
}

// Ten bins over [0, 100): bin i starts at 10 i.
GraphData tenBins() { return GraphData(10, 0, 0, "t", "x", "y", 0.0, 100.0); }

TEST(CSetScalDlg, EditsKeepPositionAndIndexTogether) {
  const GraphData data = tenBins();
  OptionsGraph graph;
  CSetScalDlg dlg(graph, data);

  dlg.editDone(CSetScalDlg::kHorizontalMinId, "25 nm");
  EXPECT_EQ(dlg.workingCopy().userMinimumX, 25.0);
  EXPECT_EQ(dlg.workingCopy().userFirstBin, static_cast<int>(std::floor(data.getBinIndex(25.0))));
  EXPECT_EQ(dlg.indexMin, std::to_string(dlg.workingCopy().userFirstBin));

  dlg.editDone(CSetScalDlg::kIndexMinId, "-3.7");
  EXPECT_EQ(dlg.workingCopy().userFirstBin, -4);
  EXPECT_EQ(dlg.workingCopy().userMinimumX, data.getBinPosition(-4));
  EXPECT_EQ(dlg.horizontalMin, formatDoubleField(data.getBinPosition(-4)));

  dlg.editDone(CSetScalDlg::kIndexMaxId, "-3.7");
  EXPECT_EQ(dlg.workingCopy().userLastBin, -3);
  EXPECT_EQ(dlg.workingCopy().userMaximumX, data.getBinPosition(-3));

  dlg.editDone(CSetScalDlg::kVerticalMinId, "abc");
  EXPECT_EQ(dlg.workingCopy().userMinimumY, 0.0);
  EXPECT_EQ(dlg.verticalMin, "0");
  dlg.editDone(CSetScalDlg::kVerticalMaxId, "1e3");
  EXPECT_EQ(dlg.verticalMax, "1000");

  // Only the first 89 characters are read.
  dlg.editDone(CSetScalDlg::kHorizontalMaxId, std::string(89, ' ') + "5");
  EXPECT_EQ(dlg.workingCopy().userMaximumX, 0.0);
  EXPECT_EQ(dlg.workingCopy().userLastBin, 0);

  EXPECT_EQ(graph.userFirstBin, 0);  // nothing reaches the caller before OK
  ASSERT_TRUE(dlg.ok().accepted);
  EXPECT_EQ(graph.userFirstBin, -4);
  EXPECT_EQ(graph.userMaximumX, 0.0);
  EXPECT_EQ(graph.userMaximumY, 1000.0);
}

TEST(CSetScalDlg, HorizontalMinimumBetweenBinsTakesTheFloorOfItsIndex) {
  const GraphData data = tenBins();
  for (double x : {15.0, 19.99, 20.0, 0.1}) {
    OptionsGraph graph;
    CSetScalDlg dlg(graph, data);
    dlg.editDone(CSetScalDlg::kHorizontalMinId, formatDoubleField(x));
    EXPECT_EQ(dlg.workingCopy().userFirstBin, static_cast<int>(std::floor(data.getBinIndex(x)))) << x;
  }
  {
    OptionsGraph graph;
    CSetScalDlg dlg(graph, data);
    dlg.editDone(CSetScalDlg::kHorizontalMinId, "15");
    EXPECT_EQ(dlg.workingCopy().userFirstBin, 1);
  }
  OptionsGraph graph;
  CSetScalDlg dlg(graph, data);
  dlg.editDone(CSetScalDlg::kHorizontalMinId, "1e300");  // far outside: saturates, no overflow
  EXPECT_EQ(dlg.workingCopy().userMinimumX, 1e300);
}

}  // namespace
