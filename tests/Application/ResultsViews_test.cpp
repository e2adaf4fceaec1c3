// The results tree and the main view over a real run, with a recording tree control
// and view window: the nodes a build adds, what a selection shows, the display
// builders of later display classes, and clearing.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ApplicationTestSupport.h"
#include "ResultsViewTestSupport.h"
#include "Application/ResultsTree.h"
#include "Application/ResultsView.h"
#include "Simulation/SwapHolder.h"
#include "Simulation/SwapTestTypes.h"

namespace {

using namespace apptest;

// A display of a later class; it notes whether it still exists when its data goes.
struct Lifetimes {
  bool displayAlive = false;
  bool displayAliveWhenDataWent = false;
  int builds = 0;
  bool heldScanPoint = false;
};

class ProbeDisplay : public Display {
 public:
  ProbeDisplay(int kind, DisplaySettings* settings, Lifetimes& life) : Display(kind, settings), life_(life) {
    life_.displayAlive = true;
  }
  ~ProbeDisplay() override { life_.displayAlive = false; }
  void draw(DrawTarget&) override {}
  void copyDataToClipboard(std::string& text) override { text = "Probe data\n"; }

 private:
  Lifetimes& life_;
};

class ResultsViews : public RealResultsViews {
 protected:
  // A finished run of points on a line, data kept for each point.
  simulation_* finishedRun(int points) {
    quivex_simulator& engine = simulator();
    simulation_* simulation = engine.newSimulation();
    simulation->setFileName("/data/run1.qvx");
    engine.simulations.push_back(simulation);
    simulation->data().definedOptions().microscope.keepPointDistributions = 1;
    defineQuickRun(*simulation, 20, points);
    tree().buildTree(&engine);
    tree().selectSimulationItem(simulation);
    frame().startSimulation();
    EXPECT_TRUE(drainUntil(frame(), [&] { return simulation->getState() == SimulationFinished; }));
    frame().runQueuedCommands();
    return simulation;
  }
};

TEST_F(ResultsViews, TreeOfAFinishedRunGrowsOnlyByNewPoints) {
  finishedRun(3);
  const std::vector<std::string> texts = control->texts();
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[0], "run1 [2.00 KeV]");
  EXPECT_EQ(texts[1], "  Intensity Scans");
  std::vector<std::string> points;
  for (const std::string& text : texts)
    if (text.rfind("  (", 0) == 0) points.push_back(text.substr(2));
  EXPECT_EQ(points, (std::vector<std::string>{"(0.00 nm,0.00 nm,0.00 nm)", "(10.00 nm,0.00 nm,0.00 nm)",
                                              "(20.00 nm,0.00 nm,0.00 nm)"}));
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "    Distribution"), 3);

  // Another build finds nothing new: the root keeps its place and only its text.
  tree().buildTree(&simulator());
  EXPECT_EQ(control->texts(), texts);
}

TEST_F(ResultsViews, SelectionBuildsTheKindsDisplayAndItsDataGoesAfterIt) {
  Lifetimes life;
  setDisplayBuilder(DisplayClass::Graph, [&life](DisplayBuildRequest& request) -> std::unique_ptr<Display> {
    ++life.builds;
    life.heldScanPoint = request.scanPoint && !request.scanPoint->empty();
    auto display = std::make_unique<ProbeDisplay>(request.choice.displayKind, request.settings, life);
    request.ownedData = std::shared_ptr<void>(new int(0), [&life](void* data) {
      life.displayAliveWhenDataWent = life.displayAlive;
      delete static_cast<int*>(data);
    });
    return display;
  });
  finishedRun(2);

  // A distribution leaf builds its graph over its scan point.
  control->selectNode(control->find("ZMax"));
  EXPECT_EQ(view().display().kind(), DisplayKind::ZMax);
  EXPECT_TRUE(life.heldScanPoint);
  EXPECT_TRUE(view().gdiOnly());
  EXPECT_FALSE(window.glShown);
  view().copyDataToClipboard();
  EXPECT_EQ(window.clipboard, "Probe data\n");

  // Points on one line: the intensity scan is a graph too.
  control->selectNode(control->find("Intensity Scans"));
  EXPECT_EQ(view().display().kind(), DisplayKind::IntensityScans);
  EXPECT_EQ(life.builds, 2);

  // A class without a builder yet shows the blank display, and the old display went
  // before its data.
  control->selectNode(control->find("run1 [2.00 KeV]"));
  EXPECT_EQ(view().display().kind(), DisplayKind::Blank);
  EXPECT_FALSE(life.displayAlive);
  EXPECT_FALSE(life.displayAliveWhenDataWent);
  view().copyDataToClipboard();
  EXPECT_EQ(window.clipboard, "");
}

// A display whose data cannot be written out (a map of points on no grid).
class UnwritableDisplay : public ProbeDisplay {
 public:
  using ProbeDisplay::ProbeDisplay;
  std::string dataRefusal() const override { return "No table of 300 points."; }
};

// A display refused when it is built (its data would not fit in memory) leaves the
// blank display and says why; one whose data cannot be written out says why on Copy
// Data and Export Data, before any file dialog, and leaves the clipboard as it was.
TEST_F(ResultsViews, RefusedDisplaysAndDataSayWhyAndLeaveNothingHalfDone) {
  Lifetimes life;
  bool fits = false;
  setDisplayBuilder(DisplayClass::Graph, [&](DisplayBuildRequest& request) -> std::unique_ptr<Display> {
    if (!fits) throw quivex_error(ErrorMemoryAllocation, "The intensity map would take about 9 GB.");
    return std::make_unique<UnwritableDisplay>(request.choice.displayKind, request.settings, life);
  });
  finishedRun(2);
  control->selectNode(control->find("Intensity Scans"));
  EXPECT_EQ(view().display().kind(), DisplayKind::Blank);
  ASSERT_EQ(window.errors.size(), 1u);
  EXPECT_EQ(window.errors[0], "Memory allocation failed: there is not enough memory on your system.\n"
                              "The intensity map would take about 9 GB.");

  fits = true;
  control->selectNode(control->find("Intensity Scans"));
  EXPECT_EQ(view().display().kind(), DisplayKind::IntensityScans);
  window.clipboard = "kept";
  view().copyDataToClipboard();
  view().exportDisplayData();
  EXPECT_EQ(window.clipboard, "kept");
  const std::string refusal = "No table of 300 points.";
  EXPECT_EQ(window.errors, (std::vector<std::string>{window.errors[0], refusal, refusal}));
  EXPECT_TRUE(std::none_of(real->real->calls.begin(), real->real->calls.end(),
                           [](const std::string& call) { return call == "showSaveFileDialog"; }));
}

TEST_F(ResultsViews, ClearingIgnoresSelectionEventsAndShowsTheBlankDisplay) {
  simulation_* simulation = finishedRun(2);
  control->selectNode(control->find("Distribution"));
  ASSERT_NE(frame().selectedItem(), nullptr);

  tree().clearTree();
  EXPECT_TRUE(control->texts().empty());
  EXPECT_EQ(frame().selectedItem(), nullptr);
  EXPECT_EQ(view().display().kind(), DisplayKind::Blank);

  // Built again, the simulation gets all its nodes back.
  tree().buildTree(&simulator());
  tree().selectSimulationItem(simulation);
  ASSERT_NE(frame().selectedItem(), nullptr);
  EXPECT_EQ(frame().selectedItem()->simulation, simulation);
  const std::vector<std::string> texts = control->texts();
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "    Distribution"), 2);
}

TEST_F(ResultsViews, ListedScanPointsAreKeptInMemoryOnlyWhileShown) {
  // A graph keeps the point it shows, as the real graphs do.
  Lifetimes life;
  setDisplayBuilder(DisplayClass::Graph, [&life](DisplayBuildRequest& request) -> std::unique_ptr<Display> {
    if (request.scanPoint) request.ownedData = std::make_shared<ScanPointLock>(*request.scanPoint);
    return std::make_unique<ProbeDisplay>(request.choice.displayKind, request.settings, life);
  });
  finishedRun(3);  // data kept for each point, so each point's results can be swapped
  std::vector<SwappableItemStruct<scan_point>*> points;
  for (const char* text : {"(0.00 nm,0.00 nm,0.00 nm)", "(10.00 nm,0.00 nm,0.00 nm)", "(20.00 nm,0.00 nm,0.00 nm)"}) {
    RecordingTreeControl::TreeNode* node = control->find(text);
    ASSERT_NE(node, nullptr) << text;
    points.push_back(node->item->scanPoint.point);
    ASSERT_NE(points.back(), nullptr) << text;
  }
  // Lock counts change only while the swap thread serves requests: once it has served
  // the releases posted so far, they hold still.
  const auto released = [&](std::size_t shown) {
    simtest::waitUntilServed(*simulator().swapHolder());
    for (std::size_t i = 0; i < points.size(); ++i)
      if ((points[i]->getLockCount() > 0) != (i == shown)) return false;
    return true;
  };

  // The first point's distribution is shown: only that point is held; the others,
  // listed in the tree, are free for the swap manager to write out.
  control->selectNode(control->find("ZMax"));
  EXPECT_TRUE(released(0));

  // Nothing of a point shown: none is held.
  control->selectNode(control->find("run1 [2.00 KeV]"));
  EXPECT_TRUE(released(points.size()));
}

}  // namespace
