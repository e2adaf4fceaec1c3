// Random rays and points against closed shapes: the tree's walk and point location
// must agree with brute force over all triangles.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

#include "Sample/OctTree.h"
#include "Geometry/RayKernels.h"
#include "Sample/TestScenes.h"
#include "Geometry/TriangleBoxOverlap.h"

namespace {

struct Scene {
  const char* name;
  std::vector<CTriangle> triangles;
  // Analytic inside test; returns -1 where the tessellation makes it uncertain.
  int (*inside)(const Vector3&);
};

int insideBox(const Vector3& p) { return p.x > -3 && p.x < 7 && p.y > -4 && p.y < 2 && p.z > -1 && p.z < 9 ? 1 : 0; }

int insideSphere(const Vector3& p) {
  const double r = length(p - Vector3(1, -2, 3));
  if (r < 9.5) return 1;  // within the polyhedron's inscribed radius
  if (r > 10.0) return 0;
  return -1;
}

std::vector<Scene> makeScenes() {
  std::vector<Scene> out;
  out.push_back({"box", {}, insideBox});
  scenes::addBox(out.back().triangles, {-3, -4, -1}, {7, 2, 9}, 3, 4, 6);
  out.push_back({"sphere", {}, insideSphere});
  scenes::addSphere(out.back().triangles, {1, -2, 3}, 10.0, 24, 48);
  return out;
}

void prepare(OctTree& tree) {
  tree.root().computeBounds();
  std::vector<CTriangle*> all;
  tree.getTriangles(all);
  for (CTriangle* t : all) t->computeEdges();
}

bool insideRootInclusive(const OctTreeNode& root, const Vector3& p) {
  return root.minCorner.x <= p.x && p.x <= root.maxCorner.x && root.minCorner.y <= p.y && p.y <= root.maxCorner.y &&
         root.minCorner.z <= p.z && p.z <= root.maxCorner.z;
}

// Follows a straight line through the tree as the transport does, counting the
// triangles reported as crossed, until the point leaves the root cube.
int walkCrossings(const OctTree& tree, Vector3 P, const Vector3& D) {
  const OctTreeNode& root = tree.root();
  const OctTreeNode* leaf = root.findLeaf(P);
  const CTriangle* last = nullptr;
  int crossings = 0;
  for (int guard = 0; guard < 100000; ++guard) {
    Vector3 Q;
    double d = 0;
    if (!OctTreeNode::rayStep(P, D, leaf, last, Q, d)) return -1000;  // lost inside the tree
    if (last) ++crossings;
    P = Q;
    OctTreeNode::stepAndRelocate(P, D, leaf);
    if (!insideRootInclusive(root, P)) return crossings;
  }
  return -2000;
}

int bruteCrossings(const std::vector<const CTriangle*>& all, const Vector3& P, const Vector3& D) {
  int n = 0;
  for (const CTriangle* t : all) {
    const double d = rayTriangleIntersect(t->p0, t->E1, t->E2, P, D);
    if (d > 0 && d < RayKernel::kMiss) ++n;
  }
  return n;
}

Vector3 randomDirection(std::mt19937& gen) {
  std::normal_distribution<double> n(0.0, 1.0);
  Vector3 d(n(gen), n(gen), n(gen));
  return d * (1.0 / length(d));
}

void collectLeaves(const OctTreeNode& node, std::vector<const OctTreeNode*>& out) {
  if (!node.isSplit) {
    out.push_back(&node);
    return;
  }
  for (const auto& c : node.children) collectLeaves(*c, out);
}

}  // namespace

TEST(OctTreeProperty, RandomRaysCrossClosedSurfacesConsistently) {
  std::mt19937 gen(2024);
  for (Scene& scene : makeScenes()) {
    OctTree tree;
    tree.build(21.0 * scenes::largestCoordinate(scene.triangles), scene.triangles);
    prepare(tree);
    ASSERT_EQ(tree.root().isSplit, 1) << scene.name;
    std::vector<const CTriangle*> all;
    tree.getTrianglesForDisplay(all);
    std::uniform_real_distribution<double> u(-0.45 * tree.size(), 0.45 * tree.size());
    std::uniform_int_distribution<size_t> pick(0, all.size() - 1);
    std::uniform_real_distribution<double> jitter(-3.0, 3.0);
    int checkedInside = 0;
    for (int n = 0; n < 400; ++n) {
      // Half the origins close to the surface, on both sides of it.
      const Vector3 P =
          n % 2 ? Vector3(u(gen), u(gen), u(gen)) : all[pick(gen)]->p0 + Vector3(jitter(gen), jitter(gen), jitter(gen));
      const Vector3 D = randomDirection(gen);
      const int walked = walkCrossings(tree, P, D);
      const int brute = bruteCrossings(all, P, D);
      ASSERT_EQ(walked, brute) << scene.name << " ray " << n;
      const int inside = scene.inside(P);
      if (inside >= 0) {
        EXPECT_EQ(walked % 2, inside) << scene.name << " ray " << n;
        checkedInside += inside;
      }
    }
    EXPECT_GT(checkedInside, 20) << scene.name;
  }
}

TEST(OctTreeProperty, PointLocationAgreesWithBruteForce) {
  std::mt19937 gen(99);
  for (Scene& scene : makeScenes()) {
    OctTree tree;
    tree.build(21.0 * scenes::largestCoordinate(scene.triangles), scene.triangles);
    prepare(tree);
    std::vector<const CTriangle*> all;
    tree.getTrianglesForDisplay(all);
    std::vector<const OctTreeNode*> leaves;
    collectLeaves(tree.root(), leaves);
    std::uniform_real_distribution<double> near(-12.0, 12.0);
    for (int n = 0; n < 300; ++n) {
      const Vector3 P(near(gen), near(gen), near(gen));
      const OctTreeNode* leaf = tree.root().findLeaf(P);
      ASSERT_TRUE(leaf->contains(P)) << scene.name;
      int holders = 0;
      for (const OctTreeNode* l : leaves) holders += l->contains(P) ? 1 : 0;
      EXPECT_EQ(holders, 1) << scene.name;

      // Every triangle that reaches into the leaf is listed there, in list order.
      const Vector3 half(leaf->halfSize, leaf->halfSize, leaf->halfSize);
      size_t at = 0;
      for (const CTriangle* t : all) {
        if (!triangleBoxOverlap(leaf->centre, half, t->p0, t->p1, t->p2)) continue;
        while (at < leaf->triangles.size() && leaf->triangles[at] != t) ++at;
        ASSERT_LT(at, leaf->triangles.size()) << scene.name << " triangle " << (t - all[0]) << " missing";
      }

      // The step finds the nearest crossing of all triangles when it lies in the leaf.
      const Vector3 D = randomDirection(gen);
      double nearest = RayKernel::kMiss;
      const CTriangle* nearestTriangle = nullptr;
      for (const CTriangle* t : all) {
        const double d = rayTriangleIntersect(t->p0, t->E1, t->E2, P, D);
        if (d > 0 && d < nearest) {
          nearest = d;
          nearestTriangle = t;
        }
      }
      const CTriangle* last = nullptr;
      Vector3 Q;
      double d = 0;
      ASSERT_EQ(OctTreeNode::rayStep(P, D, leaf, last, Q, d), 1);
      const double exit = rayBoxExitDistance(leaf->minCorner, leaf->maxCorner, P, D);
      if (nearest < exit) {
        EXPECT_EQ(last, nearestTriangle) << scene.name;
        EXPECT_DOUBLE_EQ(d, std::max(nearest, 1e-8));
      } else {
        EXPECT_DOUBLE_EQ(d, exit);
      }
    }
  }
}

TEST(OctTreeProperty, ConcurrentQueriesMatchASingleThread) {
  // Sphere on a substrate; run with the thread sanitizer build to check for races.
  std::vector<CTriangle> list;
  scenes::addSubstrate(list, 30.0, 6);
  scenes::addSphere(list, {0, 0, -10}, 10.0, 16, 32);
  OctTree tree;
  tree.build(21.0 * scenes::largestCoordinate(list), list);
  prepare(tree);

  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-20.0, 20.0);
  std::vector<Vector3> origins, directions;
  for (int i = 0; i < 200; ++i) {
    origins.emplace_back(u(gen), u(gen), u(gen));
    directions.push_back(randomDirection(gen));
  }
  std::vector<int> expected;
  for (int i = 0; i < 200; ++i) expected.push_back(walkCrossings(tree, origins[i], directions[i]));

  std::vector<std::vector<int>> results(6);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < results.size(); ++k)
    threads.emplace_back([&, k] {
      for (int i = 0; i < 200; ++i) results[k].push_back(walkCrossings(tree, origins[i], directions[i]));
    });
  for (auto& t : threads) t.join();
  for (const auto& r : results) EXPECT_EQ(r, expected);
}

// The transport's step asks only what lies within its flight: within that length it
// must see exactly what the full step sees, deep in a leaf and close to its faces.
TEST(OctTreeProperty, StepWithinALengthAgreesWithTheFullStep) {
  for (const Scene& scene : makeScenes()) {
    OctTree tree;
    tree.build(21.0 * scenes::largestCoordinate(scene.triangles), scene.triangles);
    prepare(tree);
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> near(-12.0, 12.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int deep = 0;
    int aimed = 0;
    for (int i = 0; i < 4000; ++i) {
      Vector3 P(near(gen), near(gen), near(gen));
      const OctTreeNode* leaf = tree.root().findLeaf(P);
      if (i % 4 == 0 && i % 7 != 0) {
        // On or just off a face of the leaf, where the exit decides.
        const double offset = (unit(gen) - 0.5) * 1e-6 * leaf->size;
        P.x = (i % 8 == 0 ? leaf->maxCorner.x : leaf->minCorner.x) - offset;
      }
      Vector3 D = randomDirection(gen);
      if (i % 3 == 0) D = D * (1.0 + (unit(gen) - 0.5) * 1e-5);  // not quite unit, as after a scattering
      // Lengths from far below to far above the leaf's size.
      double length = leaf->size * std::pow(10.0, -9.0 + 11.0 * unit(gen));
      if (i % 7 == 0) {
        // Close above or below a triangle, flying toward it nearly along its normal
        // with the flight ending within 2 % of it: where leaving out triangles too far
        // to reach could go wrong.
        const CTriangle& target = scene.triangles[static_cast<size_t>(i) % scene.triangles.size()];
        double a = unit(gen), b = unit(gen);
        if (a + b > 1.0) a = 1.0 - a, b = 1.0 - b;
        const Vector3 onTriangle = target.p0 + (target.p1 - target.p0) * a + (target.p2 - target.p0) * b;
        const double side = i % 2 ? 1.0 : -1.0;
        const double height = std::pow(10.0, -4.0 * unit(gen));
        P = onTriangle + target.normal * (side * height);
        leaf = tree.root().findLeaf(P);
        const Vector3 tilt = randomDirection(gen) * 0.05;
        D = target.normal * -side + tilt;
        D = D * (1.0 / std::sqrt(dot(D, D)));
        length = height / std::fabs(dot(D, target.normal)) * (1.0 + (unit(gen) - 0.5) * 0.04);
        ++aimed;
      }
      const CTriangle* lastFull = (i % 5 == 0 && !leaf->triangles.empty()) ? leaf->triangles.front() : nullptr;
      const CTriangle* lastWithin = lastFull;
      Vector3 QFull, QWithin;
      double dFull = 0.0, dWithin = 0.0;
      const int full = OctTreeNode::rayStep(P, D, leaf, lastFull, QFull, dFull);
      const int within = OctTreeNode::rayStepWithin(P, D, leaf, lastWithin, QWithin, dWithin, length);
      const bool crossesFull = full && length > dFull;
      const bool crossesWithin = within && length > dWithin;
      ASSERT_EQ(crossesWithin, crossesFull) << scene.name << " ray " << i;
      ASSERT_EQ(within == 0, full == 0) << scene.name << " ray " << i;
      if (!crossesFull) continue;
      ++deep;
      EXPECT_EQ(dWithin, dFull) << scene.name << " ray " << i;
      EXPECT_EQ(QWithin, QFull) << scene.name << " ray " << i;
      EXPECT_EQ(lastWithin, lastFull) << scene.name << " ray " << i;
    }
    EXPECT_GT(deep, 100) << scene.name;  // the comparison met crossings, not only misses
    EXPECT_GT(aimed, 500) << scene.name;
  }
}

// Walks as the transport's: the room kept from step to step must give exactly the
// answers of the step that keeps none, at every step, including flights sized to end
// right at the edge of the room left and flights from just past a crossing.
TEST(OctTreeProperty, StepWithKeptRoomAgreesWithTheStepWithout) {
  for (const Scene& scene : makeScenes()) {
    OctTree tree;
    tree.build(21.0 * scenes::largestCoordinate(scene.triangles), scene.triangles);
    prepare(tree);
    const OctTreeNode& root = tree.root();
    std::mt19937 gen(23);
    std::uniform_real_distribution<double> near(-12.0, 12.0);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    int answeredByRoom = 0, crossings = 0, atTheEdge = 0, aimed = 0;
    for (int walk = 0; walk < 60; ++walk) {
      Vector3 P(near(gen), near(gen), near(gen));
      const OctTreeNode* leaf = root.findLeaf(P);
      const CTriangle* last = nullptr;
      RayRoom room;
      for (int step = 0; step < 400 && insideRootInclusive(root, P); ++step) {
        Vector3 D = randomDirection(gen);
        if (step % 3 == 0) D = D * (1.0 + (unit(gen) - 0.5) * 1e-5);
        double length = 0.3 * std::pow(10.0, -4.0 * unit(gen));
        if (room.leaf == leaf && room.skip == last && step % 4 == 0) {
          // Ending within a thousandth of where the room left stops answering.
          const double moved =
              std::fabs(P.x - room.origin.x) + std::fabs(P.y - room.origin.y) + std::fabs(P.z - room.origin.z);
          const double edge = (room.room - moved - 2e-6) / 1.0102;
          if (edge > 0.0) {
            length = edge * (1.0 + (unit(gen) - 0.5) * 2e-3);
            ++atTheEdge;
          }
        }
        if (step % 4 == 1) {
          // Straight at the nearest plane of the leaf, just far enough to reach it:
          // the room must not answer for a flight that meets the triangle there.
          const CTriangle* nearest = nullptr;
          double distance = 0.0;
          for (const CTriangle* t : leaf->triangles) {
            const double h = std::fabs(dot(P - t->p0, t->normal));
            if (t != last && (!nearest || h < distance)) nearest = t, distance = h;
          }
          if (nearest && distance > 1e-6) {
            const Vector3 foot = P - nearest->normal * dot(P - nearest->p0, nearest->normal);
            D = (foot - P) * (1.0 / distance);
            length = distance * (1.0 + unit(gen) * 1e-3);
            ++aimed;
          }
        }
        const CTriangle* lastKept = last;
        const CTriangle* lastBare = last;
        Vector3 QKept, QBare;
        double dKept = 0.0, dBare = 0.0;
        const int kept = OctTreeNode::rayStepWithin(P, D, leaf, lastKept, QKept, dKept, length, room);
        const int bare = OctTreeNode::rayStepWithin(P, D, leaf, lastBare, QBare, dBare, length);
        ASSERT_EQ(kept == 0, bare == 0) << scene.name << " walk " << walk << " step " << step;
        if (kept == 2) {
          // Answered by the room: the flight ends well inside the leaf.
          ++answeredByRoom;
          const Vector3 end = P + D * length;
          const double toFaces = std::fmin(
              std::fmin(std::fmin(end.x - leaf->minCorner.x, leaf->maxCorner.x - end.x),
                        std::fmin(end.y - leaf->minCorner.y, leaf->maxCorner.y - end.y)),
              std::fmin(end.z - leaf->minCorner.z, leaf->maxCorner.z - end.z));
          ASSERT_GT(toFaces, 1e-6) << scene.name << " walk " << walk << " step " << step;
        }
        const bool crosses = bare && length > dBare;
        ASSERT_EQ(kept && length > dKept, crosses) << scene.name << " walk " << walk << " step " << step;
        if (crosses) {
          ++crossings;
          ASSERT_EQ(dKept, dBare);
          ASSERT_EQ(QKept, QBare);
          ASSERT_EQ(lastKept, lastBare);
          P = QBare;
          OctTreeNode::stepAndRelocate(P, D, leaf);
          last = lastBare;
        } else {
          P = P + D * length;
          last = nullptr;
          if (!bare) leaf = root.findLeaf(P);
        }
      }
    }
    EXPECT_GT(answeredByRoom, 2000) << scene.name;  // the shortcut was taken, not only measured
    EXPECT_GT(crossings, 200) << scene.name;
    EXPECT_GT(atTheEdge, 500) << scene.name;
    EXPECT_GT(aimed, 500) << scene.name;
  }
}
