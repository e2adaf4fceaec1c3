#pragma once
// A sample object given as a list of triangles in local coordinates; the base
// placement moves them at every triangulation. Side 1 lies on the side the stored
// vertex order's normal points into.
#include "SampleObjects/SampleObject.h"

class MeshObject : public SampleObject {
 public:
  MeshObject();
  void GenerateTriangles(std::vector<CTriangle>& list, Region_Info* side1, Region_Info* side2) const override;
  uint64_t plannedTriangleCount() const override;
  void placeOverSubstrate() override { placeFromPoints(transformedVertices(), true); }
  void placeUnderSubstrate() override { placeFromPoints(transformedVertices(), false); }
  // Count, then each triangle's record. Reading appends to the list.
  void write(std::ostream& out) const override;
  void read(std::istream& in, int32_t objectVersion) override;
  SampleObject* clone() const override { return new MeshObject(*this); }
  std::string findUnusableField() const override;
  // The scale factors of the stored triangles.
  std::vector<SampleObjectLimit> valueLimits() const override;

  std::vector<CTriangle> triangles;

 private:
  std::vector<Vector3> transformedVertices() const;
};
