// The command table, the enable model and the dispatcher.

#include "Application/QuivexCommands.h"

#include <gtest/gtest.h>

#include <new>
#include <set>
#include <stdexcept>

#include "ApplicationTestSupport.h"
#include "support/CapturedLog.h"

using namespace apptest;

namespace {

// Every id a menu item carries (the recent-file row stands for 16 ids).
std::set<int> menuIds() {
  // Only rows with menu text count. The recent-file row is expanded to every id from
  // RecentFileFirst through RecentFileLast inclusive, so the menu tests compare a set of ids
  // rather than table rows.
  std::set<int> ids;
  for (const QuivexCommand& command : commandTable()) {
    if (!command.menuText) continue;
    if (command.id == CommandId::RecentFileFirst) {
      for (int id = CommandId::RecentFileFirst; id <= CommandId::RecentFileLast; ++id) ids.insert(id);
    } else {
      ids.insert(command.id);
    }
  }
  return ids;
}

// A usable item is in menuIds, is enabled for the given displayed flag, and is not in
// removedMenuItems; all three must hold.
std::set<int> usableMenuItems(bool displayed) {
  std::set<int> usable;
  const std::vector<int> removed = removedMenuItems();
  for (int id : menuIds())
    if (isMenuItemEnabled(id, displayed) && std::find(removed.begin(), removed.end(), id) == removed.end())
      usable.insert(id);
  return usable;
}

}  // namespace

TEST(Commands, MenuWithoutAndWithASimulation) {
  // The ids 57616 to 57630 inclusive add fifteen more. Without a displayed simulation, exactly
  // this set may be usable.
  std::set<int> expected = {57600, 57601, 32927, 32942, 57664, 32775};
  for (int id = 57616; id <= 57630; ++id) expected.insert(id);
  EXPECT_EQ(usableMenuItems(false), expected);
  for (int grey : {32925, 32926, 32941}) EXPECT_FALSE(isMenuItemEnabled(grey, false)) << grey;

  const std::vector<int> removed = removedMenuItems();
  EXPECT_EQ(std::set<int>(removed.begin(), removed.end()), (std::set<int>{32866, 32833, 32832}));
  EXPECT_TRUE(menuIds().count(32932));  // the ADF sensor item stays

  // With a simulation displayed, every menu id except the removed ones must be usable, so a new
  // menu row fails here unless it is enabled whenever a simulation is shown.
  std::set<int> all = menuIds();
  for (int id : removed) all.erase(id);
  EXPECT_EQ(usableMenuItems(true), all);
}

TEST(Commands, ToolBarOrderStatesAndPrompts) {
  std::vector<int> buttons;
  for (int id : toolBarOrder())
    if (id != 0) buttons.push_back(id);
  // Every tool-bar row has exactly one button, in the table's order of the bar.
  std::multiset<int> fromTable;
  // A multiset, so a bar row listed twice, or a button with no table row, both show up as a
  // mismatch against toolBarOrder.
  for (const QuivexCommand& command : commandTable())
    if (command.toolBar) fromTable.insert(command.id);
  EXPECT_EQ(std::multiset<int>(buttons.begin(), buttons.end()), fromTable);
  EXPECT_EQ(buttons.front(), 57600);
  EXPECT_EQ(buttons.back(), 57664);

  std::set<int> enabled;
  for (int id : buttons)
    if (isToolBarButtonEnabled(id, false)) enabled.insert(id);
  EXPECT_EQ(enabled, (std::set<int>{57600, 57601, 57664, 32775}));
  for (int id : buttons) EXPECT_TRUE(isToolBarButtonEnabled(id, true)) << id;
  EXPECT_EQ(hiddenToolBarButtons(), std::vector<int>{32866});

  ASSERT_NE(findCommand(32774), nullptr);
  EXPECT_STREQ(findCommand(32774)->prompt, "Begin Simulation\nBegin Simulation");
  EXPECT_STREQ(findCommand(57625)->menuText, "Recent Files");
  EXPECT_EQ(findCommand(57602), nullptr);  // its accelerator has no handler
}

TEST_F(Application, DispatcherRunsRowsAndSwallowsFailures) {
  start([](FakeOpener& o) { o.fileAnswers.clear(); });
  // An id with no row in the command table is not handled, and executeCommand gives false.
  EXPECT_FALSE(executeCommand(frame(), 12345));

  // Recent files: an unfilled entry and an id beyond the list of four do nothing.
  EXPECT_TRUE(executeCommand(frame(), 57616));
  EXPECT_TRUE(executeCommand(frame(), 57631));
  EXPECT_TRUE(opener().messages.empty());

  // A failing command is shown, never passed on.
  app->view().resetHook = [] { throw quivex_error(ErrorFileOpen, "/nowhere"); };
  EXPECT_TRUE(executeCommand(frame(), CommandId::AutoAdjustScale));
  app->view().resetHook = [] { throw std::runtime_error("broken"); };
  EXPECT_TRUE(executeCommand(frame(), CommandId::AutoAdjustScale));
  // Which command failed, and why in words.
  app->view().resetHook = [] { throw std::bad_alloc(); };
  EXPECT_TRUE(executeCommand(frame(), CommandId::AutoAdjustScale));
  // One message per failure. The quivex_error keeps its own error text, while the other two
  // exceptions get the command's menu text in quotes and a reason; bad_alloc is worded as a lack
  // of memory.
  ASSERT_EQ(opener().messages.size(), 3u);
  EXPECT_EQ(opener().messages[0].text, getErrorMessage(quivex_error(ErrorFileOpen, "/nowhere")));
  EXPECT_EQ(opener().messages[1].text, "\"Auto-Adjust Scale\" could not be carried out: broken");
  EXPECT_EQ(opener().messages[2].text, "\"Auto-Adjust Scale\" could not be carried out: there is not enough memory");

  // Graph options redraw only when accepted; the energy dialog needs a displayed simulation.
  const int updates = app->view().updates;
  // The count is taken first, so only the redraw caused by this command is measured.
  executeCommand(frame(), CommandId::DistributionDisplayOptions);
  EXPECT_EQ(app->view().updates, updates + 1);
  executeCommand(frame(), CommandId::EnergyDistributionDisplayOptions);
  EXPECT_EQ(opener().count("showEnergyByPositionOptions"), 0);
  addDisplayedSimulation(*app, "e.qvx");
  executeCommand(frame(), CommandId::EnergyDistributionDisplayOptions);
  EXPECT_EQ(opener().count("showEnergyByPositionOptions"), 1);

  executeCommand(frame(), CommandId::Exit);
  // Exit deletes the simulator; TearDown then only has the app itself to reset.
  EXPECT_EQ(app->simulator(), nullptr);
}

TEST_F(Application, DataCommandsRefuseWhileRunning) {
  start();
  // kEndless keeps the run going, so every command below meets a running simulation.
  simulation_* simulation = startDisplayedRun(*app, "d.qvx", kEndless, 1);
  executeCommand(frame(), CommandId::CopyData);
  executeCommand(frame(), CommandId::ExportData);
  executeCommand(frame(), CommandId::CopyDisplay);
  // Of the three data commands only CopyDisplay reaches the view; CopyData and ExportData are
  // refused, each with one message.
  EXPECT_EQ(app->view().calls, std::vector<std::string>{"copyDisplayToClipboard"});
  EXPECT_EQ(opener().messages.size(), 2u);
  {
    // The log is captured only inside this block, so the checks see just what FileOpen wrote while
    // the run is going.
    CapturedLog log;
    executeCommand(frame(), CommandId::FileOpen);
    EXPECT_EQ(log.find(1, "Main frame not available.").size(), 1u);
    EXPECT_TRUE(log.holds("FileMenuAction::OnMultipleFilesOpen"));
  }
  EXPECT_EQ(opener().count("showOpenMultipleFilesDialog"), 0);
  executeCommand(frame(), CommandId::Stop);
  // Stop only requests the stop: right after the call the state is SimulationStopRequested.
  EXPECT_EQ(simulation->getState(), SimulationStopRequested);
}
