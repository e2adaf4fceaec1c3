#pragma once
// The main window's commands as data: id, menu and item text, whether the tool bar
// has a button, the prompt (status-bar text, then the tool tip after the line break)
// and what it does; the tool-bar order; which items are usable with and without a
// displayed simulation; and the one dispatcher every menu item, button and
// accelerator goes through.

#include <string>
#include <vector>

#include "Options/FeatureSwitches.h"

class QuivexMainFrame;

namespace CommandId {
enum : int {
  FileNew = 57600,
  FileOpen = 57601,
  OpenSample = 32925,
  OpenOptions = 32926,
  OpenSampleAndOptions = 32927,
  CloseSimulation = 32941,
  FileSave = 57603,
  FileSaveAs = 57604,
  SaveSample = 32923,
  SaveOptions = 32922,
  SaveSampleAndOptions = 32924,
  RecentFileFirst = 57616,
  RecentFileLast = 57631,
  Exit = 32942,
  AppExit = 57665,
  CopyDisplay = 32825,
  CopyData = 32830,
  ExportDisplay = 32958,
  ExportData = 32959,
  AdjustScale = 32803,
  AutoAdjustScale = 32801,
  Run = 32774,
  Pause = 32828,
  Stop = 1065,
  ModifySample = 32771,
  SetUpMicroscope = 32773,
  SelectDistributions = 32810,
  RuntimeOption = 32775,
  AdfSensorSettings = 32932,
  BackscatteredSensorSettings = 32866,
  ChangePhysicalModels = 32772,
  DisplayOptions = 32786,
  DistributionDisplayOptions = 32816,
  EnergyDistributionDisplayOptions = 32836,
  IntensityDistributionDisplayOptions = 32839,
  DisplayToolbox = 32873,
  GoToWebpage = 32833,
  GoToTutorial = 32832,
  About = 57664,
};
}  // namespace CommandId

struct QuivexCommand {
  int id;
  const char* menuText;  // null: no menu item
  const char* menu;      // the top-level menu it sits in; null without a menu item
  bool toolBar;
  const char* prompt;  // null: none
  void (*action)(QuivexMainFrame& frame);  // null: does nothing
};

// In menu order. The recent-file row stands for ids 57616..57631.
const std::vector<QuivexCommand>& commandTable();
// The row of id (a recent-file id gives the recent-file row), or null.
const QuivexCommand* findCommand(int id);

// Tool-bar buttons from left to right; 0 is a separator.
const std::vector<int>& toolBarOrder();

// Menu items and tool-bar buttons by state, with the feature switches applied.
bool isMenuItemEnabled(int id, bool simulationDisplayed);
bool isToolBarButtonEnabled(int id, bool simulationDisplayed);
std::vector<int> removedMenuItems();
std::vector<int> hiddenToolBarButtons();

// Runs the command; false for an id without a row. Nothing escapes: an engine error
// is shown with its message, any other failure as a message, and a recent-file id
// beyond the list does nothing. While a save waits for another program's lock
// (SaveWait::inWait) nothing is run.
bool executeCommand(QuivexMainFrame& frame, int id);
