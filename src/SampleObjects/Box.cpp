/*
 * Builds the box's surface from the eight corners of the unit cube centred on the origin, each
 * moved into sample coordinates by the base transform. The same corner list serves placement over
 * or under the substrate. Corner i takes +0.5 on an axis when the matching bit of i is set, the
 * same bit order the face table uses, so the table's twelve triangles index straight into the
 * corner list.
 */
#include "SampleObjects/Box.h"

namespace {

// Corner index from the signs of x, y, z: bit 0 set for +x, bit 1 for +y, bit 2 for +z.
constexpr int C(int a, int b, int c) { return (a > 0 ? 1 : 0) | (b > 0 ? 2 : 0) | (c > 0 ? 4 : 0); }

// Two triangles per face, vertex order giving inward normals.
constexpr int kFaces[12][3] = {
    {C(-1, -1, 1), C(-1, 1, 1), C(1, 1, 1)},     {C(1, -1, 1), C(-1, -1, 1), C(1, 1, 1)},
    {C(1, 1, -1), C(-1, 1, -1), C(-1, -1, -1)},  {C(1, 1, -1), C(-1, -1, -1), C(1, -1, -1)},
    {C(-1, 1, -1), C(1, 1, -1), C(1, 1, 1)},     {C(-1, 1, 1), C(-1, 1, -1), C(1, 1, 1)},
    {C(1, -1, -1), C(-1, -1, -1), C(-1, -1, 1)}, {C(1, -1, 1), C(1, -1, -1), C(-1, -1, 1)},
    {C(1, -1, -1), C(1, -1, 1), C(1, 1, 1)},     {C(1, 1, -1), C(1, -1, -1), C(1, 1, 1)},
    {C(-1, 1, 1), C(-1, -1, 1), C(-1, -1, -1)},  {C(-1, 1, 1), C(-1, -1, -1), C(-1, 1, -1)},
};

}  // namespace

Box::Box() {
  type = SampleObjectTypeBox;
  color = Vector3(1.0, 0.0, 0.0);
  scale = Vector3(10.0, 10.0, 10.0);
}

std::vector<Vector3> Box::corners() const {
  std::vector<Vector3> points(8);
  // Bit 0 picks x, bit 1 y, bit 2 z: corner 5 (binary 101) is (+0.5, -0.5, +0.5) before the
  // transform.
  for (int i = 0; i < 8; ++i)
    points[i] = transformPoint((i & 1) ? 0.5 : -0.5, (i & 2) ? 0.5 : -0.5, (i & 4) ? 0.5 : -0.5);
  return points;
}

std::vector<SampleObjectLimit> Box::valueLimits() const {
  std::vector<SampleObjectLimit> limits;
  appendScaleLimits(limits, "size", "nm");
  return limits;
}

// Twelve is two triangles for each of the six faces; an unusable field plans zero.
uint64_t Box::plannedTriangleCount() const { return findUnusableField().empty() ? 12 : 0; }

void Box::GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const {
  if (refusesToTriangulate(__FILE__, "Box::GenerateTriangles")) return;
  const std::vector<Vector3> c = corners();
  std::vector<CTriangle> own;
  own.reserve(12);
  // Each face entry holds three indices into c, in the order that gives the inward normal.
  for (const auto& face : kFaces) own.emplace_back(c[face[0]], c[face[1]], c[face[2]]);
  emitTriangles(own, list, side1, side2, __FILE__, "Box::GenerateTriangles", "box");
}
