#pragma once
// The spatial index of all triangles of a sample: owns a copy of every triangle and
// sorts pointers to them into a tree of cubic cells, centred on the origin unless the
// sample lies too far from it for a finite cube there.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "Base/quivex_error.h"
#include "Geometry/CTriangle.h"
#include "Sample/OctTreeNode.h"
#include "Geometry/Vector3.h"

class Region_Info;

class OctTree {
 public:
  // Region of the owning sample by id, or null when it holds none. It must look up,
  // never insert: an unknown id stays unknown.
  using RegionLookup = std::function<Region_Info*(int32_t id)>;

  // Depth limit every build sets.
  static constexpr int32_t kBuildMaxLevels = 40;

  OctTree();
  // Copy for a copied sample: triangles copied in order, their region pointers looked
  // up in the new owner (null for an id it lacks), cells copied with pointers into
  // the copy's own list.
  OctTree(const OctTree& source, const RegionLookup& owner);
  OctTree(const OctTree&) = delete;
  OctTree& operator=(const OctTree&) = delete;
  ~OctTree();

  // No cells and no triangles: a single empty root.
  void resetRoot();
  // Appends copies of list to the owned triangles, then sorts pointers to all of them,
  // in list order, into the cells (rebuilt from the root's own centre and size).
  void setTriangles(const std::vector<CTriangle>& list);
  // size, maxLevels 40, a fresh root of that size centred on the origin, setTriangles.
  void build(double size, const std::vector<CTriangle>& list);
  // The same with the root centred on centre.
  void build(const Vector3& centre, double size, const std::vector<CTriangle>& list);

  // The box of the corners of list (both zero for an empty list).
  static void boundsOf(const std::vector<CTriangle>& list, Vector3& low, Vector3& high);
  // The edge of a cube around the box low..high, a twentieth larger where that stays
  // finite; infinite when the box is wider than the largest double.
  static double enclosingSize(const Vector3& low, const Vector3& high);
  // Where a root of edge size lies for the box low..high: on the origin when a cube
  // there holds the box (every sample of ordinary size), else on the box's middle.
  static Vector3 rootCentre(double size, const Vector3& low, const Vector3& high);
  // The box of the owned triangles' corners, kept by setTriangles.
  const Vector3& boundsMin() const { return boundsMin_; }
  const Vector3& boundsMax() const { return boundsMax_; }

  // Pointers to all owned triangles in list order, appended to out.
  void getTriangles(std::vector<CTriangle*>& out);
  void getTrianglesForDisplay(std::vector<const CTriangle*>& out) const;
  size_t triangleCount() const { return triangles_.size(); }

  // Block: size, maxLevels, extent max, extent min, n, n triangle records. Sets every
  // triangle's index to its position first (kept in memory), so two threads must never
  // write one tree at the same time.
  void write(std::ostream& out);
  // Reads a block and rebuilds the cells from the stored size and triangles (maxLevels
  // becomes 40; the extent stays as read; region pointers null). Returns code 0, or,
  // with the tree unchanged: ErrorInvalidStream saying what is wrong when the block is
  // truncated or damaged (a count beyond the bytes left, a failed read, a vertex that is
  // not finite); ErrorValidityCheckFailed naming the size when it is negative or not
  // finite; ErrorMemoryAllocation with memoryRefusal's sentence, before any triangle is
  // read, when the stored count would not fit. The root lies where rootCentre puts it
  // for the stored size and triangles.
  quivex_error read(std::istream& in);

  double size() const { return size_; }
  void setSize(double size) { size_ = size; }
  int32_t maxLevels() const { return maxLevels_; }
  void setMaxLevels(int32_t levels) { maxLevels_ = levels; }
  const Vector3& extentMax() const { return extentMax_; }
  const Vector3& extentMin() const { return extentMin_; }
  void setExtent(const Vector3& min, const Vector3& max) {
    extentMin_ = min;
    extentMax_ = max;
  }
  OctTreeNode& root() { return *root_; }
  const OctTreeNode& root() const { return *root_; }
  // Nodes in the tree, the root included.
  size_t countNodes() const;

  // Node budget of a build over n triangles. Sane shapes need about one node per
  // triangle (a 159 200-triangle sphere: 144 585 nodes), so this leaves them ample
  // room while coincident or collapsed geometry stops within a fraction of a second.
  static size_t automaticNodeBudget(size_t n) { return 100000 + 8 * n; }
  // Budget of the triangles listed in the cells over n triangles. Sane shapes list each
  // triangle in about five cells (the gold-sphere example's slivers in 22); a sphere of
  // 10^6 slivers 20 nm long and 0.004 nm wide would list each in 280 to keep its leaves
  // at a few dozen: 2.2 GB of lists and half a minute of build.
  static size_t automaticListBudget(size_t n) { return 1000000 + 32 * n; }

  // Bytes a sample of n triangles takes while its tree is built and after: the
  // sample's working list and the tree's own copy of the triangles, the build's
  // pointer list, the nodes and the cells' lists up to the automatic budgets.
  static uint64_t estimatedBytes(size_t n);
  // Memory a build may take: Platform::availableMemoryBytes (the physical memory when
  // none of its figures can be read), or the ceiling set for tests.
  static uint64_t availableMemory();
  // A ceiling in place of the system's figure (0: the system's again).
  static void setMemoryCeiling(uint64_t bytes);
  // Why n triangles cannot be built, with the count and the memory; empty when they
  // fit in availableMemory().
  static std::string memoryRefusal(size_t n);
  // Divisions of any tree in this process so far (every build, read and setTriangles).
  static size_t divisionCount();

  // Division limits of the next builds; a budget of 0 selects the automatic one.
  void setSplitLimits(double minChildSize, size_t nodeBudget) {
    minChildSize_ = minChildSize;
    nodeBudget_ = nodeBudget;
  }

 private:
  double size_ = 10.0;
  int32_t maxLevels_ = 20;
  Vector3 extentMax_;
  Vector3 extentMin_;
  Vector3 boundsMin_;
  Vector3 boundsMax_;
  std::vector<CTriangle> triangles_;
  std::unique_ptr<OctTreeNode> root_;
  double minChildSize_ = OctTreeSplitLimits().minChildSize;
  size_t nodeBudget_ = 0;
};
