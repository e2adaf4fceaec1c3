#pragma once
// Surfaces through points that lie on a (more or less) regular grid: the intensity map
// and the flat energy maps. No general triangulation: the points are sorted, cut into
// columns, and each point is joined with its neighbours in its own and the two
// adjacent columns by index.

#include <memory>
#include <vector>

#include "Geometry/CTriangle.h"

// Triangles built for a display; the display owns them.
using TriangleList = std::vector<std::unique_ptr<CTriangle>>;

struct GridPoint {
  double u = 0.0;
  double v = 0.0;
  double height = 0.0;
};

// Columns of a sorted point list; they point into that list.
using GridColumns = std::vector<std::vector<const GridPoint*>>;

// Sorts the points in place, cuts them into columns and appends the triangles.
void triangulatePointGrid(std::vector<GridPoint>& points, TriangleList& triangles);

// Stable, ascending by u, then by v (exact comparisons).
void sortGridPoints(std::vector<GridPoint>& points);
// A column starts at a point and takes the following ones until one has the column's
// first v again: with the sort above, one column per u value of a full grid.
void groupPointsIntoRows(const std::vector<GridPoint>& sorted, GridColumns& columns);
// Up to eight triangles per point, one per consecutive pair of existing neighbours
// around it; neighbouring points add overlapping triangles over the same cells.
void triangulateGridRows(const GridColumns& columns, TriangleList& triangles);
void freeGridRows(GridColumns& columns);
