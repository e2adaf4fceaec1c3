#pragma once
// One cubic cell of the oct-tree. Leaves list the triangles that can be met inside
// them; the queries used by the transport keep all their state in the caller's
// variables, so any number of threads may query one tree at once.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Geometry/CTriangle.h"
#include "Geometry/Vector3.h"

// Old-to-new triangle addresses for copying a tree: both lists hold the same
// triangles in the same order, so a pointer maps by its position.
struct TrianglePointerTranslation {
  const CTriangle* from = nullptr;
  CTriangle* to = nullptr;
  CTriangle* operator()(const CTriangle* old) const { return to + (old - from); }
};

// Division limits shared by every node of one build, on top of the depth limit:
// degenerate or coincident geometry would otherwise divide without end.
struct OctTreeSplitLimits {
  // Cells are not divided when their children's edge would fall below this (nm):
  // ten times the transport's 1e-8 step floor, which cannot resolve finer cells.
  double minChildSize = 1e-7;
  // No division once the tree holds this many nodes.
  size_t nodeBudget = 100000;
  // Running count of nodes, the root included.
  size_t nodeCount = 1;
  // No division once the leaves list this many triangles in all (0: no limit). Long
  // thin triangles cross many small cells: this bounds the build's time and memory.
  size_t listBudget = 0;
  // Running count of the leaves' listed triangles, set by split.
  size_t listCount = 0;
  bool stoppedAtMinSize = false;
  bool stoppedAtBudget = false;
  bool stoppedAtListBudget = false;
};

class OctTreeNode;

// What a transport query measured around its start point: the leaf and the skipped
// triangle it held for, the point, and a distance within which neither a face of the
// leaf nor the plane of any other triangle of it lies (plane distances divided by the
// largest normal component, at least 1). A step from a point close by, in the same
// leaf with the same triangle skipped, that fits in what is left of it meets nothing,
// which it sees at a glance.
struct RayRoom {
  const OctTreeNode* leaf = nullptr;  // none: nothing measured
  const CTriangle* skip = nullptr;
  Vector3 origin;
  double room = 0.0;  // nm
  // The largest normal component (at least 1) over the triangles of this leaf, kept
  // while the electron stays in it.
  const OctTreeNode* normalsOf = nullptr;
  double largestNormal = 1.0;

  // True when rayStepWithin(P, D, leaf, last, ..., length) would test no triangle and
  // not compute the exit. The room shrinks by the L1 distance moved since the
  // measurement, which bounds how far every face and plane can have come closer; the
  // margins cover those of rayStepWithin (0.99 of the face distance, 1.01 of the
  // length and 1e-6 nm for the planes) and the rounding of the distances.
  bool clearFor(const Vector3& P, const Vector3& D, const OctTreeNode* from, const CTriangle* last,
                double length) const {
    if (from != leaf || last != skip) return false;
    const double moved = std::fabs(P.x - origin.x) + std::fabs(P.y - origin.y) + std::fabs(P.z - origin.z);
    return room - moved > 1.0102 * length + 2e-6 && dot(D, D) < 1.01;
  }
};

class OctTreeNode {
 public:
  // Largest triangle count a cell keeps without being divided.
  static constexpr size_t kMaxTrianglesPerLeaf = 20;
  // A cell's triangles are those overlapping its cube enlarged by this fraction of its
  // edge on every side.
  static constexpr double kEnlargement = 0.01;
  // Push past a boundary and step floor (nm).
  static constexpr double kPush = 1e-8;

  OctTreeNode() = default;
  OctTreeNode(int32_t depth, double size, OctTreeNode* parent, const Vector3& centre);
  // Deep copy under a new parent, triangle pointers translated to the copy's list.
  OctTreeNode(const OctTreeNode& source, OctTreeNode* newParent, const TrianglePointerTranslation& translation);
  OctTreeNode(const OctTreeNode&) = delete;
  OctTreeNode& operator=(const OctTreeNode&) = delete;
  ~OctTreeNode() = default;

  // Strictly inside the cube on all six faces (needs computeBounds).
  bool contains(const Vector3& p) const {
    return minCorner.x < p.x && p.x < maxCorner.x && minCorner.y < p.y && p.y < maxCorner.y && minCorner.z < p.z &&
           p.z < maxCorner.z;
  }
  // 1 for the +x half, 2 for +y, 4 for +z; a coordinate equal to the centre's goes low.
  int childIndex(const Vector3& p) const {
    return (p.x > centre.x ? 1 : 0) | (p.y > centre.y ? 2 : 0) | (p.z > centre.z ? 4 : 0);
  }

  // Descends by centre comparisons to a leaf; never tests containment, so a point
  // outside gets the leaf on the corresponding border.
  const OctTreeNode* findLeaf(const Vector3& p) const;
  // Walks up from this node to the first that contains p, then down to its leaf; null
  // when no ancestor contains p (p has left the root cube).
  const OctTreeNode* findLeafFrom(const Vector3& p) const;

  // From P along D inside leaf: the nearest crossing of a triangle other than last,
  // or the exit from the leaf. Returns 1 with Q, d and last (the triangle crossed, or
  // null when the step ends at the leaf's face); 0 when nothing is hit and the leaf's
  // exit is not ahead (Q and d unwritten, last null). Needs computeBounds and the
  // triangles' computeEdges.
  static int rayStep(const Vector3& P, const Vector3& D, const OctTreeNode* leaf, const CTriangle*& last, Vector3& Q,
                     double& d);
  // rayStep for a caller that only asks what lies within length along a D of length
  // about 1: the same answers whenever Q lies within length; when P lies so deep in
  // the leaf that its exit is surely further, the exit is not computed and, without
  // a nearer triangle, the answer is 1 with d beyond length (Q and last then mean
  // nothing). Triangles whose planes lie surely beyond length are not tested.
  static int rayStepWithin(const Vector3& P, const Vector3& D, const OctTreeNode* leaf, const CTriangle*& last,
                           Vector3& Q, double& d, double length);
  // The same answers, for a caller that keeps room from query to query, except that a
  // step the room shows clear returns 2 at once (d = kBeyondStep, last null; P + D
  // length then lies inside the leaf, more than 1e-6 from its faces); any other
  // measures the room anew around P where it does not compute the exit, and forgets
  // it otherwise.
  static int rayStepWithin(const Vector3& P, const Vector3& D, const OctTreeNode* leaf, const CTriangle*& last,
                           Vector3& Q, double& d, double length, RayRoom& room) {
    if (room.clearFor(P, D, leaf, last, length)) {
      last = nullptr;
      d = kBeyondStep;
      return 2;
    }
    return rayStepMeasuring(P, D, leaf, last, Q, d, length, room);
  }
  // The distance rayStepWithin answers for an exit it did not compute.
  static constexpr double kBeyondStep = 1e300;
  // Pushes P by 1e-8 (a few units of its last place where that is more) along D past
  // the boundary it stopped on and moves leaf to the leaf that holds the new point,
  // searching up from leaf's parent only as needed.
  static void stepAndRelocate(Vector3& P, const Vector3& D, const OctTreeNode*& leaf);

  // Inserts the triangles of list that overlap this (enlarged) cell and divides it when
  // it holds more than 20, down to maxLevels, within limits. Zero-area triangles are
  // never inserted. The cells are divided level by level, those of a level holding the
  // most triangles first, so that when a budget runs out the cells left undivided are
  // the smallest and, among those of its level, the emptiest.
  void split(const std::vector<const CTriangle*>& list, int32_t maxLevels);
  void split(const std::vector<const CTriangle*>& list, int32_t maxLevels, OctTreeSplitLimits& limits);

  // Half size and corners of this node and all below it.
  void computeBounds();

  // Removes the children and the triangle list, keeping the cell's own geometry.
  void clearCells();

  // What point location reads at every level comes first.
  Vector3 centre;
  std::unique_ptr<OctTreeNode> children[8];  // all null for a leaf, all set once divided
  Vector3 minCorner;                         // valid after computeBounds
  Vector3 maxCorner;                         // valid after computeBounds
  std::vector<const CTriangle*> triangles;   // into the tree's own list; empty unless a leaf
  OctTreeNode* parent = nullptr;             // null for the root
  double size = 0.0;
  double halfSize = 0.0;  // valid after computeBounds
  int32_t depth = 0;
  int32_t isSplit = 0;

 private:
  // The order in which a divided cell's children join the next level.
  static constexpr int kChildOrder[8] = {0, 2, 1, 3, 4, 6, 5, 7};

  // Appends the triangles of list that overlap this (enlarged) cell.
  void insertOverlapping(const std::vector<const CTriangle*>& list);
  // More than 20 triangles, above the depth limit, children not below the size floor
  // (noted in limits when they would be).
  bool needsDivision(int32_t maxLevels, OctTreeSplitLimits& limits) const;
  // Creates the eight children, counted in limits, and hands them this cell's list.
  void divide(OctTreeSplitLimits& limits);

  static int rayStepMeasuring(const Vector3& P, const Vector3& D, const OctTreeNode* leaf, const CTriangle*& last,
                              Vector3& Q, double& d, double length, RayRoom& room);
};
