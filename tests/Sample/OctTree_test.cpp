#include "Sample/OctTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Platform/Log.h"
#include "Sample/TestScenes.h"
#include "SampleObjects/Sphere.h"
#include "Base/StreamUtils.h"
#include "Base/quivex_error.h"
#include "support/MemoryCeiling.h"
#include "support/TempDir.h"

namespace {

Region_Info* fakeRegion(int n) { return reinterpret_cast<Region_Info*>(static_cast<uintptr_t>(0x1000 * n)); }

void collectLeaves(const OctTreeNode& node, std::vector<const OctTreeNode*>& out) {
  if (!node.isSplit) {
    out.push_back(&node);
    return;
  }
  for (const auto& c : node.children) collectLeaves(*c, out);
}

int maxDepth(const OctTreeNode& node) {
  int d = node.depth;
  for (const auto& c : node.children)
    if (c) d = std::max(d, maxDepth(*c));
  return d;
}

// What a run prepares before querying: cell bounds and triangle edges.
void prepare(OctTree& tree) {
  tree.root().computeBounds();
  std::vector<CTriangle*> all;
  tree.getTriangles(all);
  for (CTriangle* t : all) t->computeEdges();
}

// A small triangle in the plane z = zc around (xc, yc).
CTriangle flat(double xc, double yc, double zc, double s = 0.1, int idA = 0) {
  CTriangle t({xc - s, yc - s, zc}, {xc + s, yc - s, zc}, {xc, yc + s, zc});
  t.regionIdA = idA;
  return t;
}

// Captures the process log into a temporary file for one test.
class LogCapture {
 public:
  LogCapture() : previous_(log().filePath()) { log().setFilePath(dir_.file("log.txt")); }
  ~LogCapture() { log().setFilePath(previous_); }
  std::vector<std::string> lines() const {
    std::istringstream in(readWholeFile(dir_.file("log.txt")));
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
  }

 private:
  static Platform::ProcessLog& log() { return Platform::ProcessLog::instance(); }
  TempDir dir_;
  std::string previous_;
};

}  // namespace

TEST(OctTree, DefaultsLastUntilTheFirstBuild) {
  OctTree tree;
  EXPECT_EQ(tree.size(), 10.0);
  EXPECT_EQ(tree.maxLevels(), 20);
  EXPECT_EQ(tree.countNodes(), 1u);
  tree.build(50.0, {});
  EXPECT_EQ(tree.size(), 50.0);
  EXPECT_EQ(tree.maxLevels(), 40);
  EXPECT_EQ(tree.root().size, 50.0);
  EXPECT_EQ(tree.root().centre, Vector3(0, 0, 0));
  EXPECT_EQ(tree.root().parent, nullptr);
}

TEST(OctTree, TwentyTrianglesStayInTheRootAndTwentyOneDivideIt) {
  // Triangles spread over the octants: one division is enough to relieve the root.
  std::vector<CTriangle> list;
  for (int i = 0; i < 21; ++i) {
    const int k = i % 8;
    list.push_back(flat((k & 1) ? 2.0 + 0.3 * i / 8 : -2.0, (k & 2) ? 2.0 : -2.0, (k & 4) ? 2.0 : -2.0, 0.1, i));
  }
  OctTree tree;
  tree.build(10.0, std::vector<CTriangle>(list.begin(), list.begin() + 20));
  EXPECT_EQ(tree.root().isSplit, 0);
  EXPECT_EQ(tree.root().triangles.size(), 20u);

  tree.build(10.0, list);
  const OctTreeNode& root = tree.root();
  ASSERT_EQ(root.isSplit, 1);
  EXPECT_TRUE(root.triangles.empty());
  EXPECT_EQ(tree.countNodes(), 9u);
  for (int k = 0; k < 8; ++k) {
    const OctTreeNode& child = *root.children[k];
    EXPECT_EQ(child.depth, 1);
    EXPECT_EQ(child.size, 5.0);
    EXPECT_EQ(child.parent, &root);
    EXPECT_EQ(child.centre, Vector3((k & 1) ? 2.5 : -2.5, (k & 2) ? 2.5 : -2.5, (k & 4) ? 2.5 : -2.5));
    // Each child holds its octant's triangles in the owned list's order.
    int previous = -1;
    for (const CTriangle* t : child.triangles) {
      EXPECT_EQ(t->regionIdA % 8, k);
      EXPECT_GT(t->regionIdA, previous);
      previous = t->regionIdA;
    }
    EXPECT_EQ(child.triangles.size(), k < 5 ? 3u : 2u);
  }
}

TEST(OctTree, CellsListTrianglesWithinTheOnePercentMargin) {
  // 21 triangles in the +x half, one more just across the centre plane x = 0.
  std::vector<CTriangle> list;
  for (int i = 0; i < 21; ++i) list.push_back(flat(2.0, -2.0 + 0.2 * i, 1.0, 0.05));
  list.push_back(CTriangle({-0.09, 0, -1}, {-0.09, 1, -1}, {-0.2, 0, -1}));  // within 0.1 of x = 0
  list.push_back(CTriangle({-0.11, 0, -1}, {-0.11, 1, -1}, {-0.2, 0, -1}));  // beyond the margin
  OctTree tree;
  tree.build(20.0, list);
  const CTriangle* near = nullptr;
  const CTriangle* far = nullptr;
  std::vector<const CTriangle*> all;
  tree.getTrianglesForDisplay(all);
  near = all[21];
  far = all[22];
  ASSERT_EQ(tree.root().isSplit, 1);
  // Child 1 (+x, -y, -z) reaches 10.2 wide: x down to -0.2 of its 10 wide cube.
  const auto& lowerX = tree.root().children[0]->triangles;
  const auto& upperX = tree.root().children[1]->triangles;
  EXPECT_NE(std::find(lowerX.begin(), lowerX.end(), near), lowerX.end());
  EXPECT_NE(std::find(upperX.begin(), upperX.end(), near), upperX.end());
  EXPECT_NE(std::find(lowerX.begin(), lowerX.end(), far), lowerX.end());
  EXPECT_EQ(std::find(upperX.begin(), upperX.end(), far), upperX.end());
}

TEST(OctTree, CoincidentTrianglesDivideToTheDepthLimitOrTheSizeFloor) {
  // 21 identical tiny triangles: every cell holding them has more than 20.
  std::vector<CTriangle> list(
      21, CTriangle({0.301, 0.202, 0.103}, {0.301 + 1e-11, 0.202, 0.103}, {0.301, 0.202 + 1e-11, 0.103}));
  struct Case {
    double size;
    int deepest;
    bool logged;
  };
  // 1e6 / 2^40 is still above the 1e-7 floor; 10 / 2^27 is not.
  for (const Case& c : {Case{1e6, 40, false}, Case{10.0, 26, true}}) {
    LogCapture capture;
    OctTree tree;
    tree.build(c.size, list);
    EXPECT_EQ(maxDepth(tree.root()), c.deepest) << c.size;
    std::vector<const OctTreeNode*> leaves;
    collectLeaves(tree.root(), leaves);
    size_t full = 0;
    for (const OctTreeNode* leaf : leaves) {
      EXPECT_TRUE(leaf->triangles.empty() || leaf->triangles.size() == 21u);
      if (leaf->triangles.size() == 21u) {
        ++full;
        EXPECT_EQ(leaf->depth, c.deepest);
      }
    }
    EXPECT_GE(full, 1u);
    EXPECT_LT(tree.countNodes(), 2000u);
    const auto lines = capture.lines();
    EXPECT_EQ(lines.size(), c.logged ? 1u : 0u) << c.size;
    if (c.logged && !lines.empty()) {
      EXPECT_NE(lines[0].find("[s_1]"), std::string::npos);
    }
  }
}

TEST(OctTree, DegenerateScenesStayBounded) {
  std::vector<CTriangle> cylinder;
  scenes::addSubstrate(cylinder, 200.0, 4);
  // A cylinder of radius 0: all its triangles collapse onto a line.
  scenes::addCylinder(cylinder, {0, 0, -50}, 0.0, 50.0, 12);
  std::vector<CTriangle> boxes;
  for (int i = 0; i < 11; ++i) scenes::addBox(boxes, {-10, -10, -10}, {10, 10, 0});

  struct Case {
    const char* name;
    const std::vector<CTriangle>& list;
  };
  for (const Case& c : {Case{"radius-0 cylinder", cylinder}, Case{"eleven identical boxes", boxes}}) {
    LogCapture capture;
    OctTree tree;
    tree.build(21.0 * scenes::largestCoordinate(c.list), c.list);
    EXPECT_EQ(tree.triangleCount(), c.list.size()) << c.name;  // kept in the owned list
    EXPECT_LE(tree.countNodes(), OctTree::automaticNodeBudget(c.list.size())) << c.name;
    std::vector<const OctTreeNode*> leaves;
    collectLeaves(tree.root(), leaves);
    for (const OctTreeNode* leaf : leaves)
      for (const CTriangle* t : leaf->triangles) EXPECT_FALSE(t->hasZeroArea()) << c.name;
    if (&c.list == &boxes) {
      EXPECT_EQ(capture.lines().size(), 1u);
    }
  }
}

TEST(OctTree, SaneShapesAreOnlyCutAtTheSizeFloor) {
  // The pole fans of a sphere keep more than 20 triangles in every cell around the
  // pole: they divide down to the size floor, never into the node budget.
  std::vector<CTriangle> list;
  scenes::addSubstrate(list, 150.0, 8);
  scenes::addSphere(list, {0, 0, -100}, 100.0, 30, 60);
  LogCapture capture;
  OctTree tree;
  const double size = 21.0 * scenes::largestCoordinate(list);
  tree.build(size, list);
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("minimum cell size of 1e-07 nm"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("budget"), std::string::npos) << lines[0];
  // The deepest cells are the last ones whose children would still be 1e-7 or more.
  const int floorDepth = static_cast<int>(std::floor(std::log2(size / 1e-7)));
  EXPECT_EQ(maxDepth(tree.root()), floorDepth);
  EXPECT_LT(tree.countNodes(), 4 * list.size());
}

TEST(OctTree, NodeBudgetStopsDivisionAndIsLoggedOnce) {
  std::vector<CTriangle> boxes;
  for (int i = 0; i < 11; ++i) scenes::addBox(boxes, {-10, -10, -10}, {10, 10, 0});
  LogCapture capture;
  OctTree tree;
  tree.setSplitLimits(1e-7, 5000);
  tree.build(21.0 * 10, boxes);
  EXPECT_LE(tree.countNodes(), 5000u);
  EXPECT_GT(tree.countNodes(), 4000u);
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("budget of 5000 nodes"), std::string::npos) << lines[0];
  // Every triangle can still be found: leaves stopped early keep all they overlap.
  prepare(tree);
  const OctTreeNode* leaf = tree.root().findLeaf({0, 0, -5});
  const CTriangle* last = nullptr;
  Vector3 Q;
  double d = 0;
  ASSERT_EQ(OctTreeNode::rayStep({0, 0, -5}, {0, 0, -1}, leaf, last, Q, d), 1);
}

TEST(OctTree, AShortBudgetIsSpreadOverTheWholeMesh) {
  // A dense grid in the low half of the root, over four of its octants: dividing it
  // down to 20 triangles a leaf takes about 7 800 nodes. With 4 000, every part of the
  // grid must still be divided to cells of a few dozen triangles, not the first
  // octants to the end and the others not at all.
  std::vector<CTriangle> grid;
  const int n = 100;
  const double step = 2.0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x = -100.0 + i * step, y = -100.0 + j * step;
      scenes::addQuad(grid, {x, y, -50.0}, {x + step, y, -50.0}, {x + step, y + step, -50.0}, {x, y + step, -50.0}, 1,
                      2);
    }
  LogCapture capture;
  OctTree tree;
  tree.setSplitLimits(1e-7, 4000);
  tree.build(21.0 * 100.0, grid);
  EXPECT_LE(tree.countNodes(), 4000u);
  EXPECT_GT(tree.countNodes(), 3992u);
  std::vector<const OctTreeNode*> leaves;
  collectLeaves(tree.root(), leaves);
  size_t largest = 0;
  for (const OctTreeNode* leaf : leaves) largest = std::max(largest, leaf->triangles.size());
  EXPECT_LE(largest, 3 * OctTreeNode::kMaxTrianglesPerLeaf);
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("budget of 4000 nodes"), std::string::npos) << lines[0];

  // With room for every division the tree is the one a budget never stopped: no leaf
  // above 20, and every grid triangle listed in the leaves around its centre.
  OctTree full;
  full.build(21.0 * 100.0, grid);
  std::vector<const OctTreeNode*> fullLeaves;
  collectLeaves(full.root(), fullLeaves);
  for (const OctTreeNode* leaf : fullLeaves) EXPECT_LE(leaf->triangles.size(), OctTreeNode::kMaxTrianglesPerLeaf);
  std::vector<CTriangle*> owned;
  full.getTriangles(owned);
  for (size_t k = 0; k < owned.size(); k += 97) {
    const CTriangle* t = owned[k];
    const Vector3 centre = (t->p0 + t->p1 + t->p2) * (1.0 / 3.0);
    const auto& listed = full.root().findLeaf(centre)->triangles;
    EXPECT_NE(std::find(listed.begin(), listed.end(), t), listed.end()) << k;
  }
}

TEST(OctTree, LongSliversStopAtTheListBudgetWithinTheEstimatedMemory) {
  // The sample's sphere with 1 000 divisions around and 4 rings an octant: 56 000
  // triangles 20 nm long and 0.08 nm wide. Leaves of 20 would list each in hundreds of
  // cells; the list budget stops the division first.
  std::vector<CTriangle> list;
  scenes::addSubstrate(list, 10000.0, 1);
  Sphere sphere;
  sphere.radius = 50.0;
  sphere.translation = Vector3(0.0, 0.0, -51.0);
  sphere.divisionsTheta = 1000;
  sphere.GenerateTriangles(list, nullptr, nullptr);
  ASSERT_EQ(list.size(), 56002u);
  LogCapture capture;
  OctTree tree;
  tree.build(21.0 * scenes::largestCoordinate(list), list);
  std::vector<const OctTreeNode*> leaves;
  collectLeaves(tree.root(), leaves);
  size_t listed = 0;
  for (const OctTreeNode* leaf : leaves) listed += leaf->triangles.size();
  const size_t budget = OctTree::automaticListBudget(list.size());
  EXPECT_GE(listed, budget);
  EXPECT_LT(listed, budget + 8 * list.size());
  EXPECT_LT(tree.countNodes(), OctTree::automaticNodeBudget(list.size()));
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("the budget of " + std::to_string(budget) + " listed triangles"), std::string::npos)
      << lines[0];
  EXPECT_NE(lines[0].find("listed: " + std::to_string(listed)), std::string::npos) << lines[0];
  // The refusal's estimate bounds what the tree took.
  const size_t taken = list.size() * sizeof(CTriangle) + tree.countNodes() * sizeof(OctTreeNode) +
                       listed * sizeof(const CTriangle*);
  EXPECT_GE(OctTree::estimatedBytes(list.size()), taken);
}

TEST(OctTreeNode, PointLocationOnPlanesAndFaces) {
  std::vector<CTriangle> list;
  for (int i = 0; i < 21; ++i) list.push_back(flat(1.0 + 0.1 * i, 1.0, 1.0, 0.01));
  OctTree tree;
  tree.build(8.0, list);
  tree.root().computeBounds();
  const OctTreeNode& root = tree.root();
  ASSERT_EQ(root.isSplit, 1);
  struct Case {
    Vector3 p;
    int child;
  };
  // A coordinate equal to the centre's goes to the lower half.
  for (const Case& c : {Case{{0, 0, 0}, 0}, Case{{1e-300, 0, 0}, 1}, Case{{0, 1, 0}, 2}, Case{{0, 0, 1}, 4},
                        Case{{-1, 1, 1}, 6}, Case{{1, 1, 1}, 7}}) {
    EXPECT_EQ(root.childIndex(c.p), c.child);
    const OctTreeNode* leaf = root.findLeaf(c.p);
    const OctTreeNode* top = leaf;
    while (top->parent != &root) top = top->parent;
    EXPECT_EQ(top, root.children[c.child].get());
  }
  // Containment is strict on every face; findLeaf answers even outside.
  EXPECT_TRUE(root.contains({3.999, -3.999, 0}));
  for (const Vector3& p : {Vector3(4, 0, 0), Vector3(0, -4, 0), Vector3(0, 0, 4), Vector3(-4, -4, -4)})
    EXPECT_FALSE(root.contains(p));
  EXPECT_EQ(root.findLeaf({100, -100, -100}), root.children[1].get());
  EXPECT_EQ(root.children[7]->findLeafFrom({100, 0, 0}), nullptr);
  EXPECT_EQ(root.children[7]->findLeafFrom({-1, -1, -1}), root.children[0].get());
  EXPECT_EQ(root.children[0]->halfSize, 2.0);
  EXPECT_EQ(root.children[0]->minCorner, Vector3(-4, -4, -4));
  EXPECT_EQ(root.children[0]->maxCorner, Vector3(0, 0, 0));
}

TEST(OctTreeNode, RayStepReportsTheNearestCrossingWithTheEarlierTriangleOnTies) {
  // Two coincident faces in z = 0, as an object's face laid on the substrate: the
  // one earlier in the owned list is reported, whichever region it carries.
  for (int first : {1, 2}) {
    std::vector<CTriangle> list;
    list.push_back(CTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0}));
    list.push_back(CTriangle({-1, -1, 0}, {1, -1, 0}, {0, 1, 0}));
    list[0].regionIdA = first;
    list[1].regionIdA = 3 - first;
    list.push_back(flat(0, 0, 2, 0.5));  // further along
    OctTree tree;
    tree.build(10.0, list);
    prepare(tree);
    const OctTreeNode* leaf = tree.root().findLeaf({0, 0, -1});
    const CTriangle* last = nullptr;
    Vector3 Q;
    double d = 0;
    ASSERT_EQ(OctTreeNode::rayStep({0, 0, -1}, {0, 0, 1}, leaf, last, Q, d), 1);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->regionIdA, first);
    EXPECT_DOUBLE_EQ(d, 1.0);
    EXPECT_EQ(Q, Vector3(0, 0, 0));
  }
}

TEST(OctTreeNode, RayStepSkipsOnlyTheTriangleCrossedLast) {
  // List order: far (t = 3), near (t = 1). Skipping near must not hide it behind the
  // far one that became the best first.
  std::vector<CTriangle> list = {flat(0, 0, 3, 0.5), flat(0, 0, 1, 0.5), flat(0, 0, 2, 0.5)};
  OctTree tree;
  tree.build(10.0, list);
  prepare(tree);
  std::vector<const CTriangle*> all;
  tree.getTrianglesForDisplay(all);
  const OctTreeNode* leaf = tree.root().findLeaf({0, 0, 0});
  const CTriangle* last = all[1];
  Vector3 Q;
  double d = 0;
  ASSERT_EQ(OctTreeNode::rayStep({0, 0, 0}, {0, 0, 1}, leaf, last, Q, d), 1);
  EXPECT_EQ(last, all[2]);
  EXPECT_DOUBLE_EQ(d, 2.0);
}

TEST(OctTreeNode, RayStepAtTheLeafFaceAndTheStepFloor) {
  // Root cube [-5, 5]^3, no division: the leaf face along +z is at z = 5.
  struct Case {
    const char* name;
    double triangleZ;
    Vector3 P;
    bool reported;
    double step;
  };
  const Case cases[] = {
      {"5e-9 beyond the face", 5.0 + 5e-9, {0, 0, 0}, true, 5.0},
      {"2e-8 beyond the face", 5.0 + 2e-8, {0, 0, 0}, false, 5.0},
      {"hit at 1e-10", 1e-10, {0, 0, 0}, true, 1e-8},
      {"behind: face only", -1.0, {0, 0, 0}, false, 5.0},
      {"exit at 1e-10: step floor", 9.0, {0, 0, 5.0 - 1e-10}, false, 1e-8},
  };
  for (const Case& c : cases) {
    OctTree tree;
    tree.build(10.0, {flat(0, 0, c.triangleZ, 0.5)});
    prepare(tree);
    const OctTreeNode* leaf = tree.root().findLeaf(c.P);
    const CTriangle* last = nullptr;
    Vector3 Q;
    double d = 0;
    ASSERT_EQ(OctTreeNode::rayStep(c.P, {0, 0, 1}, leaf, last, Q, d), 1) << c.name;
    EXPECT_EQ(last != nullptr, c.reported) << c.name;
    EXPECT_NEAR(d, c.step, 1e-15) << c.name;
    EXPECT_EQ(Q, c.P + Vector3(0, 0, d)) << c.name;
  }
}

TEST(OctTreeNode, RayStepOutsideItsLeafReturnsZeroAndWritesNothing) {
  OctTree tree;
  tree.build(10.0, {flat(0, 0, 1, 0.5)});
  prepare(tree);
  const OctTreeNode* leaf = &tree.root();
  std::vector<const CTriangle*> all;
  tree.getTrianglesForDisplay(all);
  const CTriangle* last = all[0];
  Vector3 Q(7, 7, 7);
  double d = 7;
  // From beyond the +z face, moving away.
  EXPECT_EQ(OctTreeNode::rayStep({0, 0, 6}, {0, 0, 1}, leaf, last, Q, d), 0);
  EXPECT_EQ(last, nullptr);
  EXPECT_EQ(Q, Vector3(7, 7, 7));
  EXPECT_EQ(d, 7);
}

TEST(OctTreeNode, StepAndRelocateMovesToTheNeighbouringLeaf) {
  std::vector<CTriangle> list;
  for (int i = 0; i < 21; ++i) list.push_back(flat(1.0 + 0.1 * i, 1.0, 1.0, 0.01));
  OctTree tree;
  tree.build(8.0, list);
  prepare(tree);
  const OctTreeNode& root = tree.root();
  // Walk from the -x half along +x: the step ends on the plane x = 0.
  const OctTreeNode* leaf = root.findLeaf({-1, -1, -1});
  const CTriangle* last = nullptr;
  Vector3 P(-1, -1, -1), Q;
  double d = 0;
  ASSERT_EQ(OctTreeNode::rayStep(P, {1, 0, 0}, leaf, last, Q, d), 1);
  EXPECT_DOUBLE_EQ(d, 1.0);
  const OctTreeNode* before = leaf;
  OctTreeNode::stepAndRelocate(Q, {1, 0, 0}, leaf);
  EXPECT_EQ(Q.x, 1e-8);
  EXPECT_NE(leaf, before);
  EXPECT_TRUE(leaf->contains(Q));
  EXPECT_EQ(leaf, root.findLeaf(Q));

  // Leaving the root cube: the old leaf is kept (the transport ends the trajectory).
  Vector3 out(4, 3, 3);
  const OctTreeNode* edge = root.findLeaf(out);
  const OctTreeNode* kept = edge;
  OctTreeNode::stepAndRelocate(out, {1, 0, 0}, kept);
  EXPECT_EQ(kept, edge);
  // A step that stays inside its leaf keeps it without a search.
  Vector3 inside(-3, -3, -3);
  const OctTreeNode* same = root.findLeaf(inside);
  const OctTreeNode* expected = same;
  OctTreeNode::stepAndRelocate(inside, {0, 1, 0}, same);
  EXPECT_EQ(same, expected);
}

TEST(OctTree, BlockRoundTrip) {
  std::vector<CTriangle> list;
  scenes::addBox(list, {-3, -2, -1}, {1, 2, 3}, 5, 6);
  for (int i = 0; i < 12; ++i) list[i].index = 100 + i;
  OctTree tree;
  tree.build(63.0, list);
  tree.setMaxLevels(20);
  tree.setExtent({-60, -60, -60}, {60, 60, 60});
  std::stringstream s;
  tree.write(s);
  ASSERT_EQ(s.str().size(), 64u + 112u * 12u);
  std::vector<const CTriangle*> all;
  tree.getTrianglesForDisplay(all);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(all[i]->index, i);  // renumbered in memory too

  std::istringstream head(s.str());
  EXPECT_EQ(readDouble(head), 63.0);
  EXPECT_EQ(readInt32(head), 20);

  OctTree back;
  ASSERT_EQ(back.read(s).code, ErrorNone);
  EXPECT_EQ(back.size(), 63.0);
  EXPECT_EQ(back.maxLevels(), 40);
  EXPECT_EQ(back.extentMax(), Vector3(60, 60, 60));
  EXPECT_EQ(back.extentMin(), Vector3(-60, -60, -60));
  EXPECT_EQ(back.root().size, 63.0);
  std::vector<const CTriangle*> read;
  back.getTrianglesForDisplay(read);
  ASSERT_EQ(read.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(read[i]->index, i);
    EXPECT_EQ(read[i]->p0, all[i]->p0);
    EXPECT_EQ(read[i]->p2, all[i]->p2);
    EXPECT_EQ(read[i]->normal, all[i]->normal);
    EXPECT_EQ(read[i]->regionIdA, 5);
    EXPECT_EQ(read[i]->regionIdB, 6);
    EXPECT_EQ(read[i]->regionA, nullptr);
  }
  std::stringstream again;
  back.setMaxLevels(20);
  back.write(again);
  EXPECT_EQ(again.str(), s.str());

  // No triangles (or a negative count) reads none.
  for (int32_t n : {0, -5}) {
    std::stringstream empty;
    writeDouble(empty, 4.0);
    writeInt32(empty, 20);
    for (int i = 0; i < 6; ++i) writeDouble(empty, 1.0);
    writeInt32(empty, n);
    OctTree none;
    EXPECT_EQ(none.read(empty).code, ErrorNone);
    EXPECT_EQ(none.triangleCount(), 0u);
    EXPECT_EQ(none.size(), 4.0);
  }
}

// A sample too far from the origin for a finite cube there gets a root on its own
// box, and a stored tree is read back with its root where it was built; one around the
// origin stays there. Boxes further apart than the largest double have no root.
TEST(OctTree, ARootAwayFromTheOriginIsReadBackWhereItWasBuilt) {
  struct Case {
    const char* name;
    Vector3 farCorner;  // of a second box of edge 2
    double size;        // 0: enclosingSize's
    bool onOrigin;
  };
  const Case cases[] = {
      {"near, the usual 21 times the largest coordinate", {10, 0, 0}, 21 * 12, true},
      {"1e300 aside", {1e300, 0, 0}, 0, false},
      {"1.5e308 aside", {1.5e308, 0, 0}, 0, false},
      {"1.7e308 below", {0, 0, -1.7e308}, 0, false},
  };
  for (const Case& c : cases) {
    std::vector<CTriangle> list;
    scenes::addBox(list, {-3, -2, -1}, {1, 2, 3});
    scenes::addBox(list, c.farCorner, c.farCorner + Vector3(2, 2, 2));
    Vector3 low, high;
    OctTree::boundsOf(list, low, high);
    const double size = c.size > 0 ? c.size : OctTree::enclosingSize(low, high);
    ASSERT_TRUE(std::isfinite(size)) << c.name;
    OctTree tree;
    tree.build(OctTree::rootCentre(size, low, high), size, list);
    EXPECT_EQ(tree.root().centre == Vector3(0, 0, 0), c.onOrigin) << c.name;
    std::stringstream s;
    tree.write(s);
    OctTree back;
    ASSERT_EQ(back.read(s).code, ErrorNone) << c.name;
    EXPECT_EQ(back.root().centre, tree.root().centre) << c.name;
    EXPECT_EQ(back.root().size, size) << c.name;
    back.root().computeBounds();
    for (const Vector3& corner : {back.root().minCorner, back.root().maxCorner})
      EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y) && std::isfinite(corner.z)) << c.name;
  }
  std::vector<CTriangle> apart;
  scenes::addBox(apart, {-1.7e308, 0, 0}, {-1.6e308, 1, 1});
  scenes::addBox(apart, {1.6e308, 0, 0}, {1.7e308, 1, 1});
  Vector3 low, high;
  OctTree::boundsOf(apart, low, high);
  EXPECT_TRUE(std::isinf(OctTree::enclosingSize(low, high)));
}

TEST(OctTree, DamagedBlocksAndUnusableSizesAreRejectedAndLeaveTheTreeAsItWas) {
  std::vector<CTriangle> list;
  scenes::addBox(list, {-3, -2, -1}, {1, 2, 3});
  OctTree source;
  source.build(63.0, list);
  std::stringstream s;
  source.write(s);
  const std::string good = s.str();

  auto patchDouble = [&](size_t offset, double v) {
    std::stringstream d;
    writeDouble(d, v);
    std::string b = good;
    b.replace(offset, 8, d.str());
    return b;
  };
  auto patchInt = [&](size_t offset, int32_t v) {
    std::stringstream d;
    writeInt32(d, v);
    std::string b = good;
    b.replace(offset, 4, d.str());
    return b;
  };
  struct Case {
    const char* name;
    std::string bytes;
    std::string detail;  // what the reader is told
  };
  const Case cases[] = {
      {"truncated header", good.substr(0, 30), "oct-tree block: header cut short"},
      {"truncated record", good.substr(0, good.size() - 5),
       "oct-tree block: its 12 triangles would need 1344 bytes, 1339 are left"},
      {"count beyond the bytes left", patchInt(60, 13),
       "oct-tree block: its 13 triangles would need 1456 bytes, 1344 are left"},
      {"huge count", patchInt(60, 0x7fffffff),
       "oct-tree block: its 2147483647 triangles would need 240518168464 bytes, 1344 are left"},
      {"NaN vertex", patchDouble(64 + 112 * 3 + 4 + 8 * 4, std::nan("")),
       "oct-tree block: triangle 4 has a corner that is not a finite number"},
      {"infinite vertex", patchDouble(64 + 4, -HUGE_VAL),
       "oct-tree block: triangle 1 has a corner that is not a finite number"},
  };
  // A whole block whose size cannot be used is refused naming the value.
  const Case refused[] = {
      {"NaN size", patchDouble(0, std::nan("")), "Invalid size of the sample's oct-tree: not a finite number"},
      {"infinite size", patchDouble(0, HUGE_VAL), "Invalid size of the sample's oct-tree: not a finite number"},
      {"negative size", patchDouble(0, -1.0), "Invalid size of the sample's oct-tree: -1 nm (allowed 0 nm or more)"},
  };
  const auto readBack = [](const Case& c, QuivexErrorCode code) {
    {
      OctTree tree;
      tree.build(7.0, {flat(0, 0, 1)});
      std::istringstream in(c.bytes);
      const quivex_error error = tree.read(in);
      EXPECT_EQ(error.code, code) << c.name;
      EXPECT_EQ(error.detail, c.detail) << c.name;
      EXPECT_EQ(tree.size(), 7.0) << c.name;
      EXPECT_EQ(tree.triangleCount(), 1u) << c.name;
    }
  };
  for (const Case& c : cases) readBack(c, ErrorInvalidStream);
  for (const Case& c : refused) readBack(c, ErrorValidityCheckFailed);
}

// A stored tree is judged by its count before any triangle is read or sorted: one that
// would not fit is refused with the count and the memory, and the tree stays as it was.
TEST(OctTree, AStoredTreeThatWouldNotFitIsRefusedBeforeItIsRead) {
  std::vector<CTriangle> list;
  scenes::addBox(list, {-3, -2, -1}, {1, 2, 3});
  OctTree source;
  source.build(63.0, list);
  std::stringstream stored;
  source.write(stored);
  const uint64_t needed = OctTree::estimatedBytes(list.size());
  {
    MemoryCeiling ceiling(needed - 1);
    OctTree tree;
    tree.build(7.0, {flat(0, 0, 1)});
    const size_t divisions = OctTree::divisionCount();
    std::istringstream in(stored.str());
    const quivex_error error = tree.read(in);
    EXPECT_EQ(error.code, ErrorMemoryAllocation);
    EXPECT_EQ(error.detail, OctTree::memoryRefusal(list.size()));
    EXPECT_NE(error.detail.find("The sample's 12 triangles"), std::string::npos) << error.detail;
    EXPECT_EQ(OctTree::divisionCount(), divisions);
    EXPECT_EQ(tree.size(), 7.0);
    EXPECT_EQ(tree.triangleCount(), 1u);
  }
  MemoryCeiling ceiling(needed);
  OctTree tree;
  std::istringstream in(stored.str());
  EXPECT_EQ(tree.read(in).code, ErrorNone);
  EXPECT_EQ(tree.triangleCount(), list.size());
}

TEST(OctTree, CopyRepointsRegionsThroughTheOwnerAndOwnsItsCells) {
  std::vector<CTriangle> list;
  scenes::addSubstrate(list, 20.0, 2);
  scenes::addBox(list, {-5, -5, -5}, {5, 5, 0}, 3, 4);
  scenes::addBox(list, {-2, -2, -9}, {2, 2, -5}, 7, 4);  // region 7 is gone from the owner
  for (CTriangle& t : list) {
    t.regionA = fakeRegion(90);
    t.regionB = fakeRegion(91);
  }
  OctTree source;
  source.build(21.0 * scenes::largestCoordinate(list), list);
  prepare(source);

  std::map<int32_t, Region_Info*> regions = {
      {1, fakeRegion(1)}, {2, fakeRegion(2)}, {3, fakeRegion(3)}, {4, fakeRegion(4)}};
  const OctTree::RegionLookup lookup = [&regions](int32_t id) -> Region_Info* {
    const auto it = regions.find(id);
    return it == regions.end() ? nullptr : it->second;
  };
  const OctTree copy(source, lookup);
  EXPECT_EQ(regions.size(), 4u);

  std::vector<const CTriangle*> src, dst;
  source.getTrianglesForDisplay(src);
  copy.getTrianglesForDisplay(dst);
  ASSERT_EQ(dst.size(), src.size());
  for (size_t i = 0; i < dst.size(); ++i) {
    EXPECT_EQ(dst[i]->p0, src[i]->p0);
    EXPECT_EQ(dst[i]->regionA, dst[i]->regionIdA == 7 ? nullptr : fakeRegion(dst[i]->regionIdA)) << i;
    EXPECT_EQ(dst[i]->regionB, fakeRegion(dst[i]->regionIdB)) << i;
  }
  // Same cells, every pointer into the copy's own list, parents inside the copy.
  std::vector<const OctTreeNode*> a, b;
  collectLeaves(source.root(), a);
  collectLeaves(copy.root(), b);
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->minCorner, b[i]->minCorner);
    ASSERT_EQ(a[i]->triangles.size(), b[i]->triangles.size());
    for (size_t k = 0; k < a[i]->triangles.size(); ++k) {
      const CTriangle* t = b[i]->triangles[k];
      ASSERT_GE(t, dst.front());
      ASSERT_LE(t, dst.back());
      EXPECT_EQ(t - dst.front(), a[i]->triangles[k] - src.front());
    }
    const OctTreeNode* top = b[i];
    while (top->parent) top = top->parent;
    EXPECT_EQ(top, &copy.root());
  }
  EXPECT_EQ(copy.root().parent, nullptr);
  EXPECT_EQ(copy.countNodes(), source.countNodes());
}

TEST(OctTree, RebuildingAfterMoreTrianglesKeepsNoStalePointers) {
  OctTree tree;
  std::vector<CTriangle> first;
  scenes::addSphere(first, {0, 0, 0}, 5.0, 8, 8);
  tree.build(21.0 * 5.0, first);
  // More triangles appended later: the owned list may move; the cells are rebuilt.
  std::vector<CTriangle> more;
  scenes::addBox(more, {-1, -1, -1}, {1, 1, 1});
  tree.setTriangles(more);
  EXPECT_EQ(tree.triangleCount(), first.size() + more.size());
  std::vector<const CTriangle*> all;
  tree.getTrianglesForDisplay(all);
  std::vector<const OctTreeNode*> leaves;
  collectLeaves(tree.root(), leaves);
  size_t listed = 0;
  for (const OctTreeNode* leaf : leaves)
    for (const CTriangle* t : leaf->triangles) {
      ASSERT_GE(t, all.front());
      ASSERT_LE(t, all.back());
      ++listed;
    }
  EXPECT_GE(listed, all.size());
}
