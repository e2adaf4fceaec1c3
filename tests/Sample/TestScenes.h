#pragma once
// Triangulated shapes for the geometry tests and the oct-tree benchmark. Closed
// shapes have their normals pointing inwards, as sample objects build them.

#include <cmath>
#include <vector>

#include "Geometry/CTriangle.h"
#include "Geometry/Vector3.h"

namespace scenes {

constexpr double kPi = 3.14159265358979323846;

inline void addTriangle(std::vector<CTriangle>& out, const Vector3& a, const Vector3& b, const Vector3& c, int idA,
                        int idB) {
  CTriangle t(a, b, c);
  t.regionIdA = idA;
  t.regionIdB = idB;
  out.push_back(t);
}

// Quad a-b-c-d as two triangles with normal (b - a) x (c - a).
inline void addQuad(std::vector<CTriangle>& out, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                    int idA, int idB) {
  addTriangle(out, a, b, c, idA, idB);
  addTriangle(out, a, c, d, idA, idB);
}

// Axis-aligned box between lo and hi, each face cut into n x n quads: 12 n^2
// triangles, normals inwards.
inline void addBox(std::vector<CTriangle>& out, const Vector3& lo, const Vector3& hi, int idA = 3, int idB = 4,
                   int n = 1) {
  const Vector3 p[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z},
                        {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}};
  // Face a-b-c-d with normal (b - a) x (d - a), cut along a->b (i) and a->d (j).
  auto face = [&](const Vector3& a, const Vector3& b, const Vector3& d) {
    const Vector3 u = (b - a) * (1.0 / n), v = (d - a) * (1.0 / n);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const Vector3 q = a + u * i + v * j;
        addQuad(out, q, q + u, q + u + v, q + v, idA, idB);
      }
  };
  face(p[0], p[1], p[3]);  // z = lo, normal +z
  face(p[4], p[7], p[5]);  // z = hi, normal -z
  face(p[0], p[4], p[1]);  // y = lo, normal +y
  face(p[3], p[2], p[7]);  // y = hi, normal -y
  face(p[0], p[3], p[4]);  // x = lo, normal +x
  face(p[1], p[5], p[2]);  // x = hi, normal -x
}

// Latitude-longitude sphere: thetaDivisions rings between the poles, phiDivisions
// around; fans at the poles. 2 * phi * (theta - 1) triangles, normals inwards.
inline void addSphere(std::vector<CTriangle>& out, const Vector3& c, double r, int thetaDivisions, int phiDivisions,
                      int idA = 3, int idB = 4) {
  auto at = [&](int i, int j) {
    if (i == 0) return Vector3(c.x, c.y, c.z + r);
    if (i == thetaDivisions) return Vector3(c.x, c.y, c.z - r);
    const double theta = kPi * i / thetaDivisions;
    const double phi = 2.0 * kPi * (j % phiDivisions) / phiDivisions;
    return Vector3(c.x + r * std::sin(theta) * std::cos(phi), c.y + r * std::sin(theta) * std::sin(phi),
                   c.z + r * std::cos(theta));
  };
  for (int i = 0; i < thetaDivisions; ++i) {
    for (int j = 0; j < phiDivisions; ++j) {
      const Vector3 a = at(i, j), b = at(i, j + 1), d = at(i + 1, j), e = at(i + 1, j + 1);
      // Outward order is a, d, e / a, e, b; inward reverses it.
      if (i != 0) addTriangle(out, a, b, e, idA, idB);
      if (i != thetaDivisions - 1) addTriangle(out, a, e, d, idA, idB);
    }
  }
}

// Closed cylinder along z from z0 to z1 with radius r and the given divisions around.
inline void addCylinder(std::vector<CTriangle>& out, const Vector3& base, double r, double height, int divisions,
                        int idA = 3, int idB = 4) {
  auto rim = [&](int j, double z) {
    const double phi = 2.0 * kPi * (j % divisions) / divisions;
    return Vector3(base.x + r * std::cos(phi), base.y + r * std::sin(phi), base.z + z);
  };
  const Vector3 bottom = base, top(base.x, base.y, base.z + height);
  for (int j = 0; j < divisions; ++j) {
    addTriangle(out, bottom, rim(j, 0.0), rim(j + 1, 0.0), idA, idB);
    addTriangle(out, top, rim(j + 1, height), rim(j, height), idA, idB);
    addQuad(out, rim(j, 0.0), rim(j, height), rim(j + 1, height), rim(j + 1, 0.0), idA, idB);
  }
}

// The substrate's top surface z = 0 over [-half, half]^2 as an n x n grid of
// quads, normals +z (into the substrate), regions 1 (inside) and 2 (outside).
inline void addSubstrate(std::vector<CTriangle>& out, double half, int n) {
  const double step = 2.0 * half / n;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) {
      const double x0 = -half + i * step, y0 = -half + j * step;
      addQuad(out, {x0, y0, 0.0}, {x0 + step, y0, 0.0}, {x0 + step, y0 + step, 0.0}, {x0, y0 + step, 0.0}, 1, 2);
    }
}

// Largest absolute vertex coordinate: the sample sizes its tree as 21 times this.
inline double largestCoordinate(const std::vector<CTriangle>& list) {
  double m = 0.0;
  for (const CTriangle& t : list)
    for (const Vector3* v : {&t.p0, &t.p1, &t.p2})
      m = std::fmax(m, std::fmax(std::fabs(v->x), std::fmax(std::fabs(v->y), std::fabs(v->z))));
  return m;
}

}  // namespace scenes
