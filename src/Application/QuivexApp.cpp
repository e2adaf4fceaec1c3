#include "Application/QuivexApp.h"

#include "Displays/QuivexSectionView.h"
#include "Displays/QuivexView.h"
#include "Application/QuivexMainFrame.h"
#include "Platform/Platform.h"
#include "Simulation/quivex_simulator.h"

QuivexApp::~QuivexApp() {
  // The simulator first: its threads may still queue messages on the frame.
  delete simulator_;
  simulator_ = nullptr;
  delete mainFrame_;
  mainFrame_ = nullptr;
}

bool QuivexApp::createFrameAndSimulator() {
  mainFrame_ = createMainFrame();
  if (!mainFrame_) return false;
  // The GUI keeps scan points it does not show in swap files.
  simulator_ = new quivex_simulator(mainFrame_, true);
  simulator_->keepThreadsWithin(Platform::processorCount());
  return true;
}

bool QuivexApp::requestExit() {
  if (mainFrame_ && simulator_ && !mainFrame_->askToSaveAllChanges()) return false;
  shutdown();
  return true;
}

void QuivexApp::shutdown() {
  if (!mainFrame_) return;
  mainFrame_->runQueuedCommands();
  if (QuivexView* view = mainFrame_->mainView()) view->clearDisplay();
  if (simulator_) {
    mainFrame_->resumeSimulations();
    // Tree items may keep scan points in memory through the simulator's swap manager:
    // they go first, and nothing stays selected on a simulation about to be deleted.
    if (QuivexSectionView* tree = mainFrame_->sectionView()) tree->clearTree();
    mainFrame_->setSelectedItem(nullptr);
    quivex_simulator* simulator = simulator_;
    simulator_ = nullptr;
    delete simulator;
  }
}
