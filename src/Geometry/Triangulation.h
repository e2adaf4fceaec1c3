#pragma once
// Planar Delaunay triangulation (incremental Bowyer-Watson) of points in the x-y
// plane, used to mesh the substrate's surface, and its circumcircle test.

#include <vector>

#include "Geometry/Vector3.h"

// One triangle of the triangulation: three 1-based indices into the point array.
struct TriangleIndices {
  int p1 = 0;
  int p2 = 0;
  int p3 = 0;
};

// Return codes of triangulate.
enum TriangulateResult : int {
  TriangulateDone = 0,
  TriangulateNoEdgeBuffer = 1,
  TriangulateNoCompletionBuffer = 2,
  TriangulateEdgeListFull = 3,
  TriangulateTriangleListFull = 4,
};

// Triangulates points 1..nv of the 1-based point array (entry 0 unused), which the
// caller has sorted by ascending x. Points nv+1..nv+3 receive the super-triangle's
// corners (z = 0). Triangles go to triangles[1..count], clockwise with x to the right
// and y up; at most 2*nv + 9 of them fit. A vector shorter than its capacity is grown
// first (nv + 4 points, 2*nv + 10 triangles) so no write can fall outside it.
// Codes 3 and 4: count and triangles hold the result as far as it got, super-triangle
// corners included. Codes 1 and 2 (a work buffer, or the growth of a short array,
// could not be allocated): count is left as it was. Writes nothing to the log.
int triangulate(int nv, std::vector<Vector3>& points, std::vector<TriangleIndices>& triangles, int& count);

// Whether (xp, yp) lies inside the circumcircle of the three corners or on it; writes
// its centre and radius. Corners with equal y (within 1e-4) have no circle: the text
// "TRIANGULATE - Coincident points\n" goes to standard error, the result is false and
// the outputs are not written.
bool circumCircle(double xp, double yp, double x1, double y1, double x2, double y2, double x3, double y3, double& xc,
                  double& yc, double& r);
