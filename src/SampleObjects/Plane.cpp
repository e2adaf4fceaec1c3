/*
 * Builds a flat square in the local plane z = 0, by default 100 by 100 nm and lifted to z = 10, as
 * two triangles. Both share corner P0 and the diagonal P0-P2, and keep the same winding so their
 * normals agree.
 */
#include "SampleObjects/Plane.h"

Plane::Plane() {
  type = SampleObjectTypePlane;
  color = Vector3(0.0, 1.0, 1.0);
  scale = Vector3(100.0, 100.0, 1.0);
  translation = Vector3(0.0, 0.0, 10.0);
}

std::vector<Vector3> Plane::corners() const {
  return {transformPoint(0.5, 0.5, 0.0), transformPoint(-0.5, 0.5, 0.0), transformPoint(-0.5, -0.5, 0.0),
          transformPoint(0.5, -0.5, 0.0)};
}

std::vector<SampleObjectLimit> Plane::valueLimits() const {
  std::vector<SampleObjectLimit> limits;
  appendScaleLimits(limits, "size", "nm", 2);
  return limits;
}

uint64_t Plane::plannedTriangleCount() const { return findUnusableField().empty() ? 2 : 0; }

void Plane::GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const {
  if (refusesToTriangulate(__FILE__, "Plane::GenerateTriangles")) return;
  const std::vector<Vector3> p = corners();
  // Split along P0-P2: (P0, P1, P2) and (P0, P2, P3).
  std::vector<CTriangle> own{CTriangle(p[0], p[1], p[2]), CTriangle(p[0], p[2], p[3])};
  emitTriangles(own, list, side1, side2, __FILE__, "Plane::GenerateTriangles", "plane");
}
