#include "Displays/PointTiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<double> bruteForceNearest(const std::vector<GridPoint>& points) {
  std::vector<double> nearest(points.size(), std::numeric_limits<double>::infinity());
  for (size_t i = 0; i < points.size(); ++i)
    for (size_t j = 0; j < points.size(); ++j)
      if (i != j)
        nearest[i] = std::min(nearest[i],
                              std::max(std::fabs(points[i].u - points[j].u), std::fabs(points[i].v - points[j].v)));
  return nearest;
}

}  // namespace

// The tree's answers are those of comparing every pair, for layouts that split badly:
// points at random, a dense cluster beside far ones, and whole columns sharing one u.
TEST(PointTiles, NearestNeighboursMatchEveryPairCompared) {
  std::mt19937 generator(3);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Case {
    std::string name;
    std::vector<GridPoint> points;
  };
  std::vector<Case> cases(3);
  cases[0].name = "random";
  for (int k = 0; k < 700; ++k) cases[0].points.push_back({1000 * unit(generator), 1000 * unit(generator), 0.0});
  cases[1].name = "cluster and outliers";
  for (int k = 0; k < 600; ++k) cases[1].points.push_back({unit(generator), unit(generator), 0.0});
  for (double far : {1e4, -3e4, 7e5}) cases[1].points.push_back({far, -far, 0.0});
  cases[2].name = "columns";
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 200; ++j) cases[2].points.push_back({5.0 * i, 0.5 * j + 0.001 * i, 0.0});
  for (const Case& c : cases) EXPECT_EQ(nearestNeighbourDistances(c.points), bruteForceNearest(c.points)) << c.name;
  EXPECT_TRUE(std::isinf(nearestNeighbourDistances({{1.0, 2.0, 0.0}})[0]));
}

// Each point's square reaches half way to its nearest neighbour, at most as far as the
// median point's does (the far point is not drawn across the map); squares never
// overlap; a point without a height has none.
TEST(PointTiles, SquaresReachHalfWayAndNeverOverlap) {
  const std::vector<GridPoint> points = {{0, 0, 0.5},  {4, 0, 0.25}, {5, 7, 1.0},
                                         {0, 5, std::nan("")}, {100, 100, 0.75}};
  TriangleList triangles;
  addPointTiles(points, triangles);
  ASSERT_EQ(triangles.size(), 8u);
  // Nearest distances 4, 4, 5 (the point without a height still counts), 5, 94: the
  // median 5 caps the far point's square at 10 across.
  const double halves[] = {2.0, 2.0, 2.5, 5.0};
  const size_t shown[] = {0, 1, 2, 4};
  for (size_t t = 0; t < 4; ++t) {
    const GridPoint& p = points[shown[t]];
    double left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    for (size_t k = 2 * t; k < 2 * t + 2; ++k)
      for (const Vector3& corner : {triangles[k]->p0, triangles[k]->p1, triangles[k]->p2}) {
        EXPECT_EQ(corner.z, p.height);
        left = std::min(left, corner.x);
        right = std::max(right, corner.x);
        bottom = std::min(bottom, corner.y);
        top = std::max(top, corner.y);
      }
    EXPECT_EQ(left, p.u - halves[t]);
    EXPECT_EQ(right, p.u + halves[t]);
    EXPECT_EQ(bottom, p.v - halves[t]);
    EXPECT_EQ(top, p.v + halves[t]);
  }
}
