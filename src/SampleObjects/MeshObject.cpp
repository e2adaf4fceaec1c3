/*
 * Holds a mesh as triangles in local coordinates and moves each vertex through the base placement
 * whenever it triangulates or is placed over or under the substrate; the stored list itself is not
 * changed by either. Its record is the base record, an int32 count, then each triangle's own
 * record. Validation checks the placement first, then that every vertex is finite.
 */
#include "SampleObjects/MeshObject.h"

#include <istream>

#include "Base/StreamUtils.h"

MeshObject::MeshObject() {
  type = SampleObjectTypeMesh;
  name = "MeshObject";
  regionName = "MeshObject";
  color = Vector3(0.7, 0.7, 0.7);
}

std::vector<Vector3> MeshObject::transformedVertices() const {
  std::vector<Vector3> points;
  // One entry per triangle corner; shared vertices appear once for each triangle using them.
  points.reserve(triangles.size() * 3);
  for (const CTriangle& t : triangles) {
    points.push_back(transform(t.p0));
    points.push_back(transform(t.p1));
    points.push_back(transform(t.p2));
  }
  return points;
}

std::string MeshObject::findUnusableField() const {
  std::string field = findUnusablePlacement();
  if (!field.empty()) return field;
  for (const CTriangle& t : triangles)
    if (!isFiniteVector(t.p0) || !isFiniteVector(t.p1) || !isFiniteVector(t.p2)) return "triangle vertices";
  return std::string();
}

std::vector<SampleObjectLimit> MeshObject::valueLimits() const {
  std::vector<SampleObjectLimit> limits;
  appendScaleLimits(limits, "scale", "");
  return limits;
}

// An empty mesh is usable and plans zero triangles.
uint64_t MeshObject::plannedTriangleCount() const { return findUnusableField().empty() ? triangles.size() : 0; }

void MeshObject::GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const {
  if (refusesToTriangulate(__FILE__, "MeshObject::GenerateTriangles")) return;
  std::vector<CTriangle> own;
  own.reserve(triangles.size());
  for (const CTriangle& t : triangles)
    own.emplace_back(transformPoint(t.p0.x, t.p0.y, t.p0.z), transformPoint(t.p1.x, t.p1.y, t.p1.z),
                     transformPoint(t.p2.x, t.p2.y, t.p2.z));
  // A mesh writes no count entry.
  emitTriangles(own, list, side1, side2, __FILE__, "MeshObject::GenerateTriangles", nullptr);
}

void MeshObject::write(std::ostream& out) const {
  SampleObject::write(out);
  writeInt32(out, static_cast<int32_t>(triangles.size()));
  for (const CTriangle& t : triangles) t.write(out);
}

void MeshObject::read(std::istream& in, int32_t objectVersion) {
  SampleObject::read(in, objectVersion);
  int32_t n = 0;
  readInt32(in, n);
  // A failed count read, or a count of zero or less, reads no triangles and leaves the list as it
  // was.
  if (!in || n <= 0) return;
  // The count is checked against the bytes left before the loop, as the region record also does.
  checkCountFits(in, n, CTriangle::kRecordBytes, "mesh triangle");
  for (int32_t i = 0; i < n; ++i) {
    CTriangle t;
    t.read(in);
    // A triangle cut short is dropped; those already read stay appended.
    if (!in) return;
    triangles.push_back(t);
  }
}
