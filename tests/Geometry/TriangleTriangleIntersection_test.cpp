#include "Geometry/TriangleTriangleIntersection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct Result {
  int hit = -1;
  int coplanar = -1;
  Vector3 S0{-9, -9, -9}, S1{-9, -9, -9}, Alo{-9, -9, -9}, Ahi{-9, -9, -9}, Blo{-9, -9, -9}, Bhi{-9, -9, -9};
};

Result intersect(const Vector3& a0, const Vector3& a1, const Vector3& a2, const Vector3& b0, const Vector3& b1,
                 const Vector3& b2) {
  Result r;
  r.hit = triangleTriangleIntersection(a0, a1, a2, b0, b1, b2, r.coplanar, r.S0, r.S1, r.Alo, r.Ahi, r.Blo, r.Bhi);
  return r;
}

void expectNear(const Vector3& got, const Vector3& want, const char* what) {
  EXPECT_NEAR(got.x, want.x, 1e-12) << what;
  EXPECT_NEAR(got.y, want.y, 1e-12) << what;
  EXPECT_NEAR(got.z, want.z, 1e-12) << what;
}

}  // namespace

TEST(TriangleTriangleIntersection, CrossingTrianglesGiveTheOverlapOfTheirIntervals) {
  // A lies in z = 0 and reaches x in [0, 4] along y = 1; B stands in y = 1 and
  // crosses z = 0 for x in [2.25, 4.75]. The common segment is x in [2.25, 4].
  const Result r = intersect({0, 0, 0}, {4, 1, 0}, {0, 2, 0}, {1, 1, -1}, {6, 1, -1}, {3.5, 1, 1});
  ASSERT_EQ(r.hit, 1);
  EXPECT_EQ(r.coplanar, 0);
  expectNear(r.Alo, {0, 1, 0}, "A_lo");
  expectNear(r.Ahi, {4, 1, 0}, "A_hi");
  expectNear(r.Blo, {2.25, 1, 0}, "B_lo");
  expectNear(r.Bhi, {4.75, 1, 0}, "B_hi");
  expectNear(r.S0, {2.25, 1, 0}, "S0");
  expectNear(r.S1, {4, 1, 0}, "S1");

  // Swapping the triangles gives the same segment.
  const Result s = intersect({1, 1, -1}, {6, 1, -1}, {3.5, 1, 1}, {0, 0, 0}, {4, 1, 0}, {0, 2, 0});
  ASSERT_EQ(s.hit, 1);
  expectNear(s.S0, {2.25, 1, 0}, "swapped S0");
  expectNear(s.S1, {4, 1, 0}, "swapped S1");
}

TEST(TriangleTriangleIntersection, SeparatedAndDisjointIntervals) {
  // B entirely above A's plane.
  Result r = intersect({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, 1}, {1, 0, 2}, {0, 1, 1});
  EXPECT_EQ(r.hit, 0);
  EXPECT_EQ(r.S0, Vector3(-9, -9, -9));
  // B crosses A's plane beside A: the two intervals do not overlap.
  r = intersect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, -1, -1}, {5, 3, -1}, {5, 1, 1});
  EXPECT_EQ(r.hit, 0);
  EXPECT_EQ(r.coplanar, 0);
  // A vertex of B whose (unnormalised, |N| = 16) distance to A's plane is below 1e-8
  // counts as on it: touching is a hit, at that vertex.
  r = intersect({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 5e-10}, {1, 1, 3}, {2, 1, 3});
  EXPECT_EQ(r.hit, 1);
  expectNear(r.S0, {1, 1, 5e-10}, "touching point");
  expectNear(r.S1, {1, 1, 5e-10}, "touching point");
  // Just beyond the tolerance the vertex is above the plane and nothing touches.
  r = intersect({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 1e-9}, {1, 1, 3}, {2, 1, 3});
  EXPECT_EQ(r.hit, 0);
}

TEST(TriangleTriangleIntersection, CoplanarTrianglesSetTheFlagAndLeaveTheSegment) {
  struct Case {
    const char* name;
    Vector3 b0, b1, b2;
    int hit;
  };
  const Case cases[] = {
      {"edges cross", {1, -1, 0}, {3, 1, 0}, {1, 1, 0}, 1},
      {"B inside A", {0.5, 0.5, 0}, {1, 0.5, 0}, {0.5, 1, 0}, 1},
      {"A inside B", {-10, -10, 0}, {30, -10, 0}, {-10, 30, 0}, 1},
      {"touching at a corner", {4, 0, 0}, {5, 0, 0}, {5, 1, 0}, 1},
      {"apart", {5, 5, 0}, {6, 5, 0}, {6, 6, 0}, 0},
  };
  for (const Case& c : cases) {
    const Result r = intersect({0, 0, 0}, {4, 0, 0}, {0, 4, 0}, c.b0, c.b1, c.b2);
    EXPECT_EQ(r.coplanar, 1) << c.name;
    EXPECT_EQ(r.hit, c.hit) << c.name;
    EXPECT_EQ(r.S0, Vector3(-9, -9, -9)) << c.name;
    EXPECT_EQ(r.S1, Vector3(-9, -9, -9)) << c.name;
  }
}

TEST(IntersectionInterval, AllZeroDistancesReportCoplanar) {
  IntersectionInterval out;
  out.t0 = 42;
  EXPECT_EQ(intersectionInterval({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 1, 0, 0, 0, 0, 0, 0, out), 1);
  EXPECT_EQ(out.t0, 42);
  // v2 alone on its side: the interval runs between the crossings of its two edges.
  EXPECT_EQ(intersectionInterval({0, 0, -1}, {2, 0, -1}, {0, 0, 1}, 0, 2, 0, -1, -1, 1, 1, -1, out), 0);
  EXPECT_DOUBLE_EQ(out.t0, 0.0);
  EXPECT_DOUBLE_EQ(out.t1, 1.0);
  EXPECT_EQ(out.point0, Vector3(0, 0, 0));
  EXPECT_EQ(out.point1, Vector3(1, 0, 0));
}
