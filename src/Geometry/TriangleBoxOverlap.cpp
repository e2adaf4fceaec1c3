#include "Geometry/TriangleBoxOverlap.h"

#include <algorithm>
#include <cmath>

namespace {

// Projections p and q of two vertices on an edge-cross-axis, against the box's radius.
inline bool separated(double p, double q, double radius) {
  const double lo = std::min(p, q);
  const double hi = std::max(p, q);
  return lo > radius || hi < -radius;
}

inline bool outsideSlab(double a, double b, double c, double half) {
  return std::min({a, b, c}) > half || std::max({a, b, c}) < -half;
}

}  // namespace

bool planeBoxOverlap(const Vector3& normal, const Vector3& point, const Vector3& halfSize) {
  Vector3 vmin;
  Vector3 vmax;
  double* lo[3] = {&vmin.x, &vmin.y, &vmin.z};
  double* hi[3] = {&vmax.x, &vmax.y, &vmax.z};
  for (int q = 0; q < 3; ++q) {
    const double v = point[q];
    const double h = halfSize[q];
    if (normal[q] > 0.0) {
      *lo[q] = -h - v;
      *hi[q] = h - v;
    } else {
      *lo[q] = h - v;
      *hi[q] = -h - v;
    }
  }
  if (dot(normal, vmin) > 0.0) return false;
  return dot(normal, vmax) >= 0.0;
}

bool triangleBoxOverlap(const Vector3& centre, const Vector3& halfSize, const Vector3& c0, const Vector3& c1,
                        const Vector3& c2) {
  const Vector3 v0 = c0 - centre;
  const Vector3 v1 = c1 - centre;
  const Vector3 v2 = c2 - centre;
  const Vector3 e0 = v1 - v0;
  const Vector3 e1 = v2 - v1;
  const Vector3 e2 = v0 - v2;
  const Vector3& h = halfSize;

  // Edge x axis tests; for each edge the two vertices not on a shared projection.
  // Axis e x X: projection a*v.y - b*v.z with (a, b) = (e.z, e.y).
  auto axisX = [&](const Vector3& e, const Vector3& p, const Vector3& q) {
    const double fa = std::fabs(e.z), fb = std::fabs(e.y);
    return separated(e.z * p.y - e.y * p.z, e.z * q.y - e.y * q.z, fa * h.y + fb * h.z);
  };
  // Axis e x Y: projection -a*v.x + b*v.z with (a, b) = (e.z, e.x).
  auto axisY = [&](const Vector3& e, const Vector3& p, const Vector3& q) {
    const double fa = std::fabs(e.z), fb = std::fabs(e.x);
    return separated(-e.z * p.x + e.x * p.z, -e.z * q.x + e.x * q.z, fa * h.x + fb * h.z);
  };
  // Axis e x Z: projection a*v.x - b*v.y with (a, b) = (e.y, e.x).
  auto axisZ = [&](const Vector3& e, const Vector3& p, const Vector3& q) {
    const double fa = std::fabs(e.y), fb = std::fabs(e.x);
    return separated(e.y * p.x - e.x * p.y, e.y * q.x - e.x * q.y, fa * h.x + fb * h.y);
  };
  // The third vertex of each test projects onto one of the other two.
  if (axisX(e0, v0, v2) || axisY(e0, v0, v2) || axisZ(e0, v1, v2)) return false;
  if (axisX(e1, v0, v2) || axisY(e1, v0, v2) || axisZ(e1, v0, v1)) return false;
  if (axisX(e2, v0, v1) || axisY(e2, v0, v1) || axisZ(e2, v1, v2)) return false;

  if (outsideSlab(v0.x, v1.x, v2.x, h.x)) return false;
  if (outsideSlab(v0.y, v1.y, v2.y, h.y)) return false;
  if (outsideSlab(v0.z, v1.z, v2.z, h.z)) return false;

  return planeBoxOverlap(cross(e0, e1), v0, h);
}
