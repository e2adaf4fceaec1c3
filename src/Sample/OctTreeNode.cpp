#include "Sample/OctTreeNode.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Geometry/CTriangle.h"
#include "Geometry/RayKernels.h"
#include "Geometry/TriangleBoxOverlap.h"

namespace {

// The triangle's extent along one axis lies wholly beyond the slab centre +- h, with
// the same strict comparisons (on translated coordinates) as triangleBoxOverlap.
inline bool outsideSlab(double a, double b, double c, double centre, double h) {
  a -= centre;
  b -= centre;
  c -= centre;
  const double lo = a < b ? (a < c ? a : c) : (b < c ? b : c);
  const double hi = a > b ? (a > c ? a : c) : (b > c ? b : c);
  return lo > h || hi < -h;
}

}  // namespace

OctTreeNode::OctTreeNode(int32_t depth, double size, OctTreeNode* parent, const Vector3& centre)
    : centre(centre), parent(parent), size(size), depth(depth) {}

OctTreeNode::OctTreeNode(const OctTreeNode& source, OctTreeNode* newParent,
                         const TrianglePointerTranslation& translation)
    : centre(source.centre),
      minCorner(source.minCorner),
      maxCorner(source.maxCorner),
      parent(newParent),
      size(source.size),
      halfSize(source.halfSize),
      depth(source.depth),
      isSplit(source.isSplit) {
  triangles.reserve(source.triangles.size());
  for (const CTriangle* t : source.triangles) triangles.push_back(translation(t));
  for (int k = 0; k < 8; ++k)
    if (source.children[k]) children[k] = std::make_unique<OctTreeNode>(*source.children[k], this, translation);
}

const OctTreeNode* OctTreeNode::findLeaf(const Vector3& p) const {
  const OctTreeNode* node = this;
  for (;;) {
    const OctTreeNode* child = node->children[node->childIndex(p)].get();
    if (!child) return node;
    node = child;
  }
}

const OctTreeNode* OctTreeNode::findLeafFrom(const Vector3& p) const {
  const OctTreeNode* node = this;
  while (node && !node->contains(p)) node = node->parent;
  return node ? node->findLeaf(p) : nullptr;
}

namespace {

// Beyond any step the transport takes; stands for an exit not computed.
constexpr double kExitBeyond = OctTreeNode::kBeyondStep;
// No triangle is too far to test.
constexpr double kNoReach = std::numeric_limits<double>::infinity();

// The plane distance beyond which a triangle surely lies further than length along
// the step: the margins cover |D| up to 1.005 and the rounding of the ray-triangle
// distance, so a triangle left out could only have been met at or beyond length,
// which the caller treats as no crossing; the absolute part keeps it further than the
// 1e-8 by which a triangle just past the leaf's face still counts.
double reachFor(const Vector3& D, double length) {
  return dot(D, D) < 1.01 ? 1.01 * length + 1e-6 : kNoReach;
}

// The nearest triangle other than last within the leaf's list, or the exit: the
// common part of rayStep and rayStepWithin, given the exit distance. A triangle
// whose plane lies further than reach from P is not tested: along a D no longer than
// 1.005 it cannot be met before 1.005 reach.
// The nearest plane distance seen by a measuring query; written so that a NaN leaves
// no room.
struct PlaneProbe {
  double nearest = std::numeric_limits<double>::infinity();
  void see(double planeDistance) {
    if (!(planeDistance >= nearest)) nearest = planeDistance;
  }
};

// The largest normal component over the leaf's triangles, at least 1; NaN when a
// normal has one.
double largestNormalOf(const OctTreeNode* leaf) {
  double largest = 1.0;
  for (const CTriangle* t : leaf->triangles)
    for (const double c : {t->normal.x, t->normal.y, t->normal.z})
      if (!(std::fabs(c) <= largest)) largest = std::fabs(c);
  return largest;
}

template <bool kMeasure>
int nearestCrossingOf(const Vector3& P, const Vector3& D, const OctTreeNode* leaf, double exit, const CTriangle*& last,
                      Vector3& Q, double& d, double reach, PlaneProbe* probe) {
  // The triangle just crossed is skipped by identity: the start point lies on it.
  const CTriangle* const skip = last;
  // With no exit ahead, any hit at all decides between a step of 1e-8 and none.
  if (exit <= 0.0) reach = kNoReach;
  double best = RayKernel::kMiss;
  bool hit = false;
  for (const CTriangle* t : leaf->triangles) {
    if (t == skip) continue;
    const double planeDistance = std::fabs(dot(P - t->p0, t->normal));
    if (kMeasure) probe->see(planeDistance);
    if (planeDistance > reach) continue;
    const double distance = rayTriangleIntersect(t->p0, t->E1, t->E2, P, D);
    // Strictly nearer only: at equal distance the triangle earlier in the list wins.
    if (best > distance && distance > 0.0) {
      best = distance;
      last = t;
      hit = true;
    }
  }
  constexpr double kPush = OctTreeNode::kPush;
  double a = best;
  if (best > exit) {
    // A triangle no further than 1e-8 beyond the face is still reported, or than the
    // rounding of a long flight's distances (a surface in the face's plane) allows.
    const double margin = exit * 1e-14;
    if (best - exit > (margin > kPush ? margin : kPush)) last = nullptr;
    a = exit;
  }
  if (hit) {
    if (a < kPush) a = kPush;
    Q = P + D * a;
    d = a;
    return 1;
  }
  last = nullptr;
  if (exit <= 0.0) return 0;
  a = exit < kPush ? kPush : exit;
  Q = P + D * a;
  d = a;
  return 1;
}

int nearestCrossing(const Vector3& P, const Vector3& D, const OctTreeNode* leaf, double exit, const CTriangle*& last,
                    Vector3& Q, double& d, double reach = kNoReach) {
  return nearestCrossingOf<false>(P, D, leaf, exit, last, Q, d, reach, nullptr);
}

// Distance from P to the nearest face of leaf when P lies strictly inside, capped at
// 1e9; -1 outside.
double faceClearance(const Vector3& P, const OctTreeNode* leaf) {
  if (!leaf->contains(P)) return -1.0;
  const auto lesser = [](double a, double b) { return a < b ? a : b; };
  return lesser(lesser(lesser(P.x - leaf->minCorner.x, leaf->maxCorner.x - P.x),
                       lesser(P.y - leaf->minCorner.y, leaf->maxCorner.y - P.y)),
                lesser(lesser(P.z - leaf->minCorner.z, leaf->maxCorner.z - P.z), 1e9));
}

}  // namespace

int OctTreeNode::rayStep(const Vector3& P, const Vector3& D, const OctTreeNode* leaf, const CTriangle*& last,
                         Vector3& Q, double& d) {
  return nearestCrossing(P, D, leaf, rayBoxExitDistance(leaf->minCorner, leaf->maxCorner, P, D), last, Q, d);
}

int OctTreeNode::rayStepWithin(const Vector3& P, const Vector3& D, const OctTreeNode* leaf, const CTriangle*& last,
                               Vector3& Q, double& d, double length) {
  // Strictly inside, the exit lies ahead at no less than the distance to the nearest
  // face divided by |D| (within 1e-5 of 1 for the transport's directions); the
  // margins cover that and the rounding of the slab divisions. The slab method also
  // caps its answer at 1e10.
  const double m = faceClearance(P, leaf);
  if (m >= 0.0 && length < 0.99 * m && dot(D, D) < 1.01)
    return nearestCrossing(P, D, leaf, kExitBeyond, last, Q, d, reachFor(D, length));
  return nearestCrossing(P, D, leaf, rayBoxExitDistance(leaf->minCorner, leaf->maxCorner, P, D), last, Q, d,
                         reachFor(D, length));
}

int OctTreeNode::rayStepMeasuring(const Vector3& P, const Vector3& D, const OctTreeNode* leaf, const CTriangle*& last,
                                  Vector3& Q, double& d, double length, RayRoom& room) {
  // The same branches as rayStepWithin; the room is measured where every triangle's
  // plane distance is computed anyway.
  const double m = faceClearance(P, leaf);
  if (m >= 0.0 && length < 0.99 * m && dot(D, D) < 1.01) {
    room.leaf = leaf;
    room.skip = last;
    room.origin = P;
    if (room.normalsOf != leaf) {
      room.normalsOf = leaf;
      room.largestNormal = largestNormalOf(leaf);
    }
    PlaneProbe probe;
    const int found = nearestCrossingOf<true>(P, D, leaf, kExitBeyond, last, Q, d, reachFor(D, length), &probe);
    const double planes = probe.nearest / room.largestNormal;
    room.room = planes < m ? planes : m;
    if (!(room.room >= 0.0)) room.leaf = nullptr;
    return found;
  }
  room.leaf = nullptr;
  return nearestCrossing(P, D, leaf, rayBoxExitDistance(leaf->minCorner, leaf->maxCorner, P, D), last, Q, d,
                         reachFor(D, length));
}

void OctTreeNode::stepAndRelocate(Vector3& P, const Vector3& D, const OctTreeNode*& leaf) {
  const bool inside = leaf->contains(P);
  // Far from the origin 1e-8 nm is below the coordinates' rounding and would leave P
  // on the face for ever: there the push is a few units of the last place.
  const double largest = std::max({std::fabs(P.x), std::fabs(P.y), std::fabs(P.z)});
  const double push = largest * 4 * std::numeric_limits<double>::epsilon();
  P += D * (push > kPush ? push : kPush);
  if (inside && leaf->contains(P)) return;
  if (!leaf->parent) return;
  if (const OctTreeNode* found = leaf->parent->findLeafFrom(P)) leaf = found;
}

void OctTreeNode::split(const std::vector<const CTriangle*>& list, int32_t maxLevels) {
  OctTreeSplitLimits limits;
  split(list, maxLevels, limits);
}

void OctTreeNode::split(const std::vector<const CTriangle*>& list, int32_t maxLevels, OctTreeSplitLimits& limits) {
  const size_t before = triangles.size();
  insertOverlapping(list);
  limits.listCount += triangles.size() - before;
  // Level by level: a node's division depends only on its own cell and list, so the
  // order changes nothing until a budget runs out; then the cells left undivided are
  // the smallest ones, and among those of one level the emptier, instead of whole
  // branches visited last.
  std::vector<OctTreeNode*> level{this};
  std::vector<OctTreeNode*> dividing;
  std::vector<OctTreeNode*> next;
  while (!level.empty()) {
    dividing.clear();
    for (OctTreeNode* node : level)
      if (node->needsDivision(maxLevels, limits)) dividing.push_back(node);
    std::stable_sort(dividing.begin(), dividing.end(), [](const OctTreeNode* a, const OctTreeNode* b) {
      return a->triangles.size() > b->triangles.size();
    });
    next.clear();
    for (OctTreeNode* node : dividing) {
      if (limits.nodeCount + 8 > limits.nodeBudget) {
        limits.stoppedAtBudget = true;
        break;
      }
      if (limits.listBudget && limits.listCount >= limits.listBudget) {
        limits.stoppedAtListBudget = true;
        break;
      }
      limits.listCount -= node->triangles.size();
      node->divide(limits);
      for (int k : kChildOrder) {
        next.push_back(node->children[k].get());
        limits.listCount += node->children[k]->triangles.size();
      }
    }
    level.swap(next);
  }
}

void OctTreeNode::insertOverlapping(const std::vector<const CTriangle*>& list) {
  const double h = size * 0.5 + size * kEnlargement;
  const Vector3 half(h, h, h);
  // Filter into a scratch list first so that the node's own list is allocated once,
  // at its final length.
  thread_local std::vector<const CTriangle*> scratch;
  scratch.clear();
  for (const CTriangle* t : list) {
    if (t->hasZeroArea()) continue;
    // The box-axis part of the overlap test on its own, as a cheap first rejection:
    // about half of a parent's triangles miss any one child.
    if (outsideSlab(t->p0.x, t->p1.x, t->p2.x, centre.x, h) || outsideSlab(t->p0.y, t->p1.y, t->p2.y, centre.y, h) ||
        outsideSlab(t->p0.z, t->p1.z, t->p2.z, centre.z, h))
      continue;
    if (triangleBoxOverlap(centre, half, t->p0, t->p1, t->p2)) scratch.push_back(t);
  }
  triangles.insert(triangles.end(), scratch.begin(), scratch.end());
}

bool OctTreeNode::needsDivision(int32_t maxLevels, OctTreeSplitLimits& limits) const {
  if (triangles.size() <= kMaxTrianglesPerLeaf) return false;
  if (depth >= maxLevels) return false;
  const double childSize = size * 0.5;
  // Written so that a NaN or infinite size stops here too.
  if (!(childSize >= limits.minChildSize) || !std::isfinite(childSize)) {
    limits.stoppedAtMinSize = true;
    return false;
  }
  return true;
}

void OctTreeNode::divide(OctTreeSplitLimits& limits) {
  isSplit = 1;
  const double childSize = size * 0.5;
  const double offset = size / 4.0;
  for (int k = 0; k < 8; ++k) {
    if (children[k]) continue;
    const Vector3 c(centre.x + ((k & 1) ? offset : -offset), centre.y + ((k & 2) ? offset : -offset),
                    centre.z + ((k & 4) ? offset : -offset));
    children[k] = std::make_unique<OctTreeNode>(depth + 1, childSize, this, c);
    ++limits.nodeCount;
  }
  // The children's lists in one pass over this one, each in its order: the box-axis
  // part of the overlap test has one outcome per axis for the four low children and
  // one for the four high ones, so it is taken twice per axis instead of eight times.
  // The tests and their arithmetic are those of insertOverlapping on each child.
  const double h = childSize * 0.5 + childSize * kEnlargement;
  const Vector3 half(h, h, h);
  const Vector3& low = children[0]->centre;
  const Vector3& high = children[7]->centre;
  thread_local std::vector<const CTriangle*> shares[8];
  for (auto& share : shares) share.clear();
  for (const CTriangle* t : triangles) {
    if (t->hasZeroArea()) continue;
    const bool inX[2] = {!outsideSlab(t->p0.x, t->p1.x, t->p2.x, low.x, h),
                         !outsideSlab(t->p0.x, t->p1.x, t->p2.x, high.x, h)};
    const bool inY[2] = {!outsideSlab(t->p0.y, t->p1.y, t->p2.y, low.y, h),
                         !outsideSlab(t->p0.y, t->p1.y, t->p2.y, high.y, h)};
    const bool inZ[2] = {!outsideSlab(t->p0.z, t->p1.z, t->p2.z, low.z, h),
                         !outsideSlab(t->p0.z, t->p1.z, t->p2.z, high.z, h)};
    for (int k = 0; k < 8; ++k) {
      if (!inX[k & 1] || !inY[(k >> 1) & 1] || !inZ[(k >> 2) & 1]) continue;
      if (triangleBoxOverlap(children[k]->centre, half, t->p0, t->p1, t->p2)) shares[k].push_back(t);
    }
  }
  for (int k = 0; k < 8; ++k)
    children[k]->triangles.insert(children[k]->triangles.end(), shares[k].begin(), shares[k].end());
  // Only leaves keep triangles.
  std::vector<const CTriangle*>().swap(triangles);
}

void OctTreeNode::computeBounds() {
  static constexpr int kOrder[8] = {6, 7, 4, 5, 2, 3, 0, 1};
  for (int k : kOrder)
    if (children[k]) children[k]->computeBounds();
  halfSize = size * 0.5;
  maxCorner = Vector3(centre.x + halfSize, centre.y + halfSize, centre.z + halfSize);
  minCorner = Vector3(centre.x - halfSize, centre.y - halfSize, centre.z - halfSize);
}

void OctTreeNode::clearCells() {
  for (auto& child : children) child.reset();
  std::vector<const CTriangle*>().swap(triangles);
  isSplit = 0;
}
