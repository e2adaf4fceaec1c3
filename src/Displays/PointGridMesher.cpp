/*
 * Turns height points on a plane into a triangle surface. The points are sorted by u, then v, and
 * split into columns that hold pointers into the sorted vector. Each point is then joined to each
 * adjacent pair of its up to eight neighbours in its own and the bordering columns. A pair with a
 * missing neighbour gives no triangle, so gaps in the grid leave holes.
 */
#include "Displays/PointGridMesher.h"

#include <algorithm>
#include <iterator>

namespace {

// Maps the plane coordinates u and v to x and y, and the height to z.
Vector3 position(const GridPoint& p) { return {p.u, p.v, p.height}; }

// The point at index i of a column, or null past either end (and for a missing column).
const GridPoint* pointAt(const GridColumns& columns, std::ptrdiff_t c, std::ptrdiff_t i) {
  if (c < 0 || c >= static_cast<std::ptrdiff_t>(columns.size())) return nullptr;
  const std::vector<const GridPoint*>& column = columns[static_cast<size_t>(c)];
  if (i < 0 || i >= static_cast<std::ptrdiff_t>(column.size())) return nullptr;
  return column[static_cast<size_t>(i)];
}

}  // namespace

void triangulatePointGrid(std::vector<GridPoint>& points, TriangleList& triangles) {
  GridColumns columns;
  sortGridPoints(points);
  // The columns hold pointers into points, so points must not be resized or reordered until the
  // columns are cleared.
  groupPointsIntoRows(points, columns);
  triangulateGridRows(columns, triangles);
  freeGridRows(columns);
}

void sortGridPoints(std::vector<GridPoint>& points) {
  // Stable, so points at the same (u, v) keep their input order.
  std::stable_sort(points.begin(), points.end(),
                   [](const GridPoint& a, const GridPoint& b) { return a.u != b.u ? a.u < b.u : a.v < b.v; });
}

void groupPointsIntoRows(const std::vector<GridPoint>& sorted, GridColumns& columns) {
  columns.clear();
  for (size_t n = 0; n < sorted.size();) {
    std::vector<const GridPoint*> column{&sorted[n]};
    const double firstV = sorted[n].v;
    for (++n; n < sorted.size() && sorted[n].v != firstV; ++n) column.push_back(&sorted[n]);
    columns.push_back(std::move(column));
  }
}

void triangulateGridRows(const GridColumns& columns, TriangleList& triangles) {
  for (std::ptrdiff_t c = 0; c < static_cast<std::ptrdiff_t>(columns.size()); ++c) {
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(columns[static_cast<size_t>(c)].size());
    for (std::ptrdiff_t i = 0; i < count; ++i) {
      const GridPoint& point = *columns[static_cast<size_t>(c)][static_cast<size_t>(i)];
      // Around the point: previous column, own column below, next column, own column
      // above, and back to the start.
      const GridPoint* ring[] = {
          pointAt(columns, c - 1, i),     pointAt(columns, c - 1, i - 1), pointAt(columns, c, i - 1),
          pointAt(columns, c + 1, i - 1), pointAt(columns, c + 1, i),     pointAt(columns, c + 1, i + 1),
          pointAt(columns, c, i + 1),     pointAt(columns, c - 1, i + 1), pointAt(columns, c - 1, i)};
      // The ring's nine entries start and end on the same neighbour, which gives eight pairs. A
      // pair forms a triangle only when both of its points exist, and the triangle is wound b, a,
      // centre.
      for (size_t n = 0; n + 1 < std::size(ring); ++n) {
        const GridPoint* a = ring[n];
        const GridPoint* b = ring[n + 1];
        if (a && b) triangles.push_back(std::make_unique<CTriangle>(position(*b), position(*a), position(point)));
      }
    }
  }
}

void freeGridRows(GridColumns& columns) { columns.clear(); }
