/*
 * Builds and stores a spatial oct-tree over a sample's triangles. The tree owns the triangles in
 * triangles_, and its nodes hold pointers into that list, so anything that may move the list first
 * clears or replaces the nodes. build resets the root, then setTriangles appends the triangles and
 * splits the root under node and list budgets, logging which limits stopped it. read validates a
 * header and every triangle, refuses counts whose estimated memory exceeds what is available, and
 * only then rebuilds; write stores the header and triangles in the order read expects.
 */
#include "Sample/OctTree.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <limits>
#include <cmath>
#include <optional>
#include <istream>
#include <ostream>
#include <sstream>
#include <string>

#include "Platform/AvailableMemory.h"
#include "Platform/Log.h"
#include "Geometry/Vector3Stream.h"
#include "Base/StreamUtils.h"
#include "Base/Utilities.h"
#include "Base/ValueRange.h"
#include "Base/quivex_error.h"

namespace {

bool isFinite(const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Process-wide: divisions counts setTriangles calls across all trees; a nonzero memoryCeiling
// replaces the measured figure in availableMemory.
std::atomic<size_t> divisions{0};
std::atomic<uint64_t> memoryCeiling{0};

size_t countBelow(const OctTreeNode& node) {
  size_t n = 1;
  for (const auto& child : node.children)
    if (child) n += countBelow(*child);
  return n;
}

}  // namespace

OctTree::OctTree() : root_(std::make_unique<OctTreeNode>()) {}

OctTree::OctTree(const OctTree& source, const RegionLookup& owner)
    : size_(source.size_),
      maxLevels_(source.maxLevels_),
      extentMax_(source.extentMax_),
      extentMin_(source.extentMin_),
      boundsMin_(source.boundsMin_),
      boundsMax_(source.boundsMax_),
      triangles_(source.triangles_),
      minChildSize_(source.minChildSize_),
      nodeBudget_(source.nodeBudget_) {
  for (CTriangle& t : triangles_) {
    // Region pointers are resolved afresh by id through owner; without a lookup they become null.
    t.regionA = owner ? owner(t.regionIdA) : nullptr;
    t.regionB = owner ? owner(t.regionIdB) : nullptr;
  }
  // The two array bases let the node copy map each source triangle pointer to the same index in
  // this tree's list.
  const TrianglePointerTranslation translation{source.triangles_.data(), triangles_.data()};
  root_ = std::make_unique<OctTreeNode>(*source.root_, nullptr, translation);
}

OctTree::~OctTree() {
  // Nodes point into the triangle list: they go first.
  root_.reset();
  triangles_.clear();
}

void OctTree::resetRoot() {
  // The new root replaces the old one before the triangles are cleared, the same order the
  // destructor keeps.
  root_ = std::make_unique<OctTreeNode>();
  triangles_.clear();
}

void OctTree::setTriangles(const std::vector<CTriangle>& list) {
  ++divisions;
  // Appending may move the owned triangles, so no cell may keep an old pointer.
  root_->clearCells();
  // Appends: triangles from earlier calls stay, and the bounds and split cover the whole list;
  // build empties it first through resetRoot.
  triangles_.insert(triangles_.end(), list.begin(), list.end());
  boundsOf(triangles_, boundsMin_, boundsMax_);
  std::vector<const CTriangle*> pointers;
  pointers.reserve(triangles_.size());
  for (const CTriangle& t : triangles_) pointers.push_back(&t);

  OctTreeSplitLimits limits;
  limits.minChildSize = minChildSize_;
  // A stored budget of 0 means the automatic one, scaled from the triangle count.
  limits.nodeBudget = nodeBudget_ ? nodeBudget_ : automaticNodeBudget(triangles_.size());
  limits.listBudget = automaticListBudget(triangles_.size());
  root_->split(pointers, maxLevels_, limits);
  // The message joins the limits that were hit, e.g. "Oct-tree division stopped at the minimum
  // cell size of 0.5 nm and the budget of 1000 nodes; nodes: …".
  if (limits.stoppedAtMinSize || limits.stoppedAtBudget || limits.stoppedAtListBudget) {
    std::ostringstream text;
    text << "Oct-tree division stopped at";
    const char* joint = " ";
    if (limits.stoppedAtMinSize) {
      text << joint << "the minimum cell size of " << limits.minChildSize << " nm";
      joint = " and ";
    }
    if (limits.stoppedAtBudget) {
      text << joint << "the budget of " << limits.nodeBudget << " nodes";
      joint = " and ";
    }
    if (limits.stoppedAtListBudget) text << joint << "the budget of " << limits.listBudget << " listed triangles";
    text << "; nodes: " << limits.nodeCount << ", triangles: " << triangles_.size()
         << ", listed: " << limits.listCount;
    QUIVEX_LOG(1, text.str());
  }
}

void OctTree::build(double size, const std::vector<CTriangle>& list) { build(Vector3(0.0, 0.0, 0.0), size, list); }

void OctTree::build(const Vector3& centre, double size, const std::vector<CTriangle>& list) {
  size_ = size;
  maxLevels_ = kBuildMaxLevels;
  resetRoot();
  root_->depth = 0;
  root_->centre = centre;
  root_->size = size;
  setTriangles(list);
}

void OctTree::boundsOf(const std::vector<CTriangle>& list, Vector3& low, Vector3& high) {
  low = high = Vector3(0.0, 0.0, 0.0);
  if (list.empty()) return;
  // Starts from the first corner rather than the origin, so the box bounds the corners alone; an
  // empty list gives both points at the origin.
  low = high = list.front().p0;
  for (const CTriangle& t : list)
    for (const Vector3* v : {&t.p0, &t.p1, &t.p2}) {
      low = Vector3(std::min(low.x, v->x), std::min(low.y, v->y), std::min(low.z, v->z));
      high = Vector3(std::max(high.x, v->x), std::max(high.y, v->y), std::max(high.z, v->z));
    }
}

double OctTree::enclosingSize(const Vector3& low, const Vector3& high) {
  // Halves first: the difference of two finite coordinates may itself overflow.
  const double half = std::max({high.x / 2 - low.x / 2, high.y / 2 - low.y / 2, high.z / 2 - low.z / 2});
  const Vector3 middle = low * 0.5 + high * 0.5;
  const double largest = std::max({std::fabs(middle.x), std::fabs(middle.y), std::fabs(middle.z)});
  // The root's corners must stay finite too.
  for (const double factor : {2.1, 2.0})
    if (std::isfinite(factor * half) && std::isfinite(largest + factor * half / 2)) return factor * half;
  return std::numeric_limits<double>::infinity();
}

Vector3 OctTree::rootCentre(double size, const Vector3& low, const Vector3& high) {
  const double half = size / 2;
  // With size 10.5, the cube around the origin spans ±5.25; high.x 10 lies outside it, so the
  // centre is the middle (5, 2, 1).
  const bool aroundOrigin = -half <= std::min({low.x, low.y, low.z}) && std::max({high.x, high.y, high.z}) <= half;
  return aroundOrigin ? Vector3(0.0, 0.0, 0.0) : low * 0.5 + high * 0.5;
}

void OctTree::getTriangles(std::vector<CTriangle*>& out) {
  // Appends to whatever out already holds; the pointers stay valid only until the triangle list
  // next changes.
  out.reserve(out.size() + triangles_.size());
  for (CTriangle& t : triangles_) out.push_back(&t);
}

void OctTree::getTrianglesForDisplay(std::vector<const CTriangle*>& out) const {
  out.reserve(out.size() + triangles_.size());
  for (const CTriangle& t : triangles_) out.push_back(&t);
}

size_t OctTree::countNodes() const { return countBelow(*root_); }

uint64_t OctTree::estimatedBytes(size_t n) {
  const uint64_t triangles = static_cast<uint64_t>(n);
  const uint64_t nodes = automaticNodeBudget(n);
  // The last division may pass the list budget by up to eight lists of its parent's.
  const uint64_t listed = automaticListBudget(n) + 8 * triangles;
  // Each triangle counts as two CTriangle copies plus one pointer, and each budgeted node and
  // listed pointer counts at its own size.
  return triangles * (2 * sizeof(CTriangle) + sizeof(CTriangle*)) + nodes * sizeof(OctTreeNode) +
         listed * sizeof(CTriangle*);
}

uint64_t OctTree::availableMemory() {
  if (const uint64_t ceiling = memoryCeiling.load()) return ceiling;
  if (const std::optional<uint64_t> available = Platform::availableMemoryBytes()) return *available;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGE_SIZE);
  // Order: an explicit ceiling, then the platform's figure, then physical memory from sysconf; if
  // all of these fail, UINT64_MAX means no read is refused.
  return pages > 0 && pageSize > 0 ? static_cast<uint64_t>(pages) * static_cast<uint64_t>(pageSize) : UINT64_MAX;
}

void OctTree::setMemoryCeiling(uint64_t bytes) { memoryCeiling = bytes; }

std::string OctTree::memoryRefusal(size_t n) {
  const uint64_t needed = estimatedBytes(n);
  const uint64_t available = availableMemory();
  if (needed <= available) return std::string();
  return "The sample's " + std::to_string(n) + " triangles and their oct-tree would take about " +
         memorySizeText(static_cast<double>(needed)) + " of memory; " +
         memorySizeText(static_cast<double>(available)) + " are available. Use fewer divisions or smaller meshes.";
}

size_t OctTree::divisionCount() { return divisions.load(); }

void OctTree::write(std::ostream& out) {
  // Renumbers each triangle to its position before writing, which is why write is not const.
  for (size_t i = 0; i < triangles_.size(); ++i) triangles_[i].index = static_cast<int32_t>(i);
  writeDouble(out, size_);
  writeInt32(out, maxLevels_);
  writeVector(out, extentMax_);
  writeVector(out, extentMin_);
  writeInt32(out, static_cast<int32_t>(triangles_.size()));
  for (const CTriangle& t : triangles_) t.write(out);
}

quivex_error OctTree::read(std::istream& in) {
  const auto damaged = [](const std::string& what) {
    return quivex_error(ErrorInvalidStream, "oct-tree block: " + what);
  };
  double size = 0.0;
  int32_t storedLevels = 0;
  Vector3 extentMax;
  Vector3 extentMin;
  int32_t n = 0;
  readDouble(in, size);
  readInt32(in, storedLevels);
  readVector(in, extentMax);
  readVector(in, extentMin);
  readInt32(in, n);
  // Everything is read into locals first: no member changes until the final rebuild, so each early
  // return leaves the current tree intact.
  if (!in) return damaged("header cut short");
  // A sample moved beyond the largest finite cube once stored an infinite size: the
  // file is whole, but the value cannot be used.
  const ValueRange sizes = ValueRange::atLeast(0.0, "nm");
  if (!sizes.contains(size))
    return quivex_error(ErrorValidityCheckFailed, invalidValueText("size of the sample's oct-tree", size, sizes));

  std::vector<CTriangle> list;
  if (n > 0) {
    const int64_t left = bytesRemaining(in);
    const int64_t needed = static_cast<int64_t>(n) * CTriangle::kRecordBytes;
    // A negative remaining size means the stream's length is unknown; this check is then skipped,
    // and the loop's end-of-stream test catches a short file.
    if (left >= 0 && needed > left)
      return damaged("its " + std::to_string(n) + " triangles would need " + std::to_string(needed) + " bytes, " +
                     std::to_string(left) + " are left");
    // Judged from the count before anything is read: the build multiplies the file's
    // size many times over.
    const std::string refusal = memoryRefusal(static_cast<size_t>(n));
    if (!refusal.empty()) return quivex_error(ErrorMemoryAllocation, refusal);
    // Without a known size, grow as records actually arrive.
    if (left >= 0) list.reserve(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
      CTriangle t;
      t.read(in);
      if (!in) return damaged("triangle " + std::to_string(i + 1) + " of " + std::to_string(n) + " cut short");
      // Non-finite corners are rejected because the bounds, and from them the root centre, derive
      // from these corners.
      if (!isFinite(t.p0) || !isFinite(t.p1) || !isFinite(t.p2))
        return damaged("triangle " + std::to_string(i + 1) + " has a corner that is not a finite number");
      list.push_back(t);
    }
  }

  extentMax_ = extentMax;
  extentMin_ = extentMin;
  Vector3 low, high;
  boundsOf(list, low, high);
  // A count of 0 or less builds an empty tree; otherwise the centre comes from the triangles'
  // bounds and the stored size.
  build(rootCentre(size, low, high), size, list);
  return quivex_error();
}
