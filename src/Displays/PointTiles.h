#pragma once
// Flat tiles for the points of a map that lie on no grid: each point a square at its
// own height, centred on it and reaching half way to its nearest neighbour, so that no
// tile covers another and every point's value shows.

#include <vector>

#include "Displays/PointGridMesher.h"

// For each point, the distance to the nearest other point along the larger of the two
// axis differences (max(|du|, |dv|)): squares of half that size around two points never
// overlap. Infinite for a point without another one. O(n log n), whatever the layout.
std::vector<double> nearestNeighbourDistances(const std::vector<GridPoint>& points);

// Appends two triangles per point whose height is a number, in the plane of its height:
// a square of half-width min(d, 2 m) / 2 around it, d its nearest-neighbour distance and
// m the median of those distances (a point far from the others is not drawn as a great
// square). A point without a height gets no tile, and its place stays free.
void addPointTiles(const std::vector<GridPoint>& points, TriangleList& triangles);
