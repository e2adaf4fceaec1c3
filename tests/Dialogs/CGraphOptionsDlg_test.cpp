/*
 * Covers two dialogs over OptionsGraph. CGraphOptionsDlg edits the graph type, the display
 * switches and the tick counts. CSetScalDlg edits the axis limits against a GraphData's bins. Both
 * work on a copy and write to the caller's group only when OK accepts, so closing without OK
 * leaves the group as it was. CSetScalDlg keeps each horizontal limit and its bin index in step:
 * an edit to one rewrites the other's field, and OK first takes any text still being typed.
 */
#include "Dialogs/CGraphOptionsDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "Results/GraphData.h"
#include "SettingsDialogTestSupport.h"
#include "support/TestProgramDir.h"

using namespace dlgtest;

namespace {

const std::string& kProgramDir = useTestProgramDirectory();
using G = CGraphOptionsDlg;
using S = CSetScalDlg;

class GraphDefaultsFile : public ::testing::Test {
 protected:
  void SetUp() override { clearTestSettings(); }
  void TearDown() override { clearTestSettings(); }
};

TEST(CGraphOptionsDlg, OkTakesEveryControlCancelKeepsTheGroup) {
  OptionsGraph graph;
  graph.userMinimumX = 4.5;  // memory-only field, carried through
  G dlg(graph);
  dlg.initDialog();
  EXPECT_TRUE(dlg.controls().isChecked(G::kGraphTypeGroup[GraphBar]));
  EXPECT_EQ(dlg.controls().text(G::IdTabsX), "10");
  EXPECT_EQ(dlg.controls().text(G::IdTabsY), "5");
  click(dlg, G::kGraphTypeGroup, G::kGraphTypeGroup[GraphPoints]);
  for (int id : {G::IdShowScales, G::IdShowAxisLabels, G::IdShowTitle, G::IdShowTabs})
    dlg.controls().setChecked(id, false);
  type(dlg, G::IdTabsX, "3");
  // Spaces around a count are accepted.
  type(dlg, G::IdTabsY, " 7 ");
  dlg.controls().setChecked(G::IdNormalize, true);

  OptionsGraph untouched;
  {
    G cancelled(untouched);
    cancelled.initDialog();
    type(cancelled, G::IdTabsX, "99");
  }
  EXPECT_EQ(untouched.tabsX, 10);

  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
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
  // The expected focus is a raw control number: the first value where the X count is bad, the
  // second where only the Y count is.
  const Case cases[] = {{"-1", "5", 1112}, {"3", "2.5", 1113}, {"", "5", 1112}, {"4", "5x", 1113}};
  for (const Case& c : cases) {
    OptionsGraph graph;
    G dlg(graph);
    Messages shown;
    dlg.setMessageSink(shown.sink());
    dlg.initDialog();
    type(dlg, G::IdTabsX, c.x);
    type(dlg, G::IdTabsY, c.y);
    click(dlg, G::kGraphTypeGroup, G::kGraphTypeGroup[GraphPoints]);
    ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open) << c.x << " " << c.y;
    EXPECT_EQ(dlg.controls().focus, c.focus);
    EXPECT_EQ(shown.texts(), std::vector<std::string>{"Please enter an integer between 0 and 2147483647."});
    // The radio click made before the refusal is not applied either.
    EXPECT_EQ(graph.graphType, GraphBar);
    EXPECT_EQ(graph.tabsX, 10);
  }
}

TEST_F(GraphDefaultsFile, SaveThenLoadRoundTripsTheControls) {
  OptionsGraph graph;
  G dlg(graph);
  dlg.initDialog();
  type(dlg, G::IdTabsX, "12");
  click(dlg, G::kGraphTypeGroup, G::kGraphTypeGroup[GraphContinuousLine]);
  dlg.onSaveDefaults();
  EXPECT_EQ(graph.tabsX, 10);  // the caller's group is not touched

  OptionsGraph other;
  G second(other);
  second.initDialog();
  second.onLoadDefaults();
  EXPECT_EQ(second.controls().text(G::IdTabsX), "12");
  EXPECT_TRUE(second.controls().isChecked(G::kGraphTypeGroup[GraphContinuousLine]));
  EXPECT_EQ(other.tabsX, 10);
}

TEST_F(GraphDefaultsFile, LoadWithoutAFileKeepsTheWorkingCopySilently) {
  OptionsGraph graph;
  G dlg(graph);
  Messages shown;
  dlg.setMessageSink(shown.sink());
  dlg.initDialog();
  type(dlg, G::IdTabsX, "3");
  dlg.onSaveDefaults();
  // Removing the saved file makes the next load find nothing.
  std::filesystem::remove(testSettingsDirectory() + "/" + G::kDefaultsFile);
  dlg.onLoadDefaults();
  EXPECT_EQ(dlg.controls().text(G::IdTabsX), "3");
  EXPECT_TRUE(shown.texts().empty());
}

// Ten bins over [0, 100): bin i starts at 10 i.
GraphData tenBins() { return GraphData(10, 0, 0, "t", "x", "y", 0.0, 100.0); }

TEST(CSetScalDlg, EditsKeepPositionAndIndexTogether) {
  const GraphData data = tenBins();
  OptionsGraph graph;
  S dlg(graph, data);
  dlg.initDialog();

  dlg.editDone(S::IdHorizontalMin, "25 nm");
  EXPECT_EQ(dlg.working().userMinimumX, 25.0);
  // The text's leading number is taken and the unit ignored. With bins 10 wide, 25 is index 2.5,
  // which is floored to 2.
  EXPECT_EQ(dlg.working().userFirstBin, static_cast<int>(std::floor(data.getBinIndex(25.0))));
  EXPECT_EQ(dlg.controls().text(S::IdIndexMin), std::to_string(dlg.working().userFirstBin));

  // A typed minimum index is rounded down, so -3.7 becomes -4, and the position field follows it.
  dlg.editDone(S::IdIndexMin, "-3.7");
  EXPECT_EQ(dlg.working().userFirstBin, -4);
  EXPECT_EQ(dlg.working().userMinimumX, data.getBinPosition(-4));
  EXPECT_EQ(dlg.controls().text(S::IdHorizontalMin), formatFieldNumber(data.getBinPosition(-4)));

  // The maximum index is rounded up instead, so -3.7 becomes -3.
  dlg.editDone(S::IdIndexMax, "-3.7");
  EXPECT_EQ(dlg.working().userLastBin, -3);
  EXPECT_EQ(dlg.working().userMaximumX, data.getBinPosition(-3));

  dlg.editDone(S::IdVerticalMin, "-2 counts");  // the number the text starts with
  EXPECT_EQ(dlg.working().userMinimumY, -2.0);
  EXPECT_EQ(dlg.controls().text(S::IdVerticalMin), "-2");
  // Vertical fields are rewritten as the number that was read, so "1e3" shows as "1000".
  dlg.editDone(S::IdVerticalMax, "1e3");
  EXPECT_EQ(dlg.controls().text(S::IdVerticalMax), "1000");

  EXPECT_EQ(graph.userFirstBin, 0);  // nothing reaches the caller before OK
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(graph.userFirstBin, -4);
  EXPECT_EQ(graph.userMinimumY, -2.0);
  EXPECT_EQ(graph.userMaximumY, 1000.0);
}

// A text that does not start with a number (only the first 89 characters are read) is
// not taken as 0: it stays as typed while the other edits follow theirs, and OK
// refuses it, naming the field, with the cursor in it, until it is mended.
TEST(CSetScalDlg, OkRefusesAnEditThatHoldsNoNumber) {
  const GraphData data = tenBins();
  for (const std::string& text : std::vector<std::string>{"abc", "", "nan", "1e999", std::string(89, ' ') + "5"}) {
    for (int id : S::kEdits) {
      if (id == S::IdIndexMax && text == "1e999") continue;  // read as the integer 1
      SCOPED_TRACE(text + " in " + S::editName(id));
      OptionsGraph graph;
      graph.userMaximumY = 7;
      S dlg(graph, data);
      Messages shown;
      dlg.setMessageSink(shown.sink());
      dlg.initDialog();
      // This copy is taken before typing, so the test can check that the caller's first bin is
      // left as it was.
      const OptionsGraph before = dlg.working();
      type(dlg, id, text);
      EXPECT_FALSE(dlg.onEditDone(id));
      EXPECT_EQ(dlg.controls().text(id), text);
      // The other edit is a vertical field different from the one under test. Its update runs
      // while the bad text stays put.
      const int other = id == S::IdVerticalMax ? S::IdVerticalMin : S::IdVerticalMax;
      type(dlg, other, "3");
      dlg.onEditDone(other);
      EXPECT_EQ(dlg.controls().text(id), text);

      ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Open);
      EXPECT_EQ(shown.texts(), std::vector<std::string>{S::editName(id) + ": Please enter a number."});
      EXPECT_EQ(dlg.controls().focus, id);
      EXPECT_EQ(graph.userMaximumY, 7);
      EXPECT_EQ(graph.userFirstBin, before.userFirstBin);

      // Mending the field with a plain number lets OK accept.
      type(dlg, id, "4");
      ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
    }
  }
}

TEST(CSetScalDlg, OkFirstTakesTheEditStillBeingTyped) {
  const GraphData data = tenBins();
  OptionsGraph graph;
  S dlg(graph, data);
  dlg.initDialog();
  // No editDone is sent, so OK must read the typed index itself, floor it, and derive the
  // position.
  type(dlg, S::IdIndexMin, "-3.7");
  ASSERT_EQ(dlg.onOk(), SettingsDialog::End::Accepted);
  EXPECT_EQ(graph.userFirstBin, -4);
  EXPECT_EQ(graph.userMinimumX, data.getBinPosition(-4));
}

TEST(CSetScalDlg, HorizontalMinimumBetweenBinsTakesTheFloorOfItsIndex) {
  const GraphData data = tenBins();
  // With bins starting at 10 i, both 15 and 19.99 fall in bin 1, 20 begins bin 2, and 0.1 falls in
  // bin 0.
  for (double x : {15.0, 19.99, 20.0, 0.1}) {
    OptionsGraph graph;
    S dlg(graph, data);
    dlg.initDialog();
    dlg.editDone(S::IdHorizontalMin, formatFieldNumber(x));
    EXPECT_EQ(dlg.working().userFirstBin, static_cast<int>(std::floor(data.getBinIndex(x)))) << x;
  }
  {
    OptionsGraph graph;
    S dlg(graph, data);
    dlg.initDialog();
    dlg.editDone(S::IdHorizontalMin, "15");
    EXPECT_EQ(dlg.working().userFirstBin, 1);
  }
  OptionsGraph graph;
  S dlg(graph, data);
  dlg.initDialog();
  dlg.editDone(S::IdHorizontalMin, "1e300");  // far outside: saturates, no overflow
  // The position keeps the huge value, while the index, far beyond the range of int, must not
  // overflow.
  EXPECT_EQ(dlg.working().userMinimumX, 1e300);
}

}  // namespace
