/*
 * Checks the ray kernels against hand-worked cases in tables, each case's name streamed into its
 * failure message. rayTriangleIntersect gives the distance in multiples of the direction's length:
 * negative behind the origin, 1e99 when the plane is crossed outside the triangle, and 0 when the
 * ray is parallel or the triangle is degenerate. rayBoxExitDistance gives HUGE_VAL when no face
 * limits the ray and 0 when the box lies behind it or is missed. slabClip narrows one axis of a
 * parameter interval.
 */
#include "Geometry/RayKernels.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {
// The triangle covers x, y >= 0 with x + y <= 2 in the plane z = 5, so a ray from z = 0 along +z
// meets it at distance 5.
const Vector3 kC0(0, 0, 5);
const Vector3 kE1(2, 0, 0);
const Vector3 kE2(0, 2, 0);
}  // namespace

TEST(RayTriangleIntersect, DistancesAndSentinels) {
  struct Case {
    const char* name;
    Vector3 O, D;
    double expected;
  };
  // With D = (0, 0, 2) the origin reaches z = 5 at 2.5 steps of D, which is why that case expects
  // 2.5 rather than 5.
  const Case cases[] = {
      {"inside", {0.5, 0.5, 0}, {0, 0, 1}, 5.0},
      {"direction not normalised", {0.5, 0.5, 0}, {0, 0, 2}, 2.5},
      {"edge u = 0", {0, 1, 0}, {0, 0, 1}, 5.0},
      {"edge v = 0", {1, 0, 0}, {0, 0, 1}, 5.0},
      {"edge u + v = 1", {1, 1, 0}, {0, 0, 1}, 5.0},
      {"corner", {2, 0, 0}, {0, 0, 1}, 5.0},
      {"corner at c0", {0, 0, 0}, {0, 0, 1}, 5.0},
      {"behind the origin", {0.5, 0.5, 9}, {0, 0, 1}, -4.0},
      {"origin on the triangle", {0.5, 0.5, 5}, {0, 0, 1}, 0.0},
      {"back face hit", {0.5, 0.5, 9}, {0, 0, -1}, 4.0},
      {"miss u < 0", {-0.1, 0.5, 0}, {0, 0, 1}, 1e99},
      {"miss v < 0", {0.5, -0.1, 0}, {0, 0, 1}, 1e99},
      {"miss u + v > 1", {1.1, 1, 0}, {0, 0, 1}, 1e99},
      {"parallel", {0.5, 0.5, 0}, {1, 0, 0}, 0.0},
      {"parallel in the plane", {0.5, 0.5, 5}, {0, 1, 0}, 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(rayTriangleIntersect(kC0, kE1, kE2, c.O, c.D), c.expected) << c.name;
}

TEST(RayTriangleIntersect, DeterminantThresholdIsStrict) {
  // det = E1 . (D x E2) = 4 * Dz for this triangle.
  EXPECT_EQ(rayTriangleIntersect(kC0, kE1, kE2, {0.5, 0.5, 0}, {1, 0, 0.24e-8}), 0.0);
  // Here det is 0.96e-8 in the first call and 1.04e-8 in this one, so the determinant cut-off lies
  // between the two.
  EXPECT_NE(rayTriangleIntersect(kC0, kE1, kE2, {0.5, 0.5, 0}, {0, 0, 0.26e-8}), 0.0);
  // A degenerate triangle (collinear edges) never gives a hit.
  EXPECT_EQ(rayTriangleIntersect(kC0, kE1, kE1 * 2.0, {0.5, 0, 0}, {0, 0, 1}), 0.0);
}

TEST(RayBoxExitDistance, FacesAndSentinels) {
  const Vector3 lo(-1, -1, -1), hi(1, 1, 1);
  struct Case {
    const char* name;
    Vector3 O, D;
    double expected;
  };
  // The box is [-1, 1]^3. For the oblique ray, x would exit at 1 / 0.6 ≈ 1.67 and y at 1 / 0.8 =
  // 1.25, and the nearer exit wins.
  const Case cases[] = {
      {"from the centre", {0, 0, 0}, {0, 0, 1}, 1.0},
      {"oblique, nearest far face", {0, 0, 0}, {0.6, 0.8, 0}, 1.25},
      {"start on a face: opposite face", {0, 0, -1}, {0, 0, 1}, 2.0},
      {"start on the far face, leaving", {0, 0, 1}, {0, 0, 1}, HUGE_VAL},
      {"zero component does not limit", {0, 0.5, 0}, {1, 0, 0}, 1.0},
      {"tiny component does not limit", {0, 0.5, 0}, {1, 1e-8, 0}, 1.0},
      {"zero direction", {0, 0, 0}, {0, 0, 0}, HUGE_VAL},
      {"origin before the box: near face", {0, 0, -5}, {0, 0, 1}, 4.0},
      {"box behind the origin", {0, 0, 5}, {0, 0, 1}, 0.0},
      {"ray misses the box", {5, 0, -5}, {0.6, 0, 0.8}, 0.0},
  };
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(rayBoxExitDistance(lo, hi, c.O, c.D), c.expected) << c.name;
}

TEST(SlabClip, LeavesTheIntervalAloneWhenParallelOrAtZero) {
  double tmin = -1e10, tmax = 1e10, result = 42;
  // A component of 1e-8 is treated as parallel and returns true without touching the interval.
  EXPECT_TRUE(slabClip(1e-8, -1, 1, 0, tmin, tmax, result));
  EXPECT_EQ(tmin, -1e10);
  EXPECT_EQ(tmax, 1e10);
  // Origin on the b1 face: its zero parameter does not narrow tmin.
  EXPECT_TRUE(slabClip(1.0, -1, 1, -1, tmin, tmax, result));
  EXPECT_EQ(tmin, -1e10);
  // From origin -1 with component 1, the slab bounds give parameters 0 and 2, so only tmax narrows
  // to 2.
  EXPECT_EQ(tmax, 2.0);
  EXPECT_EQ(result, 42);
  // An empty interval finishes with 0.
  tmin = 3;
  tmax = 4;
  // The slab gives at most 1 here, below tmin = 3, so the interval empties: the call returns false
  // and sets result to 0.
  EXPECT_FALSE(slabClip(1.0, -1, 1, 0, tmin, tmax, result));
  EXPECT_EQ(result, 0.0);
}
