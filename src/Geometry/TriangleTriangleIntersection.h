#pragma once
// Triangle/triangle intersection with the segment along which two triangles meet
// (interval-overlap test), used by the mesh tools that cut objects with the
// substrate's plane.

#include "Geometry/Vector3.h"

// Where one triangle's edges cross the other triangle's plane, as parameters along
// the intersection line and as points in space.
struct IntersectionInterval {
  double t0 = 0.0;
  double t1 = 0.0;
  Vector3 point0;
  Vector3 point1;
};

// 1 when the triangles (a0, a1, a2) and (b0, b1, b2) intersect, else 0. When they lie
// in one plane, coplanar is set to 1, the result comes from coplanarTriangleTest and
// the point outputs are not written. Otherwise coplanar is 0 and, on a hit, S0-S1 is
// the common segment, A_lo-A_hi and B_lo-B_hi each triangle's own segment across the
// other's plane, ordered along the intersection line.
int triangleTriangleIntersection(const Vector3& a0, const Vector3& a1, const Vector3& a2, const Vector3& b0,
                                 const Vector3& b1, const Vector3& b2, int& coplanar, Vector3& S0, Vector3& S1,
                                 Vector3& A_lo, Vector3& A_hi, Vector3& B_lo, Vector3& B_hi);

// Two triangles in one plane, with normal the first triangle's: true when an edge of
// one crosses an edge of the other (end points included) or a first vertex of one lies
// strictly inside the other.
bool coplanarTriangleTest(const Vector3& normal, const Vector3& a0, const Vector3& a1, const Vector3& a2,
                          const Vector3& b0, const Vector3& b1, const Vector3& b2);

// The interval of triangle (v0, v1, v2) on the intersection line: vp are its vertices'
// projections on the line, d their signed distances to the other plane, d0d1 and d0d2
// the products d0*d1 and d0*d2. Returns 1 (interval not written) when all three
// distances are 0, else 0.
int intersectionInterval(const Vector3& v0, const Vector3& v1, const Vector3& v2, double vp0, double vp1, double vp2,
                         double d0, double d1, double d2, double d0d1, double d0d2, IntersectionInterval& interval);
