#include "Geometry/Triangulation.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <new>

namespace {

constexpr double kCoincidence = 1e-4;

// Plain data on purpose: the nv*nv edge buffer is not cleared, so only the pages the
// insertions touch are ever used.
struct Edge {
  int p1;
  int p2;
};

// The circumcircle test, also telling whether a circle was produced at all: the
// completion test must not compare against a circle that does not exist.
bool circumCircleWithStatus(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3,
                            double& xc, double& yc, double& r, bool& produced) {
  produced = false;
  if (std::fabs(y1 - y2) < kCoincidence && std::fabs(y2 - y3) < kCoincidence) {
    std::fputs("TRIANGULATE - Coincident points\n", stderr);
    return false;
  }
  double cx;
  double cy;
  if (std::fabs(y2 - y1) < kCoincidence) {
    const double m2 = -(x3 - x2) / (y3 - y2);
    cx = (x1 + x2) / 2.0;
    cy = m2 * (cx - (x2 + x3) / 2.0) + (y2 + y3) / 2.0;
  } else if (std::fabs(y3 - y2) < kCoincidence) {
    const double m1 = -(x2 - x1) / (y2 - y1);
    cx = (x2 + x3) / 2.0;
    cy = m1 * (cx - (x1 + x2) / 2.0) + (y1 + y2) / 2.0;
  } else {
    const double m1 = -(x2 - x1) / (y2 - y1);
    const double m2 = -(x3 - x2) / (y3 - y2);
    const double mx1 = (x1 + x2) / 2.0;
    const double mx2 = (x2 + x3) / 2.0;
    const double my1 = (y1 + y2) / 2.0;
    const double my2 = (y2 + y3) / 2.0;
    cx = (m1 * mx1 - m2 * mx2 + my2 - my1) / (m1 - m2);
    cy = m1 * (cx - mx1) + my1;
  }
  const double rsqr = (x2 - cx) * (x2 - cx) + (y2 - cy) * (y2 - cy);
  xc = cx;
  yc = cy;
  r = std::sqrt(rsqr);
  produced = true;
  const double drsqr = (xp - cx) * (xp - cx) + (yp - cy) * (yp - cy);
  return drsqr <= rsqr;
}

}  // namespace

bool circumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3, double& xc,
                  double& yc, double& r) {
  bool produced = false;
  return circumCircleWithStatus(xp, yp, x1, y1, x2, y2, x3, y3, xc, yc, r, produced);
}

int triangulate(int nv, std::vector<Vector3>& points, std::vector<TriangleIndices>& triangles, int& count) {
  if (nv < 1) {
    count = 0;
    return TriangulateDone;
  }
  const size_t pointSlots = static_cast<size_t>(nv) + 4;
  const size_t triangleSlots = 2 * static_cast<size_t>(nv) + 10;
  // nv*nv in size_t: in int it overflows above nv = 46340.
  const size_t edgeSlots = static_cast<size_t>(nv) * static_cast<size_t>(nv);

  // Allocation failures become return codes; nothing throws out of here.
  std::unique_ptr<Edge[]> edges;
  std::unique_ptr<int[]> complete;
  try {
    edges.reset(new (std::nothrow) Edge[edgeSlots]);
  } catch (const std::bad_alloc&) {
  }
  if (!edges) return TriangulateNoEdgeBuffer;
  try {
    complete.reset(new (std::nothrow) int[triangleSlots]());
    // Arrays shorter than the capacities are grown rather than overrun.
    if (points.size() < pointSlots) points.resize(pointSlots);
    if (triangles.size() < triangleSlots) triangles.resize(triangleSlots);
  } catch (const std::bad_alloc&) {
    complete.reset();
  }
  if (!complete) return TriangulateNoCompletionBuffer;

  const size_t maxEdges = edgeSlots - 1;  // index 0 unused
  const int maxTriangles = static_cast<int>(triangleSlots - 1);

  double xmin = points[1].x, xmax = xmin, ymin = points[1].y, ymax = ymin;
  for (int i = 2; i <= nv; ++i) {
    if (points[i].x < xmin) xmin = points[i].x;
    if (points[i].x > xmax) xmax = points[i].x;
    if (points[i].y < ymin) ymin = points[i].y;
    if (points[i].y > ymax) ymax = points[i].y;
  }
  const double dx = xmax - xmin;
  const double dy = ymax - ymin;
  const double dmax = dx > dy ? dx : dy;
  const double xmid = (xmax + xmin) / 2.0;
  const double ymid = (ymax + ymin) / 2.0;

  points[nv + 1] = Vector3(xmid - 2.0 * dmax, ymid - dmax, 0.0);
  points[nv + 2] = Vector3(xmid, ymid + 2.0 * dmax, 0.0);
  points[nv + 3] = Vector3(xmid + 2.0 * dmax, ymid - dmax, 0.0);
  triangles[1] = TriangleIndices{nv + 1, nv + 2, nv + 3};
  complete[1] = 0;
  count = 1;

  for (int i = 1; i <= nv; ++i) {
    const double xp = points[i].x;
    const double yp = points[i].y;
    size_t nedge = 0;

    for (int j = 1; j <= count; ++j) {
      if (complete[j]) continue;
      const TriangleIndices& t = triangles[j];
      const Vector3& a = points[t.p1];
      const Vector3& b = points[t.p2];
      const Vector3& c = points[t.p3];
      double xc = 0.0, yc = 0.0, r = 0.0;
      bool produced = false;
      const bool inside = circumCircleWithStatus(xp, yp, a.x, a.y, b.x, b.y, c.x, c.y, xc, yc, r, produced);
      // Points arrive in ascending x: once the sweep has passed the circle no later
      // point can fall inside it.
      if (produced && xp > xc + r) complete[j] = 1;
      if (inside) {
        if (nedge + 3 > maxEdges) return TriangulateEdgeListFull;
        edges[nedge + 1] = Edge{t.p1, t.p2};
        edges[nedge + 2] = Edge{t.p2, t.p3};
        edges[nedge + 3] = Edge{t.p3, t.p1};
        nedge += 3;
        triangles[j] = triangles[count];
        complete[j] = complete[count];
        --count;
        --j;
      }
    }

    // Edges shared by two removed triangles are interior to the cavity: drop both.
    for (size_t j = 1; j < nedge; ++j) {
      for (size_t k = j + 1; k <= nedge; ++k) {
        const bool reversed = edges[j].p1 == edges[k].p2 && edges[j].p2 == edges[k].p1;
        const bool same = edges[j].p1 == edges[k].p1 && edges[j].p2 == edges[k].p2;
        if (reversed || same) {
          edges[j] = Edge{0, 0};
          edges[k] = Edge{0, 0};
        }
      }
    }

    for (size_t j = 1; j <= nedge; ++j) {
      if (edges[j].p1 == 0 || edges[j].p2 == 0) continue;
      if (count >= maxTriangles) return TriangulateTriangleListFull;
      ++count;
      triangles[count] = TriangleIndices{edges[j].p1, edges[j].p2, i};
      complete[count] = 0;
    }
  }

  for (int j = 1; j <= count; ++j) {
    const TriangleIndices& t = triangles[j];
    if (t.p1 > nv || t.p2 > nv || t.p3 > nv) {
      triangles[j] = triangles[count];
      --count;
      --j;
    }
  }
  return TriangulateDone;
}
