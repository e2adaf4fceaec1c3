/*
 * Tests triangleBoxOverlap against the box [0, 2]^3, given as its centre and half-sizes. Three
 * groups of checks are used. Hand-picked cases show that touching a face, corner or edge of the
 * box counts as overlap. Random triangles are compared with point sampling. planeBoxOverlap is
 * checked with a box centred at the origin.
 */
#include "Geometry/TriangleBoxOverlap.h"

#include <gtest/gtest.h>

#include <random>

namespace {
const Vector3 kCentre(1, 1, 1);
const Vector3 kHalf(1, 1, 1);  // box [0, 2]^3
}  // namespace

TEST(TriangleBoxOverlap, TouchingCountsAndSeparationIsFound) {
  struct Case {
    const char* name;
    Vector3 a, b, c;
    bool overlap;
  };
  const Case cases[] = {
      {"inside", {0.5, 0.5, 0.5}, {1.5, 0.5, 0.5}, {0.5, 1.5, 0.5}, true},
      {"corner touches a face", {2, 1, 1}, {3, 1, 1}, {3, 2, 1}, true},
      {"corner touches a box corner", {2, 2, 2}, {3, 2, 2}, {2, 3, 2}, true},
      {"edge touches a box edge", {2, 3, 0}, {3, 2, 0}, {3, 3, 3}, false},
      {"edge through the box edge", {1, 3, 1}, {3, 1, 1}, {3, 3, 1}, true},
      {"box inside a large triangle", {-10, -10, 1}, {30, -10, 1}, {-10, 30, 1}, true},
      {"beyond a face", {2.01, 0, 0}, {3, 0, 0}, {3, 2, 2}, false},
      {"hypotenuse touches a box edge", {3, 1, 1}, {1, 3, 1}, {3, 3, 1}, true},
      {"separated by an edge axis only", {3.1, 1.1, 1}, {1.1, 3.1, 1}, {3.1, 3.1, 1}, false},
      {"plane beyond the box corner", {6.5, 0, 0}, {0, 6.5, 0}, {0, 0, 6.5}, false},
      {"plane grazes the box corner", {3, 3, 0}, {3, 0, 3}, {0, 3, 3}, true},
  };
  // Some cases pass every face and plane test and differ only on an edge-cross axis, so each axis
  // of the test is exercised.
  for (const Case& c : cases) EXPECT_EQ(triangleBoxOverlap(kCentre, kHalf, c.a, c.b, c.c), c.overlap) << c.name;
}

TEST(TriangleBoxOverlap, AgreesWithPointSamplingOnRandomTriangles) {
  // Any sampled point of the triangle inside the box proves an overlap.
  std::mt19937 gen(7);
  // Corners reach 1.5 beyond the box on each side, so many triangles straddle its faces.
  std::uniform_real_distribution<double> u(-1.5, 3.5);
  std::uniform_real_distribution<double> w(0.0, 1.0);
  int agreed = 0;
  for (int n = 0; n < 2000; ++n) {
    const Vector3 a(u(gen), u(gen), u(gen)), b(u(gen), u(gen), u(gen)), c(u(gen), u(gen), u(gen));
    bool sampledInside = false;
    for (int s = 0; s < 400 && !sampledInside; ++s) {
      double r1 = w(gen), r2 = w(gen);
      // Reflecting a pair with r1 + r2 > 1 to (1 - r1, 1 - r2) keeps the barycentric sample inside
      // the triangle.
      if (r1 + r2 > 1) r1 = 1 - r1, r2 = 1 - r2;
      const Vector3 p = a + (b - a) * r1 + (c - a) * r2;
      // Strict bounds mean that a sample counted inside is interior, never a touch.
      sampledInside = p.x > 0 && p.x < 2 && p.y > 0 && p.y < 2 && p.z > 0 && p.z < 2;
    }
    const bool overlap = triangleBoxOverlap(kCentre, kHalf, a, b, c);
    // Only this direction is asserted, because sampling can miss an overlap that exists.
    if (sampledInside) {
      EXPECT_TRUE(overlap) << n;
    }
    if (overlap == sampledInside) ++agreed;
  }
  // The sampling misses only thin overlaps.
  EXPECT_GT(agreed, 1900);
}

TEST(PlaneBoxOverlap, SignConventions) {
  const Vector3 h(1, 1, 1);
  // The plane passes through the given point with the given normal. At z = 0.5 it cuts the box; at
  // z = 1.01, or at z = -1.01 with the normal flipped, it misses the box.
  EXPECT_TRUE(planeBoxOverlap({0, 0, 1}, {0, 0, 0.5}, h));
  EXPECT_TRUE(planeBoxOverlap({0, 0, 1}, {0, 0, 1}, h));  // on the face: touching
  EXPECT_FALSE(planeBoxOverlap({0, 0, 1}, {0, 0, 1.01}, h));
  EXPECT_FALSE(planeBoxOverlap({0, 0, -1}, {0, 0, -1.01}, h));
  EXPECT_TRUE(planeBoxOverlap({1, 1, 1}, {1, 1, 1}, h));  // through the corner
}
