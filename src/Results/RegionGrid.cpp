#include "Results/RegionGrid.h"

#include <cmath>

#include "Sample/OctTree.h"
#include "Sample/quivex_sample.h"

namespace {
// A ray can cross at most every triangle once per leaf it visits; this only guards
// against a damaged tree.
constexpr int kMaxSteps = 1000000;
}  // namespace

const Region_Info* regionBelowPoint(const quivex_sample& sample, double x, double y, double z) {
  if (!sample.tree) return nullptr;
  const OctTreeNode& root = sample.tree->root();
  const Vector3 D(0.0, 0.0, 1.0);
  Vector3 P(x, y, root.centre.z - root.size / 2);
  const OctTreeNode* leaf = root.findLeaf(P);
  const CTriangle* last = nullptr;
  const Region_Info* region = nullptr;
  for (int step = 0; leaf && step < kMaxSteps; ++step) {
    Vector3 Q;
    double d = 0.0;
    // In: the triangle the ray stands on; out: the one crossed, or null at a leaf face.
    if (!OctTreeNode::rayStep(P, D, leaf, last, Q, d)) break;
    if (Q.z > z) break;
    if (last) region = last->regionEnteredFrom(P);
    P = Q;
    OctTreeNode::stepAndRelocate(P, D, leaf);
  }
  return region;
}

RegionGrid buildRegionGrid(const quivex_sample& sample, int nx, int ny, int nz, double xmin, double ymin, double zmin,
                           double dx, double dy, double dz) {
  RegionGrid grid;
  grid.di = nx > 0 ? nx : 0;
  grid.dj = ny > 0 ? ny : 0;
  grid.dk = nz > 0 ? nz : 0;
  grid.cells.assign(static_cast<size_t>(grid.di) * grid.dj * grid.dk, nullptr);
  size_t c = 0;
  for (int i = 0; i < grid.di; ++i)
    for (int j = 0; j < grid.dj; ++j)
      for (int k = 0; k < grid.dk; ++k, ++c)
        grid.cells[c] = regionBelowPoint(sample, xmin + (i + 0.5) * dx, ymin + (j + 0.5) * dy, zmin + (k + 0.5) * dz);
  return grid;
}
