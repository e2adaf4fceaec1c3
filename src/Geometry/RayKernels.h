#pragma once
// Ray kernels of the transport's innermost loop: distance along a ray to a
// triangle and to the far face of an axis-aligned box. Defined inline so that the
// oct-tree step compiles them into its loop; they allocate nothing and keep no state.

#include <limits>

#include "Geometry/Vector3.h"

namespace RayKernel {
// Below this |determinant| a ray counts as parallel to a triangle's plane, and below
// this |direction component| a ray is not limited by a slab.
constexpr double kEpsilon = 1e-8;
// Returned for a ray whose line misses the triangle.
constexpr double kMiss = 1e99;
// Starting half-width of the slab interval, unbounded so that a cell of any size is
// left at its face in one step; a zero direction leaves it as the answer.
constexpr double kFar = std::numeric_limits<double>::infinity();
}  // namespace RayKernel

// Distance t along D (not normalised) from O to the triangle (c0, c0 + E1, c0 + E2):
// 0 when the ray is parallel to the plane, RayKernel::kMiss when its line misses the
// triangle, otherwise t, which may be zero or negative (hit behind the origin).
// Edges and corners count as hits. No back-face culling.
inline double rayTriangleIntersect(const Vector3& c0, const Vector3& E1, const Vector3& E2, const Vector3& O,
                                   const Vector3& D) {
  const Vector3 P = cross(D, E2);
  const double det = dot(E1, P);
  if (-RayKernel::kEpsilon < det && det < RayKernel::kEpsilon) return 0.0;
  const Vector3 T = O - c0;
  const double u = dot(T, P) / det;
  if (u < 0.0 || u > 1.0) return RayKernel::kMiss;
  const Vector3 Q = cross(T, E1);
  const double v = dot(D, Q) / det;
  if (v < 0.0 || u + v > 1.0) return RayKernel::kMiss;
  return dot(E2, Q) / det;
}

// One axis of the slab method. true: go on with the next axis; false: the ray misses
// or the box lies behind the origin, result (0) written. A parameter of exactly 0 (the
// origin on that face) never narrows the interval, so a point that stopped on a face
// sees the opposite face as its exit.
inline bool slabClip(double d, double b1, double b2, double o, double& tmin, double& tmax, double& result) {
  if (-RayKernel::kEpsilon <= d && d <= RayKernel::kEpsilon) return true;
  const double t1 = (b1 - o) / d;
  const double t2 = (b2 - o) / d;
  const double tnear = t1 < t2 ? t1 : t2;
  const double tfar = t1 < t2 ? t2 : t1;
  if (tnear > tmin && tnear != 0.0) tmin = tnear;
  if (tfar < tmax && tfar != 0.0) tmax = tfar;
  if (tmax < tmin || tmax < 0.0) {
    result = 0.0;
    return false;
  }
  return true;
}

// Parameter along D of the box's far face, or of its near face when O lies before the
// box; 0 when the ray misses the box or the box lies behind O.
inline double rayBoxExitDistance(const Vector3& boxMin, const Vector3& boxMax, const Vector3& O, const Vector3& D) {
  double tmin = -RayKernel::kFar;
  double tmax = RayKernel::kFar;
  double result = 0.0;
  if (!slabClip(D.x, boxMin.x, boxMax.x, O.x, tmin, tmax, result)) return result;
  if (!slabClip(D.y, boxMin.y, boxMax.y, O.y, tmin, tmax, result)) return result;
  if (!slabClip(D.z, boxMin.z, boxMax.z, O.z, tmin, tmax, result)) return result;
  return tmin > 0.0 ? tmin : tmax;
}
