/*
 * Decides whether two triangles meet and, when they cross, where. Each triangle's vertices are
 * measured against the other's plane, and each triangle's crossing of the other plane becomes an
 * interval on one coordinate axis along the planes' common line. triangleTriangleIntersection
 * builds these intervals with intersectionInterval and crossingsFrom, then overlaps them. When
 * every vertex of the first triangle lies in the second's plane, it switches to
 * coplanarTriangleTest, which works on a 2D projection with edgeEdge and pointInTriangle.
 */
#include "Geometry/TriangleTriangleIntersection.h"

#include <cmath>
#include <utility>

namespace {

// Plane distances below this count as exactly zero through snap, so a vertex this close to the
// plane is treated as lying on it.
constexpr double kEpsilon = 1e-8;

// The lone vertex v0 (distance d0) against the two edges leaving it.
void crossingsFrom(const Vector3& v0, const Vector3& v1, const Vector3& v2, double vp0, double vp1, double vp2,
                   double d0, double d1, double d2, IntersectionInterval& out) {
  // ratio is the fraction along v0 to v1 where the signed distance reaches zero: d0 = 2 and d1 =
  // -1 give 2/3, and the same fraction moves both the line parameter and the point.
  double ratio = d0 / (d0 - d1);
  out.t0 = vp0 + (vp1 - vp0) * ratio;
  out.point0 = v0 + (v1 - v0) * ratio;
  ratio = d0 / (d0 - d2);
  out.t1 = vp0 + (vp2 - vp0) * ratio;
  out.point1 = v0 + (v2 - v0) * ratio;
}

// Edge-against-edge test in the projection plane (axes i0, i1), end points included.
bool edgeEdge(const Vector3& v0, double ax, double ay, const Vector3& u0, const Vector3& u1, int i0, int i1) {
  // Solves v0 + s*a = u0 + t*(u0 - u1) as ratios d/f and e/f, which must both lie in [0, 1]; the
  // signs are matched against f instead of dividing, and parallel edges (f = 0) never count.
  const double bx = u0[i0] - u1[i0];
  const double by = u0[i1] - u1[i1];
  const double cx = v0[i0] - u0[i0];
  const double cy = v0[i1] - u0[i1];
  const double f = ay * bx - ax * by;
  const double d = by * cx - bx * cy;
  if ((f > 0.0 && d >= 0.0 && d <= f) || (f < 0.0 && d <= 0.0 && d >= f)) {
    const double e = ax * cy - ay * cx;
    if (f > 0.0) return e >= 0.0 && e <= f;
    return e <= 0.0 && e >= f;
  }
  return false;
}

bool edgeAgainstTriangleEdges(const Vector3& v0, const Vector3& v1, const Vector3& u0, const Vector3& u1,
                              const Vector3& u2, int i0, int i1) {
  const double ax = v1[i0] - v0[i0];
  const double ay = v1[i1] - v0[i1];
  return edgeEdge(v0, ax, ay, u0, u1, i0, i1) || edgeEdge(v0, ax, ay, u1, u2, i0, i1) ||
         edgeEdge(v0, ax, ay, u2, u0, i0, i1);
}

// Strictly inside: the point is on the same side of all three edge lines.
bool pointInTriangle(const Vector3& p, const Vector3& u0, const Vector3& u1, const Vector3& u2, int i0, int i1) {
  // Evaluates the line through s and e at p; its sign tells which side p is on, and a zero (p on
  // an edge) fails the strict test.
  auto side = [&](const Vector3& s, const Vector3& e) {
    const double a = e[i1] - s[i1];
    const double b = -(e[i0] - s[i0]);
    const double c = -a * s[i0] - b * s[i1];
    return a * p[i0] + b * p[i1] + c;
  };
  const double d0 = side(u0, u1);
  const double d1 = side(u1, u2);
  const double d2 = side(u2, u0);
  return d0 * d1 > 0.0 && d0 * d2 > 0.0;
}

inline double snap(double distance) { return std::fabs(distance) < kEpsilon ? 0.0 : distance; }

}  // namespace

int intersectionInterval(const Vector3& v0, const Vector3& v1, const Vector3& v2, double vp0, double vp1, double vp2,
                         double d0, double d1, double d2, double d0d1, double d0d2, IntersectionInterval& interval) {
  // The lone vertex is the one whose two edges both reach the other plane: opposite a same-side
  // pair first, otherwise v0 when it is off the plane or v1 and v2 share a side, otherwise
  // whichever of v1 and v2 is off the plane.
  if (d0d1 > 0.0) {
    // v0 and v1 on one side, v2 on the other or on the plane.
    crossingsFrom(v2, v0, v1, vp2, vp0, vp1, d2, d0, d1, interval);
  } else if (d0d2 > 0.0) {
    crossingsFrom(v1, v0, v2, vp1, vp0, vp2, d1, d0, d2, interval);
  } else if (d1 * d2 > 0.0 || d0 != 0.0) {
    crossingsFrom(v0, v1, v2, vp0, vp1, vp2, d0, d1, d2, interval);
  } else if (d1 != 0.0) {
    crossingsFrom(v1, v0, v2, vp1, vp0, vp2, d1, d0, d2, interval);
  } else if (d2 != 0.0) {
    crossingsFrom(v2, v0, v1, vp2, vp0, vp1, d2, d0, d1, interval);
  } else {
    return 1;
  }
  return 0;
}

bool coplanarTriangleTest(const Vector3& normal, const Vector3& a0, const Vector3& a1, const Vector3& a2,
                          const Vector3& b0, const Vector3& b1, const Vector3& b2) {
  // Project on the coordinate plane that drops the normal's largest component.
  const double nx = std::fabs(normal.x), ny = std::fabs(normal.y), nz = std::fabs(normal.z);
  int i0;
  int i1;
  // Drops the normal's largest component so the projected triangles keep their area; when all
  // three components are equal, y is dropped.
  if (nx > ny) {
    if (nx > nz) {
      i0 = 1;
      i1 = 2;
    } else {
      i0 = 0;
      i1 = 1;
    }
  } else {
    if (nz > ny) {
      i0 = 0;
      i1 = 1;
    } else {
      i0 = 0;
      i1 = 2;
    }
  }
  if (edgeAgainstTriangleEdges(a0, a1, b0, b1, b2, i0, i1)) return true;
  if (edgeAgainstTriangleEdges(a1, a2, b0, b1, b2, i0, i1)) return true;
  if (edgeAgainstTriangleEdges(a2, a0, b0, b1, b2, i0, i1)) return true;
  // With no edge crossings, the triangles are either disjoint or one contains the other, so
  // testing one vertex each way decides it.
  if (pointInTriangle(a0, b0, b1, b2, i0, i1)) return true;
  return pointInTriangle(b0, a0, a1, a2, i0, i1);
}

int triangleTriangleIntersection(const Vector3& a0, const Vector3& a1, const Vector3& a2, const Vector3& b0,
                                 const Vector3& b1, const Vector3& b2, int& coplanar, Vector3& S0, Vector3& S1,
                                 Vector3& A_lo, Vector3& A_hi, Vector3& B_lo, Vector3& B_hi) {
  coplanar = 0;
  const Vector3 nA = cross(a1 - a0, a2 - a0);
  const double dA = -dot(nA, a0);
  const double db0 = snap(dot(nA, b0) + dA);
  const double db1 = snap(dot(nA, b1) + dA);
  const double db2 = snap(dot(nA, b2) + dA);
  const double db0db1 = db0 * db1;
  const double db0db2 = db0 * db2;
  // All of B's vertices lie strictly on one side of A's plane; snapped zeros make a product 0 and
  // keep touching cases.
  if (db0db1 > 0.0 && db0db2 > 0.0) return 0;

  const Vector3 nB = cross(b1 - b0, b2 - b0);
  const double dB = -dot(nB, b0);
  const double da0 = snap(dot(nB, a0) + dB);
  const double da1 = snap(dot(nB, a1) + dB);
  const double da2 = snap(dot(nB, a2) + dB);
  const double da0da1 = da0 * da1;
  const double da0da2 = da0 * da2;
  if (da0da1 > 0.0 && da0da2 > 0.0) return 0;

  // Project on the axis where the intersection line is longest; ties keep the lower axis.
  const Vector3 line = cross(nA, nB);
  int axis = 0;
  double largest = std::fabs(line.x);
  if (std::fabs(line.y) > largest) {
    largest = std::fabs(line.y);
    axis = 1;
  }
  if (std::fabs(line.z) > largest) axis = 2;

  IntersectionInterval a;
  if (intersectionInterval(a0, a1, a2, a0[axis], a1[axis], a2[axis], da0, da1, da2, da0da1, da0da2, a)) {
    coplanar = 1;
    return coplanarTriangleTest(nA, a0, a1, a2, b0, b1, b2) ? 1 : 0;
  }
  IntersectionInterval b;
  intersectionInterval(b0, b1, b2, b0[axis], b1[axis], b2[axis], db0, db1, db2, db0db1, db0db2, b);

  // Each swap moves the points with the parameters, so every point stays at its own end.
  if (a.t0 > a.t1) {
    std::swap(a.t0, a.t1);
    std::swap(a.point0, a.point1);
  }
  if (b.t0 > b.t1) {
    std::swap(b.t0, b.t1);
    std::swap(b.point0, b.point1);
  }
  // Intervals that only touch at an end still count as a hit.
  if (a.t1 < b.t0 || b.t1 < a.t0) return 0;

  A_lo = a.point0;
  A_hi = a.point1;
  B_lo = b.point0;
  B_hi = b.point1;
  // The common segment runs from the larger lower end to the smaller upper end; equal lower ends
  // take B's point.
  S0 = b.t0 < a.t0 ? a.point0 : b.point0;
  // Equal upper ends lie at the same place on the line: either point will do.
  S1 = a.t1 <= b.t1 ? a.point1 : b.point1;
  return 1;
}
