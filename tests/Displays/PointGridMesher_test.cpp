#include "Displays/PointGridMesher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <vector>

namespace {

std::vector<GridPoint> rectangularGrid(int columns, int rows) {
  std::vector<GridPoint> points;
  // Rows first and from the top, so that the mesher has to sort.
  for (int j = rows - 1; j >= 0; --j)
    for (int i = 0; i < columns; ++i) points.push_back({double(i), double(j), 0.5});
  return points;
}

TEST(PointGridMesher, TriangleCountsOfGridShapes) {
  struct Case {
    std::string name;
    std::vector<GridPoint> points;
    size_t triangles;
  };
  const std::vector<Case> cases = {
      {"empty", {}, 0},
      {"one point", {{1, 2, 3}}, 0},
      {"five points on one v", {{4, 1, 0}, {0, 1, 0}, {3, 1, 0}, {1, 1, 0}, {2, 1, 0}}, 0},
      {"2 x 2", rectangularGrid(2, 2), 8},
      {"3 x 3: 2 per corner, 4 per edge point, 8 for the centre", rectangularGrid(3, 3), 32},
      {"one column", rectangularGrid(1, 4), 0},
  };
  for (Case c : cases) {
    TriangleList triangles;
    triangulatePointGrid(c.points, triangles);
    EXPECT_EQ(triangles.size(), c.triangles) << c.name;
  }
}

TEST(PointGridMesher, TwoByTwoGridTrianglesRunAroundEachPoint) {
  std::vector<GridPoint> points = {{1, 1, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0}};
  TriangleList triangles;
  triangulatePointGrid(points, triangles);
  ASSERT_EQ(triangles.size(), 8u);
  // Point (0, 0) comes first: the pairs (next i, next i + 1) and (next i + 1, own i + 1).
  EXPECT_EQ(triangles[0]->p0, Vector3(1, 1, 0));
  EXPECT_EQ(triangles[0]->p1, Vector3(1, 0, 0));
  EXPECT_EQ(triangles[0]->p2, Vector3(0, 0, 0));
  EXPECT_EQ(triangles[1]->p0, Vector3(0, 1, 0));
  EXPECT_EQ(triangles[1]->p1, Vector3(1, 1, 0));
  EXPECT_EQ(triangles[1]->p2, Vector3(0, 0, 0));
  // The three-point constructor gives the normal: the flat grid faces +z or -z.
  for (const auto& t : triangles) EXPECT_DOUBLE_EQ(std::abs(t->normal.z), 1.0);
}

TEST(PointGridMesher, SortIsStableByUThenV) {
  std::vector<GridPoint> points = {{1, 0, 1}, {0, 1, 2}, {0, 0, 3}, {1, 0, 4}, {0, 0, 5}};
  sortGridPoints(points);
  const std::vector<double> heights = {3, 5, 2, 1, 4};
  for (size_t n = 0; n < points.size(); ++n) EXPECT_EQ(points[n].height, heights[n]) << n;
}

TEST(PointGridMesher, ColumnsEndWhereTheirFirstVComesBack) {
  // A repeated first v starts a new column at once; a u group that never meets the
  // column's first v again runs on into it.
  std::vector<GridPoint> points = {{2, 0, 6}, {1, 2, 5}, {1, 1, 4}, {0, 1, 3}, {0, 0, 2}, {0, 0, 1}};
  sortGridPoints(points);
  GridColumns columns;
  groupPointsIntoRows(points, columns);
  ASSERT_EQ(columns.size(), 3u);
  ASSERT_EQ(columns[0].size(), 1u);
  EXPECT_EQ(columns[0][0]->height, 2.0);  // the first (0, 0) in the given order
  std::vector<double> second;
  for (const GridPoint* p : columns[1]) second.push_back(p->height);
  EXPECT_EQ(second, (std::vector<double>{1, 3, 4, 5}));
  ASSERT_EQ(columns[2].size(), 1u);
  EXPECT_EQ(columns[2][0]->u, 2.0);
  freeGridRows(columns);
  EXPECT_TRUE(columns.empty());
}

TEST(PointGridMesher, NeighbourColumnsAreJoinedByIndex) {
  // Column u = 1 lacks v = 1: its point v = 2 sits at index 1 and is joined with the
  // point of index 1 of column u = 0, which is v = 1.
  std::vector<GridPoint> points = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {1, 0, 0}, {1, 2, 0}};
  TriangleList triangles;
  triangulatePointGrid(points, triangles);
  EXPECT_EQ(triangles.size(), 10u);
  bool joined = false;
  for (const auto& t : triangles)
    joined = joined || (t->p0 == Vector3(1, 2, 0) && t->p1 == Vector3(1, 0, 0) && t->p2 == Vector3(0, 1, 0));
  EXPECT_TRUE(joined);
}

}  // namespace
