/*
 * Gives each point that lies on no grid a flat square tile. A 2-d tree over the point indices
 * finds each point's nearest other point by Chebyshev distance. The median of the finite distances
 * caps the tile size, and two triangles per point with a number as height are appended. The tree
 * reorders only its own index array and keeps a reference to the caller's points, which must
 * outlive it.
 */
#include "Displays/PointTiles.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

double coordinate(const GridPoint& p, int axis) { return axis == 0 ? p.u : p.v; }

// The larger of the two axis differences, so (0,0) and (3,1) are 3 apart; since it is never less
// than either axis difference alone, the pruning in search loses no nearer point.
double chebyshev(const GridPoint& a, const GridPoint& b) {
  return std::max(std::fabs(a.u - b.u), std::fabs(a.v - b.v));
}

// A 2-d tree laid out in an index array: each range's median splits it on the axis of
// its depth.
class PointTree {
 public:
  explicit PointTree(const std::vector<GridPoint>& points) : points_(points), order_(points.size()) {
    std::iota(order_.begin(), order_.end(), size_t{0});
    build(0, order_.size(), 0);
  }

  double nearestTo(size_t self) const {
    double best = std::numeric_limits<double>::infinity();
    search(self, 0, order_.size(), 0, best);
    return best;
  }

 private:
  // Puts the median of [lo, hi) by this axis at middle, the smaller ones before it and the rest
  // after, then recurses with the other axis; a range of 0 or 1 index is a leaf.
  void build(size_t lo, size_t hi, int axis) {
    if (hi - lo < 2) return;
    const size_t middle = lo + (hi - lo) / 2;
    std::nth_element(order_.begin() + static_cast<std::ptrdiff_t>(lo),
                     order_.begin() + static_cast<std::ptrdiff_t>(middle),
                     order_.begin() + static_cast<std::ptrdiff_t>(hi), [&](size_t a, size_t b) {
                       return coordinate(points_[a], axis) < coordinate(points_[b], axis);
                     });
    build(lo, middle, 1 - axis);
    build(middle + 1, hi, 1 - axis);
  }

  void search(size_t self, size_t lo, size_t hi, int axis, double& best) const {
    if (lo >= hi) return;
    // middle must be found exactly as in build so that it lands on the index that split this
    // range.
    const size_t middle = lo + (hi - lo) / 2;
    const GridPoint& here = points_[order_[middle]];
    const GridPoint& query = points_[self];
    // Only the query's own index is skipped, so another point at the same place gives distance 0
    // and thus a zero-size tile.
    if (order_[middle] != self) best = std::min(best, chebyshev(here, query));
    const double offset = coordinate(query, axis) - coordinate(here, axis);
    const bool below = offset < 0;
    search(self, below ? lo : middle + 1, below ? middle : hi, 1 - axis, best);
    // The other side can only hold a nearer point when the splitting line is nearer.
    if (std::fabs(offset) < best) search(self, below ? middle + 1 : lo, below ? hi : middle, 1 - axis, best);
  }

  const std::vector<GridPoint>& points_;
  std::vector<size_t> order_;
};

}  // namespace

std::vector<double> nearestNeighbourDistances(const std::vector<GridPoint>& points) {
  const PointTree tree(points);
  std::vector<double> distances(points.size());
  for (size_t i = 0; i < points.size(); ++i) distances[i] = tree.nearestTo(i);
  return distances;
}

void addPointTiles(const std::vector<GridPoint>& points, TriangleList& triangles) {
  const std::vector<double> distances = nearestNeighbourDistances(points);
  std::vector<double> finite;
  for (double d : distances)
    if (std::isfinite(d)) finite.push_back(d);
  // With four finite distances {1, 1, 1, 5}, the upper median at index 2 is 1 and widest is 2, so
  // the point 5 away gets half-width 1, not 2.5.
  double widest = 1.0;  // a lone point: any size shows it
  if (!finite.empty()) {
    const auto middle = finite.begin() + static_cast<std::ptrdiff_t>(finite.size() / 2);
    std::nth_element(finite.begin(), middle, finite.end());
    widest = 2 * *middle;
  }
  for (size_t i = 0; i < points.size(); ++i) {
    const GridPoint& p = points[i];
    if (std::isnan(p.height)) continue;
    // A lone point's infinite distance falls to widest, so a single point gets a square of side 1.
    const double half = std::min(distances[i], widest) / 2;
    const Vector3 a{p.u - half, p.v - half, p.height}, b{p.u - half, p.v + half, p.height},
        c{p.u + half, p.v + half, p.height}, d{p.u + half, p.v - half, p.height};
    triangles.push_back(std::make_unique<CTriangle>(a, b, c));
    triangles.push_back(std::make_unique<CTriangle>(a, c, d));
  }
}
