/*
 * Checks how the display section tree is built: node texts, the simulation's group children and a
 * scan point's distribution subtree as chosen by the options flags, the order of items, the
 * one-line test for scan positions, and the incremental index. The SectionTreeBuild fixture owns
 * one in-memory simulation, marks its points done, and calls SectionTreeIndex::build repeatedly;
 * each build returns updates. apply folds them into a flat child list, in which a new root
 * replaces the list and each new point is inserted at its insertAt. The tests assert that later
 * builds report only newly done points.
 */
#include "Displays/SectionTree.h"

#include <gtest/gtest.h>

#include <memory>

#include "Displays/DisplayKind.h"
#include "Threads/ThreadableItem.h"
#include "Threads/ThreadableItemInterfaceCreator.h"
#include "Simulation/scan_point.h"
#include "Simulation/simulation_.h"
#include "support/TestProgramDir.h"

namespace {

// A namespace-scope initializer, so the program directory is set before any test body runs.
const std::string& kProgramDir = useTestProgramDirectory();

std::vector<std::string> labels(const std::vector<SectionNode>& nodes) {
  std::vector<std::string> out;
  for (const SectionNode& node : nodes) out.push_back(node.label);
  return out;
}

// Label, kind and image of a node and all below it, depth first, indented by level.
void flatten(const SectionNode& node, int level, std::vector<std::string>& out) {
  // For example "    ZMax 10/2" is level 2, kind 10, image 2.
  out.push_back(std::string(2 * level, ' ') + node.label + " " + std::to_string(node.kind) + "/" +
                std::to_string(node.image));
  for (const SectionNode& child : node.children) flatten(child, level + 1, out);
}

// Starts from default options with every distribution range, energy-by-position, PSF and sensor
// switched off, so each test enables only what it checks.
simulation_options allOff() {
  simulation_options options;
  DistributionRange* ranges[] = {&options.distributions.maximumDepth, &options.distributions.backscatteredEnergy,
                                 &options.distributions.transmittedEnergy, &options.distributions.backscatteredRadius,
                                 &options.distributions.backscatteredAngle};
  for (DistributionRange* range : ranges) range->enabled = 0;
  options.distributions.energyByPositionEnabled = 0;
  options.distributions.pointSpreadFunction = 0;
  options.advBackSet.useSensor = 0;
  return options;
}

}  // namespace

// The directory and the last extension are dropped ("scan.v2.qvx" keeps "scan.v2"), and a dot in a
// directory name is not taken as an extension. Energy is given to two decimals (5.126 becomes
// 5.13), and an empty name leaves a leading space.
TEST(SectionTree, NodeTexts) {
  struct Case {
    std::string fileName;
    double energy;
    std::string text;
  };
  const Case cases[] = {
      {"/data/run1.qvx", 20.0, "run1 [20.00 KeV]"},
      {"Untitled", 0.0, "Untitled [0.00 KeV]"},
      {"/data/scan.v2.qvx", 5.126, "scan.v2 [5.13 KeV]"},
      {"/data.old/run", 1.0, "run [1.00 KeV]"},
      {"", 30.0, " [30.00 KeV]"},
  };
  for (const Case& c : cases) EXPECT_EQ(simulationNodeText(c.fileName, c.energy), c.text) << c.fileName;

  const double position[3] = {1.0, -2.5, 0.004};
  EXPECT_EQ(scanPointNodeText(position), "(1.00 nm,-2.50 nm,0.00 nm)");
}

// Intensity Scans is always present; the other two are added only with their flags, in this order.
TEST(SectionTree, SimulationChildrenFollowTheEnergyAndPsfFlags) {
  simulation_options options = allOff();
  EXPECT_EQ(labels(simulationChildNodes(options)), std::vector<std::string>{"Intensity Scans"});
  options.distributions.energyByPositionEnabled = 1;
  options.distributions.pointSpreadFunction = 1;
  const std::vector<SectionNode> children = simulationChildNodes(options);
  ASSERT_EQ(labels(children), (std::vector<std::string>{"Intensity Scans", "Energy Scan", "Point Spread Function"}));
  EXPECT_EQ(children[0].kind, 30);
  EXPECT_EQ(children[1].kind, 20);
  EXPECT_EQ(children[2].kind, 63);
  for (const SectionNode& child : children) EXPECT_EQ(child.image, SectionImageGroup);
}

// Depth gives two ZMax nodes, and the radius gives two surface nodes. Detected Backscattered Angle
// needs both the angle range and the sensor.
TEST(SectionTree, ScanPointSubtreeHasTheEnabledDistributionsInOrder) {
  const double position[3] = {0.0, 10.0, 0.0};
  simulation_options all = allOff();
  for (DistributionRange* range :
       {&all.distributions.maximumDepth, &all.distributions.backscatteredEnergy, &all.distributions.transmittedEnergy,
        &all.distributions.backscatteredRadius, &all.distributions.backscatteredAngle})
    range->enabled = 1;
  all.distributions.energyByPositionEnabled = 1;
  all.distributions.pointSpreadFunction = 1;
  all.advBackSet.useSensor = 1;
  std::vector<std::string> tree;
  flatten(scanPointSubtree(position, all), 0, tree);
  EXPECT_EQ(tree, (std::vector<std::string>{
                      "(0.00 nm,10.00 nm,0.00 nm) 0/0",
                      "  Distribution 9/1",
                      "    ZMax 10/2",
                      "    ZMax Backscattered 11/2",
                      "    Backscattered Energy 12/2",
                      "    Transmitted Energy 13/2",
                      "    Surface Radius of BE 14/2",
                      "    Energy of Surface Radius of BE 15/2",
                      "    Backscattered Angle 21/2",
                      "    Detected Backscattered Angle 22/2",
                      "  Energy by Position 17/1",
                      "  PSF by Position 64/1",
                  }));

  // The sensor alone adds nothing: the detected angle comes only with the angle.
  simulation_options sensorOnly = allOff();
  sensorOnly.advBackSet.useSensor = 1;
  tree.clear();
  flatten(scanPointSubtree(position, sensorOnly), 0, tree);
  // The Distribution node is still there with no children.
  EXPECT_EQ(tree, (std::vector<std::string>{"(0.00 nm,10.00 nm,0.00 nm) 0/0", "  Distribution 9/1"}));

  // The radius nodes come before the angle node whatever order the flags were set in.
  simulation_options angleAndRadius = allOff();
  angleAndRadius.distributions.backscatteredAngle.enabled = 1;
  angleAndRadius.distributions.backscatteredRadius.enabled = 1;
  EXPECT_EQ(labels(scanPointSubtree(position, angleAndRadius).children[0].children),
            (std::vector<std::string>{"Surface Radius of BE", "Energy of Surface Radius of BE", "Backscattered Angle"}));
}

// Null sorts first, then x, y and z ascending: a precedes b on x despite a larger y, b precedes c
// on y, and d precedes c on z (-1 < 0).
TEST(SectionTree, ChildrenWithoutAScanPointComeFirstThenPointsByXYZ) {
  const double a[3] = {1, 5, 5}, b[3] = {2, 0, 0}, c[3] = {2, 1, 0}, d[3] = {2, 1, -1};
  EXPECT_EQ(compareSectionItems(nullptr, nullptr), 0);
  EXPECT_LT(compareSectionItems(nullptr, a), 0);
  EXPECT_GT(compareSectionItems(a, nullptr), 0);
  EXPECT_LT(compareSectionItems(a, b), 0);
  EXPECT_LT(compareSectionItems(b, c), 0);
  EXPECT_LT(compareSectionItems(d, c), 0);
  EXPECT_EQ(compareSectionItems(c, c), 0);
}

// The cases show that fewer than four positions always count as one line, that z never matters,
// that a repeat after the first step breaks the line, and that coordinates are truncated to five
// decimals before comparing.
TEST(SectionTree, ScanPointsOnOneLine) {
  struct Case {
    const char* name;
    ScanPositions positions;
    bool onOneLine;
  };
  const Case cases[] = {
      {"none", {}, true},
      {"one", {{0, 0, 0}}, true},
      {"three anywhere", {{0, 0, 0}, {5, 1, 0}, {-3, 7, 0}}, true},
      {"line along x", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, true},
      {"diagonal, uneven steps", {{0, 0, 0}, {1, 2, 0}, {3, 6, 0}, {4, 8, 0}}, true},
      {"back and forth", {{0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {3, 0, 0}, {0, 0, 0}}, true},
      {"z is ignored", {{0, 0, 0}, {1, 0, 5}, {2, 0, -3}, {3, 0, 9}}, true},
      {"raster", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, false},
      {"last point off the line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {7, 9, 0}}, true},
      {"mirrored turn counts as straight", {{0, 0, 0}, {1, 1, 0}, {2, 0, 0}, {3, 0, 0}}, true},
      {"repeated point", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, false},
      {"repeated first point", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, true},
      {"repeated first point, then a step", {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false},
      {"differs below 5 decimals", {{0, 0, 0}, {1, 1, 0}, {2, 2 + 1e-9, 0}, {3, 3, 0}}, true},
      // Truncation, not rounding: x of the tilted step is 0.99999... and truncates lower.
      {"a hair off the x axis", {{0, 0, 0}, {1, 0, 0}, {2, 1e-7, 0}, {3, 0, 0}}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(scanPointsOnOneLine(c.positions), c.onOneLine) << c.name;
}

namespace {

// A function-local static, so the creator outlives every simulation handle made from it.
ThreadableItemInterfaceCreator& plainCreator() {
  static ThreadableItemInterfaceCreator_impl<ThreadableItem> creator{boost::any(false)};
  return creator;
}

// A simulation in memory whose scan points the test marks done one by one.
class SectionTreeBuild : public ::testing::Test {
 protected:
  // The name /tmp/scan.qvx gives the root text "scan [15.00 KeV]". keepPointDistributions lets
  // done points enter the tree, and energy-by-position adds the Energy Scan child.
  SectionTreeBuild() {
    simulation_data& data = simulation->data();
    data.setFileName("/tmp/scan.qvx");
    data.beamEnergy = 15.0;
    data.inForceOptions() = allOff();
    data.inForceOptions().microscope.keepPointDistributions = 1;
    data.inForceOptions().distributions.energyByPositionEnabled = 1;
  }

  // Only points in the done state are picked up by build; the others wait for a later build.
  scan_point* addPoint(double x, double y, double z, bool done) {
    auto* point = new scan_point(x, y, z, &simulation->data());
    if (done) point->state = ScanPointDone;
    simulation->addScanPoint(point);
    return point;
  }

  // Applies updates to a flat picture of each simulation node's children.
  void apply(const std::vector<SectionTreeUpdate>& updates) {
    for (const SectionTreeUpdate& update : updates) {
      std::vector<std::string>& children = tree[update.simulation];
      if (update.newRoot) children = labels(update.rootChildren);
      for (const auto& added : update.newScanPoints)
        children.insert(children.begin() + static_cast<std::ptrdiff_t>(added.insertAt), added.subtree.label);
    }
  }

  // Declared before list, because list is initialized from simulation.get().
  std::unique_ptr<simulation_> simulation{newSimulationHandle(nullptr, &plainCreator())};
  std::list<simulation_*> list{simulation.get()};
  // Remembers between builds which nodes and points it has already reported.
  SectionTreeIndex index;
  std::map<simulation_*, std::vector<std::string>> tree;
};

}  // namespace

// late is point 0 and not yet done, so the first build reports points 1 to 3, sorted after the two
// group children as (1,2), (1,3), (5,0).
TEST_F(SectionTreeBuild, DonePointsAreAddedOnceAndSortedAfterTheSimulationChildren) {
  scan_point* late = addPoint(2, 0, 0, false);
  addPoint(5, 0, 0, true);
  addPoint(1, 3, 0, true);
  addPoint(1, 2, 0, true);

  std::vector<SectionTreeUpdate> first = index.build(list);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_TRUE(first[0].newRoot);
  EXPECT_EQ(first[0].text, "scan [15.00 KeV]");
  ASSERT_EQ(first[0].newScanPoints.size(), 3u);
  EXPECT_EQ(first[0].newScanPoints[0].pointIndex, 1u);
  apply(first);
  EXPECT_EQ(tree[simulation.get()],
            (std::vector<std::string>{"Intensity Scans", "Energy Scan", "(1.00 nm,2.00 nm,0.00 nm)",
                                      "(1.00 nm,3.00 nm,0.00 nm)", "(5.00 nm,0.00 nm,0.00 nm)"}));

  // The second build keeps the root but carries the new text, and reports only late, inserted at 4
  // between (1,3,0) and (5,0,0).
  late->state = ScanPointDone;
  simulation->setFileName("/tmp/renamed.qvx");
  std::vector<SectionTreeUpdate> second = index.build(list);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_FALSE(second[0].newRoot);
  EXPECT_TRUE(second[0].rootChildren.empty());
  EXPECT_EQ(second[0].text, "renamed [15.00 KeV]");
  ASSERT_EQ(second[0].newScanPoints.size(), 1u);
  EXPECT_EQ(second[0].newScanPoints[0].point, late);
  EXPECT_EQ(second[0].newScanPoints[0].pointIndex, 0u);
  apply(second);
  EXPECT_EQ(tree[simulation.get()],
            (std::vector<std::string>{"Intensity Scans", "Energy Scan", "(1.00 nm,2.00 nm,0.00 nm)",
                                      "(1.00 nm,3.00 nm,0.00 nm)", "(2.00 nm,0.00 nm,0.00 nm)",
                                      "(5.00 nm,0.00 nm,0.00 nm)"}));

  // A third build with nothing newly done reports no points.
  EXPECT_TRUE(index.build(list)[0].newScanPoints.empty());
}

TEST_F(SectionTreeBuild, EqualPositionsKeepTheOrderTheyFinishedIn) {
  scan_point* first = addPoint(1, 1, 1, true);
  scan_point* second = addPoint(1, 1, 1, false);
  apply(index.build(list));
  second->state = ScanPointDone;
  const std::vector<SectionTreeUpdate> updates = index.build(list);
  ASSERT_EQ(updates[0].newScanPoints.size(), 1u);
  // The earlier equal point sits at 2 after the two group children, so the later one goes at 3.
  EXPECT_EQ(updates[0].newScanPoints[0].insertAt, 3u) << "after the equal point " << first;
}

TEST_F(SectionTreeBuild, PointsNeedTheKeepDataFlag) {
  addPoint(0, 0, 0, true);
  // With the flag cleared, an update is still produced for the simulation but carries no points.
  simulation->data().inForceOptions().microscope.keepPointDistributions = 0;
  const std::vector<SectionTreeUpdate> updates = index.build(list);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_TRUE(updates[0].newScanPoints.empty());
}

TEST_F(SectionTreeBuild, EmptyListsAndClearing) {
  // clear returns false while nothing has been built yet.
  EXPECT_FALSE(index.clear()) << "nothing to clear before the first build";
  const std::list<simulation_*> none;
  // An empty list gives no updates, yet it counts as a build and is recorded as the last list.
  EXPECT_TRUE(index.build(none).empty());
  EXPECT_TRUE(index.everBuilt());
  EXPECT_EQ(index.lastList(), &none);

  addPoint(0, 0, 0, true);
  index.build(list);
  EXPECT_TRUE(index.hasNode(simulation.get()));
  // clear forgets the nodes, so the next build gives a new root and reports the done point again.
  EXPECT_TRUE(index.clear());
  EXPECT_FALSE(index.hasNode(simulation.get()));
  const std::vector<SectionTreeUpdate> again = index.build(list);
  EXPECT_TRUE(again[0].newRoot);
  EXPECT_EQ(again[0].newScanPoints.size(), 1u);
}
