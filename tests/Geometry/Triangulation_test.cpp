#include "Geometry/Triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// 1-based point array of the given points (already sorted by x), with room for the
// super-triangle, and a triangle array of the capacity callers provide.
struct Input {
  explicit Input(const std::vector<Vector3>& given)
      : nv(static_cast<int>(given.size())), points(given.size() + 4), triangles(2 * given.size() + 10) {
    std::copy(given.begin(), given.end(), points.begin() + 1);
  }
  int run() { return triangulate(nv, points, triangles, count); }
  int nv;
  std::vector<Vector3> points;
  std::vector<TriangleIndices> triangles;
  int count = -7;
};

// Signed doubled area with x to the right and y up: negative for clockwise.
double orientation(const std::vector<Vector3>& p, const TriangleIndices& t) {
  const Vector3 &a = p[t.p1], &b = p[t.p2], &c = p[t.p3];
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

}  // namespace

TEST(Triangulation, SquareGivesTwoClockwiseTriangles) {
  Input in({{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}});
  testing::internal::CaptureStderr();
  ASSERT_EQ(in.run(), TriangulateDone);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(in.count, 2);
  std::set<int> used;
  for (int j = 1; j <= in.count; ++j) {
    const TriangleIndices& t = in.triangles[j];
    EXPECT_LT(orientation(in.points, t), 0.0) << "triangle " << j;
    for (int p : {t.p1, t.p2, t.p3}) {
      EXPECT_GE(p, 1);
      EXPECT_LE(p, 4);
      used.insert(p);
    }
  }
  EXPECT_EQ(used.size(), 4u);
  // The super-triangle's corners reach 2*dmax beyond the middle.
  EXPECT_EQ(in.points[5], Vector3(-1.5, -0.5, 0));
  EXPECT_EQ(in.points[6], Vector3(0.5, 2.5, 0));
  EXPECT_EQ(in.points[7], Vector3(2.5, -0.5, 0));
}

TEST(Triangulation, RandomPointsGiveADelaunayTriangulationCoveringTheHull) {
  std::mt19937 gen(12345);
  std::uniform_real_distribution<double> u(-50.0, 50.0);
  std::vector<Vector3> pts(60);
  for (auto& p : pts) p = Vector3(u(gen), u(gen), 0.0);
  std::sort(pts.begin(), pts.end(), [](const Vector3& a, const Vector3& b) { return a.x < b.x; });
  Input in(pts);
  ASSERT_EQ(in.run(), TriangulateDone);
  double area = 0.0;
  for (int j = 1; j <= in.count; ++j) {
    const TriangleIndices& t = in.triangles[j];
    ASSERT_LE(std::max({t.p1, t.p2, t.p3}), in.nv);
    EXPECT_LT(orientation(in.points, t), 0.0);
    area -= orientation(in.points, t) / 2.0;
    // Empty circumcircle: no other input point strictly inside.
    double xc, yc, r;
    const Vector3 &a = in.points[t.p1], &b = in.points[t.p2], &c = in.points[t.p3];
    circumCircle(0, 0, a.x, a.y, b.x, b.y, c.x, c.y, xc, yc, r);
    for (int i = 1; i <= in.nv; ++i) {
      if (i == t.p1 || i == t.p2 || i == t.p3) continue;
      const double dx = in.points[i].x - xc, dy = in.points[i].y - yc;
      EXPECT_GT(dx * dx + dy * dy, r * r * (1 - 1e-9)) << "point " << i << " in circle of " << j;
    }
  }
  // With h hull points a full triangulation has 2n - 2 - h triangles (h >= 3); a
  // super-triangle this tight may lose a few at the hull, never add any.
  EXPECT_GT(in.count, in.nv);
  EXPECT_LE(in.count, 2 * in.nv - 5);
  EXPECT_GT(area, 0.0);
}

TEST(Triangulation, CircumCircleBranchesAndBoundary) {
  struct Case {
    const char* name;
    double x1, y1, x2, y2, x3, y3;
    double xc, yc;
  };
  const Case cases[] = {
      {"y1 == y2", 0, 0, 2, 0, 0, 2, 1, 1},
      {"y2 == y3", 0, 2, 0, 0, 2, 0, 1, 1},
      {"general", 0, 0, 2, 2, 4, 0, 2, 0},
  };
  for (const Case& c : cases) {
    double xc = 0, yc = 0, r = 0;
    circumCircle(0, 0, c.x1, c.y1, c.x2, c.y2, c.x3, c.y3, xc, yc, r);
    EXPECT_NEAR(xc, c.xc, 1e-12) << c.name;
    EXPECT_NEAR(yc, c.yc, 1e-12) << c.name;
    EXPECT_NEAR(r, std::hypot(c.x2 - c.xc, c.y2 - c.yc), 1e-12) << c.name;
  }
  double xc, yc, r;
  // A point exactly on the circle counts as inside; just outside does not.
  EXPECT_TRUE(circumCircle(4, 0, 0, 0, 2, 2, 4, 0, xc, yc, r));
  EXPECT_FALSE(circumCircle(4.000001, 0, 0, 0, 2, 2, 4, 0, xc, yc, r));
}

TEST(Triangulation, CoincidentYPrintsTheMessageAndWritesNoCircle) {
  double xc = 7, yc = 8, r = 9;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(circumCircle(1, 0, 0, 0, 1, 0.00005, 2, -0.00004, xc, yc, r));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "TRIANGULATE - Coincident points\n");
  EXPECT_EQ(xc, 7);
  EXPECT_EQ(yc, 8);
  EXPECT_EQ(r, 9);

  // Three points on one line y = 0 build no triangle from them alone.
  Input in({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 5, 0}});
  testing::internal::CaptureStderr();
  EXPECT_EQ(in.run(), TriangulateDone);
  testing::internal::GetCapturedStderr();
  EXPECT_GT(in.count, 0);
  for (int j = 1; j <= in.count; ++j) {
    const TriangleIndices& t = in.triangles[j];
    EXPECT_TRUE(t.p1 == 4 || t.p2 == 4 || t.p3 == 4) << "triangle " << j << " lies on the line";
  }
}

TEST(Triangulation, TinyInputs) {
  {
    // One point: the super-triangle collapses to that point, no circle, no triangle.
    Input in({{3, 4, 0}});
    testing::internal::CaptureStderr();
    EXPECT_EQ(in.run(), TriangulateDone);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "TRIANGULATE - Coincident points\n");
    EXPECT_EQ(in.count, 0);
  }
  {
    // Two points on a horizontal line: the second insertion needs six edges of the
    // three usable ones. The partial result is kept, super-triangle corners included.
    Input in({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(in.run(), TriangulateEdgeListFull);
    EXPECT_GE(in.count, 1);
    for (int j = 1; j <= in.count; ++j) {
      const TriangleIndices& t = in.triangles[j];
      EXPECT_GT(std::max({t.p1, t.p2, t.p3}), 2);
    }
  }
  {
    Input in({{0, 0, 0}, {1, 1, 0}});
    EXPECT_EQ(in.run(), TriangulateDone);
    EXPECT_EQ(in.count, 0);
  }
  {
    Input in({});
    EXPECT_EQ(in.run(), TriangulateDone);
    EXPECT_EQ(in.count, 0);
  }
}

TEST(Triangulation, ShortArraysAreGrownNotOverrun) {
  std::vector<Vector3> points = {{}, {0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {1, 1, 0}};
  std::vector<TriangleIndices> triangles(1);
  int count = 0;
  EXPECT_EQ(triangulate(4, points, triangles, count), TriangulateDone);
  EXPECT_EQ(count, 2);
  EXPECT_GE(points.size(), 8u);
  EXPECT_GE(triangles.size(), 18u);
}
